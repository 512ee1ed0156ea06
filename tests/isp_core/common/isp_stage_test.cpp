// Stage skeleton, exercised through the example gain stage: Bayer positions, the bit-exact
// kernel, the bypass copy, the INFO lines at levels 6 and 7, the FATAL format checks and
// the stage register-log line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "example_gain_stage.h"
#include "isp_core/common/bayer.h"
#include "isp_core/common/stage_register_log.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"
#include "vpp_core/processing_module.h"

namespace algmod {
namespace {

// ---------------------------------------------------------------- Bayer positions

TEST(BayerPattern, CodeFromAcquisitionPatternAndOutputOffsetParities) {
    // The expected code is the acquisition pattern with bit 0 flipped by an odd horizontal offset
    // and bit 1 by an odd vertical one: pattern 2 with both odd gives 2 ^ 3 = 1. The first sixteen
    // rows cover all combinations of pattern and parities.
    struct Case {
        uint32_t acqPattern, hOffs, vOffs;
        int code;
    };
    // Odd horizontal offset swaps the columns (R G <-> G R), odd vertical the rows.
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 1, 2}, {0, 1, 1, 3},
        {1, 0, 0, 1}, {1, 1, 0, 0}, {1, 0, 1, 3}, {1, 1, 1, 2},
        {2, 0, 0, 2}, {2, 1, 0, 3}, {2, 0, 1, 0}, {2, 1, 1, 1},
        {3, 0, 0, 3}, {3, 1, 0, 2}, {3, 0, 1, 1}, {3, 1, 1, 0},
        {0, 641, 0, 1}, {1, 2, 4, 1},  // only the parity of an offset counts
    };
    // One record serves all cases, because each case rewrites all three registers that it depends
    // on.
    auto record = makeResetRegisterRecord();
    for (const Case& c : cases) {
        // Bits 0-2 and 5 up of ISP_ACQ_PROP are other settings; they must not leak in.
        storeRegister(*record, reg::ISP_ACQ_PROP, static_cast<int32_t>((c.acqPattern << 3) | 0x47u));
        storeRegister(*record, reg::ISP_OUT_H_OFFS_SHD, static_cast<int32_t>(c.hOffs));
        storeRegister(*record, reg::ISP_OUT_V_OFFS_SHD, static_cast<int32_t>(c.vOffs));
        EXPECT_EQ(bayerPatternCode(*record), c.code) << c.acqPattern << " " << c.hOffs << " " << c.vOffs;
    }
}

TEST(BayerPattern, ColourOfEachSampleOfTheCell) {
    // Rows of the 2x2 cell per code: 0 R G / G B, 1 G R / B G, 2 G B / R G, 3 B G / G R.
    using namespace bayer;
    // Indexed by code, row and column. The two greens are told apart by the row they share, with
    // red or with blue, so a mix-up of them fails as well.
    const int cells[4][2][2] = {
        {{kRed, kGreenRed}, {kGreenBlue, kBlue}},
        {{kGreenRed, kRed}, {kBlue, kGreenBlue}},
        {{kGreenBlue, kBlue}, {kRed, kGreenRed}},
        {{kBlue, kGreenBlue}, {kGreenRed, kRed}},
    };
    // Six samples each way span three cells, which checks that the pattern repeats with period two
    // and not just its first cell.
    for (int code = 0; code < 4; ++code)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(colourAt(code, x, y), cells[code][y & 1][x & 1]) << code << " (" << x << "," << y << ")";
}

// ---------------------------------------------------------------- the stage in a chain

// Line as the logger prints it: "%-20s | %-8s | <message>\n".
std::string logLine(const std::string& logger, const std::string& level, const std::string& message) {
    // The padded header takes 20 + 3 + 8 + 3 = 34 characters for names that fit their columns, so
    // 64 bytes leave room. A much longer name would be cut by snprintf, not overflow the buffer.
    char header[64];
    std::snprintf(header, sizeof header, "%-20s | %-8s | ", logger.c_str(), level.c_str());
    return header + message + "\n";
}

// The logger name must match the one that StageRun passes to the stage's constructor, or no
// expected line will be found.
std::string infoLine(const std::string& message) { return logLine("ExampleGain", "INFO", message); }

// Input patterns. Flat is a third of full scale (21845 at 16 bits), MaxCode drives the upper clip,
// and HotPixel puts one full-scale sample at the centre of a field of 16. Ramp steps by 37 along x
// and 101 along y, so swapped coordinates show up.
enum class Fill { Flat, Ramp, MaxCode, HotPixel };

// One stage with all it needs. The record is declared first and therefore destroyed last, after
// the stage that was given its raw pointer. A test may still change registers and image numbers
// between the constructor and run().
struct StageRun {
    std::unique_ptr<globalRegiVari> record = makeResetRegisterRecord();
    std::unique_ptr<IspExampleGain> stage;
    std::unique_ptr<Image> input;
    CountingModule counter{"counter"};

    // Programs the block, builds the stage and a filled Bayer input of the given size.
    StageRun(int width, int height, int bits, uint32_t ctrl, uint32_t gainWord, int logLevel = LOG_MESSAGE,
             Fill fill = Fill::Ramp) {
        storeRegister(*record, ISP_EXAMPLE_CTRL, static_cast<int32_t>(ctrl));
        storeRegister(*record, ISP_EXAMPLE_GAIN, static_cast<int32_t>(gainWord));
        stage = std::make_unique<IspExampleGain>("ExampleGain", record.get());
        stage->getLogger().setLevel(logLevel);
        input.reset(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, bits, bits)));
        const int32_t maxCode = (1 << bits) - 1;
        ImageComponent& plane = *input->getPlane(0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int32_t v = 0;
                switch (fill) {
                    case Fill::Flat: v = maxCode / 3; break;
                    // The modulo wraps the ramp at the depth of the picture, so each value is a
                    // legal code even at 8 bits.
                    case Fill::Ramp: v = (x * 37 + y * 101) % (maxCode + 1); break;
                    case Fill::MaxCode: v = maxCode; break;
                    case Fill::HotPixel: v = (x == width / 2 && y == height / 2) ? maxCode : 16; break;
                }
                *plane.getPixel(x, y) = v;
            }
        // Number 1 keeps the values decoded from the registers; the per-image test changes it to 2
        // before run() to have a parameter section read.
        input->ImageNumber = 1;
        input->fieldNumber = 0;
    }

    // The successor is connected before process, since the finished output is pushed to it and
    // counted there.
    void run() {
        stage->connectOutput(&counter);
        ImageInfo info = input->getInfo();
        stage->init(info);
        stage->process(input.get());
    }

    // Valid only after run() and before shutdown(), which leaves the stage without an output
    // image.
    const ImageComponent& output() const { return *stage->getOutputImage()->getPlane(0); }
};

// Naive reference of the example gain: floor((in * gain + 8) / 16) plus the offset on red
// samples, limited to [0, 2^bits - 1]; red positions from the hand table of the cell.
int32_t referenceGain(int32_t in, int gain, int offset, bool red, int bits) {
    // Division truncates toward zero, but input and gain are never negative here, so it equals the
    // floor. The offset, the one part that can be negative, is added after the division.
    long long v = (static_cast<long long>(in) * gain + 8) / 16 + (red ? offset : 0);
    const long long maxCode = (1LL << bits) - 1;
    return static_cast<int32_t>(v < 0 ? 0 : (v > maxCode ? maxCode : v));
}

bool isRed(int code, int x, int y) {
    // Code 1 has its red at column 1 of row 0, code 2 at column 0 of row 1. The table is kept
    // apart from bayer::colourAt, so an error there cannot hide in the expected values.
    const int redX[4] = {0, 1, 0, 1}, redY[4] = {0, 0, 1, 1};  // red sample of each code's cell
    return (x & 1) == redX[code] && (y & 1) == redY[code];
}

// Runs the whole stage for each case and recomputes every sample with the naive reference. The
// clip count is rebuilt on the way and compared with the result register.
TEST(StageSkeleton, ComputesBitExactOverSizesPhasesDepthsAndRegisterValues) {
    struct Case {
        int width, height, bits;
        uint32_t acqPattern, hOffs, vOffs;
        int gain, offset;
        Fill fill;
    };
    const Case cases[] = {
        {1, 1, 12, 0, 0, 0, 16, 5, Fill::Ramp},        // 1x1: the one sample is red
        {1, 1, 12, 0, 1, 0, 16, 5, Fill::Ramp},        // odd offset: the one sample is green
        {5, 3, 10, 0, 0, 0, 24, -7, Fill::Ramp},       // odd width and height
        {4, 4, 12, 1, 0, 0, 17, 100, Fill::Ramp},
        {4, 4, 12, 2, 0, 1, 255, 0, Fill::MaxCode},    // every sample clips
        {3, 5, 16, 3, 1, 1, 8, -256, Fill::Flat},      // most negative offset
        {6, 2, 8, 0, 1, 1, 16, 255, Fill::HotPixel},   // largest offset
        {7, 3, 12, 2, 1, 0, 0, 0, Fill::HotPixel},     // gain 0
    };
    for (const Case& c : cases) {
        // The mask turns a negative offset into its 9-bit two's complement before it moves to bits
        // 16-24. Offset -7 becomes 0x1F9, and with gain 24 the word is 0x01F90018. Without the
        // mask the sign bits would spill into bits 25-31.
        const uint32_t gainWord = (static_cast<uint32_t>(c.offset) & 0x1FFu) << 16 | static_cast<uint32_t>(c.gain);
        StageRun run(c.width, c.height, c.bits, 1, gainWord, LOG_MESSAGE, c.fill);
        // Written after the stage was constructed but before run(), so this also relies on the
        // stage reading its registers no earlier than init.
        storeRegister(*run.record, reg::ISP_ACQ_PROP, static_cast<int32_t>(c.acqPattern << 3));
        storeRegister(*run.record, reg::ISP_OUT_H_OFFS_SHD, static_cast<int32_t>(c.hOffs));
        storeRegister(*run.record, reg::ISP_OUT_V_OFFS_SHD, static_cast<int32_t>(c.vOffs));
        run.run();
        // Same rule as in the table of the first test, written as a formula: the two parities form
        // a 2-bit mask that is XORed onto the acquisition pattern.
        const int code = static_cast<int>(c.acqPattern ^ ((c.vOffs & 1) << 1 | (c.hOffs & 1)));
        int worst = 0, wx = -1, wy = -1;
        uint32_t clipped = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int32_t in = *run.input->getPlane(0)->getPixel(x, y);
                const int32_t expected = referenceGain(in, c.gain, c.offset, isRed(code, x, y), c.bits);
                // referenceGain returns the limited value, so the sum is formed again without
                // limits; the two differ exactly when the sample was clipped. In the 5x3 case only
                // the red 0 at (0,0) does, with -7 against 0, and the count is 1.
                const long long unclipped = (static_cast<long long>(in) * c.gain + 8) / 16 + (isRed(code, x, y) ? c.offset : 0);
                clipped += unclipped != expected;
                const int diff = std::abs(*run.output().getPixel(x, y) - expected);
                // Only the first position of the largest difference is kept, so a broken kernel
                // gives one message per case instead of one per sample.
                if (diff > worst) {
                    worst = diff;
                    wx = x;
                    wy = y;
                }
            }
        EXPECT_EQ(worst, 0) << c.width << "x" << c.height << " bits " << c.bits << " code " << code
                            << ": largest difference " << worst << " at (" << wx << "," << wy << ")";
        EXPECT_EQ(registerBits(*run.record, ISP_EXAMPLE_CLIP_COUNT), clipped);
        EXPECT_EQ(run.counter.getCount(), 1) << "the output is pushed to the successor";
    }
}

TEST(StageSkeleton, DisabledStageCopiesItsInputAndSaysSo) {
    // Bit 0 of the control word is clear while the mode bits are set. Gain 0x40 is 4.0 and the red
    // offset is 5, so a stage that computed in spite of being disabled would change the picture.
    StageRun run(5, 3, 12, /*ctrl=*/0x30, /*gainWord=*/0x00050040, LOG_INFO);
    // A field number other than the default set by StageRun shows that the bypass carries the
    // numbering over along with the samples.
    run.input->fieldNumber = 1;
    testing::internal::CaptureStdout();
    run.run();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(infoLine("EXAMPLE disabled.")), std::string::npos) << printed;
    const Image& out = *run.stage->getOutputImage();
    EXPECT_EQ(out.ImageNumber, 1);
    EXPECT_EQ(out.fieldNumber, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(*out.getPlane(0)->getPixel(x, y), *run.input->getPlane(0)->getPixel(x, y)) << x << "," << y;
    EXPECT_EQ(registerBits(*run.record, ISP_EXAMPLE_CLIP_COUNT), 0u) << "a bypassed stage writes no result";
    EXPECT_EQ(run.counter.getCount(), 1);
}

TEST(StageSkeleton, LevelSixPrintsNoInfoLine) {
    StageRun run(3, 2, 12, 1, 0x10, LOG_MESSAGE);
    testing::internal::CaptureStdout();
    run.run();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(StageSkeleton, LevelSevenPrintsRegistersSizesImageNumberAndFinishedLines) {
    // Control 0x21 is enable 1 and mode 2. The gain word holds 0x18 = 24 and the offset field
    // 0x1F0, which is 496 - 512 = -16.
    StageRun run(3, 2, 12, 0x21, 0x01F00018, LOG_INFO);
    testing::internal::CaptureStdout();
    run.run();
    const std::string expected = infoLine("m_moduleName = EXAMPLE_<n>") +
                                 infoLine("m_cfg_isp_example_enable     = 1") +
                                 infoLine("m_cfg_isp_example_mode       = 0x2") +
                                 infoLine("m_cfg_isp_example_gain       = 18") +
                                 infoLine("m_cfg_isp_example_red_offset = -16") +
                                 infoLine("===> IspExampleGain::initMain finished") +
                                 infoLine("input wxh  = 3 x 2") +
                                 infoLine("output wxh = 3 x 2") +
                                 infoLine("ImageNumber = 1") +
                                 infoLine("===> IspExampleGain::procMain finished");
    // The whole text is compared, so an extra line or a changed order fails too.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

TEST(StageSkeleton, ImagesAfterTheFirstReadTheirPerImageSection) {
    // The value that follows goes into this section, whose number must equal the ImageNumber set
    // below. Only the enable gets a key, which lets the gain show that other fields are left
    // alone.
    Parameters::addSection("EXAMPLE_2");
    Parameters::setValue("m_cfg_isp_example_enable", "0");
    StageRun run(3, 2, 12, 1, 0x20, LOG_INFO);
    run.input->ImageNumber = 2;
    testing::internal::CaptureStdout();
    run.run();
    const std::string printed = testing::internal::GetCapturedStdout();
    // The parameter store is shared by the whole program, so it is emptied here to keep the
    // section from reaching later tests.
    Parameters::clear();
    EXPECT_EQ(run.stage->config().isp_example_enable, 0);
    EXPECT_EQ(run.stage->config().isp_example_gain, 0x20) << "fields without a key keep their register value";
    EXPECT_NE(printed.find(infoLine("ImageNumber = 2")), std::string::npos) << printed;
    EXPECT_NE(printed.find(infoLine("EXAMPLE disabled.")), std::string::npos) << printed;
    EXPECT_EQ(run.stage->getOutputImage()->ImageNumber, 2);
}

TEST(StageSkeleton, UnacceptableFormatsAreFatal) {
    struct Case {
        const char* what;
        ImageInfo info;
        const char* message;
    };
    // Apart from the two window flags this is the same 12-bit grey format that other tests run
    // with, so the window alone must cause the refusal.
    ImageInfo withWindow = ImageInfo::frame(4, 4, P_COLOR_GRAY, 12, 12);
    withWindow.window = true;
    withWindow.windowDontCare = false;
    // Each row breaks a single rule, so the message found does not depend on the order in which
    // the checks run.
    const Case cases[] = {
        {"10-bit luma, 8-bit chroma", ImageInfo::frame(4, 4, P_COLOR_GRAY, 10, 8), "bitrange luma and chroma not equal"},
        {"RGB", ImageInfo::frame(4, 4, P_COLOR_RGB, 12, 12),
         "color format not supported. Support only grayscale rsp. bayer."},
        {"14 bits", ImageInfo::frame(4, 4, P_COLOR_GRAY, 14, 14), "bitrange of 14 not supported"},
        {"window plane", withWindow, "Incoming image info does not meet the requirements!"},
    };
    for (const Case& c : cases) {
        auto record = makeResetRegisterRecord();
        IspExampleGain stage("ExampleGain", record.get());
        stage.connectOutput(&nullModule);
        ImageInfo info = c.info;
        // The capture has to be ended on both paths below: GoogleTest allows one stdout capture at
        // a time, and an open one would swallow the output of later tests.
        testing::internal::CaptureStdout();
        try {
            stage.init(info);
            testing::internal::GetCapturedStdout();
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const XFatalError& error) {
            testing::internal::GetCapturedStdout();
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find("FATAL"), std::string::npos) << error.what();
        }
    }
}

// A stage whose compute writes the rows its input has into an output it declares it writes
// whole (OutputWrites::EverySample), so the output is taken without clearing.
class RowWritingStage : public IspStage {
public:
    RowWritingStage(const std::string& name, globalRegiVari* registers)
        : IspStage(name, registers, StageProfile{"init", "proc", "bypass"}, OutputWrites::EverySample) {}

protected:
    void decodeRegisters() override {}
    bool isEnabled() const override { return true; }
    void compute(const Image& input, Image& output) override {
        ImageComponent& out = *output.getPlane(0);
        // The smaller of the two heights keeps the loop inside both images. With a 3-row input and
        // a 7-row output, rows 3 to 6 are left untouched on purpose.
        for (int y = 0; y < std::min(input.getInfo().height, out.getHeight()); ++y)
            for (int x = 0; x < out.getWidth(); ++x) *out.getPixel(x, y) = 7;
    }
};

// An input of another size than the stage was set up for leaves part of such an output
// unwritten: the skeleton clears the output first, so those samples are 0, not what the
// storage held before.
TEST(StageSkeleton, AnOutputTakenUnclearedIsClearedForAnInputOfAnotherSize) {
    constexpr int kWidth = 13, kRows = 7;  // a size no other test here uses
    auto record = makeResetRegisterRecord();
    RowWritingStage stage("RowWriting", record.get());
    CountingModule counter("counter");
    stage.connectOutput(&counter);
    ImageInfo info = ImageInfo::frame(kWidth, kRows, P_COLOR_GRAY, 12, 12);
    // The first pass has an input of the expected size and fills the output; the second has 3 rows
    // and leaves the rest to the clearing.
    for (const int inputRows : {kRows, 3}) {
        SCOPED_TRACE(inputRows);
        {  // storage of the output's size holding 0x777 for the next plane to take
            std::vector<std::unique_ptr<ImageComponent>> kept;
            // All eight planes stay alive together until the block ends, so several pieces of
            // storage filled with 0x777 are released at once and can be reused for the output.
            for (int k = 0; k < 8; ++k) {
                kept.push_back(std::make_unique<ImageComponent>(kWidth, kRows, 12, 1, 1));
                kept.back()->fill(0x777);
            }
        }
        // Drops the output of the previous pass, so that initMain has to take a new one while the
        // filled storage is waiting.
        stage.releaseMain();
        ImageInfo setUp = info;
        stage.initMain(setUp);
        std::unique_ptr<Image> input(Image::create(ImageInfo::frame(kWidth, inputRows, P_COLOR_GRAY, 12, 12)));
        stage.procMain(input.get());
        const ImageComponent& out = *stage.getOutputImage()->getPlane(0);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(*out.getPixel(x, y), y < inputRows ? 7 : 0) << x << "," << y;
    }
}

TEST(StageSkeleton, ShutdownFreesTheOutputImageAndStopsThere) {
    StageRun run(3, 2, 12, 1, 0x10);
    run.run();
    ASSERT_NE(run.stage->getOutputImage(), nullptr);
    // The image must exist before this call, as asserted above, or the null check afterwards would
    // prove nothing.
    run.stage->shutdown();
    EXPECT_EQ(run.stage->getOutputImage(), nullptr);
}

// ---------------------------------------------------------------- register-log line

TEST(StageRegisterLog, LineHasTwoBlanksBetweenTheFieldsAndOneBeforeTheNewline) {
    std::FILE* log = std::tmpfile();
    // An assertion rather than an expectation, because the rewind and fread below need an open
    // file.
    ASSERT_NE(log, nullptr);
    writeStageRegisterLine(log, 0x0404, 0x18);
    writeStageRegisterLine(log, 0x3FFFC, 0xFFFFFFFFu);
    writeStageRegisterLine(nullptr, 0x0404, 0x18);  // log off: nothing, no crash
    // C requires repositioning between writing and reading the same stream; it also moves back to
    // the first line.
    std::rewind(log);
    char text[128] = {};
    // Reads at most 127 bytes, and n gives the exact length for the string compared below.
    const size_t n = std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_EQ(std::string(text, n), "0 00000404  00000018 \n0 0003fffc  ffffffff \n");
}

}  // namespace
}  // namespace algmod
