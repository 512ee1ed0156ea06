// Auto-exposure measurement (AEM, 0x2600-0x2684): mean brightness of a 5 x 5 grid of
// blocks on the 8-bit scale.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/common/rgb_planes.h"

namespace algmod::aem {

constexpr int kGridSize = 5;
using Means = std::array<uint32_t, kGridSize * kGridSize>;  // index 5 * block row + block column

struct Grid {
    uint32_t ox = 0;  // offset of the grid in pixels and rows
    uint32_t oy = 0;
    uint32_t bw = 0;  // block width and height; both must be non-zero
    uint32_t bh = 0;
};

// Brightness of one pixel of the RGB picture: ((R >> 8) + (G >> 8) + (B >> 8)) * 85 >> 8,
// clipped to 0..255.
uint32_t rgbBrightness(int32_t r, int32_t g, int32_t b);

// Brightness of one sample of a side image of `depth` bits: brought to 8 bits by a shift,
// without clip.
uint32_t sideBrightness(int32_t sample, int depth);

// The 25 block means of the width x height RGB picture, or of plane 0 of a side image of
// `depth` bits, read at the picture's coordinates; the planes must hold at least width x
// height samples. Blocks are summed with intermediate rounding per pair of rows; a block
// row that does not end inside the picture keeps 0, and so does every block of a grid
// with a zero block width or height.
Means measureRgb(const Grid& grid, const RgbPlanes& planes, int width, int height);
Means measureSide(const Grid& grid, const ImageComponent& plane, int depth, int width, int height);

}  // namespace algmod::aem
