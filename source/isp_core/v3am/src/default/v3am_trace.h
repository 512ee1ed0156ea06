// 3A firmware simulation (3AM): the console trace, formatted from the firmware's records.
#pragma once

#include <string>

#include "isp_core/v3am/src/default/v3am_firmware.h"
#include "isp_core/v3am/src/default/v3am_simulation.h"

namespace v3am {

// The firmware initialisation's lines (window and Bayer pattern).
std::string initialisationTrace(const BlockWindow& window, int patternCode);

// The firmware run's lines: inputs, exposure, white balance, colour matrix, shading
// tables, then the simulation with `gains` the quad gains and `pixels` the samples per
// quad position ((W x H) / 4, at least 1).
std::string firmwareTrace(const FirmwareResult& result, const QuadValues& gains, const SimulationSums& sums,
                          int pixels);

}  // namespace v3am
