// Block-matching chroma noise reduction (CNR2): noise estimate, block matching and blend.
//
// The arithmetic is that of the straightforward filter (every window summed in full, every
// distance summed pixel by pixel); the sums are only reorganised where integer arithmetic
// makes the order irrelevant:
// - the noise window's sums of Y and Y^2 are integers, kept as sliding column sums;
// - a sub-block's luma difference, sum of 0.25 dR + 0.5 dG + 0.25 dB over 16 pixels, is
//   exact in single precision (multiples of 1/4 below 2^22), so it equals
//   (sum of R + 2G + B at p minus the same at q) / 4, taken from integer box sums.
// The single-precision steps that round (the squares, the distance, the weights and the
// weighted averages) run in the filter's own order.
#include "isp_core/cnr2/src/default/cnr2_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "isp_core/common/parallel_rows.h"
#include "vpp_core/fixed_point.h"

namespace algmod::cnr2 {
namespace {

constexpr int kWindowRowsAbove = 32;     // noise window: rows y-32 .. y+31
constexpr int kWindowColumnsLeft = 64;   // columns x-64 .. x+63
constexpr unsigned kWindowShift = 13;    // 64 * 128 samples
constexpr int32_t kNoiseMax = 8192;
constexpr int32_t kSampleMax = 0xFFFF;   // the interleaved picture's 16-bit values
constexpr int32_t kFlatLimit = 1023;     // limit of the truncated average where N / 8 is 0

inline int clampTo(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Block grid: centres at x = 4 + 8 i < width and y = 2 + 4 j < height.
inline int blockColumns(int width) { return width > 4 ? (width + 3) / 8 : 0; }
inline int blockRows(int height) { return height > 2 ? (height + 1) / 4 : 0; }

// A float result stored as a 16-bit value; NaN and values beyond the range saturate.
inline uint16_t storedValue(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= kSampleMax) return kSampleMax;
    return static_cast<uint16_t>(value);
}

// R + 2G + B of pixel i: four times the distance's per-pixel luma.
inline int32_t weightedLuma(const uint16_t* picture, size_t i) {
    return int32_t{picture[3 * i]} + 2 * int32_t{picture[3 * i + 1]} + picture[3 * i + 2];
}

// Sums of the weighted luma over 4 x 4 squares: entry (x, y) holds the square whose
// top-left pixel is (x, y). Empty for pictures narrower or lower than 4.
struct BoxSums {
    int width = 0;  // picture width - 3
    std::vector<int32_t> sums;
    int32_t at(int x, int y) const { return sums[static_cast<size_t>(y) * width + x]; }
};

BoxSums boxSums4(const uint16_t* picture, int width, int height) {
    BoxSums box;
    if (width < 4 || height < 4) return box;
    box.width = width - 3;
    box.sums.resize(static_cast<size_t>(box.width) * (height - 3));
    // Horizontal sums of four, for the last four rows.
    std::vector<int32_t> across(static_cast<size_t>(box.width) * 4);
    for (int y = 0; y < height; ++y) {
        int32_t* line = across.data() + static_cast<size_t>(y % 4) * box.width;
        const size_t first = static_cast<size_t>(y) * width;
        for (int x = 0; x < box.width; ++x)
            line[x] = weightedLuma(picture, first + x) + weightedLuma(picture, first + x + 1) +
                      weightedLuma(picture, first + x + 2) + weightedLuma(picture, first + x + 3);
        if (y < 3) continue;
        int32_t* out = box.sums.data() + static_cast<size_t>(y - 3) * box.width;
        for (int x = 0; x < box.width; ++x)
            out[x] = across[x] + across[box.width + x] + across[2 * box.width + x] + across[3 * box.width + x];
    }
    return box;
}

// Sum of the weighted luma over the 4 x 4 sub-block at (x0, y0), each pixel p clamped
// into the picture and displaced by (dj, di), clamped again.
int64_t clampedSubBlockSum(const uint16_t* picture, int width, int height, int x0, int y0, int dj, int di) {
    int64_t sum = 0;
    for (int r = 0; r < 4; ++r) {
        const size_t qy = static_cast<size_t>(clampTo(clampTo(y0 + r, height - 1) + di, height - 1));
        for (int c = 0; c < 4; ++c)
            sum += weightedLuma(picture, qy * width + clampTo(clampTo(x0 + c, width - 1) + dj, width - 1));
    }
    return sum;
}

// Distances D of the 16 x 8 patch around (x, y) for the 153 displacements: per 4 x 4
// sub-block (rows of sub-blocks outer) the squared luma difference / 256, in single precision.
// The displacements are the vector lanes: each adds its eight terms in that order.
__attribute__((target_clones("avx2", "default"))) void blockDistances(const uint16_t* picture, const BoxSums& box,
                                                                      int width, int height, int x, int y,
                                                                      float (&distance)[kOffsetCount]) {
    std::fill(distance, distance + kOffsetCount, 0.0f);
    // Every displaced pixel lies inside the picture: the box sums need no clamping.
    const bool inside = x - 24 >= 0 && x + 23 < width && y - 8 >= 0 && y + 7 < height && box.width > 0;
    for (int sr = 0; sr < 2; ++sr) {
        for (int sc = 0; sc < 4; ++sc) {
            const int x0 = x - 8 + 4 * sc, y0 = y - 4 + 4 * sr;
            if (!inside) {
                const int64_t own = clampedSubBlockSum(picture, width, height, x0, y0, 0, 0);
                for (int k = 0; k < kOffsetCount; ++k) {
                    const int64_t difference =
                        own - clampedSubBlockSum(picture, width, height, x0, y0, offsetColumn(k), offsetRow(k));
                    const float s = 0.25f * static_cast<float>(difference);
                    distance[k] += s * s / 256.0f;
                }
                continue;
            }
            // Box sums are below 2^24 (16 pixels whose R + 2G + B is below 2^18), so their
            // difference is exact in 32 bits and in single precision.
            const int32_t own = box.at(x0, y0);
            for (int di = -4; di <= 4; ++di) {
                const int32_t* row = &box.sums[static_cast<size_t>(y0 + di) * box.width + (x0 - 16)];
                float* d = distance + (di + 4) * 17;
                for (int m = 0; m < 17; ++m) {
                    const float s = 0.25f * static_cast<float>(own - row[2 * m]);
                    d[m] += s * s / 256.0f;
                }
            }
        }
    }
}

// The weighted averages of the block's pixels (columns x-4..x+3, rows y-2..y+1, the
// positions beyond the right and bottom edges being clamped copies) into `result`. The
// lanes of the vector code are the block's values, each summing its own terms in order; the
// AVX2 clone, picked at run time, only holds more of them at once (no fused multiply-add).
__attribute__((target_clones("avx2", "default"))) void filterBlock(const uint16_t* picture, uint16_t* result,
                                                                   int width, int height, int x, int y,
                                                                   const float (&weight)[kOffsetCount], bool noisy) {
    const int lastRow = std::min(y + 1, height - 1), lastColumn = std::min(x + 3, width - 1);
    const int rows = lastRow - (y - 2) + 1, columns = lastColumn - (x - 4) + 1;
    // The weights are single precision, but each product and the sum A of the 153 terms
    // are double: in single precision a flat picture's average would lose a level.
    double sum[4][8 * 3] = {};
    // Displacements outer: each sum still adds its 153 terms in the filter's order.
    for (int k = 0; k < kOffsetCount; ++k) {
        const double w = weight[k];
        const int di = offsetRow(k), dj = offsetColumn(k);
        const bool wholeRow = columns == 8 && x - 4 + dj >= 0 && x + 3 + dj < width;
        for (int r = 0; r < rows; ++r) {
            const uint16_t* row = picture + static_cast<size_t>(clampTo(y - 2 + r + di, height - 1)) * width * 3;
            double* acc = sum[r];
            if (wholeRow) {
                const uint16_t* q = row + 3 * (x - 4 + dj);
                for (int i = 0; i < 8 * 3; ++i) acc[i] += w * static_cast<double>(q[i]);
                continue;
            }
            for (int c = 0; c < columns; ++c) {
                const uint16_t* q = row + 3 * clampTo(x - 4 + c + dj, width - 1);
                for (int ch = 0; ch < 3; ++ch) acc[3 * c + ch] += w * static_cast<double>(q[ch]);
            }
        }
    }
    for (int r = 0; r < rows; ++r) {
        uint16_t* out = result + (static_cast<size_t>(y - 2 + r) * width + (x - 4)) * 3;
        for (int c = 0; c < columns; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                const double a = sum[r][3 * c + ch];
                out[3 * c + ch] = noisy ? storedValue(std::trunc(a + 0.5))
                                        : storedValue(std::min(std::trunc(a), double{kFlatLimit}));
            }
    }
}

}  // namespace

int32_t noiseLevel(int64_t sumY, int64_t sumY2) {
    const int64_t mean = sumY >> kWindowShift;
    const int64_t meanOfSquares = sumY2 >> kWindowShift;
    const int64_t spread = std::llabs(mean * mean - meanOfSquares);
    const double noise = 8.0 * std::sqrt(static_cast<double>(spread));
    return noise >= kNoiseMax ? kNoiseMax : static_cast<int32_t>(noise);
}

std::vector<int32_t> blockCentreNoise(const uint16_t* picture, int width, int height) {
    const int columns = blockColumns(width), rows = blockRows(height);
    std::vector<int32_t> noise(static_cast<size_t>(columns) * rows);
    if (noise.empty()) return noise;
    // Column sums of Y and Y^2 over the window rows of the current row y.
    std::vector<int64_t> sumY(width, 0), sumY2(width, 0);
    auto addRow = [&](int r, int sign) {
        const uint16_t* p = picture + static_cast<size_t>(clampTo(r, height - 1)) * width * 3;
        for (int x = 0; x < width; ++x) {
            const int64_t yv = lumaOf(p[3 * x], p[3 * x + 1], p[3 * x + 2]);
            sumY[x] += sign * yv;
            sumY2[x] += sign * yv * yv;
        }
    };
    int y = 0;
    for (int r = -kWindowRowsAbove; r < kWindowRowsAbove; ++r) addRow(r, 1);
    for (int j = 0; j < rows; ++j) {
        const int centreY = 2 + 4 * j;
        for (; y < centreY; ++y) {
            addRow(y - kWindowRowsAbove, -1);
            addRow(y + kWindowRowsAbove, 1);
        }
        for (int i = 0; i < columns; ++i) {
            const int centreX = 4 + 8 * i;
            int64_t wy = 0, wy2 = 0;
            for (int c = centreX - kWindowColumnsLeft; c < centreX + kWindowColumnsLeft; ++c) {
                const int cx = clampTo(c, width - 1);
                wy += sumY[cx];
                wy2 += sumY2[cx];
            }
            noise[static_cast<size_t>(j) * columns + i] = noiseLevel(wy, wy2);
        }
    }
    return noise;
}

float rawWeight(float distance, int32_t noiseReference) {
    return static_cast<float>(static_cast<double>(distance * 16.0f) / (noiseReference * 384 * 0.003));
}

float matchWeight(float raw, float maxNoiseLevel) {
    const float base = (maxNoiseLevel - raw) / maxNoiseLevel;
    if (!(base > 0.0f)) return 0.0f;  // also a level of 0 (0/0)
    return std::pow(base, maxNoiseLevel / 20000.0f + 2.0f);
}

void blend(int32_t strength, const uint16_t* original, uint16_t* filtered, std::size_t count) {
    const int32_t a = std::max(128 - std::max(strength, 0), 8);
    const int32_t b = 128 - a;
    for (std::size_t i = 0; i < count; ++i)
        filtered[i] = static_cast<uint16_t>((a * int32_t{original[i]} + b * int32_t{filtered[i]}) >> 7);
}

void denoise(const Params& params, const uint16_t* picture, uint16_t* result, int width, int height,
             std::FILE* console) {
    const size_t values = static_cast<size_t>(width) * height * 3;
    std::copy(picture, picture + values, result);
    std::fprintf(console, "\nCNR2 Smooth Start!\n");
    const std::vector<int32_t> noise = blockCentreNoise(picture, width, height);
    std::fprintf(console, "\nCNR2 Smooth Done!\n");

    const BoxSums box = boxSums4(picture, width, height);
    const float maxNoise = static_cast<float>(params.maxNoiseLevel);
    const int columns = blockColumns(width), rows = blockRows(height);
    // Blocks tile the picture and read only `picture`, so block rows run in parallel; each
    // row's console lines are collected and written in row order afterwards.
    char maxValueLine[64];
    std::snprintf(maxValueLine, sizeof maxValueLine, "max value:%f\n", static_cast<double>(maxNoise));
    std::vector<std::string> lines(static_cast<size_t>(rows));
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height, 16)) schedule(dynamic, 1)
    for (int j = 0; j < rows; ++j) {
        float distance[kOffsetCount];
        float weight[kOffsetCount];
        std::string& text = lines[static_cast<size_t>(j)];
        for (int i = 0; i < columns; ++i) {
            const int x = 4 + 8 * i, y = 2 + 4 * j;
            blockDistances(picture, box, width, height, x, y, distance);
            text += maxValueLine;
            float total = 0.0f;
            for (int k = 0; k < kOffsetCount; ++k) {
                weight[k] = matchWeight(rawWeight(distance[k], params.noiseReference), maxNoise);
                total += weight[k];
            }
            if (!(total > 0.001)) {
                text += "No matching block!!!\n";
                continue;
            }
            for (float& w : weight) w /= total;
            const bool noisy = noise[static_cast<size_t>(j) * columns + i] / 8 > 0;
            filterBlock(picture, result, width, height, x, y, weight, noisy);
        }
    }
    for (const std::string& text : lines) std::fwrite(text.data(), 1, text.size(), console);
    blend(params.strength, picture, result, values);
}

}  // namespace algmod::cnr2
