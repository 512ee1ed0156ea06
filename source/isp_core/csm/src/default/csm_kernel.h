// Colour-space matrix (Csm, 0x0570-0x0590 and ISP_CTRL bits 13-14): RGB to YCbCr 4:4:4 at 10 bits.
#pragma once

#include <cstdint>

namespace algmod::csm {

// Decoded colour-space registers.
struct Config {
    // Q2.7 two's complement (128 = 1.0, -256..255), row-major: row 0 gives Y, row 1 Cb,
    // row 2 Cr; columns weight R, G, B. Reset value: all 0.
    int32_t coeff[9] = {};
    // ISP_CTRL bits 13 and 14. The configuration always sets both; only the
    // full-range conversion exists, so they are decoded for the register print only.
    bool yFullRange = true;
    bool cFullRange = true;
};

// Converts `width` pixels whose samples have `depth` bits: in[] holds the R, G, B rows,
// out[] receives the Y, Cb, Cr rows at the same depth.
void convertRow(const Config& config, int depth, const int32_t* const in[3], int32_t* const out[3], int width);

}  // namespace algmod::csm
