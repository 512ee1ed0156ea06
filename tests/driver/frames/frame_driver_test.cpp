// Per-frame driver on a small configuration: the register lines of prepareFrame and
// startFrame, the files of the dump case, the exposure file, the series names with
// start_frame, the inputs of each type, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../calib/firmware/awb_test_store.h"
#include "calib/awb_context.h"
#include "driver/frame_prepare.h"
#include "driver/frame_start.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

// A 4 x 2 frame of 12-bit samples.
const std::vector<uint16_t> kSamples = {0x000, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0xFFF};

// prepareFrame's lines for a 4 x 2 12-bit first exposure with the reset ISP_ACQ_PROP and
// ISP_CTRL (both 0): the ten sizes, ISP_ACQ_PROP with code 3, ISP_CTRL | 0x20A97.
const std::vector<std::string> kFrameSize4x2Lines = {
    "0 00000410 00000004", "0 00000414 00000002", "0 0000059c 00000004", "0 000005a0 00000002",
    "0 00002310 00000004", "0 00002314 00000002", "0 00001330 00000004", "0 00001334 00000004",
    "0 00001338 00000002", "0 00000654 00000004", "0 00000404 00300000", "0 00000400 00020a97",
};

// startFrame's lines: control bits, main path, the 2-D denoise weights of sigma 1.0 (the
// gain 1.0 gives 1.0: 4095, then zeros), then the memory interface of the dump case.
std::vector<std::string> startLines4x2() {
    // With sigma 1.0 the first weight register holds 4095 (0xfff) and the rest are zero. The order
    // of the lines matters, because the tests compare the whole log as one vector.
    std::vector<std::string> lines = {"0 00000400 00020a97", "0 00000018 00001000", "0 00003a08 00000fff"};
    char line[32];
    // Both ends are included: 0x3A0C to 0x3A64 in steps of 4 gives 23 zero lines, which with
    // 0x3A08 make the 24 weight registers that ToneCurveOrDefogByGain counts on.
    for (uint32_t address = 0x3A0C; address <= 0x3A64; address += 4) {
        std::snprintf(line, sizeof line, "0 %08x 00000000", address);
        lines.push_back(line);
    }
    // Some addresses come back here with other values. For example, 0x1330 is 4 among the
    // frame-size lines and 0x10 here, so a check by address alone would have to say which of the
    // two writes it means.
    const std::vector<std::string> memoryInterface = {
        "0 00001200 00000001", "0 0000131c 01800100", "0 00001314 00000004", "0 00001324 00000000",
        "0 00001328 00000010", "0 00001340 00000020", "0 00001344 00000010", "0 0000134c 00000040",
        "0 00001350 00000010", "0 00001330 00000010", "0 00001334 00000004", "0 00001338 00000002",
        "0 0000133c 00000008", "0 00001300 00000001", "0 00001310 0000003a", "0 00001300 00000001",
    };
    lines.insert(lines.end(), memoryInterface.begin(), memoryInterface.end());
    return lines;
}

// The first list is taken by value, so appending to it leaves the shared kFrameSize4x2Lines
// constant unchanged for later tests.
std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds a headerless 4 x 2, 12-bit series through exposure slot 0. Slots 1 and 2 keep their empty
// series names, so planFrameWrites skips them.
class HeaderlessFrameTest : public FrameDriverTest {
protected:
    void SetUp() override {
        // The base set-up has to come first: it resets simConfig, which would wipe the size and
        // series name set below, and it makes the scratch directory that the input files are
        // written to.
        FrameDriverTest::SetUp();
        simConfig.width = 4;
        simConfig.height = 2;
        simConfig.inputFileName[0] = "in.raw";
        simConfig.exposureBits[0] = 12;
        // Frames 0 and 1 serve the runs with start_frame 0, and 5 and 6 those with start_frame 5.
        // The samples are the same in each file, so a second frame is expected to repeat the
        // register values of the first.
        for (int n : {0, 1, 5, 6}) writeFile("in" + std::to_string(n) + ".raw", rawSamples16(kSamples));
    }
    // One frame's prepareFrame and startFrame; the console is kept.
    int runFrame(int frameIndex) {
        // The plan derives its file names from start_frame and simConfig at this moment, so a test
        // must set both before it calls runFrame.
        planFrameWrites(frameIndex);
        // The -1 can only survive if the lambda never stores a result, so it cannot be mistaken
        // for success. Inside, startFrame runs only after prepareFrame returned 0, and the caller
        // gets the status of the first step that failed.
        int status = -1;
        console_ = printedBy([&] {
            status = prepareFrame(sim_, frameIndex);
            if (status == 0) status = startFrame(sim_, frameIndex);
        });
        return status;
    }
    std::string console_;
};

TEST_F(HeaderlessFrameTest, FrameZeroWritesItsRegistersFilesAndDump) {
    ASSERT_EQ(runFrame(0), 0) << console_;
    // The fixture opened this log in SetUp, so it holds the frame from its first write: 12 lines
    // of prepareFrame, then 42 of startFrame. One extra, missing or reordered write fails the
    // comparison.
    EXPECT_EQ(logLines(frame0Log()), concat(kFrameSize4x2Lines, startLines4x2()));

    EXPECT_EQ(sim_->inputSize.width, 4);
    EXPECT_EQ(sim_->inputSize.height, 2);
    EXPECT_EQ(sim_->inputSize.bits, 12);
    // The 12-bit samples are fed left-aligned in 16 bits: 0x111 becomes 0x1110 and 0xFFF becomes
    // 0xFFF0. The dump below shows the same shifted values, one per line.
    for (size_t k = 0; k < kSamples.size(); ++k) EXPECT_EQ(fedValue(0, k), kSamples[k] << 4) << "sample " << k;

    // The input dump of exposure 0, named with the size before loading (4 x 2) and index 0.
    EXPECT_EQ(readOpenFile("case/env_isp0_sensor0_hdr0_4x2_frame0.txt"),
              "00000000\n00001110\n00002220\n00003330\n00004440\n00005550\n00006660\n0000fff0\n");
    EXPECT_EQ(readFile("in0_frame0_exposure_infor.txt"), "exposure_time=0.020\ngain=1.000\n");

    // The block list reflects the frame's own writes: the main path of ISP_SENSOR_CTRL,
    // and ISP_CTRL bit 11 (output gamma) and bit 17 (chroma noise reduction) of 0x20A97.
    const std::string blocks = readFile("case/feature_list.txt");
    EXPECT_NE(blocks.find("mi_mp_\t\t1\n"), std::string::npos) << blocks;
    EXPECT_NE(blocks.find("isp_gamma_out_\t\t1\n"), std::string::npos) << blocks;
    EXPECT_NE(blocks.find("isp_cnr_\t\t1\n"), std::string::npos) << blocks;

    EXPECT_NE(console_.find("Load the raw image: in0.raw\n\n"), std::string::npos) << console_;
    EXPECT_NE(console_.find("\ngain 1.000000 exposure time 0.020000\n"), std::string::npos) << console_;
    EXPECT_NE(console_.find("\nDENOISE2D sensor gain 1.000000 sigma 1.000000\n"), std::string::npos) << console_;
}

TEST_F(HeaderlessFrameTest, StartFrameShiftsTheNamesButNotTheDumpIndex) {
    // Input, exposure record and register log are named by start_frame + frameIndex (5, then 6),
    // while the input dump counts from 0 whatever start_frame is.
    start_frame = 5;
    ASSERT_EQ(runFrame(0), 0) << console_;
    EXPECT_TRUE(fileExists("in5_frame5_exposure_infor.txt"));
    closeFrameDumpFiles();  // the run loop's end of frame
    EXPECT_TRUE(fileExists("case/env_isp0_sensor0_hdr0_4x2_frame0.txt"));
    // Frame 0's block list is deleted so that the check after the next frame can tell whether
    // frame 1 writes one again.
    ASSERT_EQ(std::remove("case/feature_list.txt"), 0);

    ASSERT_EQ(runFrame(1), 0) << console_;
    EXPECT_NE(console_.find("Load the raw image: in6.raw"), std::string::npos) << console_;
    EXPECT_TRUE(fileExists("in6_frame6_exposure_infor.txt"));
    EXPECT_TRUE(fileExists(temporaryNameOf("case/env_isp0_sensor0_hdr0_4x2_frame1.txt", 0)))
        << "the frame's input dump is written until the frame ends";
    // The log's name carries the shifted number 6, so a file numbered by the bare index 1 would
    // mean that start_frame was ignored.
    EXPECT_FALSE(fileExists("case/dump_isp0_sensor0_register_frame1.txt"));
    EXPECT_FALSE(fileExists("case/feature_list.txt")) << "the block list belongs to frame 0";
    // The second frame's log starts with its own first write; the registers hold the same
    // values again, so the lines repeat frame 0's.
    EXPECT_EQ(logLines("case/dump_isp0_sensor0_register_frame6.txt"), concat(kFrameSize4x2Lines, startLines4x2()));
    EXPECT_EQ(registerLogPath, "case/dump_isp0_sensor0_register_frame6.txt");
}

TEST_F(HeaderlessFrameTest, WithoutTheDumpCaseNoDumpFilesAreWritten) {
    // SetUp has already opened the frame-0 log and turned both switches on, so the log is closed
    // and the switches cleared before the first frame runs.
    closeFrameDumpFiles();
    registerLogOn = 0;
    dump_case_enable = 0;
    ASSERT_EQ(runFrame(0), 0) << console_;
    ASSERT_EQ(runFrame(1), 0) << console_;
    EXPECT_EQ(inputDumpFile, nullptr);
    EXPECT_FALSE(fileExists("case/env_isp0_sensor0_hdr0_4x2_frame0.txt"));
    EXPECT_FALSE(fileExists("case/dump_isp0_sensor0_register_frame1.txt"));
    EXPECT_FALSE(fileExists("case/feature_list.txt"));
    // The exposure record lies beside the input and not in the case directory, and it is written
    // even with the dump case off.
    EXPECT_TRUE(fileExists("in1_frame1_exposure_infor.txt"));
    // The memory-interface set-up is part of the dump case only.
    EXPECT_EQ(registerValue(*sim_->regiVari, reg::MI_MP_Y_SIZE), 0);
}

TEST_F(HeaderlessFrameTest, FrameZeroRemovesTheStateFilesOfEarlierRuns) {
    for (const char* name : {"3d_denoise.ref", "sensor_last.inf", "sensor_last_last.inf"}) writeFile(name, "x");
    // Frame 1 runs first on purpose. The state files must survive it, which shows that the removal
    // is tied to frame index 0 and does not happen at the start of every frame.
    ASSERT_EQ(runFrame(1), 0) << console_;
    EXPECT_TRUE(fileExists("3d_denoise.ref"));
    closeFrameDumpFiles();
    ASSERT_EQ(runFrame(0), 0) << console_;
    for (const char* name : {"3d_denoise.ref", "sensor_last.inf", "sensor_last_last.inf"})
        EXPECT_FALSE(fileExists(name)) << name;
}

TEST_F(HeaderlessFrameTest, DigitalGainScalesTheFedSamples) {
    aecDigitalGain = 3.0f;
    ASSERT_EQ(runFrame(0), 0) << console_;
    // 0x111 * 3 = 0x333, then the usual shift by 4 gives 0x3330.
    EXPECT_EQ(fedValue(0, 1), 0x333 << 4);
    // The expected 0xFFF0 also fixes the order of the steps: the gain is applied and clipped on
    // the 12-bit scale before the shift. Clipping after the shift could give 0xFFFF instead.
    EXPECT_EQ(fedValue(0, 6), 0xFFF << 4);  // 0x666 * 3 clips at 4095
}

TEST_F(HeaderlessFrameTest, SensorTypeRunsTheDenoisePreFilterAndWhiteBalanceFirmware) {
    // The rows with sensor_type 1 run the white-balance firmware, which needs a calibration for
    // this frame size. Without the store prepareFrame fails, as the end of this test shows.
    awb_test::buildStore({});  // a calibration of the 4 x 2 frame
    struct Case {
        int sensorType, adpfEnable, frameIndex;
        std::vector<std::string> next;  // the lines right after the frame size
    };
    // The rows share one simulator and one directory, so their order counts. The sensor_type 0
    // rows come first because nothing here deletes the white-balance record between rows, and a
    // file left by a sensor_type 1 row would break their check that none exists. With adpf_enable
    // 0 the value 0 goes to register 0x2800 on frame 1 as well as on frame 0.
    const Case cases[] = {
        {0, 0, 0, {}},
        {0, 1, 0, {}},
        {1, 0, 0, {"0 00002800 00000000", "0 00000510 00000006"}},
        {1, 0, 1, {"0 00002800 00000000"}},  // statistics registers still 0: the estimation fails, warned
        {1, 1, 0, {"0 00002800 00000081", "0 00002810 0a0c0e0f"}},
        {1, 1, 1, {}},  // the pre-filter is programmed on frame 0 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensor_type " << c.sensorType << " adpf_enable " << c.adpfEnable
                                        << " frame " << c.frameIndex);
        sensor_type = c.sensorType;
        adpf_enable = c.adpfEnable;
        // The previous row closed its log, and the comparison starts at the first line, so each
        // row needs a newly started one. Rows of frame 1 are read from that frame's own log
        // instead.
        ASSERT_TRUE(openRegisterLog(frame0Log()));
        planFrameWrites(c.frameIndex);
        int status = -1;
        // Only prepareFrame is called, so none of startFrame's lines follow in the log.
        console_ = printedBy([&] { status = prepareFrame(sim_, c.frameIndex); });
        ASSERT_EQ(status, 0) << console_;
        closeFrameDumpFiles();
        const std::string log = c.frameIndex == 0 ? frame0Log() : "case/dump_isp0_sensor0_register_frame1.txt";
        std::vector<std::string> lines = logLines(log);
        // Guards the iterator ranges below: with a shorter log, begin() plus these offsets would
        // run past the end.
        ASSERT_GE(lines.size(), kFrameSize4x2Lines.size() + c.next.size());
        // ISP_ACQ_PROP and ISP_CTRL keep what earlier rows ORed in, which is the same.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + kFrameSize4x2Lines.size()), kFrameSize4x2Lines);
        const auto next = lines.begin() + kFrameSize4x2Lines.size();
        EXPECT_EQ(std::vector<std::string>(next, next + c.next.size()), c.next);
        // The exact length is checked for sensor_type 0 alone, where the log must stop after the
        // 12 frame-size lines. With sensor_type 1, further lines may follow those listed in next.
        if (c.sensorType == 0) {
            EXPECT_EQ(lines.size(), kFrameSize4x2Lines.size());
        }
        EXPECT_EQ(fileExists(c.frameIndex == 0 ? "in0_frame0_awb_cc.txt" : "in1_frame1_awb_cc.txt"), c.sensorType != 0);
    }
    sensor_type = 1;
    sensorGain = 2.5f;
    printedBy([&] { prepareFrame(sim_, 0); });
    // Both gains start at 8.0 in SetUp, so reading 2.5 shows that prepareFrame took them over from
    // sensorGain.
    EXPECT_EQ(denoise3dSensorGain, 2.5f);
    EXPECT_EQ(eeSensorGain, 2.5f);

    // Without a calibration of the frame size the white-balance set-up ends the frame.
    calibDbDestroy();
    // Starts at 0, the success value, so the check below passes only if the call itself reports
    // the failure. The returned status is the driver's code, while the message carries the
    // firmware's own 8.
    int status = 0;
    console_ = printedBy([&] { status = prepareFrame(sim_, 0); });
    EXPECT_EQ(status, kStatusCalibration) << "the firmware's own code stays in the message";
    EXPECT_NE(console_.find("error: awbDriver: no calibration store (status 8)\n"), std::string::npos) << console_;
    sensor_type = 0;
    awbRelease();
}

TEST_F(FrameDriverTest, ToneCurveOrDefogByGain) {
    struct Case {
        const char* name;
        int defog, gwdr;
        float gain;
        std::vector<std::string> lines;  // between the main-path line and the weights
        const char* message;
        int firstPoint;  // y[1] of the chosen curve
    };
    const std::vector<std::string> dy = {"0 00002a04 44444444", "0 00002a08 44444444", "0 00002a0c 44444444",
                                         "0 00002a10 44444444"};
    // Builds the 40 lines expected for one curve: two leading registers, the four dy words, 33
    // points from 0x2A14 to 0x2A94 (0x2A14 + 4 * 32), and the ISP_CTRL write.
    auto curve = [&](const std::vector<int>& y) {
        std::vector<std::string> lines = {"0 00002a00 00000003", "0 00002a9c 00100000"};
        lines.insert(lines.end(), dy.begin(), dy.end());
        char line[32];
        for (size_t k = 0; k < y.size(); ++k) {
            std::snprintf(line, sizeof line, "0 %08x %08x", 0x2A14u + 4u * static_cast<unsigned>(k), y[k]);
            lines.push_back(line);
        }
        lines.push_back("0 00000400 00020a97");  // |= 0x200: bit 9 is already set
        return lines;
    };
    const std::vector<int> lowlight = {0,    32,   88,   164,  256,  356,  468,  592,  724,  864,  1008,
                                       1164, 1328, 1496, 1676, 1856, 2048, 2296, 2528, 2744, 2944, 3128,
                                       3296, 3448, 3584, 3704, 3808, 3896, 3968, 4024, 4064, 4088, 4095};
    // The outdoor curve differs from the lowlight one in its first 16 points only; from index 16
    // (2048) on the two are the same.
    std::vector<int> outdoor = lowlight;
    const int outdoorLow[] = {0, 72, 168, 272, 388, 504, 628, 756, 888, 1024, 1164, 1304, 1448, 1596, 1744, 1892};
    for (int k = 0; k < 16; ++k) outdoor[k] = outdoorLow[k];
    const std::vector<std::string> defog = {"0 00000804 000000c0", "0 00000808 00000088"};
    // Gain 4.0 still counts as indoor and 4.5 as lowlight. Both write the same points, so only the
    // printed message tells them apart. The defog row stands last because it changes
    // wdr4CurveUpdate and WDR4_global_strength, which the loop does not reset.
    const Case cases[] = {
        {"gain 4.0 indoor", 0, 1, 4.0f, curve(lowlight), "\nGWDR choosing indoor curve\n", 32},
        {"gain 4.5 lowlight", 0, 1, 4.5f, curve(lowlight), "\nGWDR choosing lowlight curve\n", 32},
        {"gain 2.0 outdoor", 0, 1, 2.0f, curve(outdoor), "\nGWDR choosing outdoor curve\n", 72},
        {"neither", 0, 0, 8.0f, {}, nullptr, 0},
        {"defog wins over the curve", 1, 1, 8.0f, defog, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DEFOG_enable = c.defog;
        GWDR_enable = c.gwdr;
        sensorGain = c.gain;
        // A sigma that is already set is not derived from the gain again, so every row expects the
        // same first weight line although the gains differ.
        denoise2dSigma = 4.0;
        ASSERT_TRUE(openRegisterLog(frame0Log()));
        // Without a prepareFrame call the log opens with startFrame's control bits and main path,
        // hence the offset of 2 for the lines under test.
        const std::string text = printedBy([&] { startFrame(sim_, 1); });
        const std::vector<std::string> lines = logLines(frame0Log());
        // Two opening lines, the row's own lines and the 24 weight registers are the least the log
        // must hold; the check also keeps the ranges below inside the vector.
        ASSERT_GE(lines.size(), 2 + c.lines.size() + 24);
        const std::vector<std::string> middle(lines.begin() + 2, lines.begin() + 2 + c.lines.size());
        EXPECT_EQ(middle, c.lines);
        // Finding the weights right after the expected lines shows that nothing else was written
        // in between. In the "neither" row they come straight after the main path, at index 2.
        EXPECT_EQ(lines[2 + c.lines.size()], "0 00003a08 30df9fff") << "the weights follow";
        if (c.message) {
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
            // Input 128 lands on the second curve point, so the printed result must equal y[1]: 32
            // for the lowlight points, 72 for the outdoor ones.
            EXPECT_NE(text.find("before GWDR 0 after GWDR 0\nbefore GWDR 128 after GWDR " +
                                std::to_string(c.firstPoint) + "\n"),
                      std::string::npos)
                << text;
        }
        if (c.defog) {
            EXPECT_EQ(GWDR_enable, 0) << "defog clears the curve for the rest of the run";
            EXPECT_EQ(wdr4CurveUpdate, 1);
            EXPECT_EQ(WDR4_global_strength, 0);
            EXPECT_EQ(text.find("GWDR choosing"), std::string::npos);
        }
    }
}

TEST_F(FrameDriverTest, SigmaIsDerivedOnceFromTheFirstGain) {
    sensorGain = 16.0f;
    std::string text = printedBy([&] { startFrame(sim_, 0); });
    EXPECT_NE(text.find("\nDENOISE2D sensor gain 16.000000 sigma 5.000000\n"), std::string::npos) << text;
    // denoise2dSigma starts at 0.0 in SetUp, and the first call stores 5.0 in it for gain 16. The
    // second call prints the new gain beside the old sigma, since the stored value is kept.
    sensorGain = 0.5f;
    text = printedBy([&] { startFrame(sim_, 1); });
    EXPECT_NE(text.find("\nDENOISE2D sensor gain 0.500000 sigma 5.000000\n"), std::string::npos) << text;
    EXPECT_EQ(denoise2dSigma, 5.0);
}

TEST_F(FrameDriverTest, Wdr3FirmwareRunsWhileItsDriverFlagIsSet) {
    registerLogOn = 1;
    // prepareFrame, which writes the frame size, is not called here, so a 64 x 64 size is stored
    // directly before startFrame runs the WDR3 firmware.
    storeRegister(*sim_->regiVari, reg::ISP_ACQ_H_SIZE, 64);
    storeRegister(*sim_->regiVari, reg::ISP_ACQ_V_SIZE, 64);
    wdr3FirmwareConfig.useDriver = 1;
    printedBy([&] { startFrame(sim_, 1); });
    std::vector<std::string> lines = logLines(frame0Log());
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(0, 10), "0 00003500") << "the WDR3 block follows the main-path line";
    bool strength = false;
    // rfind with position 0 can match only at the start of the line, so this tests for a prefix;
    // the trailing space ends the address.
    for (const std::string& line : lines) strength = strength || line.rfind("0 00003514 ", 0) == 0;
    EXPECT_TRUE(strength) << "the strength update writes ISP_WDR3_STRENGTH";

    wdr3FirmwareConfig.useDriver = 0;
    // Reopening the log drops the lines of the first call, which would otherwise fail the check
    // below.
    ASSERT_TRUE(openRegisterLog(frame0Log()));
    printedBy([&] { startFrame(sim_, 1); });
    // The eight-character prefix covers the addresses 0x3500 to 0x35FF, so a write to any register
    // in that range fails the test.
    for (const std::string& line : logLines(frame0Log())) EXPECT_NE(line.substr(0, 8), "0 000035") << line;
}

}  // namespace
}  // namespace frame_test
