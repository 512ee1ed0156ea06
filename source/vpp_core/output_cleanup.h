// The unfinished outputs' temporary files, removed when a signal ends the process.
#pragma once

#include <string>

// Records the temporary file `name` (from the root) as unfinished; returns its entry, or
// -1 when the table is full (the file is still written; only its removal on a signal is
// lost).
int recordUnfinishedOutput(const std::string& name);
// The file of entry `entry` is finished or discarded; `entry` becomes -1.
void forgetUnfinishedOutput(int& entry);

// Makes SIGINT and SIGTERM remove the temporary files of the outputs still open and
// then end the process by the signal. Called once by the program's entry.
void removeUnfinishedOutputsOnInterrupt();
