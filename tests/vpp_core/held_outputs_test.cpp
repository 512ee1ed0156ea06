// Final names held for a frame: the files closed while names are held keep their
// temporary names until the release names them all, or the drop, a signal or the exit
// removes them; a held removal waits for the release, the file reading as missing; a
// file that cannot be named at the release is reported and the rest of the frame is
// removed.
#include "vpp_core/held_outputs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"
#include "vpp_core/output_cleanup.h"
#include "vpp_core/output_file.h"
#include "vpp_core/regular_file.h"
#include "vpp_core/run_files.h"

namespace {

using vpp_test::readFile;
using vpp_test::temporaryFiles;
using vpp_test::writeFile;

void writeOutput(const std::string& path, const std::string& text) {
    OutputFile file;
    ASSERT_TRUE(file.open(path));
    file.write(text.data(), text.size());
    ASSERT_TRUE(file.close());
}

// A scratch directory that is the working directory while the test runs, holding the
// files an earlier run left: a picture and a state file the frame removes.
class HeldOutputsTest : public vpp_test::OutputScratchTest {
protected:
    void SetUp() override {
        OutputScratchTest::SetUp();
        writeFile("pic.bmp", "an earlier run's picture");
        writeFile("state.ref", "an earlier run's state");
    }
    void TearDown() override {
        dropHeldOutputs();
        OutputScratchTest::TearDown();
    }

    // A frame that writes the picture and a record and removes the state file.
    static void writeFrame() {
        holdOutputNames();
        writeOutput("pic.bmp", "this frame's picture");
        writeOutput("rec.txt", "this frame's record");
        removeOutputFile("state.ref");
    }

};

TEST_F(HeldOutputsTest, FrameFilesTakeTheirNamesTogetherAtTheRelease) {
    writeFrame();
    EXPECT_TRUE(outputNamesHeld());
    EXPECT_EQ(readFile("pic.bmp"), "an earlier run's picture") << "closed, not yet named";
    EXPECT_FALSE(exists("rec.txt"));
    EXPECT_EQ(temporaryFiles().size(), 2u);
    EXPECT_EQ(readFile("state.ref"), "an earlier run's state") << "the removal waits";
    EXPECT_TRUE(removalHeld("state.ref"));
    EXPECT_EQ(openStateFile("state.ref"), nullptr) << "the frame reads it as removed";

    EXPECT_TRUE(releaseHeldOutputs());
    EXPECT_FALSE(outputNamesHeld());
    EXPECT_EQ(readFile("pic.bmp"), "this frame's picture");
    EXPECT_EQ(readFile("rec.txt"), "this frame's record");
    EXPECT_FALSE(exists("state.ref"));
    EXPECT_FALSE(removalHeld("state.ref"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(outputFailureCount(), 0);

    // Without a hold a file is named at its close and removed at once.
    writeOutput("pic.bmp", "the next picture");
    EXPECT_EQ(readFile("pic.bmp"), "the next picture");
    removeOutputFile("rec.txt");
    EXPECT_FALSE(exists("rec.txt"));
}

TEST_F(HeldOutputsTest, DropLeavesEveryNameAsItWas) {
    writeFrame();
    dropHeldOutputs();
    EXPECT_FALSE(outputNamesHeld());
    EXPECT_EQ(readFile("pic.bmp"), "an earlier run's picture");
    EXPECT_FALSE(exists("rec.txt"));
    EXPECT_EQ(readFile("state.ref"), "an earlier run's state");
    EXPECT_FALSE(removalHeld("state.ref"));
    EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    EXPECT_EQ(outputFailureCount(), 0);
}

// The picture, closed first, cannot take its name: the error names it, and the record
// closed after it is removed with the frame.
TEST_F(HeldOutputsTest, FileThatCannotBeNamedAtTheReleaseIsReported) {
    struct Case {
        const char* name;
        std::function<void()> afterTheFrame;
        const char* why;
    };
    const Case cases[] = {
        {"a directory took the name",
         [] {
             ASSERT_EQ(std::remove("pic.bmp"), 0);
             ASSERT_EQ(mkdir("pic.bmp", 0777), 0);
         },
         "Is a directory"},
        {"the name became an input", [] { registerRunInput("pic.bmp"); }, "it is an input of this run"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        resetOutputFailures();
        writeFrame();
        row.afterTheFrame();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(releaseHeldOutputs());
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_NE(printed.find(std::string("error: cannot write pic.bmp: ") + row.why), std::string::npos) << printed;
        EXPECT_EQ(outputFailureCount(), 1);
        EXPECT_FALSE(exists("rec.txt"));
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
        EXPECT_FALSE(outputNamesHeld());
        clearRunFiles();
        (void)rmdir("pic.bmp");
        writeFile("pic.bmp", "an earlier run's picture");
        writeFile("state.ref", "an earlier run's state");
    }
}

// A frame ended by a signal or by the C library's exit leaves its files out.
TEST_F(HeldOutputsTest, SignalOrExitInsideAFrameRemovesItsFiles) {
    const std::vector<std::function<void()>> endings = {[] { std::raise(SIGTERM); }, [] { std::exit(3); }};
    for (size_t k = 0; k < endings.size(); ++k) {
        SCOPED_TRACE(k);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            installOutputSignalHandling();
            writeFrame();
            endings[k]();
            _exit(0);  // not reached
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 3));
        EXPECT_EQ(readFile("pic.bmp"), "an earlier run's picture");
        EXPECT_FALSE(exists("rec.txt"));
        EXPECT_EQ(readFile("state.ref"), "an earlier run's state");
        EXPECT_EQ(temporaryFiles(), std::vector<std::string>{});
    }
}

}  // namespace
