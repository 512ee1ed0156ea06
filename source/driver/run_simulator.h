// The program's run: command line, configuration, frame loop and clean-up.
#pragma once

// Runs pipeline_sim with its arguments (argv[0] is the program). Returns 0 on success,
// 15 for a usage error, 10 when the configuration, an input or a frame is refused, 5
// when memory runs out (or a frame would not fit the process's limit), 6 after a FATAL
// message, 12 when an output could not be written, or the first non-zero status of a
// frame step, or 2 for "-pf" without a file name (after which runProgram prints no
// failure line).
int runSimulator(int argc, const char* const argv[]);

// The same for the program of `profile`: makes it the active profile and sets the
// calibration reader's sensor-entry rules first. Reads the command line and the
// configuration, then locks the working directory before it creates anything there;
// every output is finished (or, when no frame was completed, discarded) before the lock
// is released.
struct BuildProfile;
int runSimulator(const BuildProfile& profile, int argc, const char* const argv[]);

// What a program's main does: sets the signals up for the run's outputs
// (installOutputSignalHandling), runs the simulator with `profile`, and after a failed
// run prints the failure line and waits for a key when a person is at the terminal.
// Returns the process exit status.
int runProgram(const BuildProfile& profile, int argc, char* argv[]);

// The process exit status of a run status: 0 stays 0, and every failure stays
// non-zero after the system keeps only its low eight bits.
int processExitStatus(int runStatus);
