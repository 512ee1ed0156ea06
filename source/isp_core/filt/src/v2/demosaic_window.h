// Demosaic filter v2.2: colour types of the mosaic, plane views, windows and their border
// rules (mirrored for the passes and CAC, clamped for the skin estimates).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isp_core/common/bayer.h"

namespace dmsc {

// Colour type of a pixel: the filter's own numbering, not the Bayer position code.
enum ColourType : int { kRedSite = 0, kGreenInRedRow = 1, kBlueSite = 2, kGreenInBlueRow = 3 };

// Colour type of pixel (x, y) for the filter's Bayer pattern 0..3. Only the parities of
// x and y matter, so a coordinate outside the image (brought inside with its parity
// kept) gives the type of its own parity; negative coordinates work as they are.
inline int colourType(int pattern, int x, int y) {
    // Bayer position (R, green on red rows, green on blue rows, B) to the filter's type.
    constexpr int kTypeOfPosition[4] = {kRedSite, kGreenInRedRow, kGreenInBlueRow, kBlueSite};
    return kTypeOfPosition[bayer::colourAt(pattern & 3, x & 1, y & 1)];
}

constexpr bool isGreenSite(int type) { return type == kGreenInRedRow || type == kGreenInBlueRow; }

// Mirrored border without repeating the edge sample (-1 -> 1, L + 1 -> L - 1), folded
// again until the index is inside, so planes of one or two samples work as well.
// `last` is the last valid index (size - 1).
int mirrorIndex(int index, int last);

// Clamped border: nearest edge sample.
int clampIndex(int index, int last);

// Read-only view of one plane of 32-bit samples.
struct ConstPlane {
    const int32_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int32_t at(int x, int y) const { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; }
    const int32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// Writable view of one plane of 32-bit samples.
struct Plane {
    int32_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;
    int32_t& at(int x, int y) const { return data[static_cast<std::ptrdiff_t>(y) * stride + x]; }
    int32_t* row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A window around one pixel: P(dy, dx) is the sample dy rows below and dx columns to
// the right of the centre. It points into a copy padded by the border rule, so no read
// leaves memory.
struct Window {
    const int32_t* centre = nullptr;
    std::ptrdiff_t stride = 0;
    int32_t operator()(int dy, int dx) const { return centre[dy * stride + dx]; }
};

// Source index of every position -pad .. size - 1 + pad under the mirrored border, at
// element (position + pad): the windows look their rows and columns up in it.
std::vector<int> mirrorTable(int size, int pad);

}  // namespace dmsc
