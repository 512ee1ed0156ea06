// Colour-space matrix (Csm, 0x0570-0x0590 and ISP_CTRL bits 13-14): RGB to YCbCr 4:4:4 at 10 bits.
#pragma once

#include <cstdint>

namespace algmod::csm {

// Decoded colour-space registers, one member per hardware field.
struct Config {
    // Q2.7 two's complement (128 = 1.0, -256..255), row-major: coefficients 0-2 give Y,
    // 3-5 Cb, 6-8 Cr; within a row they weight R, G, B.
    int32_t csm_coeff0 = 0;
    int32_t csm_coeff1 = 0;
    int32_t csm_coeff2 = 0;
    int32_t csm_coeff3 = 0;
    int32_t csm_coeff4 = 0;
    int32_t csm_coeff5 = 0;
    int32_t csm_coeff6 = 0;
    int32_t csm_coeff7 = 0;
    int32_t csm_coeff8 = 0;
    // ISP_CTRL bits 13 and 14 (1 = full range). The configuration always sets both and
    // only the full-range conversion exists: they are decoded for the register print.
    int32_t csm_y_range = 1;
    int32_t csm_c_range = 1;
};

// Converts `width` pixels whose samples have `depth` bits: in[] holds the R, G, B rows,
// out[] receives the Y, Cb, Cr rows at the same depth.
void convertRow(const Config& config, int depth, const int32_t* const in[3], int32_t* const out[3], int width);

}  // namespace algmod::csm
