// Bayer positions shared by every Bayer stage.
//
// Pattern code: 0 = R G / G B, 1 = G R / B G, 2 = G B / R G, 3 = B G / G R.
// Colour position of a sample: 0 = R, 1 = green on red rows, 2 = green on blue rows, 3 = B.
#pragma once

#include <cstdint>

namespace bayer {

enum Position : int { kRed = 0, kGreenRed = 1, kGreenBlue = 2, kBlue = 3 };

// Colour position of sample (x, y) in a mosaic of the given pattern code.
constexpr int colourAt(int patternCode, int x, int y) {
    return patternCode ^ (((y & 1) << 1) | (x & 1));
}

// Pattern code from ISP_ACQ_PROP (0x0404) and the active output-window offsets
// ISP_OUT_H_OFFS_SHD (0x05AC) / ISP_OUT_V_OFFS_SHD (0x05B0): an odd vertical offset
// flips bit 1, an odd horizontal offset bit 0.
constexpr int patternCode(uint32_t acqProp, uint32_t outHOffs, uint32_t outVOffs) {
    return static_cast<int>(((acqProp >> 3) & 3u) ^ (((outVOffs & 1u) << 1) | (outHOffs & 1u)));
}

}  // namespace bayer
