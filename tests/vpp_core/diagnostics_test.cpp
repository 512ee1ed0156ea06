// Diagnostics: the "error:" and "warning:" lines reach standard error whole, after
// everything printed before them on standard output.
#include "vpp_core/diagnostics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace
