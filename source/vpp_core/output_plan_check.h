// The check of a run's plan of outputs (run_files.h): before anything is created, the first
// output that could not be written as planned.
#pragma once

#include <cstddef>
#include <string>

#include "vpp_core/run_files.h"

struct PlanFault {
    enum class Kind {
        kNone,
        kNoName,           // an output with no name to be written under
        kDescriptorOfRun,  // a name of a descriptor the run opens itself (/proc/self/fd/N, N > 2)
        kInput,            // an output that reaches an input (`input` names it)
        kConsole,          // an output other than a log on standard output or error (`stream`)
        kSharedFile,       // two outputs on one file (`other` planned first) that may not share it
        kCannotCreate,     // its directory is missing or not writable, or it is a directory (`reason`)
        kDirectory,        // a directory the run makes cannot be made (`output` names it, `reason`)
    };
    Kind kind = Kind::kNone;
    PlannedOutput output;
    PlannedOutput other;
    std::string input;
    int stream = -1;
    std::string reason;
};

// The first fault, when `first` is 0, of the directories the run makes, then of the outputs
// planned from entry `first` on, in the order they were planned (each compared with every
// output planned before it, the inputs registered, the files standard output and error
// reach, and the names already in the directory of an output planned as a pattern).
// Two outputs may share a file only when both are logs (they write one stream) or when they
// are one output planned twice (a record written again replaces itself).
PlanFault findPlanFault(size_t first = 0);
