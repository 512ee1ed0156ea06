// White-balance measurement (AwbMeas, 0x0510-0x0544): the near-white pixels of a window,
// their count and component means.
#pragma once

#include <cstdint>

#include "isp_core/common/rgb_planes.h"

namespace algmod::awbmeas {

// Decoded fields, named as the hardware names them less the prefix isp64_awb_meas_regs_.
struct Config {
    int32_t awb_enable = 0;     // ISP_CTRL bit 7
    int32_t awb_meas_mode = 0;  // 0: white test on Y, Cb, Cr; 1: on R, G, B
    int32_t awb_max_en = 0;
    int32_t awb_mode = 0;  // 0: no measurement
    int32_t awb_h_offs = 0;
    int32_t awb_v_offs = 0;
    int32_t awb_h_size = 0;
    int32_t awb_v_size = 0;
    int32_t awb_ref_cb__max_b = 0x80;
    int32_t awb_ref_cr__max_r = 0x80;
    int32_t awb_max_y = 0xE9;
    int32_t awb_min_y__max_g = 0xC0;
    int32_t awb_max_csum = 0x10;
    int32_t awb_min_c = 0x10;
};

// One converted pixel: (Y, Cb, Cr) or (G, B, R) on the 8-bit scale.
struct Components {
    int32_t first;
    int32_t second;
    int32_t third;
};

// The shift formulas of the block on 16-bit samples (Y/Cb/Cr clipped to 0..255; G, B, R
// of the R/G/B test taken >> 8 without clip).
Components convertPixel(int32_t r, int32_t g, int32_t b, int32_t measMode);

// 1 when the converted pixel counts as white.
int whitePixelTest(const Config& config, const Components& c);

// The bit-serial divider: floor(S / count) for count < 2^26, where S is the sum with its
// bit 33 dropped and its bit 34 weighing 2^33.
uint64_t serialDivide(uint64_t sum, int32_t count);

// Sums of the white pixels, each saturating at 0x7FFFFFFFF.
struct Sums {
    int64_t first = 0;
    int64_t second = 0;
    int64_t third = 0;
    uint32_t count = 0;
};
constexpr int64_t kSumLimit = 0x7FFFFFFFFLL;

// Scans every pixel of the width x height picture (at most the planes' size) and sums the
// white pixels of the window.
Sums measure(const Config& config, const RgbPlanes& planes, int width, int height);

// Register words of a frame's result: ISP_AWB_WHITE_CNT and ISP_AWB_MEAN.
struct Result {
    uint32_t whiteCount;
    uint32_t mean;
};
Result formResult(const Sums& sums);

}  // namespace algmod::awbmeas
