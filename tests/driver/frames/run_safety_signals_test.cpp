// Whole runs of pipeline_sim ended by a signal: logs keep what the signal interrupted,
// every signal whose default action ends the run removes the unfinished files, and a
// signal ignored when the run starts stays ignored.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "run_safety_rows.h"

namespace frame_test {
namespace {

driver_test::ProgramOptions ignoring(int signalNumber) {
    driver_test::ProgramOptions options;
    options.ignoredSignals.push_back(signalNumber);
    return options;
}

// A run of three 256x256 frames with its report ended by `signalNumber` while frame 2's
// video is being written: the signal ends it, and the report's temporary file is gone.
SafetyCase interruptedRow(const char* name, int signalNumber) {
    SafetyCase row{name,
                   [] {
                       writeSeries(3, 256, 256);
                       videoToFifo();
                   },
                   seriesConfig(3, 256, 256, kVideo), -1, "error: interrupted"};
    row.arguments = {"-pf", "cfg.ini", "-rpt"};
    row.options = limited(RLIMIT_CORE, 0);
    row.whileRunning = [signalNumber](driver_test::RunningProgram& program) {
        ASSERT_EQ(held.video->read(2 * kVideoFrameBytes + 1), 2 * kVideoFrameBytes + 1);
        program.signal(signalNumber);
    };
    row.check = [signalNumber](const driver_test::ProgramRun& run) {
        EXPECT_EQ(run.signal, signalNumber);
        EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
        EXPECT_FALSE(fileExists("o.rpt"));
    };
    return row;
}

TEST(RunSafety, EveryEndingSignalRemovesTheUnfinishedFiles) {
    runSafetyRows({
        // Logs are written as they go: what a frame wrote before a signal stays.
        // Frame 2 waits in its memory-interface dump, a FIFO, until the test reads.
        {"SIGTERM during frame 2 of 3", threeFramesWithFrameTwoWaiting,
         seriesConfig(3, 256, 256, kDumpCase) + "[main]\nlogFile = run.log\n", -1, "error: interrupted", {},
         kRunArguments, {}, terminateWhileFrameTwoWaits,
         [](const driver_test::ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGTERM);
             const std::string log = readFile("run.log");
             EXPECT_NE(log.find("ISP pipeline CModel"), std::string::npos) << "frame 2's first lines:\n" << log;
             EXPECT_EQ(log.find("lines total"), std::string::npos) << "not frame 1's whole log:\n" << log;
             EXPECT_TRUE(fileExists("in1_frame1_exposure_infor.txt"));
             EXPECT_FALSE(fileExists("in2_frame2_exposure_infor.txt")) << "frame 2 did not complete";
             EXPECT_EQ(unfinishedFiles("."), std::vector<std::string>{});
             EXPECT_EQ(unfinishedFiles("case"), std::vector<std::string>{});
         }},
        // Every signal that ends the run removes what was unfinished.
        interruptedRow("SIGQUIT during frame 2 of 3", SIGQUIT),
        interruptedRow("SIGUSR1 during frame 2 of 3", SIGUSR1),
        {"SIGINT ignored when the run starts",
         [] {
             writeSeries(1, 256, 256);
             videoToFifo();
         },
         seriesConfig(1, 256, 256, kVideo), 0, nullptr, {}, kRunArguments, ignoring(SIGINT),
         [](driver_test::RunningProgram& program) {
             ASSERT_EQ(held.video->read(1), 1u);
             program.signal(SIGINT);
             EXPECT_EQ(held.video->drain(), kVideoFrameBytes - 1);
         }},
    });
}

}  // namespace
}  // namespace frame_test
