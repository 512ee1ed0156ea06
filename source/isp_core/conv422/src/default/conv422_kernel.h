// 4:2:2 conversion (Conv422, ISP_ACQ_PROP 0x0404 bits 5-7): horizontal chroma subsampling of YCbCr 4:4:4.
#pragma once

#include <cstdint>

namespace algmod::conv422 {

// Decoded ISP_ACQ_PROP fields.
struct Config {
    int32_t conv_422_regs_method = 0;  // bits 5-6: chroma filter 0..3 (3 behaves as 0)
    int32_t conv_422_cb_cr_swap = 0;   // bit 7: output Cb made from input Cr, output Cr from input Cb
};

// Converts one row. inY/inCb/inCr hold `width` samples of `depth` bits (4:4:4);
// outY receives `width` samples, outCb and outCr `chromaWidth` samples each
// (output Cb sample k stands for column 2k, Cr sample k for column 2k + 1).
// Taps beyond the row read its first or last column.
void convertRow(const Config& config, int depth, const int32_t* inY, const int32_t* inCb, const int32_t* inCr,
                int width, int32_t* outY, int32_t* outCb, int32_t* outCr, int chromaWidth);

}  // namespace algmod::conv422
