// Auto-exposure measurement (AEM): per-pixel brightness and the block grid with its
// intermediate rounding.
#include "isp_core/aem/src/default/aem_kernel.h"

#include <algorithm>
#include <vector>

#include "vpp_core/fixed_point.h"

namespace algmod::aem {
namespace {

// The grid over a picture whose per-pixel brightness `brightnessRow` fills one row at a
// time (row y into out[0 .. width - 1]).
template <typename BrightnessRow>
Means measureGrid(const Grid& grid, int width, int height, BrightnessRow brightnessRow) {
    Means means{};
    if (grid.bw == 0 || grid.bh == 0 || width <= 0) return means;
    std::vector<uint32_t> m(static_cast<size_t>(std::max(width, 1)));
    const int64_t right = width;
    for (int r = 0; r < kGridSize; ++r) {
        const int64_t top = int64_t{grid.oy} + int64_t{r} * grid.bh;
        if (top + grid.bh > height) continue;  // a block row not ending inside keeps 0
        // Column ranges of the five blocks, cut to the picture.
        int64_t begin[kGridSize], end[kGridSize];
        for (int k = 0; k < kGridSize; ++k) {
            begin[k] = std::min(int64_t{grid.ox} + int64_t{k} * grid.bw, right);
            end[k] = std::min(begin[k] + grid.bw, right);
        }
        // quirk: the picture's last column is never added to block column 4.
        end[kGridSize - 1] = std::min(end[kGridSize - 1], right - 1);
        uint32_t s[kGridSize] = {}, p[kGridSize] = {};
        for (uint32_t row = 0; row < grid.bh; ++row) {
            brightnessRow(static_cast<int>(top + row), m.data());
            for (int k = 0; k < kGridSize; ++k)
                for (int64_t x = begin[k]; x < end[k]; ++x) s[k] += m[static_cast<size_t>(x)];
            const uint32_t c = grid.bh - 1 - row;
            if (c % 2 != 0) continue;  // an odd counter carries the sum into the row pair
            for (int k = 0; k < kGridSize; ++k) {
                p[k] += 4u * s[k] / (2u * grid.bw);
                s[k] = 0;
            }
        }
        for (int k = 0; k < kGridSize; ++k) means[static_cast<size_t>(kGridSize * r + k)] = p[k] / (2u * grid.bh);
    }
    return means;
}

}  // namespace

uint32_t rgbBrightness(int32_t r, int32_t g, int32_t b) {
    // quirk: 85 / 256 stands for 1 / 3, so a uniform v reports v - 1 (0 for 0).
    const int64_t m = ((int64_t{r >> 8} + (g >> 8) + (b >> 8)) * 85) >> 8;
    return static_cast<uint32_t>(std::clamp<int64_t>(m, 0, 255));
}

uint32_t sideBrightness(int32_t sample, int depth) { return fixp::changeDepth(sample, depth, 8); }

Means measureRgb(const Grid& grid, const RgbPlanes& planes, int width, int height) {
    return measureGrid(grid, width, height, [&](int y, uint32_t* out) {
        const int32_t *r = planes.row(0, y), *g = planes.row(1, y), *b = planes.row(2, y);
        for (int x = 0; x < width; ++x) out[x] = rgbBrightness(r[x], g[x], b[x]);
    });
}

Means measureSide(const Grid& grid, const ImageComponent& plane, int depth, int width, int height) {
    return measureGrid(grid, width, height, [&](int y, uint32_t* out) {
        const int32_t* row = plane.getPixel(0, y);
        for (int x = 0; x < width; ++x) out[x] = sideBrightness(row[x], depth);
    });
}

}  // namespace algmod::aem
