// 2-D block-matching denoise (2DNR, 0x3A00-0x3A04): the per-pixel steps around the block
// filter, all at 12 bits per sample: normalisation, bilinear demosaic, pregamma luma, the
// weight curve, the console statistics and the Bayer write-back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vpp_core/fixed_point.h"

namespace algmod::dnr2d {

constexpr int kWorkBits = 12;
constexpr uint32_t kWorkMax = 4095;  // clip limit of the 12-bit work samples
constexpr int kStrengthUnit = 128;   // strength s: share of the filtered value in 1/128

// Pregamma curve of the matching luma (33 points, 12 bits).
constexpr int kPregammaPoints = 33;
extern const uint32_t kPregammaX[kPregammaPoints];
extern const uint32_t kPregammaY[kPregammaPoints];

// Weights by scaled block difference (index 0..59); beyond the table a candidate weighs 0.
constexpr int kWeightTableSize = 60;
extern const int32_t kWeightTable[kWeightTableSize];
constexpr int32_t kOwnBlockWeight = 4095;  // weight of a candidate closer than sigma_sqr

// Piecewise-linear lookup in an n-point curve, rounded half up and clipped to `bits` bits:
// the segment is the first whose end lies above x (the last one for x at or past xs[n-2]);
// y0 is masked to `bits` bits, y1 to bits + 1. The Bayer stages' shared lookup.
int32_t interpolateCurve(const uint32_t* xs, const uint32_t* ys, uint32_t x, int n, int bits);

// Pregamma-curved luma of a 12-bit RGB pixel: the curve at min(4095, (38 R + 75 G + 15 B
// + 64) >> 7) (a Q0.7 weighting), taken from a 4096-entry table built once.
class PregammaLuma {
public:
    PregammaLuma();
    uint16_t operator()(uint32_t r, uint32_t g, uint32_t b) const {
        uint32_t y = (38u * r + 75u * g + 15u * b + 64u) >> 7;
        return table_[y < kWorkMax ? y : kWorkMax];
    }

private:
    uint16_t table_[kWorkMax + 1];
};

// The weight curve of one frame, from the sigma: candidates whose difference v lies below
// sigmaSqr weigh 4095, the others kWeightTable[((v - sigmaSqr) * factor) >> shift].
struct WeightCurve {
    int32_t sigmaSqr = 0;  // trunc(2 sigma^2)
    uint32_t factor = 0;   // round(7552 / f^2), f = 0.3 sigma^2 in single precision
    int32_t shift = 10;
};
WeightCurve weightCurveFor(double sigma);

// Weight of a candidate block whose scaled cell difference is v (>= 0).
inline int32_t candidateWeight(const WeightCurve& curve, int32_t v) {
    if (v < curve.sigmaSqr) return kOwnBlockWeight;
    // 32-bit product taken as unsigned: it may wrap for a small sigma's large factor.
    const uint32_t index = (static_cast<uint32_t>(v - curve.sigmaSqr) * curve.factor) >> curve.shift;
    return index < static_cast<uint32_t>(kWeightTableSize) ? kWeightTable[index] : 0;
}

// Input sample of `depth` bits brought to 12 bits (kept as 16 bits), and back.
inline uint16_t toWorkBits(int32_t sample, int depth) {
    return static_cast<uint16_t>(fixp::changeDepth(sample, depth, kWorkBits));
}
inline int32_t fromWorkBits(uint32_t value, int depth) {
    return static_cast<int32_t>(fixp::changeDepth(value, kWorkBits, depth));
}

// Bilinear demosaic of a 12-bit mosaic (width * height samples, row-major) into interleaved
// R, G, B. Neighbours outside the frame are mirrored without repeating the edge (row -1 is
// row 1); a frame one sample wide or high repeats its only row or column instead.
void demosaicBilinear(const uint16_t* bayer12, int width, int height, int pattern, uint16_t* rgb);

// The overlap-add window of a block row: the tent 1 3 5 7 7 5 3 1 (sum 32) scaled to
// x4096 / 32 per tap (128 ... 896), so the two blocks covering a column add up to 1024.
constexpr int kBlockSize = 8;
void columnWeights(int32_t weights[kBlockSize]);

// Console statistics of an interleaved RGB frame: single-precision sums per channel in
// row-major order, and the 64-bit sum of R + 2 G + B.
struct ChannelSums {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};
ChannelSums channelSums(const uint16_t* rgb, size_t pixels);
uint64_t lumaWeightedSum(const uint16_t* rgb, size_t pixels);

// Output of one site: (s d + (128 - s) o) >> 7 clipped to 4095, d the filtered value of the
// site's colour, o the unfiltered 12-bit sample.
inline uint32_t blendSite(int32_t strength, uint32_t filtered, uint32_t original) {
    const int32_t out = (strength * static_cast<int32_t>(filtered) +
                         (kStrengthUnit - strength) * static_cast<int32_t>(original)) >> 7;
    return static_cast<uint32_t>(out) < kWorkMax ? static_cast<uint32_t>(out) : kWorkMax;
}

// Channel (0 R, 1 G, 2 B) of the filtered frame that Bayer site (x, y) takes.
int siteChannel(int pattern, int x, int y);

}  // namespace algmod::dnr2d
