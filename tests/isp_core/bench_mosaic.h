// The benchmarks' test frame: a 16-bit mosaic of 12-bit samples << 4, a slow sine pattern
// with six bits of noise, the same in every benchmark so their figures compare.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "vpp_core/image.h"

inline std::unique_ptr<Image> makeBenchMosaic(int width, int height) {
    std::unique_ptr<Image> input(Image::create(ImageInfo::frame(width, height, P_COLOR_GRAY, 16, 16)));
    input->ImageNumber = 1;
    uint32_t noise = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 2048.0 + 1200.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + ((noise >> 24) & 63);
            *input->getPlane(0)->getPixel(x, y) = static_cast<int32_t>(v) << 4;
        }
    return input;
}
