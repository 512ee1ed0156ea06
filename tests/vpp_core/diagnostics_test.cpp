// Diagnostics: the "error:" and "warning:" lines reach standard error whole, after
// everything printed before them on standard output, each starting a line.
#include "vpp_core/diagnostics.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "test_support.h"

namespace {

// Runs `print` in a child whose standard output goes to the file `out` and standard error
// to `err`; the same name for both joins them as a shell's `>log 2>&1` does. The child's
// exit status, or -1.
template <typename Print>
int runInChild(const std::string& out, const std::string& err, Print print) {
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(2);
        if (out == err ? dup2(STDOUT_FILENO, STDERR_FILENO) < 0 : std::freopen(err.c_str(), "w", stderr) == nullptr)
            _exit(2);
        print();
        std::exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Without the console tracking: buffered printf and std::cout text comes first.
TEST(Diagnostics, LinesFollowTheBufferedStandardOutputOnStandardError) {
    vpp_test::ScratchDir scratch;
    const std::string joined = scratch.file("joined.txt");
    ASSERT_EQ(runInChild(joined, joined, [] {
                  std::printf("frame 0 done\n");
                  std::cout << "trace line\n";
                  printError("cannot write %s: %s", "out.bmp", "No space left on device");
                  std::printf("next\n");
                  printWarning("%d value(s) clamped\n", 2);
              }),
              0);
    EXPECT_EQ(vpp_test::readFile(joined),
              "frame 0 done\ntrace line\nerror: cannot write out.bmp: No space left on device\nnext\n"
              "warning: 2 value(s) clamped\n");
}

// Console text that ends without a newline (the calibration reader's trace, through
// std::cout, and printf's text alike): a diagnostic still starts a line where the two
// streams meet, and standard output written to a file of its own keeps its bytes.
TEST(Diagnostics, LineStartsAfterConsoleTextWithoutANewline) {
    vpp_test::ScratchDir scratch;
    const auto print = [] {
        trackConsoleLines();
        std::cout << "CalibDb::CreateCalibDb (exit)";
        printError("cannot write %s", "x.txt");
        std::printf("Load the raw image");
        printWarning("clamped");
        std::printf(": in0.raw\n");
        printWarning("last");
    };
    const std::string both = scratch.file("both.txt");
    ASSERT_EQ(runInChild(both, both, print), 0);
    EXPECT_EQ(vpp_test::readFile(both),
              "CalibDb::CreateCalibDb (exit)\nerror: cannot write x.txt\nLoad the raw image\nwarning: clamped\n"
              ": in0.raw\nwarning: last\n");
    const std::string out = scratch.file("out.txt"), err = scratch.file("err.txt");
    ASSERT_EQ(runInChild(out, err, print), 0);
    EXPECT_EQ(vpp_test::readFile(out), "CalibDb::CreateCalibDb (exit)Load the raw image: in0.raw\n");
    EXPECT_EQ(vpp_test::readFile(err), "error: cannot write x.txt\nwarning: clamped\nwarning: last\n");
}

}  // namespace
