// The program's run: command line, configuration, frame loop and clean-up.
#pragma once

// Runs pipeline_sim with its arguments (argv[0] is the program). Returns 0 on success,
// 15 for a usage error, 10 when the configuration file is missing or refused, 5 when
// the simulator's memory cannot be had, or the first non-zero status of a frame step.
// "-pf" without a file name ends the process at once with status 2.
int runSimulator(int argc, const char* const argv[]);

// The same for the program of `profile`: makes it the active profile, sets the calibration
// reader's sensor-entry rules and runs its start-up actions first.
struct BuildProfile;
int runSimulator(const BuildProfile& profile, int argc, const char* const argv[]);

// End-of-run clean-up: closes the report, the YUV video and any dump-case file still
// open. Returns 0.
int finishSimulator();

// The process exit status of a run status: 0 stays 0, and every failure stays
// non-zero after the system keeps only its low eight bits.
int processExitStatus(int runStatus);
