// Whole runs of pipeline_sim that cannot succeed end with an "error:" line and a
// non-zero status, and leave no cut file under a final name: outputs that cannot be
// written (each kind once on /dev/full; an output whose directory is missing or a file is
// refused before the run, output_plan_test.cpp), configurations refused before anything
// is written (an output that is an
// input, pipes and devices, an oversized configuration, frame numbers past INT_MAX,
// runs that would produce nothing), and frames larger than the memory limit; a frame the
// memory check lets through, and every frame after it, runs to the end; a thread team whose
// stacks do not fit the limit is made smaller, with a warning.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../driver_test_support.h"
#include "../loaders/dng_test_writer.h"
#include "driver/frame_memory.h"
#include "frame_driver_fixture.h"
#include "run_safety_support.h"

namespace frame_test {
namespace {

using driver_test::runProgram;

constexpr int kStatusOutOfMemory = 5;
constexpr int kStatusRefused = 10;
constexpr int kStatusOutputFailed = 12;

// A 12-bit DNG (the loader tests' writer), so that the run also writes dng_in.dat.
void writeInputDng(const std::string& name, uint32_t width, uint32_t height) {
    loader_test::TestDng dng;
    dng.width = width;
    dng.height = height;
    dng.bits = 12;
    const std::vector<uint8_t> bytes = loader_test::writeTestDng(dng);
    writeFile(name, std::string(bytes.begin(), bytes.end()));
}

// Every output a run can write: report, YUV video, picture, exposure file, dump case
// (register log, input dump, block list), memory-interface dumps, the demosaic's debug
// files and the DNG sample dump; `sections` adds the firmware that writes more.
std::string everyOutputConfig(const std::string& outputName, const std::string& yuv, const std::string& caseDir,
                              const std::string& sections) {
    return "[read]\noutputname = " + outputName + "\nwidth = 4\nheight = 4\ndump_case_enable = 1\ncase_directory = " +
           caseDir + "\ndump_yuv_video = 1\nyuv_video_filename = " + yuv + "\n[HDR0]\nfilename = img.dng\n" + sections;
}

// The white-balance firmware on the sample calibration: its "_awb_cc.txt" record (the
// calibration knows 640 x 480 frames).
const std::string kWhiteBalanceRecord = "[SENSOR]\nsensor_type = 1\ncalib_xml_file = " PIPELINE_SOURCE_DIR
                                        "/examples/calib/sample_calib.xml\nawb_enable = 1\n";
// The 3A statistics firmware: its two sample files (frames of 64 x 64 and more).
const std::string kThreeASamples = "[V3AM]\nV3AM_enable = 1\n";

TEST(RunFailure, EveryOutputKindThatCannotBeWrittenEndsTheRunWithStatus12) {
    struct Case {
        const char* kind;
        const char* devFull;  // this output's final name is made a link to /dev/full
        std::string outputName, yuv, caseDir;
        const char* named;  // the file the error line names
        std::string sections = "";  // configuration sections of the firmware writing the file
        uint32_t width = 32, height = 24;
    };
    const std::string o = "o", v = "v.yuv", c = "case";
    const Case cases[] = {
        {"report", "o.rpt", o, v, c, "o.rpt"},
        {"YUV video", "v.yuv", o, v, c, "v.yuv"},
        {"picture", "o_frame0_out0001.bmp", o, v, c, "o_frame0_out0001.bmp"},
        {"exposure file", "img0_frame0_exposure_infor.txt", o, v, c, "img0_frame0_exposure_infor.txt"},
        {"register log", "case/dump_isp0_sensor0_register_frame0.txt", o, v, c,
         "case/dump_isp0_sensor0_register_frame0.txt"},
        {"input dump", "case/env_isp0_sensor0_hdr0_4x4_frame0.txt", o, v, c, "case/env_isp0_sensor0_hdr0_4x4_frame0.txt"},
        {"block list", "case/feature_list.txt", o, v, c, "case/feature_list.txt"},
        {"memory-interface dump", "dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt", o, v, c,
         "dump_isp0_sensorid0_mi_mp_out_data_y_frame0.txt"},
        {"demosaic debug file", "debugFile_2.txt", o, v, c, "debugFile_2.txt"},
        {"DNG sample dump", "dng_in.dat", o, v, c, "dng_in.dat"},
        {"white-balance record", "img0_frame0_awb_cc.txt", o, v, c, "img0_frame0_awb_cc.txt", kWhiteBalanceRecord,
         640, 480},
        {"3A input samples", "dump_isp0_sensorid0_3am_meas_in_data_frame0.txt", o, v, c,
         "dump_isp0_sensorid0_3am_meas_in_data_frame0.txt", kThreeASamples, 64, 64},
        {"3A measured samples", "dump_isp0_sensorid0_3am_meas_in_valid_data_frame0.txt", o, v, c,
         "dump_isp0_sensorid0_3am_meas_in_valid_data_frame0.txt", kThreeASamples, 64, 64},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.kind);
        driver_test::ScratchDir scratch;
        writeInputDng("img0.dng", row.width, row.height);
        writeFile("blocker", "a regular file, no directory");
        ASSERT_EQ(mkdir("case", 0777), 0);
        if (row.devFull) {
            ASSERT_EQ(symlink("/dev/full", row.devFull), 0);
        }
        writeFile("cfg.ini", everyOutputConfig(row.outputName, row.yuv, row.caseDir, row.sections));
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini", "-rpt"});
        EXPECT_EQ(run.exitStatus, kStatusOutputFailed) << run.output;
        EXPECT_NE(run.output.find(std::string("error: cannot write ") + row.named + ": "), std::string::npos)
            << run.output;
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
        EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
        if (row.devFull) {
            struct stat info {};
            ASSERT_EQ(stat(row.devFull, &info), 0);
            EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device is written, never replaced";
        }
    }
}

// A configuration row: what the scratch directory holds besides in0.raw, the
// configuration, the extra arguments, and the outcome.
struct RefusalCase {
    const char* name;
    std::function<void()> setUp;
    std::string config;  // written as cfg.ini unless setUp made cfg.ini itself
    std::vector<std::string> arguments;
    int status;
    const char* message;
    bool frameStarts = false;  // refused by the frame's pipeline, after its set-up
};

const std::string kFrame = "width = 4\nheight = 4\n";
const std::string kInput = "[HDR0]\nfilename = in.raw\nbit = 12\n";

std::string fourByFour(uint16_t value) { return rawSamples16(std::vector<uint16_t>(16, value)); }

TEST(RunFailure, RefusedRunsWriteNothingAndLeaveTheirInputsAlone) {
    const std::vector<std::string> runArgs = {"-pf", "cfg.ini"};
    const RefusalCase cases[] = {
        {"YUV video named as the input", [] {}, "[read]\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = in0.raw\n" + kInput,
         runArgs, kStatusRefused, "error: the output in0.raw is the input in0.raw"},
        {"YUV video named as the configuration", [] {},
         "[read]\n" + kFrame + "dump_yuv_video = 1\nyuv_video_filename = ./cfg.ini\n" + kInput, runArgs,
         kStatusRefused, "error: the output ./cfg.ini is the input cfg.ini"},
        {"report hard-linked to the input", [] { ASSERT_EQ(link("in0.raw", "r.rpt"), 0); },
         "[read]\noutputname = r\n" + kFrame + kInput, {"-pf", "cfg.ini", "-rpt"}, kStatusRefused,
         "error: the output r.rpt is the input in0.raw"},
        {"input of the second frame is the picture of the first", [] {
             writeFile("in1.raw", fourByFour(7));
             ASSERT_EQ(symlink("in1.raw", "in_frame0_out0001.bmp"), 0);
         },
         "[read]\noutputname = in\nframes = 2\n" + kFrame + kInput, runArgs, kStatusRefused,
         "error: the output in_frame0_out0001.bmp is the input in1.raw"},
        {"white-balance record of the first frame is the input of the second", [] {
             writeFile("in1.raw", fourByFour(7));
             ASSERT_EQ(symlink("in1.raw", "in0_frame0_awb_cc.txt"), 0);
         },
         "[read]\nframes = 2\n" + kFrame + kInput + kWhiteBalanceRecord, runArgs, kStatusRefused,
         "error: the output in0_frame0_awb_cc.txt is the input in1.raw"},
        {"input that is a FIFO", [] { ASSERT_EQ(mkfifo("pipe0.raw", 0666), 0); },
         "[read]\n" + kFrame + "[HDR0]\nfilename = pipe.raw\nbit = 12\n", runArgs, kStatusRefused,
         "error: frame 0: cannot load the HDR0 input pipe0.raw: Not a regular file (a pipe or a device cannot be read "
         "as one)"},
        {"configuration that is a FIFO", [] { ASSERT_EQ(mkfifo("fifo.ini", 0666), 0); }, "", {"-pf", "fifo.ini"},
         kStatusRefused, "error: fifo.ini is not a regular file"},
        {"configuration that is a device", [] {}, "", {"-pf", "/dev/zero"}, kStatusRefused,
         "error: /dev/zero is not a regular file"},
        {"configuration of more than 4 MiB", [] {}, std::string((4u << 20) + 1, ';'), runArgs, kStatusRefused,
         "error: cfg.ini holds 4194305 bytes; a configuration may hold at most 4194304"},
        {"last frame number past INT_MAX", [] {}, "[read]\nstart_frame = 2147483647\nframes = 2\n" + kFrame + kInput,
         runArgs, kStatusRefused,
         "error: cfg.ini:2: [read] start_frame = 2147483647: with 2 frames the last frame number passes 2147483647\n"},
        {"no frames", [] {}, "[read]\nframes = 0\n" + kFrame + kInput, runArgs, kStatusRefused,
         "error: cfg.ini:2: [read] frames = 0: the run would produce no output\n"},
        {"a negative number of frames", [] {}, "[read]\nframes = -3\n" + kFrame + kInput, runArgs, kStatusRefused,
         "error: cfg.ini:2: [read] frames = -3: the run would produce no output\n"},
        {"a frame one pixel wide", [] { writeFile("in0.raw", rawSamples16(std::vector<uint16_t>(4, 9))); },
         "[read]\nwidth = 1\nheight = 4\n" + kInput, runArgs, kStatusRefused,
         "error: frame 0: the output window 0x4 is empty, nothing to process", true},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        const std::string input = fourByFour(0x123);
        writeFile("in0.raw", input);
        if (!row.config.empty()) writeFile("cfg.ini", row.config);
        row.setUp();
        const std::string inputBefore = readFile("in0.raw");
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, row.arguments);
        EXPECT_EQ(run.exitStatus, row.status) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("isp processing") != std::string::npos, row.frameStarts) << run.output;
        EXPECT_EQ(readFile("in0.raw"), inputBefore) << "the input is never written";
        EXPECT_FALSE(fileExists("in0_frame0_exposure_infor.txt") && !row.frameStarts)
            << "a run refused at configuration writes no per-frame file";
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
    }
}

TEST(RunFailure, LastFrameNumberAtIntMaxStillRuns) {
    driver_test::ScratchDir scratch;
    writeFile("in2147483646.raw", fourByFour(1));
    writeFile("in2147483647.raw", fourByFour(2));
    writeFile("cfg.ini", "[read]\noutputname = o\nstart_frame = 2147483646\nframes = 2\n" + kFrame + kInput);
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"});
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(fileExists("in2147483647_frame2147483647_exposure_infor.txt"));
}

// The sanitizers reserve terabytes of address space for their shadow memory, so an
// address-space limit cannot be set under them.
bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

TEST(RunFailure, MemoryLimitEndsTheRunWithStatus5) {
    if (underAddressSanitizer()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    struct Case {
        const char* name;
        rlim_t limit;
        const char* message;
    };
    constexpr rlim_t kMiB = rlim_t{1} << 20;
    const Case cases[] = {
        {"the simulator's buffers do not fit", 512 * kMiB, "error: cannot allocate the simulator buffers"},
        {"the frame does not fit", 3072 * kMiB, "error: frame 0: out of memory: a 8192x8000 frame needs about"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        driver_test::ScratchDir scratch;
        // A headerless input shorter than the configured frame is zero-filled.
        writeFile("big0.raw", fourByFour(1));
        writeFile("cfg.ini", "[read]\noutputname = o\nwidth = 8192\nheight = 8000\ndump_case_enable = 1\n"
                             "case_directory = case\n[HDR0]\nfilename = big.raw\nbit = 16\n");
        const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini", "-rpt"}, row.limit);
        EXPECT_EQ(run.exitStatus, kStatusOutOfMemory) << run.output;
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("isp processing"), std::string::npos) << run.output;
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
        EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// The MiB a refused frame's line says are left ("... and only N MiB are left ..."), or -1.
long mibLeftIn(const std::string& output) {
    const std::string before = "and only ";
    const size_t at = output.find(before);
    return at == std::string::npos ? -1 : std::strtol(output.c_str() + at + before.size(), nullptr, 10);
}

// The estimate must not fall short: under the tightest limit the check lets a frame through
// with, the frame (every stage on, dump case, two threads) runs to the end, and so does the
// next one, which finds what the first left for it. The address space in use when the check
// runs comes from a refusal's own line; with a larger limit the threads may take heaps they
// could not take before, so the limit follows the line until the frames run.
TEST(RunFailure, FramesTheMemoryCheckLetsThroughRunToTheEnd) {
    if (underAddressSanitizer()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    constexpr int kWidth = 1280, kHeight = 720;
    constexpr rlim_t kMiB = rlim_t{1} << 20;
    driver_test::ScratchDir scratch;
    std::vector<uint16_t> ramp(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint16_t>((i * 7 + i / kWidth * 13) % 4096);
    writeFile("in0.raw", rawSamples16(ramp));
    writeFile("in1.raw", rawSamples16(ramp));
    writeFile("cfg.ini", "[read]\noutputname = o\nwidth = 1280\nheight = 720\nframes = 2\ndump_case_enable = 1\n"
                         "case_directory = case\n" + kInput +
                         "[SENSOR]\nlsc_enable = 1\nawb_enable = 1\ncc_enable = 1\nadpf_enable = 1\ncac_enable = 1\n"
                         "[DPCC]\ndpcc_enable = 1\n[DENOISE2D]\nDENOISE2D_enable = 1\n[DENOISE3D]\nDenoise3D_enable = 1\n"
                         "[CNR2]\ncnr2_enable = 1\n[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\n[CPROC]\ncproc_enable = 1\n"
                         "[GWDR]\nGWDR_enable = 1\n[DEFOG]\nDEFOG_enable = 1\n[Green_Balance]\ngreen_balance_enable = 1\n");
    driver_test::ProgramOptions options;
    options.environment = {{"OMP_NUM_THREADS", "2"}, {"OMP_DYNAMIC", "false"}};
    const rlim_t needed = frameMemoryEstimate(kWidth, kHeight);
    rlim_t limit = 1400 * kMiB;  // the buffers fit, the frame does not
    driver_test::ProgramRun run;
    for (int attempt = 0; attempt < 4; ++attempt) {
        options.limits = {{RLIMIT_AS, limit}};
        run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, options);
        const long left = mibLeftIn(run.output);
        if (left < 0) break;
        ASSERT_EQ(run.exitStatus, kStatusOutOfMemory) << run.output;
        // The smallest limit that leaves the estimate (rounded up to whole MiB) to the frame.
        limit = limit - static_cast<rlim_t>(left) * kMiB + (needed + kMiB - 1) / kMiB * kMiB + kMiB;
    }
    EXPECT_EQ(run.exitStatus, 0) << "under a limit of " << limit / kMiB << " MiB:\n" << run.output;
    EXPECT_TRUE(fileExists("case/dump_isp0_sensor0_register_frame1.txt"));
}

}  // namespace
}  // namespace frame_test

namespace frame_test {
namespace {

// Under an address-space limit that leaves no room for the stacks of the team asked for,
// the run goes on with the threads whose stacks fit (the runtime would end the process
// with status 1 if it could not make them) and says so; the frame check then decides.
TEST(RunFailure, ATeamWhoseStacksDoNotFitIsMadeSmallerWithAWarning) {
    if (underAddressSanitizer()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    constexpr rlim_t kMiB = rlim_t{1} << 20;
    driver_test::ScratchDir scratch;
    writeFile("in0.raw", fourByFour(0x123));
    writeFile("cfg.ini", "[read]\noutputname = o\n" + kFrame + kInput);
    driver_test::ProgramOptions options;
    options.limits = {{RLIMIT_AS, 1400 * kMiB}};
    options.environment = {{"OMP_NUM_THREADS", "64"}};
    const driver_test::ProgramRun run = runProgram(PIPELINE_SIM_BINARY, {"-pf", "cfg.ini"}, options);
    EXPECT_NE(run.output.find("warning: the OpenMP team runs "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(" threads instead of 64: the address-space limit"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("libgomp"), std::string::npos) << run.output;
    EXPECT_TRUE(run.exitStatus == 0 || run.exitStatus == kStatusOutOfMemory) << run.output;
}

}  // namespace
}  // namespace frame_test
