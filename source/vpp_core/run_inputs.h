// The run's inputs: the one registry that answers "is this path an input of the run, and
// which one" for the early output-is-input check and for every output when it is opened
// and when it takes its final name. Files are known by device and inode, with the name
// the run reads each by; no descriptor is held, so a series of any length costs none.
#pragma once

#include <string>

// Registers the file `name` reaches (through any links) as an input of the run; a name
// that reaches no file is skipped, and a file already registered keeps its first name.
void registerRunInput(const std::string& name);

// The registered name of the input that `path` reaches, or "" when it reaches none (or
// nothing at all).
std::string runInputNamedBy(const std::string& path);

// The same for the file an open descriptor refers to.
std::string runInputOfDescriptor(int fd);

// Forgets every input (the start of the next run's check).
void clearRunInputs();
