// Colour processing (Cproc, 0x0800-0x0810): contrast, brightness, saturation and hue; 10-bit to 8-bit YCbCr 4:2:2.
#pragma once

#include <cstdint>

namespace algmod::cproc {

// Decoded colour-processing registers, one member per hardware field.
struct Config {
    int32_t cproc_enable = 0;           // ISP_CPROC_CTRL bit 0
    // ISP_CPROC_CTRL bits 1-3, full range of luma out, luma in and chroma out. The
    // configuration always sets them and only the full-range processing exists.
    int32_t cproc_y_out_full = 1;
    int32_t cproc_y_in_full = 1;
    int32_t cproc_c_out_full = 1;
    int32_t cproc_contrast = 128;       // Q1.7, 128 = 1.0
    int32_t cproc_brightness = 0;       // -128..127
    int32_t cproc_saturation = 128;     // Q1.7, 128 = 1.0
    int32_t cproc_hue = 0;              // -128..127, 128 codes = 90 degrees
};

// Chroma rotation and saturation, x256 (256 = 1.0).
struct ChromaMatrix {
    int32_t m11;  // Cb from Cb
    int32_t m12;  // Cb from Cr
    int32_t m21;  // Cr from Cb
    int32_t m22;  // Cr from Cr
};

// The hardware's sine, x256, of a hue angle a in codes (128 codes = 90 degrees),
// interpolated in a 17-point table over |a| = 0..128; the sign of a is ignored.
int32_t sine(int32_t angle);

// The chroma matrix for saturation s and hue h.
ChromaMatrix chromaMatrix(int32_t saturation, int32_t hue);

// Processes one row of a 10-bit P422 picture into 8 bits: `width` luma samples and
// `chromaWidth` samples of each chroma plane.
void processRow(const Config& config, const ChromaMatrix& matrix, const int32_t* inY, const int32_t* inCb,
                const int32_t* inCr, int width, int32_t* outY, int32_t* outCb, int32_t* outCr, int chromaWidth);

}  // namespace algmod::cproc
