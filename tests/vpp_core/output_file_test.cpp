// Checked output files: a file carries its final name only once it is complete; a
// failed create, write, flush or rename is reported with the file's name and counted;
// an interrupt removes what was still being written.
#include "vpp_core/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// A fresh directory that is the working directory while the test runs.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        previous_ = previous;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        resetOutputFailures();
    }
    void TearDown() override {
        resetOutputFailures();
        if (chdir(previous_.c_str()) == 0) (void)std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    static bool exists(const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string dir_, previous_;
};

TEST_F(OutputFileTest, FileTakesItsFinalNameWhenClosedComplete) {
    std::ofstream("out.txt") << "an earlier run's file";
    OutputFile file;
    ASSERT_TRUE(file.open("out.txt"));
    file.write("new ", 4);
    std::fputs("content\n", file.stream());
    std::fflush(file.stream());
    EXPECT_EQ(read("out.txt.partial"), "new content\n");
    EXPECT_EQ(read("out.txt"), "an earlier run's file") << "the final name keeps the old file until the close";
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read("out.txt"), "new content\n");
    EXPECT_FALSE(exists("out.txt.partial"));
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(OutputFileTest, DiscardLeavesTheFinalNameAlone) {
    OutputFile file;
    ASSERT_TRUE(file.open("cut.txt"));
    file.write("half", 4);
    file.discard();
    EXPECT_FALSE(exists("cut.txt"));
    EXPECT_FALSE(exists("cut.txt.partial"));
    EXPECT_EQ(outputFailureCount(), 0);
}

TEST_F(OutputFileTest, FailuresAreReportedWithTheFileNameAndCounted) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        const char* path;
        bool opens;       // the create succeeds; the failure shows at close
        const char* why;  // part of the reason
    };
    const Case cases[] = {
        {"a full device, written directly", [] {}, "/dev/full", true, "No space left on device"},
        {"a link to a full device", [] { ASSERT_EQ(symlink("/dev/full", "link.yuv"), 0); }, "link.yuv", true,
         "No space left on device"},
        {"a directory that is a regular file", [] { std::ofstream("plain") << "x"; }, "plain/out.bmp", false,
         "Not a directory"},
        {"a missing directory", [] {}, "missing/out.txt", false, "No such file or directory"},
        {"the directory removed before the close", [] { ASSERT_EQ(mkdir("gone", 0777), 0); }, "gone/out.txt", true,
         "No such file or directory"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        resetOutputFailures();
        row.setUp();
        testing::internal::CaptureStdout();
        OutputFile file;
        const bool opened = file.open(row.path);
        if (opened) {
            const std::string block(1 << 16, 'y');
            file.write(block.data(), block.size());
            if (std::string(row.path) == "gone/out.txt") {
                ASSERT_EQ(std::remove("gone/out.txt.partial"), 0);
                ASSERT_EQ(rmdir("gone"), 0);
            }
        }
        const bool closed = file.close();
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(opened, row.opens);
        EXPECT_FALSE(closed);
        EXPECT_EQ(outputFailureCount(), 1) << printed;
        EXPECT_NE(printed.find(std::string("error: cannot write ") + row.path + ": " + row.why), std::string::npos)
            << printed;
        EXPECT_FALSE(exists(OutputFile::temporaryName(row.path)));
    }
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device is never replaced";
}

TEST_F(OutputFileTest, InterruptRemovesTheFilesStillBeingWritten) {
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signalNumber);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeUnfinishedOutputsOnInterrupt();
            OutputFile done;
            done.open("done.txt");
            done.write("whole\n", 6);
            done.close();
            OutputFile report;
            OutputFile log;
            report.open("report.rpt");
            log.open("register.txt");
            std::fputs("0 00000400 0002", log.stream());  // cut mid-line
            std::fflush(log.stream());
            std::raise(signalNumber);
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << "ended by the signal itself";
        EXPECT_EQ(read("done.txt"), "whole\n");
        for (const char* name : {"report.rpt", "register.txt"}) {
            EXPECT_FALSE(exists(name)) << name;
            EXPECT_FALSE(exists(OutputFile::temporaryName(name))) << name;
        }
    }
}

}  // namespace
