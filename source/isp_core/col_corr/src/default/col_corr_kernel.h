// Colour correction (ColCorr, 0x05D0-0x05F0 and 0x0648-0x0650): 3x3 matrix and offsets on RGB at 12 bits.
#pragma once

#include <cstdint>

namespace algmod::colcorr {

// Decoded colour-correction registers, one member per hardware field.
struct Config {
    // Q3.7 two's complement (128 = 1.0, -1024..1023), row-major: coefficients 3r..3r+2
    // produce output channel r (R, G, B) from the inputs R, G, B. Reset: identity.
    int32_t col_corr_coeff0 = 128;
    int32_t col_corr_coeff1 = 0;
    int32_t col_corr_coeff2 = 0;
    int32_t col_corr_coeff3 = 0;
    int32_t col_corr_coeff4 = 128;
    int32_t col_corr_coeff5 = 0;
    int32_t col_corr_coeff6 = 0;
    int32_t col_corr_coeff7 = 0;
    int32_t col_corr_coeff8 = 128;
    // Per-channel offsets in 12-bit sample units (-2048..2047).
    int32_t col_corr_offset_r = 0;
    int32_t col_corr_offset_g = 0;
    int32_t col_corr_offset_b = 0;
};

// Corrects `width` pixels whose samples have `depth` bits; in[c] and out[c] are the
// rows of plane c (R, G, B). Output samples are multiples of 2^(depth - 12) above 12 bits.
void correctRow(const Config& config, int depth, const int32_t* const in[3], int32_t* const out[3], int width);

}  // namespace algmod::colcorr
