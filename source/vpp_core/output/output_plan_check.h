// The check of a run's plan of outputs (run_files.h): before anything is created, the first
// output that could not be written as planned, found by asking the one rule
// (output_rule.h) of every entry.
#pragma once

#include <cstddef>
#include <string>

#include "vpp_core/output/output_rule.h"
#include "vpp_core/output/run_files.h"

struct PlanFault {
    enum class Kind {
        kNone,
        kNoName,           // an output with no name to be written under
        kDescriptorOfRun,  // a name of a descriptor the run opens itself (/proc/self/fd/N, N > 2)
        kInput,            // an output that reaches an input (`input` names it)
        kConsole,          // an output other than a log on standard output or error (`stream`)
        kSharedFile,       // two outputs on one file (`other` planned first) that may not share it
        kCannotCreate,     // its directory is missing or not writable, or it is a directory (`reason`)
        kDirectory,        // a directory the run makes cannot be made (`output` names it, `reason`), or is
                           // the place of an output (`other` names that output)
        kConsoleOnInput,   // standard output or error (`stream`) on an input (`input`)
    };
    Kind kind = Kind::kNone;
    PlannedOutput output;
    PlannedOutput other;
    std::string input;
    int stream = -1;
    std::string reason;
};

// The first fault of the entries planned from `first` on, each asked of the rule in the
// order planned (only once: a later call goes on from the entries the last one asked of);
// when `first` is 0, of the directories the run makes before them, and after them of the
// names already in the directories of the outputs planned as a pattern and of the
// console's streams. Every entry asked of is indexed by its place (output_places.h), so a
// later call costs what its own entries cost, however long the plan is.
PlanFault findPlanFault(size_t first = 0);
