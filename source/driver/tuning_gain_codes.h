// Gain-derived codes shared with the per-frame driver: the 2-D denoise sigma
// derived from the sensor gain.
#pragma once

#include <cstdint>

namespace tuning {

// 2-D denoise sigma from the analog gain: the gain in eighths, rounded, interpolated
// over the points gain {0, 16, 32, 64, 300, 4000} -> code {3, 4, 8, 16, 32, 48}
// with the segment rounding of the hardware curves, in quarters.
double denoise2dSigmaFromGain(float sensorGain);

}  // namespace tuning
