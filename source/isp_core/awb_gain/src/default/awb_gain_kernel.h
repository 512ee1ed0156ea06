// White-balance gain (Awb_gain, isp64_awb_gain_gain_g 0x0538, isp64_awb_gain_gain_rb 0x053C):
// the decoded fields and the per-sample gain.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vpp_core/image_component.h"

namespace algmod::awbgain {

// Decoded fields; gains unsigned with 8 fractional bits (256 = 1.0, 1023 just under 4.0).
struct Config {
    int32_t isp64_awb_gain_soft_rst = 0;     // printed only
    int32_t isp64_awb_gain_regs_awb_enable = 0;  // ISP_CTRL bit 7
    int32_t isp64_awb_gain_regs_bayer_pat = 0;   // Bayer pattern code 0..3
    int32_t isp64_awb_gain_gain_rb = 0x01000100;  // R bits 16-25, B bits 0-9
    int32_t isp64_awb_gain_gain_g = 0x01000100;   // GR bits 16-25, GB bits 0-9
    int32_t isp64_awb_gain_gain_r = 256;
    int32_t isp64_awb_gain_gain_b = 256;
    int32_t isp64_awb_gain_gain_gr = 256;
    int32_t isp64_awb_gain_gain_gb = 256;
};

// The four gains from the two gain words.
void decodeGains(Config& config);

// Sample depths: of the samples read, of the gain arithmetic (`awbGainCalcBits`) and of
// the output (`awbGainOutBits`).
struct Depths {
    int input;
    int work;
    int output;
};

// Rows of samples to read: row y starts at first + y * stride.
struct SampleRows {
    const int32_t* first;
    std::ptrdiff_t stride;
    int width;
    int height;
};

// Aligns every sample to the working depth, applies the gain of its colour position when
// the gains are enabled, limits it and aligns it to the output depth.
void applyGains(const Config& config, const Depths& depths, const SampleRows& input, ImageComponent& output);

}  // namespace algmod::awbgain
