// 2-D denoise set-up of the frame start: the sigma derived from the sensor gain and the
// 60 weights of 12 bits packed into ISP_DENOISE2D_WEIGHT_0-23 (0x3A08-0x3A64).
#pragma once

#include <array>
#include <cstdint>

struct IspSim;

constexpr int kDenoise2dWeights = 60;
constexpr int kDenoise2dWeightWords = 24;

// Sigmas above this take the fixed weight table.
constexpr double kDenoise2dFixedTableSigma = 2.75;

// The 60 weights for a sigma: the fixed table above 2.75, else w[0] = 4095 and
// w[k] = min(4095, trunc(4096 * exp(-k / q^2))) with q = 0.3 * sigma^2 rounded to single
// precision, all in single precision.
std::array<uint32_t, kDenoise2dWeights> denoise2dWeights(double sigma);

// Five weights per two words: word 2n = w[5n] | w[5n+1] << 12 | (w[5n+2] >> 6) << 24,
// word 2n+1 = w[5n+3] | w[5n+4] << 12 | (w[5n+2] & 0x3F) << 24.
std::array<uint32_t, kDenoise2dWeightWords> packDenoise2dWeights(const std::array<uint32_t, kDenoise2dWeights>& w);

// Writes the packed weights of `sigma` to 0x3A08-0x3A64, every write logged. They become
// active at the next ISP_CTRL write with bit 9 (the end of this frame).
void programDenoise2dWeights(IspSim* sim, double sigma);
