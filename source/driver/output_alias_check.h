// Refusal of a run whose outputs would replace one of its inputs or one another, before
// any output is created. Every output the run will write is planned in the run's file
// table (run_files.h) with its kind and the key that names it: the DNG sample dump, the
// YUV video, the report, every log (run log, extra dump log, the stages' own), the state
// files the 3-D denoise writes and the run deletes, the demosaic's debug files, the dump
// case's block list, and per frame the picture, the dump case's register log, input dumps
// and memory-interface dumps, the 3A sample files, the exposure record and (with a sensor
// type) the white-balance record. Each is compared, by device and inode or by the place
// it will be created, with the configuration, the calibration file, "sensor.inf", every
// frame's input files and the outputs planned before it. The inputs found stay in the
// table, so an output is also refused when it is opened or renamed while an input's name
// still leads to its file.
#pragma once

#include <string>

// 0, or kStatusConfiguration after "error: the output ... is the input ..." when an
// output path names an existing input, or "error: the <kind> <name> of <key> and the
// <kind> <name> of <key> are one file ..." when two outputs of different kinds (a log
// and a picture, a log and the video) reach one file by one name, a link or a second
// name. Loggers naming one file are one log. Reads the keys it needs from the loaded
// configuration (sections `read`, HDR0-HDR2, SENSOR, V3AM, main and the loggers') and
// leaves no section current.
int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn);
