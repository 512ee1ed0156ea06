// Refusal of a run whose outputs would replace one of its inputs: the YUV video, the
// report, the DNG sample dump, the logs (run log, extra dump log, the stages' own), the
// state files the 3-D denoise writes and the run deletes, the demosaic's debug files, the
// dump case's register logs and block list, and each frame's picture, exposure file and
// (with a sensor type) white-balance record are compared, by device and inode, with the
// configuration, the calibration file, "sensor.inf" and every frame's input files. Runs
// before any output is opened. The inputs found stay in the run's input registry
// (run_inputs.h), so an output named only later in the run (a memory-interface or 3A
// sample dump, an input dump) can never replace one either.
#pragma once

#include <string>

// 0, or kStatusConfiguration after "error: the output ... is the input ..." when an
// output path names an existing input. Reads the keys it needs from the loaded
// configuration (sections `read`, HDR0-HDR2, SENSOR) and leaves no section current.
int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn);
