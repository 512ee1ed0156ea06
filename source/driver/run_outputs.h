// The outputs that live through the whole run rather than one frame: the YUV video, the
// report, the dump case's register log and input dump still open, the logs, and the
// program's run-wide files (BuildProfile::runWideFiles, the demosaic's debug files). The
// run creates them while it holds its directory and ends them there, one of two ways;
// nothing else names them (at exit a static destructor only discards).
#pragma once

// Creates the program's run-wide files; one that cannot be created is reported and
// counted as an output failure.
void createRunWideFiles();

// Closes every run-wide output still open and gives it its final name (a failure is
// reported and counted as an output failure).
void finishRunOutputs();

// Closes every run-wide output still open without naming it, for a run that ends before
// it completes a frame: the names keep the files they had before the run (a log keeps
// what it was given), and the dump case's directory the run made is taken away again.
void discardRunOutputs();

// Closes the program's run-wide files still open without naming them (a frame that
// failed may have begun them).
void discardRunWideFiles();
