// Histogram (Hist): weights and the counting pass.
#include "isp_core/hist/src/default/hist_kernel.h"

#include <algorithm>

namespace algmod::hist {

Weights decodeWeights(const globalRegiVari& registers, uint32_t firstWord) {
    Weights w{};
    for (int n = 0; n < kGridSize * kGridSize - 1; ++n) {
        const uint32_t word = registerBits(registers, firstWord + 4u * static_cast<uint32_t>(n / 4));
        w[n % kGridSize][n / kGridSize] = (word >> (8 * (n % 4))) & 0x1Fu;
    }
    w[4][4] = registerBits(registers, firstWord + 24);  // quirk: the last weight is the whole word
    return w;
}

Bins calculateHistogram(const Config& config, const RgbPlanes& planes, int width, int height, uint64_t* counted) {
    Bins bins{};
    uint64_t inside = 0;
    // The window's ends as the hardware compares them: unsigned 32-bit sums.
    const uint32_t xEnd = config.hOffs + 5u * config.hSize;
    const uint32_t yEnd = config.vOffs + 5u * config.vSize;
    const uint32_t last = config.period - 1u;  // a period of 0 never wraps
    // quirk: the phases count from the picture's origin, not from the window's.
    uint32_t q = 0;
    for (int y = 0; y < height; ++y, q = (q == last ? 0u : q + 1u)) {
        if (q != 0) continue;
        const uint32_t uy = static_cast<uint32_t>(y);
        if (uy < config.vOffs || uy >= yEnd) continue;
        const uint32_t j = (uy - config.vOffs) / config.vSize;
        const int32_t* rows[3] = {planes.row(0, y), planes.row(1, y), planes.row(2, y)};
        uint32_t p = 0;
        for (int x = 0; x < width; ++x, p = (p == last ? 0u : p + 1u)) {
            const uint32_t ux = static_cast<uint32_t>(x);
            if (p > 2 || ux < config.hOffs || ux >= xEnd) continue;
            const uint32_t sample = static_cast<uint32_t>(rows[p][x]);
            // A sample above 16 bits lands in the top bin rather than past the table.
            const uint32_t bin = std::min<uint32_t>(sample >> 12, kBinCount - 1);
            const uint32_t i = (ux - config.hOffs) / config.hSize;
            ++inside;
            if (bins[bin] < kBinLimit) bins[bin] += config.weights[i][j];
        }
    }
    if (counted != nullptr) *counted = inside;
    return bins;
}

}  // namespace algmod::hist
