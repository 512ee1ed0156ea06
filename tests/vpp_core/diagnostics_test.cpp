// Diagnostics: the "error:" and "warning:" lines reach standard error whole, after
// everything printed before them on standard output, each starting a line.
#include "vpp_core/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

// Runs `print` with standard output and standard error both sent to one file, as a
// shell's `>log 2>&1` does, and returns what the file holds.
template <typename Print>
std::string joinedStreams(const std::string& path, Print print) {
    std::fflush(stdout);
    std::fflush(stderr);
    FILE* file = std::fopen(path.c_str(), "w");
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    dup2(fileno(file), STDOUT_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    print();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::fclose(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Diagnostics, LinesFollowTheBufferedStandardOutputOnStandardError) {
    vpp_test::ScratchDir scratch;
    const std::string joined = joinedStreams(scratch.file("joined.txt"), [] {
        std::printf("frame 0 done\n");
        std::cout << "trace line\n";
        printError("cannot write %s: %s", "out.bmp", "No space left on device");
        std::printf("next\n");
        printWarning("%d value(s) clamped\n", 2);
    });
    EXPECT_EQ(joined,
              "frame 0 done\ntrace line\nerror: cannot write out.bmp: No space left on device\nnext\n"
              "warning: 2 value(s) clamped\n");
}

// Console text that ends without a newline (the calibration reader's trace, through
// std::cout, and printf's text alike): a diagnostic still starts a line where the two
// streams meet, and standard output written to a file of its own keeps its bytes.
TEST(Diagnostics, LineStartsAfterConsoleTextWithoutANewline) {
    vpp_test::ScratchDir scratch;
    const auto run = [](const char* out, const char* err) {
        const pid_t child = fork();
        if (child == 0) {
            if (std::freopen(out, "w", stdout) == nullptr) _exit(2);
            if (std::strcmp(out, err) == 0 ? dup2(STDOUT_FILENO, STDERR_FILENO) < 0
                                           : std::freopen(err, "w", stderr) == nullptr)
                _exit(2);
            trackConsoleLines();
            std::cout << "CalibDb::CreateCalibDb (exit)";
            printError("cannot write %s", "x.txt");
            std::printf("Load the raw image");
            printWarning("clamped");
            std::printf(": in0.raw\n");
            printWarning("last");
            std::exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string both = scratch.file("both.txt");
    ASSERT_EQ(run(both.c_str(), both.c_str()), 0);
    EXPECT_EQ(vpp_test::readFile(both),
              "CalibDb::CreateCalibDb (exit)\nerror: cannot write x.txt\nLoad the raw image\nwarning: clamped\n"
              ": in0.raw\nwarning: last\n");
    const std::string out = scratch.file("out.txt"), err = scratch.file("err.txt");
    ASSERT_EQ(run(out.c_str(), err.c_str()), 0);
    EXPECT_EQ(vpp_test::readFile(out), "CalibDb::CreateCalibDb (exit)Load the raw image: in0.raw\n");
    EXPECT_EQ(vpp_test::readFile(err), "error: cannot write x.txt\nwarning: clamped\nwarning: last\n");
}

}  // namespace
