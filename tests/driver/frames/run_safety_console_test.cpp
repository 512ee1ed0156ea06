// Whole runs of pipeline_sim and its console: standard output is one of the run's
// outputs (its failed write is reported once, its text is flushed when a frame starts),
// a log or output named after it keeps its place in it, and standard descriptors closed
// when the run starts are no files of the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

driver_test::ProgramOptions toFile(const std::string& standardOutput) {
    driver_test::ProgramOptions options;
    options.standardOutputFile = standardOutput;
    return options;
}

driver_test::ProgramOptions closing(std::vector<int> descriptors) {
    driver_test::ProgramOptions options;
    options.closedDescriptors = std::move(descriptors);
    return options;
}

// The same run in the fresh directory "ordinary" with every standard descriptor open:
// each of `names` holds the same bytes there as here. `inputs` are copied there first.
void expectSameFilesAsAnOrdinaryRun(const std::vector<std::string>& inputs, const std::vector<std::string>& names) {
    const driver_test::ProgramRun ordinary = runInDirectoryBeside("ordinary", inputs, readFile("cfg.ini"));
    EXPECT_EQ(ordinary.exitStatus, 0) << ordinary.output;
    for (const std::string& name : names) {
        EXPECT_TRUE(fileExists(name)) << name;
        EXPECT_EQ(readFile(name), readFile("ordinary/" + name)) << name;
    }
}

TEST(RunSafety, ConsoleIsAnOutputOfTheRun) {
    runSafetyRows({
        // Standard output is an output: its failed write is reported once, its text is flushed
        // when a frame starts, and a log named after it keeps its place in it.
        {"standard output on a full device", [] {}, "[read]\n" + kFrame + kInput, 12,
         "error: cannot write standard output: No space left on device", {}, kRunArguments, toFile("/dev/full"),
         nullptr,
         [](const driver_test::ProgramRun& run) {
             const char* const line = "error: cannot write standard output";
             EXPECT_EQ(run.output.find(line), run.output.rfind(line)) << "reported once\n" << run.output;
         }},
        // Frame 2 waits in its memory-interface dump, a FIFO, after its start and before any
        // of its files: only the flush at the frame's start puts its start line in the file.
        {"SIGTERM during frame 2 of 3 with standard output to a file", threeFramesWithFrameTwoWaiting,
         seriesConfig(3, 256, 256, kDumpCase), -1, "error: interrupted", {}, kRunArguments, toFile("console.txt"),
         terminateWhileFrameTwoWaits,
         [](const driver_test::ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGTERM);
             const std::string console = readFile("console.txt");
             EXPECT_NE(console.find("isp processing 2 frame"), std::string::npos) << console;
         }},
        // The log written through the console's own stream: the console holds what a run
        // that prints its log on standard output holds, byte for byte.
        {"run log named /dev/stdout with standard output to a file", [] {},
         "[main]\nlogFile = /dev/stdout\nlogEnableStdout = 0\n[read]\n" + kFrame + kInput, 0, nullptr, {},
         kRunArguments, toFile("console.txt"), nullptr,
         [](const driver_test::ProgramRun&) {
             const std::string console = readFile("console.txt");
             EXPECT_EQ(console.rfind("/****", 0), 0u) << "the banner first\n" << console;
             const size_t frameStart = console.find("isp processing 0 frame");
             EXPECT_NE(frameStart, std::string::npos) << console;
             EXPECT_LT(frameStart, console.find("lines total")) << "the frame's log after its start\n" << console;
             const driver_test::ProgramRun printed = runInDirectoryBeside(
                 "printed", {"in0.raw"}, "[main]\nlogEnableStdout = 1\n[read]\n" + kFrame + kInput,
                 toFile("console.txt"));
             EXPECT_EQ(printed.exitStatus, 0) << printed.output;
             EXPECT_EQ(console, readFile("printed/console.txt"));
         }},
        // Any other output there would mix with the console's text: refused.
        {"video named by a link to standard output", [] { ASSERT_EQ(symlink("/dev/stdout", "v.yuv"), 0); },
         "[read]\n" + kFrame + kVideo + kInput, 10,
         "error: the video v.yuv of [read] yuv_video_filename = v.yuv (cfg.ini:5) is the file standard output writes "
         "to", {}, kRunArguments, toFile("console.txt"), nullptr,
         [](const driver_test::ProgramRun&) {
             EXPECT_TRUE(isLink("v.yuv")) << "the link stays";
             EXPECT_EQ(readFile("console.txt").find("isp processing 0 frame"), std::string::npos)
                 << "refused before the frame";
         }},
        // The standard descriptors as the shell left them: a closed one is no file of the run's.
        {"standard input, output and error closed", [] { writeSeries(3, 64, 48); },
         seriesConfig(3, 64, 48, kVideo) + "[main]\nlogFile = run.log\n", 0, nullptr, {}, kRunArguments,
         closing({STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}), nullptr,
         [](const driver_test::ProgramRun&) {
             expectSameFilesAsAnOrdinaryRun({"in0.raw", "in1.raw", "in2.raw", "cfg.ini"},
                                            {"v.yuv", "run.log", "o_frame0_out0001.bmp", "o_frame2_out0001.bmp"});
             EXPECT_EQ(readFile("v.yuv").size(), 3u * 64 * 48 * 3 / 2) << "three frames of video and nothing else";
         }},
    });
}

}  // namespace
}  // namespace frame_test
