// Final names held for a frame: the files closed while names are held keep their
// temporary names until the frame's commit names them all, or the drop, a signal or the
// exit removes them; a held removal is made after the names are given, the file reading
// as missing meanwhile; every final name is checked before the first is given, a rename
// that fails after the checks names what it could not take back, and a signal that
// arrives while the names are given takes effect once they all are.
#include "vpp_core/output/held_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../planned_outputs.h"
#include "output_test_fixture.h"
#include "test_support.h"
#include "driver/output_kinds.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/regular_file.h"
#include "vpp_core/output/run_files.h"
#include "vpp_core/output/temporary_files.h"

namespace {

using vpp_test::readFile;
using vpp_test::temporaryFiles;
using vpp_test::writeFile;

// The frame's commit as the run makes it: checked, then named in a naming window.
bool commitFrame(const std::string& unit = "frame 1") {
    if (!checkHeldOutputs()) return false;
    const NamingWindow window;
    return nameHeldOutputs(unit);
}

// The working directory holds the files an earlier run left: a picture and a state file
// the frame removes. The frame's picture and record are planned.
class HeldOutputsTest : public vpp_test::OutputTest {
protected:
    void SetUp() override {
        OutputTest::SetUp();
        planFrame();
        writeEarlierFiles();
    }
    static void planFrame() {
        test_outputs::plan(output_kinds::kPicture, {"pic.bmp"});
        test_outputs::plan(output_kinds::kExposureRecord, {"rec.txt"});
    }
    static void writeEarlierFiles() {
        writeFile("pic.bmp", "an earlier run's picture");
        writeFile("state.ref", "an earlier run's state");
    }

    // A frame that writes the picture, then a record, and removes the state file.
    static void writeFrame() {
        holdOutputNames();
        ASSERT_TRUE(writeOutput("pic.bmp", "this frame's picture"));
        ASSERT_TRUE(writeOutput("rec.txt", "this frame's record"));
        removeOutputFile("state.ref");
    }

    // Nothing of the frame has a name, and nothing of it is left.
    static void expectFrameLeftOut() {
        EXPECT_EQ(readFile("pic.bmp"), "an earlier run's picture");
        EXPECT_NE(readFile("rec.txt"), "this frame's record");
        EXPECT_EQ(readFile("state.ref"), "an earlier run's state");
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
};

TEST_F(HeldOutputsTest, FrameFilesTakeTheirNamesTogetherAtTheCommit) {
    int probe = reserveUnfinishedOutput("probe");
    const int firstFree = probe;
    forgetUnfinishedOutput(probe);
    writeFrame();
    EXPECT_TRUE(outputNamesHeld());
    EXPECT_EQ(readFile("pic.bmp"), "an earlier run's picture") << "closed, not yet named";
    EXPECT_FALSE(exists("rec.txt"));
    EXPECT_EQ(temporaryFiles().size(), 2u);
    EXPECT_EQ(readFile("state.ref"), "an earlier run's state") << "the removal waits";
    EXPECT_TRUE(removalHeld("state.ref"));
    EXPECT_EQ(openStateFile("state.ref"), nullptr) << "the frame reads it as removed";

    EXPECT_TRUE(commitFrame());
    EXPECT_FALSE(outputNamesHeld());
    EXPECT_EQ(readFile("pic.bmp"), "this frame's picture");
    EXPECT_EQ(readFile("rec.txt"), "this frame's record");
    EXPECT_FALSE(exists("state.ref"));
    EXPECT_FALSE(removalHeld("state.ref"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(outputFailureCount(), 0);
    probe = reserveUnfinishedOutput("probe");
    EXPECT_EQ(probe, firstFree) << "the named files' entries are free again";
    forgetUnfinishedOutput(probe);

    // Without a hold a file is named at its close and removed at once.
    ASSERT_TRUE(writeOutput("pic.bmp", "the next picture"));
    EXPECT_EQ(readFile("pic.bmp"), "the next picture");
    removeOutputFile("rec.txt");
    EXPECT_FALSE(exists("rec.txt"));
}

// The removals come after the names: a state file the frame removes and then writes anew
// keeps the frame's bytes.
TEST_F(HeldOutputsTest, RemovalOfANameTheFrameWritesAgainIsNotMade) {
    test_outputs::plan(output_kinds::kStateFile, {"state.ref"});
    holdOutputNames();
    removeOutputFile("state.ref");
    ASSERT_TRUE(writeOutput("state.ref", "this frame's state"));
    EXPECT_TRUE(commitFrame());
    EXPECT_EQ(readFile("state.ref"), "this frame's state");
}

// A file the frame writes twice is one output, not two on one file: the later bytes take
// its name.
TEST_F(HeldOutputsTest, FileWrittenTwiceByTheFrameTakesItsNameOnce) {
    holdOutputNames();
    ASSERT_TRUE(writeOutput("pic.bmp", "a first picture"));
    ASSERT_TRUE(writeOutput("pic.bmp", "this frame's picture"));
    EXPECT_TRUE(commitFrame());
    EXPECT_EQ(readFile("pic.bmp"), "this frame's picture");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(HeldOutputsTest, DropLeavesEveryNameAsItWas) {
    writeFrame();
    dropHeldOutputs();
    EXPECT_FALSE(outputNamesHeld());
    EXPECT_FALSE(exists("rec.txt"));
    EXPECT_FALSE(removalHeld("state.ref"));
    expectFrameLeftOut();
    EXPECT_EQ(outputFailureCount(), 0);
}

// The record, closed after the picture, cannot take its name: the error names it, and the
// picture is not named either, nor the state file removed, nor another output's file
// touched.
TEST_F(HeldOutputsTest, FinalNameThatCannotBeGivenIsFoundBeforeAnyIs) {
    struct Case {
        const char* name;
        std::function<void()> beforeTheFrame;
        std::function<void()> afterTheFrame;
        const char* why;
        const char* kept = nullptr;  // another output's file, which keeps the bytes it had before
    };
    const Case cases[] = {
        {"a directory took the name", [] {}, [] { ASSERT_EQ(mkdir("rec.txt", 0777), 0); }, "Is a directory"},
        {"the name became an input", [] {},
         [] {
             writeFile("rec.txt", "an input");
             registerRunInput("rec.txt");
         },
         "it is an input of this run"},
        {"the temporary file is gone", [] {},
         [] {
             for (const std::string& name : temporaryFiles()) {
                 if (name.rfind("rec.txt.", 0) == 0) {
                     ASSERT_EQ(unlink(name.c_str()), 0);
                 }
             }
         },
         "No such file or directory"},
        // A name that leads to another output's file when the record opens is refused there
        // (OutputFileTest); one made a link to it afterwards, here.
        {"the name leads to the run log's file",
         [] {
             writeFile("run.log", "the run's log\n");
             planRunOutput(output_kinds::kLog, "run.log", "[main] logFile = run.log (c.ini:2)");
         },
         [] { ASSERT_EQ(symlink("run.log", "rec.txt"), 0); },
         "it is the file of the log run.log of [main] logFile = run.log (c.ini:2)", "run.log"},
        {"the name leads to the picture's", [] {}, [] { ASSERT_EQ(symlink("pic.bmp", "rec.txt"), 0); },
         "it is the file of the picture pic.bmp of the test", "pic.bmp"},
        {"the name was made a link to the report's file once the record was written",
         [] {
             writeFile("o.rpt", "an earlier run's report");
             planRunOutput(output_kinds::kReport, "o.rpt", "[read] outputname = o (c.ini:3) with -rpt");
         },
         [] { ASSERT_EQ(symlink("o.rpt", "rec.txt"), 0); },
         "it is the file of the report o.rpt of [read] outputname = o (c.ini:3) with -rpt", "o.rpt"},
        {"the name was made a link to the video's file, still to come, once the record was written",
         [] { planRunOutput(output_kinds::kVideo, "v.yuv", "[read] yuv_video_filename = v.yuv (c.ini:4)"); },
         [] { ASSERT_EQ(symlink("v.yuv", "rec.txt"), 0); },
         "it is the file of the video v.yuv of [read] yuv_video_filename = v.yuv (c.ini:4)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        row.beforeTheFrame();
        const std::string keptBytes = row.kept != nullptr ? readFile(row.kept) : "";
        writeFrame();
        row.afterTheFrame();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(checkHeldOutputs());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("error: cannot write rec.txt: ") + row.why + "\n"), std::string::npos)
            << printed;
        EXPECT_EQ(outputFailureCount(), 1);
        dropHeldOutputs();
        EXPECT_FALSE(outputNamesHeld());
        expectFrameLeftOut();
        if (row.kept != nullptr) {
            EXPECT_EQ(readFile(row.kept), keptBytes);
        }
        EXPECT_FALSE(exists("v.yuv"));
        reset();
        planFrame();
        (void)rmdir("rec.txt");
        for (const char* name : {"rec.txt", "run.log", "o.rpt"}) (void)unlink(name);
        writeEarlierFiles();
    }
}

// A rename that fails once every check passed cannot be taken back: the error names the
// files of the frame already named, the rest of the frame is removed and no removal made.
TEST_F(HeldOutputsTest, RenameFailingAfterTheChecksNamesWhatItGave) {
    test_outputs::plan(output_kinds::kMemoryDump, {"last.txt"});
    writeFrame();
    ASSERT_TRUE(writeOutput("last.txt", "this frame's last file"));
    ASSERT_TRUE(checkHeldOutputs());
    ASSERT_EQ(mkdir("last.txt", 0777), 0);
    testing::internal::CaptureStderr();
    {
        const NamingWindow window;
        EXPECT_FALSE(nameHeldOutputs("frame 7"));
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("error: cannot write last.txt: Is a directory; frame 7 is incomplete: pic.bmp, rec.txt "
                           "took their names before it\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(outputFailureCount(), 1);
    EXPECT_EQ(readFile("pic.bmp"), "this frame's picture");
    EXPECT_EQ(readFile("rec.txt"), "this frame's record");
    EXPECT_EQ(readFile("state.ref"), "an earlier run's state");
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_FALSE(outputNamesHeld());
}

// A frame ended by a signal or by the C library's exit leaves its files out.
TEST_F(HeldOutputsTest, SignalOrExitInsideAFrameRemovesItsFiles) {
    const std::vector<std::function<void()>> endings = {[] { std::raise(SIGTERM); }, [] { std::exit(3); }};
    for (size_t k = 0; k < endings.size(); ++k) {
        SCOPED_TRACE(k);
        const int status = inChild([&] {
            installOutputSignalHandling();
            writeFrame();
            endings[k]();
        });
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3));
        EXPECT_FALSE(exists("rec.txt"));
        expectFrameLeftOut();
    }
}

// A signal that arrives while the frame's files take their names, on the naming thread or
// another one, takes effect once they all have: the frame is whole. Of two signals, the
// first ends the run.
TEST_F(HeldOutputsTest, SignalWhileTheNamesAreGivenTakesEffectAfterThem) {
    struct Case {
        const char* name;
        std::function<void()> signals;
        int ending;  // the signal that ends the run
    };
    const Case cases[] = {
        {"on the naming thread", [] { std::raise(SIGTERM); }, SIGTERM},
        {"on another thread", [] { std::thread([] { std::raise(SIGTERM); }).join(); }, SIGTERM},
        {"two signals, the first ends the run",
         [] {
             std::raise(SIGHUP);
             std::raise(SIGINT);
         },
         SIGHUP},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        writeEarlierFiles();
        const int status = inChild([&] {
            installOutputSignalHandling();
            writeFrame();
            if (!checkHeldOutputs()) _exit(2);
            const NamingWindow window;
            row.signals();
            writeFile("named.txt", "the naming went on");
            nameHeldOutputs("frame 1");
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.ending) << status;
        EXPECT_EQ(readFile("named.txt"), "the naming went on");
        EXPECT_EQ(readFile("pic.bmp"), "this frame's picture");
        EXPECT_EQ(readFile("rec.txt"), "this frame's record");
        EXPECT_FALSE(exists("state.ref"));
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
}

}  // namespace
