// The run's files, in one table: its inputs (by device and inode, with every name the run
// reads each by), its outputs (by name, kind and the configuration that names them,
// planned before anything is created) and its unfinished temporary files (the fixed
// storage the signal handler reads, in output_cleanup.cpp). Every output's open and rename
// asks it whether the file is an input, the early check asks it whether two outputs or an
// output and an input share a file, and the signal handler asks it what to remove. No
// descriptor is held, so a series of any length costs none.
#pragma once

#include <string>

// ---- Inputs ----

// Registers the file `name` reaches (through any links) as an input of the run, under
// `name`; a name that reaches no file is skipped. A file registered already keeps its
// first name for messages and gains `name` as another way to it.
void registerRunInput(const std::string& name);

// The registered name of the input that `path` reaches, or "" when it reaches none (or
// nothing at all). A file is an input only while one of the names it was registered under
// still leads to it: once those names were removed or replaced (an editor's save), the
// file is no longer the run's input, and its inode, freed or reused, refuses nothing.
std::string runInputNamedBy(const std::string& path);

// The same for the file an open descriptor refers to.
std::string runInputOfDescriptor(int fd);

// Forgets every input and every planned output (the start of the next run's check).
void clearRunFiles();

// ---- Outputs ----

// One output the run will write: its name, what kind of output it is (outputs of one
// kind that meet on one file are one output: loggers naming one file share its stream, a
// record written again replaces itself), and who names it (the configuration key and its
// place, or the fixed name's owner) for messages.
struct PlannedOutput {
    std::string name;
    std::string kind;
    std::string owner;
};

void planRunOutput(const std::string& name, const std::string& kind, const std::string& owner);

// The first fault among the planned outputs, in the order they were planned: an output
// that reaches an input (`input` names it), or two outputs of different kinds that reach
// one file, by one name or by a link or a second name (`other` is the earlier one).
struct RunFileClash {
    bool found = false;
    PlannedOutput output;
    PlannedOutput other;  // empty name when the clash is with an input
    std::string input;
};
RunFileClash findRunFileClash();

// ---- Unfinished temporary files ----

// Reserves an entry holding the temporary file `name` (from the root) before the file is
// created, so that a signal ending the process at any moment afterwards removes it; -1
// (errno ENAMETOOLONG) only for a name longer than a path may be. Entries are fixed
// storage, never freed, added as needed: every temporary file is recorded.
int reserveUnfinishedOutput(const std::string& name);
// The file of entry `entry` is finished, discarded or was never created; `entry`
// becomes -1.
void forgetUnfinishedOutput(int& entry);
