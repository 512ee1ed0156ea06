// The run's files, in one table: its inputs (by device and inode, with every name the run
// reads each by) and its outputs (by name, kind and the configuration that names them,
// planned before anything is created). Every output's open and rename asks it whether the
// file is an input, and the early check asks it whether two outputs or an output and an
// input share a file. No descriptor is held, so a series of any length costs none. (The
// unfinished outputs' temporary files are listed apart: temporary_files.h.)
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

// The owner of the planned log that writes the existing file `name` reaches now (by device
// and inode), or "" when none: a file renamed to `name` would take the log's name from it.
std::string logWrittenAt(const std::string& name);

// Whether the regular files `a` and `b` name are one file now, by one name, a link or a
// second name (one still to be created by its place), as the early check compares outputs.
bool outputsMeet(const std::string& a, const std::string& b);
