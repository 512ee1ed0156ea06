// A scratch directory made the working directory while the object lives: tests of names
// relative to the working directory (places, the plan) run there.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

#include "test_support.h"

namespace vpp_test {

class ScratchWorkingDirectory {
public:
    ScratchWorkingDirectory() {
        if (getcwd(previous_, sizeof previous_) == nullptr || chdir(scratch_.path().c_str()) != 0) previous_[0] = '\0';
    }
    ~ScratchWorkingDirectory() {
        if (previous_[0] != '\0') (void)!chdir(previous_);
    }
    ScratchWorkingDirectory(const ScratchWorkingDirectory&) = delete;
    ScratchWorkingDirectory& operator=(const ScratchWorkingDirectory&) = delete;
    // False when the directory could not be made the working directory.
    bool entered() const { return previous_[0] != '\0'; }

private:
    ScratchDir scratch_;
    char previous_[PATH_MAX] = {};
};

}  // namespace vpp_test
