// The run's files, in one table: its inputs (by place, with every name the run reads each
// by) and the plan of its outputs (every file it will write, by name or per-frame pattern,
// kind and the configuration that names it, made before anything is created). The
// unfinished outputs' temporary files are listed apart (temporary_files.h).
//
// The plan answers every question about names (its check in output_plan_check.h): is this
// an input, do two outputs meet, can an output be created, does it reach standard output
// or error. Every output is opened through its entry: a name the plan does not hold (any
// name, while no plan is made) cannot be opened at all (an internal error, reported), so an
// output nobody planned never replaces a file. Places are compared by one function
// (file_place.h). No descriptor is held, so a series of any length costs none. Names are
// as the run was given them, relative to the working directory.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "vpp_core/output/file_place.h"

// ---- Inputs ----

// Registers the file `name` reaches (through any links) as an input of the run, under
// `name`; a name that reaches no file is skipped (false). A file registered already keeps
// its first name for messages and gains `name` as another way to it.
bool registerRunInput(const std::string& name);

// The registered name of the input that `path` reaches, or "" when it reaches none (or
// nothing at all). A file is an input only while one of the names it was registered under
// still leads to it: once those names were removed or replaced (an editor's save), the
// file is no longer the run's input, and its inode, freed or reused, refuses nothing.
std::string runInputNamedBy(const std::string& path);

// The same for the file an open descriptor refers to, and for a place.
std::string runInputOfDescriptor(int fd);
std::string runInputAt(const FilePlace& place);

// Forgets every input and the whole plan, so that no output opens any more (the end of a
// run, or the start of the next run's plan).
void clearRunFiles();

// ---- The plan of outputs ----

// What the framework asks of a kind of output: the name messages give it, and how it is
// written. The program names its kinds itself (driver/output_kinds.h).
struct OutputKind {
    const char* name;     // "picture", "log", "memory-interface dump" ...
    bool writtenInPlace;  // a log: written straight to its name as the run goes (logs naming one file share
                          // it); any other output is written under a temporary name and replaced when complete
};
bool operator==(const OutputKind& a, const OutputKind& b);
bool operator!=(const OutputKind& a, const OutputKind& b);

// One output the run will write. A pattern stands for the names with a frame size
// "<w>x<h>" (lower-case hexadecimal) between `name` and `suffix`: an input dump carries
// the size of the frame it holds, known when the frame is loaded.
struct PlannedOutput {
    OutputKind kind = {"output", false};
    std::string name;
    std::string owner;  // the configuration key, its value and place, or the fixed name's owner
    bool pattern = false;
    std::string suffix;

    // The name, a pattern's size written "<w>x<h>".
    std::string shownName() const;
};

// Adds an output to the plan. An output with an empty name is planned too: the check
// refuses it (it could not be written).
void planRunOutput(OutputKind kind, const std::string& name, const std::string& owner);
void planRunOutputPattern(OutputKind kind, const std::string& prefix, const std::string& suffix,
                          const std::string& owner);

// A directory the run creates (one level, when it is not there) for outputs planned in
// it, such as the dump case's.
void planRunDirectory(const std::string& name, const std::string& owner);

// What was planned, in order (output_plan_check.h checks it).
struct PlannedDirectory {
    std::string name;
    std::string owner;
};
const std::vector<PlannedOutput>& plannedOutputs();
const std::vector<PlannedDirectory>& plannedDirectories();

// Whether `name` is one of the names the pattern (`prefix`, `suffix`) stands for.
bool patternStandsFor(const std::string& prefix, const std::string& suffix, const std::string& name);
// Patterns by their first part, then by their text after the size: the entry of the
// pattern `name` is one of, or -1.
using PatternIndex = std::map<std::string, std::unordered_map<std::string, size_t>>;
long patternEntryOf(const PatternIndex& patterns, const std::string& name);

// Outputs planned so far: the entries from this count on are the ones planned after now.
size_t plannedOutputCount();

// The plan's entry of `name` (its own, or the pattern it is one of), or -1.
long plannedEntryOf(const std::string& name);

// "<kind> <name> of <owner>" of the output the plan holds as `name`; `name` alone for one it
// does not hold.
std::string describedOutput(const std::string& name);

// Why the output whose plan entry is `entry` (plannedEntryOf, -1 for a name the plan does
// not hold) may not be opened as a log (`log`) or as an output replaced when complete; null
// when the plan holds it as such.
const char* unplannedOutputRefusal(long entry, bool log);

// The files standard output and error write to, placed once by a caller that asks of
// many places.
struct ConsolePlaces {
    FilePlace output;
    FilePlace error;
};
ConsolePlaces consolePlaces();

// The console stream whose file `place` is: STDOUT_FILENO, STDERR_FILENO or -1.
int consoleStreamAt(const FilePlace& place, const ConsolePlaces& console);
int consoleStreamAt(const FilePlace& place);
// "standard output" or "standard error".
const char* consoleStreamName(int stream);
