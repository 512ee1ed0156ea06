// The temporary files of the outputs still being written, in a table that a signal handler
// reads without locks: whatever ends the run by a signal removes every one of them, except
// the one output kept at its last whole length (the video, which grows by whole frames),
// which takes its final name at that length. A directory the run made for its outputs goes
// too when they leave it empty.
#pragma once

#include <sys/types.h>

#include <string>

// Reserves an entry holding the temporary file `name` (as the run opens it: relative to the
// working directory, or absolute) before the file is created, so that a signal ending the
// process at any moment afterwards removes it; -1 (errno ENAMETOOLONG) only for a name
// longer than a path may be. Entries are fixed storage, never freed, added as needed:
// every temporary file is recorded.
int reserveUnfinishedOutput(const std::string& name);

// The file of entry `entry` is finished, discarded or was never created; `entry`
// becomes -1.
void forgetUnfinishedOutput(int& entry);

// The output whose temporary file is in `entry`, written through `fd`, grows by whole
// parts: from now on an ending signal cuts it to the length last given to keptLength
// and gives it its final name `target` instead of removing it (nothing is kept while
// that length is 0). One such output at a time; a later call replaces the earlier one.
void keepUnfinishedOutput(int entry, int fd, const std::string& target);
// The kept output's whole length.
void setKeptLength(off_t length);
// The kept output is finished or discarded: a signal has nothing to keep any more.
void stopKeepingOutput();

// The directory `name` is made by the run for its outputs, listed before it is made (in a
// naming window, so that no signal falls between the two; forgotten when it cannot be made):
// an ending signal takes it away again when it is empty then (one such directory; a later
// call replaces the earlier one).
void recordMadeDirectory(const std::string& name);
// The made directory is the run's to keep or already taken away.
void forgetMadeDirectory();

// For the signal handlers (async-signal-safe): the kept output takes its final name at its
// whole length, then every temporary file still listed is removed, and the made directory
// with them when nothing else is in it.
void settleUnfinishedOutputs();
