// 2-D denoise of the earlier build (instance "2DNR", active words 0x3A68-0x3ACC): the Bayer
// non-local-means filter. Every sample becomes a weighted mean of itself and of up to 24
// same-colour samples at even offsets within +-10, weighted by a 60-entry table indexed by
// the difference of two half-resolution gray patches; 12-bit work samples, optionally
// through a pregamma curve and back, blended with the unfiltered sample by a strength.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

namespace algmod::v1::nlm {

constexpr int kWorkBits = 12;
constexpr int32_t kWorkMax = 4095;
constexpr int kWeightCount = 60;
constexpr int32_t kOwnWeight = 4095;  // the centre sample's weight
constexpr int kSearchRadius = 15;     // the 31 x 31 search window
constexpr int kStrengthUnit = 128;    // blend strength s in 1/128

// Candidate grid: offsets of row i and column j, and which of the 36 pairs are used (24).
constexpr int kCandidateOffsets[6] = {-10, -6, -2, 2, 6, 10};
constexpr uint8_t kCandidateUsed[6][6] = {
    {1, 0, 1, 1, 0, 1}, {0, 1, 0, 1, 1, 0}, {1, 1, 1, 1, 0, 1},
    {1, 0, 1, 1, 1, 1}, {0, 1, 1, 0, 1, 0}, {1, 0, 1, 1, 0, 1},
};

// Pregamma curve (the current 2-D denoise's) and its inverse (33 points each, 12 bits).
constexpr int kCurvePoints = algmod::dnr2d::kPregammaPoints;
using algmod::dnr2d::kPregammaX;
using algmod::dnr2d::kPregammaY;
extern const uint32_t kInverseX[kCurvePoints];
extern const uint32_t kInverseY[kCurvePoints];

using Weights = std::array<int32_t, kWeightCount>;

// The 60 weights of the 24 weight words: pair k of words (a, b) gives w[5k] = a[0:11],
// w[5k+1] = a[12:23], w[5k+2] = a[24:29] << 6 | b[24:29], w[5k+3] = b[0:11], w[5k+4] = b[12:23].
Weights decodeWeights(const uint32_t (&words)[24]);

// Reflection without repeating the edge sample (-1 -> 1, n -> n - 2), repeated until the
// index lies inside 0..n-1, so frames smaller than the window work too; n = 1 gives 0.
// It keeps the parity of u (for n >= 2), so a reflected sample has the same colour.
int mirrorCoordinate(int u, int n);

// The planes every pixel's filter reads, built once per frame over the frame padded by
// the search radius with mirrored samples. A pixel's window, gray blocks and patches are
// then plain reads: mirroring depends on each coordinate alone, so the padded frame holds
// exactly what every per-pixel window would.
class NlmPlanes {
public:
    // `samples` holds width x height 12-bit (pregamma) samples, row-major.
    NlmPlanes(const std::vector<uint16_t>& samples, int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::ptrdiff_t stride() const { return stride_; }
    // Sample at (x, y), -15 <= x, y < size + 15.
    int32_t sample(int x, int y) const { return samples_[index(x, y)]; }
    // Half-resolution patch cell at (u, v): the rounded mean of the four gray values of the
    // 2 x 2 blocks with top-left (u, v), (u + 1, v), (u, v + 1), (u + 1, v + 1), at most 1023;
    // -15 <= u, v < size + 13.
    const uint16_t* patchCell(int u, int v) const { return &patch_[index(u, v)]; }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y + kSearchRadius) * static_cast<std::size_t>(stride_) +
               static_cast<std::size_t>(x + kSearchRadius);
    }

    int width_, height_;
    std::ptrdiff_t stride_;
    std::vector<uint16_t> samples_;
    std::vector<uint16_t> patch_;
};

// Gray value of a 2 x 2 block: its samples sorted ascending s0..s3,
// clamp((77 s3 + 75 s2 + 75 s1 + 29 s0 + 512) >> 10, 0, 1023) (weights in 1/256, the sum
// of four 12-bit samples scaled to 10 bits).
int32_t blockGray(int32_t a, int32_t b, int32_t c, int32_t d);

// Filtered value of pixel (x, y): (4095 o + sum of w s) / (4095 + sum of w) over the used
// candidates s, w = weights[min(((SAD >> 2) * 164) >> 12, 59)] with SAD the 25-cell sum of
// absolute patch differences (164 ~ 4096 / 25).
int32_t denoisePixel(const NlmPlanes& planes, const Weights& weights, int x, int y);

struct FrameSettings {
    int depth = 12;     // bits of input and output samples
    int strength = 0;   // blend strength, 0..127
    bool pregamma = false;
    Weights weights{};
};

// One frame, input to output (width x height samples each, row-major with the given
// strides). Every output sample is written. Rows run in parallel; the bytes do not depend
// on the number of threads.
void denoiseFrame(const int32_t* input, std::ptrdiff_t inputStride, int32_t* output, std::ptrdiff_t outputStride,
                  int width, int height, const FrameSettings& settings);

}  // namespace algmod::v1::nlm
