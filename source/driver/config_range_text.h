// The words of a key's range (ConfigRange): the reference's range column and the
// warnings of the configuration check say a range and what a value outside it becomes
// in the same words.
#pragma once

#include <string>

#include "driver/config_catalogue.h"

// A bound or value as the range prints it: a whole number in digits ("4294967295"),
// anything else as "%g" ("0.19", "3.40282e+38").
std::string rangeNumberText(double value);

// "LOWEST..HIGHEST".
std::string rangeBoundsText(const ConfigRange& range);

// The reference's range column of a key: the values taken as written, what becomes of
// the others, and when the key has no effect; empty when any value is taken.
std::string configRangeText(const ConfigRange& range);

// "while [SECTION] a is 0" / "while [SECTION] a and b are above 0".
std::string idleConditionText(const ConfigIdle& idle);
