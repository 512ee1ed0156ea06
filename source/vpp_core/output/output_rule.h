// Where an output may go: one rule, asked by the plan's check for every entry (and every
// name already there that a pattern stands for) before anything is created, by every open
// (a log reopened included, on the descriptor it opened), and by the commit for each final
// name before any is given. An output may not be written where its name reaches
//   - an input of the run (standard output and error may not be on one either);
//   - the file standard output or error writes to, unless it is a log;
//   - a descriptor the run opens itself;
//   - another output's file: planned, written already, or still being written under its
//     temporary name (two logs may share one; one output planned twice is one output);
//   - a directory: a directory the run makes for its outputs, or any other;
//   - a directory that is missing (and is not one the run makes first), no directory or not
//     writable; in a sticky directory, another user's file that only its owner, the
//     directory's owner or a privileged process may replace; through `..` below a directory
//     that neither exists nor is made by the run;
//   - a file name longer than its directory takes.
// Places are compared by one function (file_place.h) through one index (output_places.h).
#pragma once

#include <cstddef>
#include <string>

#include "vpp_core/output/file_place.h"
#include "vpp_core/output/output_places.h"
#include "vpp_core/output/output_target.h"

// When the rule is asked: the plan's check (a directory the run makes counts as made; only
// entries planned before the one asked about are met), an open, or the commit.
enum class OutputMoment { kPlan, kOpen, kCommit };

// Why an output may not go where its name leads.
struct OutputRefusal {
    enum class Kind {
        kNone,
        kNoName,            // no name to be written under
        kDescriptorOfRun,   // a name of a descriptor the run opens itself (/proc/self/fd/N, N > 2)
        kInput,             // an input of the run (`input` names it)
        kConsole,           // the file standard output or error writes to (`stream`), and no log
        kOtherOutput,       // another output's file (`other`)
        kPlannedDirectory,  // a directory the run makes (`directory`, its index)
        kCannotCreate,      // `path` cannot be written: `error` says why
    };
    Kind kind = Kind::kNone;
    std::string input;
    int stream = -1;
    PlaceHolder other;
    long directory = -1;
    std::string path;
    int error = 0;

    explicit operator bool() const { return kind != Kind::kNone; }
};

// Whether entries `a` and `b` may write one file: one entry, two logs (they write one
// stream), or one output planned twice (a record written again replaces itself).
bool outputsMayShare(size_t a, size_t b);

// Where the name of an output leads now: its target and the file (or place still to come)
// it reaches.
struct OutputPlace {
    OutputTarget target;
    FilePlace place;
};
OutputPlace outputPlaceOf(const std::string& name);

// The rule, for entry `entry` of the plan written under `name` (a pattern's name with its
// size), its name leading to `where`.
OutputRefusal outputRefusal(size_t entry, const std::string& name, const OutputPlace& where, OutputMoment moment);

// The same for an output opened in place on `fd` (a log): the file the descriptor reaches.
OutputRefusal openedOutputRefusal(size_t entry, const std::string& name, int fd);

// Why the directory the run makes, `directory`, cannot be made (or, when it is there,
// cannot take files); kNone when it can.
OutputRefusal plannedDirectoryRefusal(const std::string& directory);

// The words of a refusal at an open or a commit, after "cannot write NAME: ".
std::string refusalText(const OutputRefusal& refusal, const std::string& name);

// "the <kind> <name> of <owner>" of the output a holder names.
std::string describedHolder(const PlaceHolder& holder);
