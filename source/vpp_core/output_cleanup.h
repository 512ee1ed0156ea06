// The unfinished outputs' temporary files, removed whenever a signal ends the process,
// and the signal dispositions that make every failed write a reported one.
#pragma once

#include <string>

// Records the temporary file `name` (from the root) as unfinished; returns its entry, or
// -1 when the table is full (the file is still written; only its removal on a signal is
// lost).
int recordUnfinishedOutput(const std::string& name);
// The file of entry `entry` is finished or discarded; `entry` becomes -1.
void forgetUnfinishedOutput(int& entry);

// Called once by the program's entry:
// - SIGPIPE and SIGXFSZ are ignored, so a write to a pipe nobody reads any more, or past
//   the file-size limit, fails (EPIPE, EFBIG) and its output reports it;
// - SIGINT, SIGTERM and SIGHUP remove the temporary files of the outputs still open and
//   end the process by the signal, except a signal ignored when the program started (as
//   under nohup, or in a background job), which stays ignored;
// - a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) removes them too, then takes its
//   course as it would have.
void installOutputSignalHandling();
