// Block-matching chroma noise reduction stage "CNR2": the 10-bit cut with the denoiser off,
// the console lines of an enabled frame with and without "sensor.inf", the samples that
// belong to no block, strength 0, and the format checks.
#include "isp_core/cnr2/src/default/cnr2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/processing_module.h"

namespace algmod {
namespace {

// A sensor record with the exposure time and analog gain at bytes 16 and 20.
std::string sensorRecordBytes(float exposureMs, float gain, size_t size = 44) {
    // The record is built at its full 44 bytes and cut or padded only at the end. A size of 20
    // therefore keeps the whole exposure time (bytes 16 to 19) and drops the whole gain (bytes 20
    // to 23).
    std::string bytes(44, '\0');
    bytes[0] = 0x40;  // width and height, not read
    std::memcpy(&bytes[16], &exposureMs, sizeof exposureMs);
    std::memcpy(&bytes[20], &gain, sizeof gain);
    bytes.resize(size);
    return bytes;
}

// Fixture for one stage at a time. The settings are globals, so a test sets them first, then calls
// makeInput(), fill() and run(), and compares in() with out() afterwards.
class Cnr2Stage : public vpp_test::LoggingTest {
protected:
    // Puts the global settings back, since a value left by one test would otherwise carry over
    // into the next one in the same process.
    void TearDown() override {
        cnr2_enable = 0;
        cnr2_strength = 128;
        cnr2_max_noise_level = 10000;
        cnr2SensorGain = 8.0f;
        LoggingTest::TearDown();
    }

    void makeInput(int width, int height, int bits = 16, int chromaBits = 16, int format = P_COLOR_RGB) {
        input.reset(Image::create(ImageInfo::frame(width, height, format, bits, chromaBits)));
        input->ImageNumber = 1;
    }
    // Takes a plain function pointer, so a lambda passed here must capture nothing. The size comes
    // from the current input, so makeInput() has to come first.
    void fill(int32_t (*sample)(int plane, int x, int y)) {
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < input->getInfo().height; ++y)
                for (int x = 0; x < input->getInfo().width; ++x) *input->getPlane(p)->getPixel(x, y) = sample(p, x, y);
    }
    int32_t in(int plane, int x, int y) const { return *input->getPlane(plane)->getPixel(x, y); }
    int32_t out(int plane, int x, int y) const { return *stage->getOutputImage()->getPlane(plane)->getPixel(x, y); }
    // Builds a new stage on each call, so a loop over cases carries no stage state along. Capture
    // starts after the set-up calls, so the returned text holds what init() and process() print.
    std::string run(int logLevel = LOG_MESSAGE) {
        stage = std::make_unique<IspCNR2>("CNR2", record.get());
        stage->setSensorDirectory(scratch.path());
        stage->getLogger().setLevel(logLevel);
        stage->connectOutput(&counter);
        testing::internal::CaptureStdout();
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
        return testing::internal::GetCapturedStdout();
    }

    // Declared before the stage, which is given the raw pointer: members are destroyed in reverse
    // order, so the record outlives it.
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspCNR2> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};
};

TEST_F(Cnr2Stage, OffKeepsTheTopTenBitsAndPrintsOnlyTheAverages) {
    makeInput(3, 2);
    // In ten bits, plane 0 is 0xFFFF >> 6 = 1023. Plane 1 runs from 0 to 5 with 17 in the dropped
    // low bits, averaging 15 / 6 = 2.5. Plane 2 is 63, just below one ten-bit step, so it becomes
    // 0.
    fill([](int plane, int x, int y) -> int32_t {
        if (plane == 0) return 0xFFFF;
        return plane == 1 ? ((x + 3 * y) << 6) + 17 : 63;
    });
    const std::string console = run();
    EXPECT_EQ(console, "CNR2_averge:1023.000000, 2.500000, 0.000000\n");
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(out(p, x, y), in(p, x, y) & ~0x3F) << p << " " << x << "," << y;
    EXPECT_EQ(counter.getCount(), 1);
}

int32_t flat512(int, int, int) { return 512 << 6; }

TEST_F(Cnr2Stage, OnPrintsItsSetUpAndTheSensorRecordAndKeepsAFlatPicture) {
    cnr2_enable = 1;
    // Differs from the gain of 2.0 in the sensor record, so the two gains in the console text
    // cannot be mistaken for each other.
    cnr2SensorGain = 3.5f;
    vpp_test::writeFile(scratch.file("sensor.inf"), sensorRecordBytes(12.5f, 2.0f));
    makeInput(13, 7);  // block centres x 4, 12 and y 2, 6
    fill(flat512);
    const std::string console = run(LOG_INFO);
    std::string expected =
        "CNR2_averge:512.000000, 512.000000, 512.000000\n"
        "CNR2 current gain:3.500000\n"
        "CNR2 current strength:128\n"
        "\nDENOISE--CNR2 BLOCK MATCHING START\n\n"
        "\nExposure time:12.500000ms, Analog gain:2.000000\n"
        "\nCNR2 Denoise strength:128.000000\n"
        "\nCNR2 Smooth Start!\n"
        "\nCNR2 Smooth Done!\n";
    // One level line per block, after the "Done" line. No "No matching block" notice follows,
    // because in a flat picture the displaced blocks are identical.
    for (int block = 0; block < 4; ++block) expected += "max value:10000.000000\n";
    EXPECT_EQ(console, expected);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) ASSERT_EQ(out(p, x, y), 512 << 6) << p << " " << x << "," << y;
    const std::string log = logText();
    EXPECT_NE(log.find(vpp_test::header("CNR2", "INFO") + "CNR2 current gain:3.500000\n"), std::string::npos) << log;
    EXPECT_NE(log.find(vpp_test::header("CNR2", "INFO") + "CNR2 current strength:128\n"), std::string::npos) << log;
    EXPECT_EQ(stage->sensorRecord().analogGain(), 2.0f);
}

TEST_F(Cnr2Stage, AMissingOrShortSensorRecordPrintsZeros) {
    struct Case {
        const char* what;
        std::string bytes;  // empty: no file
        const char* line;
    };
    // With 20 bytes the exposure time is complete and still printed, while the gain lies past the
    // end and prints as zero.
    const Case cases[] = {
        {"missing", "", "\nExposure time:0.000000ms, Analog gain:0.000000\n"},
        {"20 bytes", sensorRecordBytes(40.0f, 6.0f, 20), "\nExposure time:40.000000ms, Analog gain:0.000000\n"},
    };
    for (const Case& k : cases) {
        // The scratch directory is shared by the cases, so a file left by an earlier one must go.
        // The result is ignored because there may be nothing to remove.
        std::remove(scratch.file("sensor.inf").c_str());
        if (!k.bytes.empty()) vpp_test::writeFile(scratch.file("sensor.inf"), k.bytes);
        cnr2_enable = 1;
        makeInput(5, 3);
        fill(flat512);
        const std::string console = run();
        EXPECT_NE(console.find(k.line), std::string::npos) << k.what << ": " << console;
    }
}

// Noise on a mid grey, different in every channel.
int32_t noisy(int plane, int x, int y) {
    // The products are formed in int before the cast, which holds for x up to 29 and y up to 110.
    const unsigned h = static_cast<unsigned>(x * 73856093) ^ static_cast<unsigned>(y * 19349663) ^
                       static_cast<unsigned>(plane * 83492791);
    // Ten-bit levels from 450 to 510, with the column number in the low six bits. Those bits are
    // cut by the stage, hence the ~0x3F mask in the comparisons.
    return (static_cast<int32_t>(450 + (h >> 7) % 61) << 6) | (x & 0x3F);
}

TEST_F(Cnr2Stage, SamplesOutsideEveryBlockKeepTheirValue) {
    // 12 x 6: the only centre is (4, 2); columns 8-11 and rows 4-5 belong to no block.
    cnr2_enable = 1;
    makeInput(12, 6);
    fill(noisy);
    run();
    // Counts differing samples among the 8 x 4 x 3 = 96 inside the block. A filtered sample may
    // round back to its old value, so the test asks for more than 20, not for all.
    int changed = 0;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 12; ++x) {
                if (x >= 8 || y >= 4)
                    EXPECT_EQ(out(p, x, y), in(p, x, y) & ~0x3F) << p << " " << x << "," << y;
                else
                    changed += out(p, x, y) != (in(p, x, y) & ~0x3F);
            }
    EXPECT_GT(changed, 20) << "the block is filtered";
}

// At strength 0 the blend weights are 128 for the original and 0 for the filtered sample, so (128
// * original) >> 7 returns the original. The strength line in the console shows that the denoising
// path was still taken.
TEST_F(Cnr2Stage, StrengthZeroKeepsTheUnfilteredPicture) {
    cnr2_enable = 1;
    cnr2_strength = 0;
    makeInput(17, 9);
    fill(noisy);
    const std::string console = run();
    EXPECT_NE(console.find("\nCNR2 Denoise strength:0.000000\n"), std::string::npos) << console;
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x) ASSERT_EQ(out(p, x, y), in(p, x, y) & ~0x3F) << p << " " << x << "," << y;
}

TEST_F(Cnr2Stage, FormatChecksAreFatal) {
    struct Case {
        int bits, chromaBits, format;
        const char* text;
    };
    // Each case breaks a single rule: 14 and 14 are equal, so only the depth is refused, and the
    // last case has a valid depth but the wrong colour format.
    const Case cases[] = {
        {16, 12, P_COLOR_RGB, "bitrange luma and chroma not equal"},
        {14, 14, P_COLOR_RGB, "bitrange of 14 not supported"},
        {16, 16, P_COLOR_P444, "color format not supported. Support only RGB."},
    };
    for (const Case& k : cases) {
        makeInput(2, 2, k.bits, k.chromaBits, k.format);
        std::string fatal;
        fatal = vpp_test::fatalLine([&] { run(); });
        // The fatal error leaves run() before it collects its output, so the capture is still
        // open. It is closed here because GoogleTest allows only one stdout capture at a time.
        testing::internal::GetCapturedStdout();
        EXPECT_NE(fatal.find(k.text), std::string::npos) << k.text << ": " << fatal;
    }
    // Accepted depths. Only the absence of an exception is checked, so it does not matter that the
    // fill value exceeds the range of the smaller depths.
    for (int bits : {8, 10, 12, 16, 20}) {
        makeInput(1, 1, bits, bits);
        fill(flat512);
        EXPECT_NO_THROW(run()) << bits;
    }
}

}  // namespace
}  // namespace algmod
