// Defect-pixel cluster correction tests: the driver's register set-up and window builders.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"
#include "isp_core/dpcc/src/default/dpcc_kernel.h"

namespace dpcc_test {

using algmod::dpcc::PixelClass;
using algmod::dpcc::Window;

// The words the driver's DPCC section writes, 0x2904 ... 0x2958 (ISP_DPCC_MODE apart).
constexpr uint32_t kDriverWords[][2] = {
    {0x2904, 0x0003}, {0x2908, 0x0007}, {0x290C, 0x1D1D}, {0x2910, 0x0707}, {0x2914, 0x1F1F}, {0x2918, 0x0808},
    {0x291C, 0x0404}, {0x2920, 0x0403}, {0x2924, 0x0A0A}, {0x2928, 0x2020}, {0x292C, 0x100C}, {0x2930, 0x1810},
    {0x2934, 0x0403}, {0x2938, 0x0808}, {0x293C, 0x0808}, {0x2940, 0x2020}, {0x2944, 0x0404}, {0x2948, 0x0403},
    {0x294C, 0x0806}, {0x2950, 0x0404}, {0x2954, 0x0A0A}, {0x2958, 0x0FFF},
};

inline void programDriverValues(globalRegiVari& record, uint32_t mode = 5) {
    storeRegister(record, 0x2900, static_cast<int32_t>(mode));
    for (const auto& word : kDriverWords) storeRegister(record, word[0], static_cast<int32_t>(word[1]));
}

struct Offset {
    int dx, dy;
};

// N0 ... N8 of each class, by hand from the neighbourhood table.
constexpr Offset kGreenN[9] = {{1, 1}, {0, 2}, {-1, 1}, {2, 0}, {0, 0}, {-2, 0}, {1, -1}, {0, -2}, {-1, -1}};
constexpr Offset kRedBlueN[9] = {{2, 2}, {0, 2}, {-2, 2}, {2, 0}, {0, 0}, {-2, 0}, {2, -2}, {0, -2}, {-2, -2}};
constexpr Offset kGrayN[9] = {{1, 1}, {0, 1}, {-1, 1}, {1, 0}, {0, 0}, {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};

inline const Offset* neighbours(PixelClass c) {
    return c == PixelClass::Green ? kGreenN : (c == PixelClass::RedBlue ? kRedBlueN : kGrayN);
}

// A window whose every position holds the 8-bit value `fill`, with N0 ... N8 set to the 8-bit
// values `n` (12-bit = 8-bit << 4 plus the low nibble `low`).
inline Window windowOf(PixelClass c, const int32_t (&n)[9], int32_t fill = 0, int32_t low = 0) {
    Window w;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) w.at(dx, dy) = (fill << 4) | low;
    const Offset* off = neighbours(c);
    for (int i = 0; i < 9; ++i) w.at(off[i].dx, off[i].dy) = (n[i] << 4) | low;
    return w;
}

}  // namespace dpcc_test
