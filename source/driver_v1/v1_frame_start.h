// Frame-start pieces of the earlier program (its profile hands them to the shared frame
// start): the DEFOG settings and the Gaussian 2-D denoise weights.
#pragma once

#include <array>
#include <cstdint>

#include "driver/frame_denoise2d.h"

struct IspSim;

namespace v1 {

// DEFOG: wdr3CurveUpdate 1, the stage's own strength limits from the sensor gain
// (max(0, 128 - 4 g) and max(1, 64 - 2 g), single precision, truncated), global strength
// 0; colour-processing contrast and brightness as in the current program; no global tone
// curve.
void applyDefogSettings(IspSim* sim);

// w[i] = min(4095, trunc(exp(-(i i) / (2 sigma^2)) 4095 + 0.5)) in double precision; a
// value that is not a number gives 0.
std::array<uint32_t, kDenoise2dWeights> gaussianDenoise2dWeights(double sigma);

// Writes the packed Gaussian weights straight into the active words 0x3A68-0x3AC4, each
// logged, so the 2-D denoise uses them in this frame.
void programDenoise2dWeights(IspSim* sim, double sigma);

}  // namespace v1
