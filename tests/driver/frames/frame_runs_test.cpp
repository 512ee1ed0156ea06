// Whole runs of pipeline_sim on small inputs: a PGM series, a headerless 12-bit series
// with the dump case, a DNG with margins and a default crop, and refused inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "../loaders/dng_test_writer.h"
#include "frame_driver_fixture.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

const char* const kFailed = "\n-----------------Run simulator failed!-----------------\n\n";

// The configuration and the program's files use relative names, so a ScratchDir must be alive in
// the calling test before this runs.
driver_test::ProgramRun runWith(const std::string& config) {
    writeFile("cfg.ini", config);
    return runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
}

// The configuration gives no width, height or depth; the PGM files bring them. Their maximum of
// 255 makes the samples 8 bits.
TEST(FrameRuns, ThreeFramePgmSeries) {
    driver_test::ScratchDir scratch;
    for (int n = 0; n < 3; ++n) writeFile("seq" + std::to_string(n) + ".pgm", pgmFile(4, 2, 255, {1, 2, 3, 4, 5, 6, 7, 8}));
    const driver_test::ProgramRun run = runWith("[read]\noutputname = out\nframes = 3\n[HDR0]\nfilename = seq.pgm\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // Frames count from 0, so with three frames the last one is reported as 2.
    EXPECT_NE(run.output.find("isp processing 2 frame..."), std::string::npos) << run.output;
    for (int n = 0; n < 3; ++n) {
        const std::string name = "seq" + std::to_string(n) + "_frame" + std::to_string(n) + "_exposure_infor.txt";
        EXPECT_EQ(readFile(name), "exposure_time=0.016\ngain=8.000\n") << name;  // the SENSOR defaults
    }
}

// Frame 0's register log begins with the configuration's writes and frame 1's holds just the
// frame's own, so the test checks the frame lines on frame 1 and then compares them with the end
// of frame 0's log.
TEST(FrameRuns, HeaderlessSeriesWithTheDumpCase) {
    driver_test::ScratchDir scratch;
    writeFile("in0.raw", rawSamples16({0x000, 0x111, 0x222, 0x333, 0x444, 0x555, 0x666, 0xFFF}));
    writeFile("in1.raw", rawSamples16({1, 2, 3, 4, 5, 6, 7, 8}));
    const driver_test::ProgramRun run =
        runWith("[read]\nwidth = 4\nheight = 2\nframes = 2\ndump_case_enable = 1\n[HDR0]\nfilename = in.raw\nbit = 12\n"
                "[SENSOR]\nsensorGain = 1.0\nintegration_time = 0.02\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;

    const std::vector<std::string> frame0 = splitLines(readFile("case/dump_isp0_sensor0_register_frame0.txt"));
    ASSERT_GE(frame0.size(), 2u);
    EXPECT_EQ(frame0[0], "0 000016c0 ffffffff");
    const std::vector<std::string> frame1 = splitLines(readFile("case/dump_isp0_sensor0_register_frame1.txt"));
    // These counts fix the positions used below: 0 to 11 frame size, 12 and 13 start, 14 to 37
    // weights, 38 to 53 memory interface, 54 to 74 the 3-D denoise, and 75 the end of frame.
    // Adding a logged write to a group moves all later positions.
    ASSERT_EQ(frame1.size(), 12u + 2 + 24 + 16 + 21 + 1)
        << "frame size, start, weights, memory interface, the 3-D denoise's words, end of frame";
    EXPECT_EQ(frame1[0], "0 00000410 00000004");
    EXPECT_EQ(frame1[14], "0 00003a08 00000fff") << "sigma 1.0 from the gain 1.0";
    EXPECT_EQ(frame1[52], "0 00001310 0000003a");
    // Ten characters cover the leading 0 and the address but not the value, so the data the
    // denoise logs is left unchecked. Positions 54 and 74 are the first and last of its 21 words.
    EXPECT_EQ(frame1[54].substr(0, 10), "0 00003700") << "the 3-D denoise logs its words as it runs";
    EXPECT_EQ(frame1[74].substr(0, 10), "0 00003750");
    EXPECT_EQ(frame1[75].substr(0, 10), "0 00000400");
    // Frame 0's log holds the same frame lines after the configuration's.
    const std::vector<std::string> frame0Tail(frame0.end() - frame1.size(), frame0.end());
    EXPECT_EQ(frame0Tail, frame1);

    // The 12-bit samples appear shifted left by 4, so 0x111 is dumped as 00001110 and 0xFFF as
    // 0000fff0.
    EXPECT_EQ(readFile("case/env_isp0_sensor0_hdr0_4x2_frame0.txt"),
              "00000000\n00001110\n00002220\n00003330\n00004440\n00005550\n00006660\n0000fff0\n");
    EXPECT_EQ(readFile("case/env_isp0_sensor0_hdr0_4x2_frame1.txt"),
              "00000010\n00000020\n00000030\n00000040\n00000050\n00000060\n00000070\n00000080\n");
    EXPECT_NE(readFile("case/feature_list.txt").find("mi_mp_\t\t1\n"), std::string::npos);
    EXPECT_EQ(readFile("in1_frame1_exposure_infor.txt"), "exposure_time=0.020\ngain=1.000\n");
}

// The active area is 34 by 26. A 32x20 crop starting 1 across and 3 down ends at 33 and 23, so it
// fits inside. The gain 2.0 and the time 0.010 come from ISO 200 and 1/100 s, as the configuration
// sets neither.
TEST(FrameRuns, DngWithMarginsAndADefaultCrop) {
    driver_test::ScratchDir scratch;
    loader_test::TestDng dng;
    dng.width = 40;
    dng.height = 30;
    dng.activeArea = std::array<uint32_t, 4>{2, 3, 28, 37};
    dng.cropOrigin = std::array<loader_test::TestRational, 2>{{{1, 1}, {3, 1}}};
    dng.cropSize = std::array<loader_test::TestRational, 2>{{{32, 1}, {20, 1}}};
    dng.iso = 200;
    dng.exposureTime = loader_test::TestRational{1, 100};
    dng.digest = loader_test::TestDigest::kBoth;
    const std::vector<uint8_t> bytes = loader_test::writeTestDng(dng);
    writeFile("img0.dng", std::string(bytes.begin(), bytes.end()));
    const driver_test::ProgramRun run = runWith("[read]\nframes = 1\n[HDR0]\nfilename = img.dng\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(readFile("img0_frame0_exposure_infor.txt"), "exposure_time=0.010\ngain=2.000\n");
    EXPECT_NE(run.output.find("\ngain 2.000000 exposure time 0.010000\n"), std::string::npos) << run.output;
    // The file holds the cropped samples at two bytes each, 1280 bytes in all, not the 40x30
    // stored image.
    EXPECT_EQ(readFile("dng_in.dat").size(), 32u * 20u * 2u);
}

// No input file is created for these rows. The first two are turned down by their extension, even
// though the text name carries a size, and the last because the numbered file absent0.raw does not
// exist.
TEST(FrameRuns, RefusedInputsEndTheRunWithStatus10) {
    struct Case {
        const char* name;
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"text input", "dump_2x1_x.txt", "Raw data file type 'txt' is not suported!"},
        {"unknown extension", "in.tif", "[HDR0] filename = in.tif: file type '.tif' is not supported"},
        {"missing file", "absent.raw", "error: frame 0: cannot load the HDR0 input absent0.raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new directory, so dump files left by one run cannot affect the next.
        driver_test::ScratchDir scratch;
        const driver_test::ProgramRun run = runWith(
            std::string("[read]\nwidth = 2\nheight = 1\ndump_case_enable = 1\n[HDR0]\nbit = 12\nfilename = ") +
            c.input + "\n");
        EXPECT_EQ(run.exitStatus, 10) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(kFailed), std::string::npos) << run.output;
        // The refusal has to come before processing starts, so the progress text must be absent
        // from the output altogether.
        EXPECT_EQ(run.output.find("isp processing"), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace frame_test
