// An exposure's input series against what the run can read: the file type its name gives,
// and for a headerless input the frame size and depth its samples are read at. Each refusal starts with
// the key that names the value and its line, as every refusal of a configured value does.
#pragma once

#include <string>

#include "driver/input_series.h"

// True when the series `name` of exposure `slot` (of `type`, by its extension) can be
// read; false after the "error:" line (for a ".txt" name, behind the earlier program's
// own line on standard output): a name whose extension is no input type, or a headerless
// input whose [read] width or height is not set or below 1, or whose `bit` is not set or
// lies outside 1..32.
bool inputSeriesUsable(int slot, const std::string& name, InputFileType type);
