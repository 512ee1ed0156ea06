// Demosaic filter v2.2: per-window estimators of the first and second passes.
//
// Samples are 12-bit values in int32. Every estimator is a pure function of a window
// (9x9 raw window P of the first pass, 5x5 green window Q of the second) and the decoded
// register fields; none keeps state. "/" below is C++ division (truncating toward zero),
// ">>" the arithmetic (flooring) shift, as the hardware computes them.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/filt/src/v2/demosaic_window.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace dmsc {

// Colour differences are held with this offset (R - G + 4096) so they stay non-negative.
constexpr int32_t kDifferenceOffset = 4096;
constexpr int32_t kMaxSample = 4095;

// Directions of gradients and estimates.
enum Direction : int { kEast = 0, kNorthEast, kNorth, kNorthWest, kWest, kSouthWest, kSouth, kSouthEast };

using Directional = std::array<int32_t, 8>;

// Mean of three in fixed point: ((a + b + c) * 341 + 512) >> 10.
// quirk: 341/1024 is just below 1/3, so mean3(v, v, v) falls short of v from v = 513 on
// (v - 1 up to 1536, v - 4 at 4095).
constexpr int32_t mean3(int32_t a, int32_t b, int32_t c) { return ((a + b + c) * 341 + 512) >> 10; }

// The weight of a threshold ramp at x: r1 when x <= t, r1 + ((x - t) * (r2 - r1)) >> shift
// while t < x < t + 2^shift, r2 beyond.
int32_t rampWeight(const Ramp& ramp, int32_t x);

// --- first pass (9x9 raw window P with mirrored borders, colour type t) ---

// (N + S + E + W) >> 2 at red and blue sites, 0 at green sites.
int32_t crossAverage(const Window& p, int type);

// Sum of |a - b| over the diagonal neighbour pairs of green samples in the central 5x5,
// >> 4, clipped to 0..2047.
int32_t activity(const Window& p, int type);

// The eight directional gradients, each clipped to 0..4096. The diagonals are only
// computed at red and blue sites and are 0 at green sites (nothing reads them there).
Directional gradients(const Window& p, int type);

// The eight directional green estimates of a red or blue site, each clipped to 0..4095.
Directional greenEstimates(const Window& p);

// Direction threshold b from the cross average: min, rising from a4 = 10 by (max - min) / 4096.
int32_t directionThreshold(int32_t crossAverage, int32_t thrMin, int32_t thrMax);

// Green from the gradients and estimates of a red or blue site: the mean over the best
// directions, or the best direction blended with the second best.
// quirk: the blend's reciprocal table is rounded, so the result may exceed 4095 (the
// first pass clips it afterwards).
int32_t decideGreen(const Directional& gradient, const Directional& estimate);

// Demoire measure m (0..255) from two kernel responses and the colour inconsistency.
int32_t demoireMeasure(const Window& p, int type, int32_t areaThreshold);

// Alternative colours of the moire interpolation; the differences carry kDifferenceOffset.
struct MoireAlternative {
    int32_t green = 0;
    int32_t redMinusGreen = 0;
    int32_t blueMinusGreen = 0;
};
MoireAlternative moireInterpolation(const Window& p, int type, const Ramp& edge);

// Purple measure (steepest line response, 0..255) and the colour differences taken from
// the side opposite that line; the differences carry kDifferenceOffset.
struct DepurpleCandidate {
    int32_t purple = 0;
    int32_t blueMinusGreen = 0;
    int32_t redMinusGreen = 0;
};
DepurpleCandidate depurpleCandidates(const Window& p, int type, int32_t satShrink);

// --- second pass (5x5 green window Q with mirrored borders) ---

// Texture curve f(a) over the activity value; conditions tested in the order written.
int32_t textureCurve(const FiltConfig& config, int32_t activityValue);

struct Sharpening {
    int32_t value = 0;  // signed sharpening value d, clipped to the white or black clip
    int32_t mean5 = 0;  // 5x5 mean M5, used by the denoise mix
};
// vMean = (g2 + g6) / 2 and hMean = (g0 + g4) / 2 of the pixel's gradients.
Sharpening sharpen(const Window& q, int32_t activityValue, int32_t vMean, int32_t hMean,
                   const FiltConfig& config);

}  // namespace dmsc
