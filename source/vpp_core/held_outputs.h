// Final names held back, so that the files one frame writes take their names together
// once the frame has completed, and a frame that fails leaves every name as it was.
//
// While names are held, a checked output (output_file.h) closed complete keeps its
// temporary name, still removed by a signal or at exit, and a file removed through
// removeOutputFile stays where it is, though openStateFile reads it as missing. The
// release makes the removals, then gives each held file its final name in the order
// they were closed; the drop removes the held files and makes no removal.
#pragma once

#include <string>

// Holds the names from now until releaseHeldOutputs or dropHeldOutputs.
void holdOutputNames();
bool outputNamesHeld();

// A complete file kept under `temporary` until the release names it `target` (from the
// root); `path` is the name the run gave it, for messages, and `slot` its entry among
// the unfinished outputs, which the hold takes over.
void holdFinishedOutput(const std::string& temporary, const std::string& target, const std::string& path, int slot);

// Removes `path` (a missing file is no error); while names are held, at the release.
void removeOutputFile(const std::string& path);
// Whether `path` waits for its removal at the release: it then reads as missing.
bool removalHeld(const std::string& path);

// Ends the hold: the removals, then every held file takes its final name, checked once
// more against the run's inputs. False, after the "error:" line (counted as an output
// failure), when a file could not be named; the held files after it are removed.
bool releaseHeldOutputs();

// Ends the hold without naming anything: the held files are removed, no removal is made.
void dropHeldOutputs();
