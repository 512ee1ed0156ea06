// The calibration database of a run with a sensor type: the file must exist and read whole.
#pragma once

#include <string>

// Loads `fileName` into the calibration store. Returns 0, or 10 after an "error:" line
// when the file does not exist (followed by its key and, for a relative name, the working
// directory it was looked up in) or any entry of it fails (in the earlier program also an
// unknown child of "sensor"): the firmware never runs on a store read only in part.
int loadCalibrationDatabase(const std::string& fileName);
