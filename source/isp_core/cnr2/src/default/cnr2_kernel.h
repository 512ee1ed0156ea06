// Block-matching chroma noise reduction (CNR2, no registers): the local noise estimate, the
// block-matching filter over 153 displacements and the strength blend, on an interleaved
// picture of three 16-bit values (R, G, B) per pixel holding 10-bit samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace algmod::cnr2 {

constexpr int kOffsetCount = 153;      // 9 row displacements x 17 column displacements
constexpr int32_t kNoiseReference = 16;

struct Params {
    int32_t strength = 128;            // cnr2_strength: share of the filtered value, /128
    int32_t noiseReference = kNoiseReference;
    int32_t maxNoiseLevel = 10000;     // cnr2_max_noise_level: scale of the match weights
};

// Displacement k (0..152) in the filter's order: rows -4..4 outer, columns -16..16 step 2 inner.
constexpr int offsetRow(int k) { return k / 17 - 4; }
constexpr int offsetColumn(int k) { return (k % 17) * 2 - 16; }

// The noise estimate's luma: (4 R + 10 G + 2 B) >> 4.
constexpr int32_t lumaOf(int32_t r, int32_t g, int32_t b) { return (4 * r + 10 * g + 2 * b) >> 4; }

// Noise N from the sums of Y and Y^2 over the 64 x 128 window (8192 samples):
// min(trunc(8 sqrt(|mean^2 - mean of squares|)), 8192), means by >> 13.
int32_t noiseLevel(int64_t sumY, int64_t sumY2);

// N at every block centre (x = 4 mod 8, y = 2 mod 4), row-major over the centres; the
// window is rows y-32..y+31 and columns x-64..x+63, clamped into the picture.
std::vector<int32_t> blockCentreNoise(const uint16_t* picture, int width, int height);

// Raw weight of a block distance D: D * 16 / (noise reference * 384 * 0.003).
float rawWeight(float distance, int32_t noiseReference);

// Match weight ((L - raw) / L)^(L / 20000 + 2) where the base is above 0, else 0.
float matchWeight(float raw, float maxNoiseLevel);

// The whole denoiser: `result` (3 * width * height values) receives the filtered picture
// blended with `picture`. Progress and per-block lines go to `console`.
void denoise(const Params& params, const uint16_t* picture, uint16_t* result, int width, int height,
             std::FILE* console);

// Blend of the filtered values with the originals: (a O + b K) >> 7 with
// a = max(128 - strength, 8), b = 128 - a; a negative strength acts as 0.
void blend(int32_t strength, const uint16_t* original, uint16_t* filtered, std::size_t count);

}  // namespace algmod::cnr2
