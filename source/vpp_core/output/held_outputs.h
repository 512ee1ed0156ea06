// Final names held back, so that the files one frame writes take their names together
// once the frame has completed, and a frame that fails leaves every name as it was.
//
// While names are held, a checked output (output_file.h) closed complete keeps its
// temporary name, still removed by a signal or at exit, and a file removed through
// removeOutputFile stays where it is, though openStateFile reads it as missing. The
// frame's end checks every held file's final name with nothing named yet
// (checkHeldOutputs), then, in a naming window (ending_signals.h), gives each held file its
// final name in the order they were closed and makes the removals (nameHeldOutputs); the
// drop removes the held files and makes no removal.
#pragma once

#include <string>

// Holds the names from now until the held files are named or dropped.
void holdOutputNames();
bool outputNamesHeld();

// A complete file kept under `temporary` until it is named `target` (the name as the run
// resolved it: relative to the working directory, or absolute); `path` is the name the run
// gave it, for messages, and `entry` its entry among the unfinished outputs, which the
// hold takes over.
void holdFinishedOutput(const std::string& temporary, const std::string& target, const std::string& path, int entry);

// Removes `path` (a missing file is no error; one that stays is an "error:" line, counted
// as an output failure); while names are held, after the held files are named, unless one
// of them takes that name.
void removeOutputFile(const std::string& path);
// Whether `path` waits for its removal: it then reads as missing.
bool removalHeld(const std::string& path);

// Whether every held file can take its final name, nothing named yet: its temporary file
// is still there, and its final name is no input of the run, no directory, and reaches the
// file of no other output of the run (another entry of the plan, a log's included, another
// held file, the console's file: run_files.h). False, after the "error:" line (counted as
// an output failure) for the first that cannot; the hold stays until the drop.
bool checkHeldOutputs();

// Ends the hold, inside a naming window: every held file takes its final name, in the
// order they were closed, then the removals are made (one that fails is reported, saying
// that `unit` is complete all the same, and counted). False, after the "error:" line
// (counted as an output failure), when a rename failed: the files after it are removed and
// no removal is made, and the line names the files of `unit` ("frame 3") that had taken
// their names already, which cannot be taken back.
bool nameHeldOutputs(const std::string& unit);

// Ends the hold without naming anything: the held files are removed, no removal is made.
void dropHeldOutputs();
