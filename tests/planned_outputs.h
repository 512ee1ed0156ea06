// The outputs a test writes outside a run's configuration (a logger's file, a register
// log, a stage's dumps and state files, a picture), planned as the run plans its own: an
// output is opened only under a name the plan holds for it, in a test as in the program,
// so a test plans exactly the outputs it writes, each of its kind.
#pragma once

#include <initializer_list>
#include <string>

#include "vpp_core/output/run_files.h"

namespace test_outputs {

// Plans each of `names` as an output of `kind`.
inline void plan(OutputKind kind, std::initializer_list<std::string> names) {
    for (const std::string& name : names) planRunOutput(kind, name, "the test");
}

// Plans the outputs named `prefix` "<w>x<h>" `suffix` (the input dumps).
inline void planPattern(OutputKind kind, const std::string& prefix, const std::string& suffix) {
    planRunOutputPattern(kind, prefix, suffix, "the test");
}

}  // namespace test_outputs
