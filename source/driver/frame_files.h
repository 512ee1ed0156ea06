// Small per-frame text files of the driver: the exposure file beside each frame's input,
// and the removal of the state files that earlier runs left in the working directory.
#pragma once

#include <string>

// "exposure_time=%4.3f\ngain=%4.3f\n": the exposure time in seconds and the sensor gain.
std::string exposureFileText(float integrationTime, float sensorGain);

// Creates `path` (a checked output file) holding `text`. Returns false, after the
// "error:" line naming the file, when it cannot be created or written.
bool writeTextFile(const std::string& path, const std::string& text);

// State files the 3-D denoise stage and the sensor records keep across frames.
extern const char* const kFrameStateFiles[3];  // "3d_denoise.ref", "sensor_last.inf", "sensor_last_last.inf"

// Deletes the state files in `directory` ("" for the working directory); a missing file
// is no error. Within a frame they go when the frame completes, and read as missing
// until then.
void removeFrameStateFiles(const std::string& directory);
