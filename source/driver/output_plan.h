// The plan of every output a run writes, made from the loaded configuration before the run
// creates anything, from the same name tables the outputs' openers use: the DNG sample
// dump, the YUV video, the report, every log (run log, extra dump log, each logger section
// of the catalogue), the 3-D denoise's state files, the program's run-wide files (the
// demosaic's debug files), the dump case's directory and block list, and per frame the
// picture, the dump case's register log, input dumps (a pattern: they carry the size of
// the frame loaded) and memory-interface dumps, the 3A sample files, the exposure record and
// (with a sensor type) the white-balance record beside each input.
//
// The check refuses a run whose plan cannot be written as planned: an output with no name,
// one naming a descriptor the run opens itself, one that reaches an input (the
// configuration, the calibration file, "sensor.inf", any frame's input), one other than a
// log on standard output or error, two outputs on one file that are not both logs nor one
// output planned twice, and an output whose directory is missing or not writable. Frames
// are planned while their inputs exist, so the check costs what the inputs that exist cost,
// whatever `frames` says; a frame the run reaches beyond them is planned and checked when
// it starts. Every output is opened through the plan until clearRunFiles forgets it.
#pragma once

#include <string>

// 0, or kStatusConfiguration after the "error:" line naming the output (its kind, name,
// key, value and line) and what is wrong. A configuration with no input series is refused
// before anything is planned. Reads the keys it needs from the loaded configuration
// (sections `read`, HDR0-HDR2, SENSOR, V3AM and the loggers') and leaves no section
// current.
int planRunOutputs(const std::string& configFile, bool reportOn);

// Makes the directories the plan holds (the dump case's), before any output is opened:
// the outputs planned in them open after them.
void makePlannedDirectories();

// The outputs of frame `frameIndex` (counted from start_frame) when the plan does not
// hold them yet (its input appeared after the run planned): planned and checked as at
// configuration; 0 or kStatusConfiguration.
int planFrameOutputs(int frameIndex);
