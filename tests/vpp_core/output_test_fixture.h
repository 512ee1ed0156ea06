// The fixture of the output tests: a fresh scratch directory that is the working
// directory while a test runs, with the run's process-wide output state (the failure
// count, the held names, the inputs and the planned outputs) reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "test_support.h"
#include "vpp_core/output/held_outputs.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/output/run_files.h"

namespace vpp_test {

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char previous[4096];
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        previous_ = previous;
        ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
        reset();
    }
    void TearDown() override {
        reset();
        ASSERT_EQ(chdir(previous_.c_str()), 0);
    }
    static void reset() {
        dropHeldOutputs();
        resetOutputFailures();
        clearRunFiles();
    }

    const std::string& dir() const { return scratch_.path(); }

    static bool exists(const std::string& path) {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0;
    }

    // Writes `text` as the output `name`; true when it was opened and closed complete.
    static bool writeOutput(const std::string& name, const std::string& text) {
        OutputFile file;
        return file.open(name) && file.write(text.data(), text.size()) && file.close();
    }

    // Runs `body` in a child process and waits for its end: its wait status.
    template <typename Body>
    static int inChild(Body body) {
        const pid_t child = fork();
        if (child == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return -1;
        return status;
    }

private:
    ScratchDir scratch_;
    std::string previous_;
};

}  // namespace vpp_test
