// Histogram (Hist, 0x2400-0x246C): 16 bins of R, G and B samples taken in turn on a
// sub-sampled grid, each weighted by the sub-window of a 5 x 5 grid it falls in.
#pragma once

#include <array>
#include <cstdint>

#include "driver/shared/register_file.h"
#include "isp_core/common/rgb_planes.h"

namespace algmod::hist {

constexpr int kBinCount = 16;
constexpr int kGridSize = 5;
// A bin at or above this count takes no further weight.
constexpr uint32_t kBinLimit = 0xFFFEF;

using Weights = std::array<std::array<uint32_t, kGridSize>, kGridSize>;  // [column i][row j]
using Bins = std::array<uint32_t, kBinCount>;

// Sub-window weights from the six words at `firstWord` (four 5-bit fields each, low field
// first, in rows of sub-windows from the top) and the whole word after them for (4, 4).
Weights decodeWeights(const globalRegiVari& registers, uint32_t firstWord);

struct Config {
    uint32_t period = 0;  // channel_select_sl: sampling period in columns and rows
    uint32_t hOffs = 0;
    uint32_t vOffs = 0;
    uint32_t hSize = 0;  // one sub-window; the window is five of them
    uint32_t vSize = 0;
    Weights weights{};
};

// Counts the width x height picture (the main input's size; the planes must hold at least
// that). Phases run from the picture's origin: row phase q and column phase p advance by
// one and wrap after period - 1; positions with q = 0 and p = 0, 1, 2 take R, G, B.
// `counted` receives the number of sampled positions inside the window.
Bins calculateHistogram(const Config& config, const RgbPlanes& planes, int width, int height, uint64_t* counted);

}  // namespace algmod::hist
