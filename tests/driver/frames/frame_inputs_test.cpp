// Per-frame driver on each kind of input: PGM, VAW and DNG sizes and depths, several
// exposures, and the inputs it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../loaders/dng_test_writer.h"
#include "driver/frame_prepare.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

// prepareFrame, its writes planned, with what it prints: its console text, then its
// "error:" lines.
int prepare(IspSim* sim, int frameIndex, std::string* text = nullptr) {
    // The writes must be planned for the same frame index before prepareFrame runs. The status
    // starts at -1, so a call that never set it cannot pass for success.
    planFrameWrites(frameIndex);
    int status = -1;
    const std::string output = printedBy([&] { status = prepareFrame(sim, frameIndex); });
    if (text) *text = output;
    return status;
}

// Compares whole lines, so a register line matches only with both its address and its value.
bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// Two frames of one series with different depths. The file's maximum value gives the depth, 4095
// for 12 bits and 1023 for 10, and the depth sets both the shift of the samples and the code in
// register 0x404, where code 3 appears as 0x00300000.
TEST_F(FrameDriverTest, PgmSeriesTakesItsSizeAndKeepsEveryDepthCode) {
    simConfig.width = 640;  // replaced by the file's size
    simConfig.height = 480;
    simConfig.inputFileName[0] = "seq.pgm";
    writeFile("seq0.pgm", pgmFile(3, 2, 4095, {1, 2, 3, 4, 5, 4095}));  // 12 bits
    writeFile("seq1.pgm", pgmFile(3, 2, 1023, {1, 2, 3, 4, 5, 1023}));  // 10 bits
    ASSERT_EQ(prepare(sim_, 0), 0);
    EXPECT_EQ(simConfig.width, 3);
    EXPECT_EQ(simConfig.height, 2);
    const std::vector<std::string> frame0 = logLines(frame0Log());
    ASSERT_EQ(frame0.size(), 12u);
    EXPECT_EQ(frame0[0], "0 00000410 00000003");
    EXPECT_EQ(frame0[1], "0 00000414 00000002");
    EXPECT_EQ(frame0[10], "0 00000404 00300000");
    // The last of the six samples: 4095 << 4. Frame 1 shifts by 6 instead, because its samples
    // have 10 bits.
    EXPECT_EQ(fedValue(0, 5), 0xFFF0);
    // The dump of frame 0 is named with the configured size, before the file replaced it.
    EXPECT_TRUE(fileExists(temporaryNameOf("case/env_isp0_sensor0_hdr0_280x1e0_frame0.txt", 0)));
    EXPECT_EQ(readFile("seq0_frame0_exposure_infor.txt"), "exposure_time=0.020\ngain=1.000\n");

    // Frame 0's dump files are closed before frame 1 is prepared, since each frame has its own
    // register log and input dump.
    closeFrameDumpFiles();
    ASSERT_EQ(prepare(sim_, 1), 0);
    // quirk: code 2 of the 10-bit frame is ORed into code 3, which stays 3.
    const std::vector<std::string> frame1 = logLines("case/dump_isp0_sensor0_register_frame1.txt");
    ASSERT_EQ(frame1.size(), 12u);
    EXPECT_EQ(frame1[10], "0 00000404 00300000");
    EXPECT_EQ(fedValue(0, 5), 0xFFC0);  // 1023 << 6
    EXPECT_EQ(sim_->inputSize.bits, 10);
    // Frame 0 left the file's size in simConfig, so this name carries 3x2 where frame 0's carried
    // 280x1e0, the hex form of 640x480.
    EXPECT_TRUE(fileExists(temporaryNameOf("case/env_isp0_sensor0_hdr0_3x2_frame1.txt", 0)));
}

// A sample above 16 bits is fed as two 16-bit units, low half first. The simulator's input width
// doubles from 2 to 4, while the width register still counts sensor samples. In 0x01700000 the 7
// is the depth code and the 1 above it the two-cycle bit.
TEST_F(FrameDriverTest, TwentyBitVawFeedsTwoHalvesPerSample) {
    simConfig.inputFileName[0] = "wide.vaw";
    writeFile("wide0.vaw", vawFile32(2, 1, 20, {0xABCDE, 0xFFFFF}));
    ASSERT_EQ(prepare(sim_, 0), 0);
    EXPECT_EQ(sim_->inputSize.width, 4);  // two 16-bit units per sample
    EXPECT_EQ(sim_->inputSize.height, 1);
    EXPECT_EQ(sim_->inputSize.bits, 20);
    const std::vector<std::string> lines = logLines(frame0Log());
    EXPECT_EQ(lines[0], "0 00000410 00000002") << "the registers keep the sensor width";
    EXPECT_TRUE(hasLine(lines, "0 00000404 01700000")) << "code 7 and the two-cycle bit";
    EXPECT_EQ(fedValue(0, 0), 0x0DE << 6);
    EXPECT_EQ(fedValue(0, 1), 0x2AF << 6);
    EXPECT_EQ(fedValue(0, 2), 0xFFC0);
    EXPECT_EQ(fedValue(0, 3), 0xFFC0);
    // The dump is still open at this point, so its buffer is flushed before the file is read by
    // name. The 0x0 in that name is the configured size, taken before the VAW replaced it.
    std::fflush(inputDumpFile);
    EXPECT_EQ(readOpenFile("case/env_isp0_sensor0_hdr0_0x0_frame0.txt"), "") << "no dump lines above 16 bits";
}

// The crop origin counts from the active area, not from the stored image: top 2 plus 1 gives row
// 3, and left 3 plus 1 gives column 4. The crop size is width then height, so the frame becomes
// 6x4 out of 40x30 stored samples.
TEST_F(FrameDriverTest, DngBringsSizeGainAndExposureTime) {
    loader_test::TestDng dng;
    dng.width = 40;
    dng.height = 30;
    dng.cfaPattern = {2, 1, 1, 0};  // B G / G R
    dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};  // top, left, bottom, right
    dng.cropOrigin = std::array<loader_test::TestRational, 2>{{{1, 1}, {1, 1}}};  // odd origin
    dng.cropSize = std::array<loader_test::TestRational, 2>{{{6, 1}, {4, 1}}};
    dng.iso = 400;
    dng.exposureTime = loader_test::TestRational{1, 50};
    const std::vector<uint8_t> bytes = loader_test::writeTestDng(dng);
    writeFile("shot3.dng", std::string(bytes.begin(), bytes.end()));
    simConfig.inputFileName[0] = "shot.dng";
    // File names use start_frame plus the frame index, so index 0 reads shot3.dng. The register
    // log is still named by the index alone, as frame 0.
    start_frame = 3;
    // The gain and time set here differ from the file's, so the checks below show that they were
    // replaced: ISO 400 gives gain 4.0, and 1/50 s gives 0.02. Both denoise and edge gains must
    // follow the sensor gain.
    sensorGain = 8.0f;
    integration_time = 0.016f;
    std::string text;
    ASSERT_EQ(prepare(sim_, 0, &text), 0) << text;
    EXPECT_EQ(simConfig.width, 6);
    EXPECT_EQ(simConfig.height, 4);
    EXPECT_EQ(sensorGain, 4.0f);
    EXPECT_EQ(denoise3dSensorGain, 4.0f);
    EXPECT_EQ(eeSensorGain, 4.0f);
    EXPECT_FLOAT_EQ(integration_time, 0.02f);
    EXPECT_EQ(readFile("shot3_frame3_exposure_infor.txt"), "exposure_time=0.020\ngain=4.000\n");
    const std::vector<std::string> lines = logLines(frame0Log());
    EXPECT_EQ(lines[0], "0 00000410 00000006");
    EXPECT_EQ(lines[1], "0 00000414 00000004");
    // The crop's first sample: row 2 + 1, column 3 + 1 of the stored ramp, clipped to the
    // 12 bits of the feed and left-aligned.
    const uint32_t first = loader_test::storedSamples(dng)[(2 + 1) * 40 + (3 + 1)];
    // A stored sample may exceed 12 bits, so the expectation repeats the feed's clip to 4095
    // before the shift by 4.
    EXPECT_EQ(fedValue(0, 0), static_cast<uint16_t>(std::min<uint32_t>(first, 4095) << 4));
    EXPECT_TRUE(fileExists("dng_in.dat"));
}

// An empty name marks an absent exposure, which is skipped without ending the series: HDR0 and
// HDR2 are fed, each to its own index. The depths differ on purpose, to show which exposure
// programs the registers.
TEST_F(FrameDriverTest, SeveralExposuresShareOneFrameProgramming) {
    simConfig.width = 2;
    simConfig.height = 1;
    simConfig.inputFileName[0] = "long.raw";
    simConfig.inputFileName[2] = "short.raw";  // HDR1 absent
    simConfig.exposureBits[0] = 12;
    simConfig.exposureBits[2] = 10;
    writeFile("long0.raw", rawSamples16({0x123, 0xFFF}));
    writeFile("short0.raw", rawSamples16({0x3FF, 0x001}));
    ASSERT_EQ(prepare(sim_, 0), 0);
    const std::vector<std::string> lines = logLines(frame0Log());
    EXPECT_EQ(lines.size(), 12u) << "only the first exposure programs the frame";
    EXPECT_TRUE(hasLine(lines, "0 00000404 00300000")) << "its depth, 12 bits, gives the code";
    EXPECT_EQ(sim_->inputSize.bits, 12);
    EXPECT_EQ(fedValue(0, 0), 0x1230);
    // Each exposure is aligned by its own depth. HDR0 shifts 0x123 by 4 to 0x1230, while HDR2 has
    // 10 bits and shifts 0x3FF by 6 to 0xFFC0, although the register code came from HDR0.
    EXPECT_EQ(fedValue(2, 0), 0xFFC0);
    EXPECT_EQ(fedValue(2, 1), 0x0040);
    // The exposure file is named after the last present exposure.
    EXPECT_TRUE(fileExists("short0_frame0_exposure_infor.txt"));
    EXPECT_FALSE(fileExists("long0_frame0_exposure_infor.txt"));
    // Each exposure has its dump; the earlier one is complete (closed).
    EXPECT_EQ(readFile("case/env_isp0_sensor0_hdr0_2x1_frame0.txt"), "00001230\n0000fff0\n");
    // Only the last exposure's dump is still open after the frame is prepared, so it needs a flush
    // before it is read; HDR0's does not.
    std::fflush(inputDumpFile);
    EXPECT_EQ(readOpenFile("case/env_isp0_sensor0_hdr2_2x1_frame0.txt"), "0000ffc0\n00000040\n");
}

// Whatever the reason for the refusal, the frame has to end with the same status, a message naming
// the cause, an empty register log and an untouched size register.
TEST_F(FrameDriverTest, RefusedInputsEndTheFrameBeforeItsRegisters) {
    writeFile("good0.raw", rawSamples16({1, 2}));
    writeFile("notdng0.dng", "II*\0this is not a DNG at all, just some bytes");
    struct Case {
        const char* name;
        // The position in the list is the HDR index. An empty string leaves that exposure absent,
        // which is how the row without an extension reaches HDR1.
        std::vector<std::string> inputs;  // HDR0..HDR2
        int bits;
        const char* message;
    };
    const Case cases[] = {
        {"text input", {"in.txt"}, 12, "Raw data file type 'txt' is not suported!"},
        {"text input in HDR1", {"good.raw", "in.txt"}, 12, "Raw data file type 'txt' is not suported!"},
        {"unknown extension", {"in.jpg"}, 12, "[HDR0] filename = in.jpg: file type '.jpg' is not supported"},
        {"upper-case extension", {"good.RAW"}, 12, "[HDR0] filename = good.RAW: file type '.RAW'"},
        {"no extension", {"", "input"}, 12, "[HDR1] filename = input: the name has no extension"},
        {"missing headerless", {"gone.raw"}, 12, "error: frame 0: cannot load the HDR0 input gone0.raw"},
        {"headerless without a depth", {"good.raw"}, 0,
         "[HDR0] filename = good.raw: a headerless input is read at the depth of [HDR0] bit, which is not set"},
        {"missing PGM", {"gone.pgm"}, 12, "error: frame 0: cannot load the HDR0 input gone0.pgm"},
        {"missing VAW", {"gone.vaw"}, 12, "error: frame 0: cannot load the HDR0 input gone0.vaw"},
        {"missing DNG", {"gone.dng"}, 12, "error: frame 0: cannot load the HDR0 input gone0.dng"},
        {"damaged DNG", {"notdng.dng"}, 12, "error: frame 0: cannot load the HDR0 input notdng0.dng"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The configuration is rebuilt for each row; otherwise an HDR1 name from an earlier row
        // would stay set and be loaded with the next one.
        simConfig = SimConfig{};
        simConfig.width = 2;
        simConfig.height = 1;
        for (size_t e = 0; e < c.inputs.size(); ++e) {
            simConfig.inputFileName[e] = c.inputs[e];
            simConfig.exposureBits[e] = c.bits;
        }
        // Reopened for each row, so that the check for an empty log below sees this row's writes
        // alone.
        ASSERT_TRUE(openRegisterLog(frame0Log()));
        std::string text;
        EXPECT_EQ(prepare(sim_, 0, &text), kStatusFrameInput);
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
        EXPECT_EQ(logLines(frame0Log()), std::vector<std::string>{}) << "no frame register was programmed";
        // The simulator is shared by all rows, so a size written by one refused frame would also
        // fail the rows after it.
        EXPECT_EQ(registerValue(*sim_->regiVari, reg::ISP_ACQ_H_SIZE), 0x1000) << "reset value kept";
    }
}

// HDR0 loads here and HDR1 does not. Neither exposure file may exist afterwards, so the file must
// not be written until every configured exposure has loaded. Unlike the refusals above, this test
// makes no check on the registers.
TEST_F(FrameDriverTest, ALaterExposureThatCannotBeLoadedStillEndsTheRun) {
    simConfig.width = 2;
    simConfig.height = 1;
    simConfig.inputFileName[0] = "good.raw";
    simConfig.inputFileName[1] = "gone.raw";
    simConfig.exposureBits[0] = simConfig.exposureBits[1] = 12;
    writeFile("good0.raw", rawSamples16({1, 2}));
    std::string text;
    EXPECT_EQ(prepare(sim_, 0, &text), kStatusFrameInput);
    EXPECT_NE(text.find("error: frame 0: cannot load the HDR1 input gone0.raw"), std::string::npos) << text;
    EXPECT_FALSE(fileExists("gone0_frame0_exposure_infor.txt"));
    EXPECT_FALSE(fileExists("good0_frame0_exposure_infor.txt"));
}

}  // namespace
}  // namespace frame_test
