// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the decoded stitching registers, shared by
// the current and the earlier build.
#pragma once

#include <array>
#include <cstdint>

#include "driver/shared/register_file.h"

namespace algmod {

// One value per colour position of the block's own Bayer pattern, indexed by
// bayer::Position: R, green on red rows, green on blue rows, B.
using HdrPhaseValues = std::array<int32_t, 4>;

// The exposures of an HDR frame, in the order of their buffers and register blocks.
enum HdrExposure : int { kHdrLong = 0, kHdrShort = 1, kHdrVeryShort = 2, kHdrExposureCount = 3 };

constexpr int kHdrCurvePointCount = 16;
using HdrCurvePoints = std::array<int32_t, kHdrCurvePointCount>;

// Every field of the stitching block, named as the block prints them. Unsigned hardware
// fields are masked to their widths; the black levels, the mode and the curve offset are
// whole registers.
struct HdrCombineConfig {
    // ISP_STITCHING0_CTRL (0x3300)
    int32_t m_cfg_enable = 0;                 // bit 0: 1 combine, 0 copy one exposure
    int32_t m_cfg_ctrl_bit1 = 0;              // bits 1 and 2: only echoed in the register log
    int32_t m_cfg_ctrl_bit2 = 0;
    int32_t m_cfg_bayer_pattern = 0;          // bits 3-4: 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR
    int32_t m_cfg_ctrl_bit5 = 0;              // bits 5-8: no effect on processing
    int32_t m_cfg_ctrl_bit6 = 0;
    int32_t m_cfg_ctrl_bit7 = 0;
    int32_t m_cfg_ctrl_bit8 = 0;
    int32_t m_cfg_combine_mode = 0;           // bits 9-10: bit 0 non-linear VS combine, bit 1 2-exposure overrides
    int32_t m_cfg_base_frame_selection = 0;   // bit 11: 0 S is the base of the L+S combine, 1 L
    int32_t m_cfg_linear_combine_enable = 0;  // bit 12: linear fallback of the non-linear combine
    int32_t m_cfg_bypass_select = 0;          // bits 13-14: exposure copied when disabled (0 L, 1 S, 2 VS, 3 none)
    int32_t m_cfg_wb_enable = 0;              // bit 19
    // ISP_STITCHING0_EXP_BITS (0x330C): width codes, c standing for 2c + 6 bits, 0 for none.
    int32_t m_cfg_exp_bits_l = 0;             // bits 24-31
    int32_t m_cfg_exp_bits_s = 0;             // bits 16-23
    int32_t m_cfg_exp_bits_vs = 0;            // bits 8-15
    int32_t m_cfg_exp_bits_ls = 0;            // bits 0-7: the combined long-short frame
    // 0x3310: weights (x256) of the sorted samples of a 2x2 cell.
    int32_t m_cfg_grey_weight_max = 0;        // bits 0-7: largest sample
    int32_t m_cfg_grey_weight_mid = 0;        // bits 8-15: each of the two middle samples
    int32_t m_cfg_grey_weight_min = 0;        // bits 16-23: smallest sample
    // 0x3314-0x3340: per exposure (HdrExposure) the black levels R, Gr, Gb, B.
    HdrPhaseValues m_cfg_black_level[kHdrExposureCount] = {};
    // 0x334C / 0x3350 (active copies of the ratio registers).
    int32_t m_cfg_ratio_ls_0 = 0;             // S/L ratio, 12 fractional bits
    int32_t m_cfg_ratio_ls_1 = 0;             // L/S ratio, 4 fractional bits
    int32_t m_cfg_ratio_lsvs_0 = 0;           // VS/LS ratio, 12 fractional bits (not used by the combine)
    int32_t m_cfg_ratio_lsvs_1 = 0;           // LS/VS ratio, 4 fractional bits
    // 0x3354 / 0x3358: transitions, start in 1/1024 of white (bits 16-27), slope (bits 0-15).
    int32_t m_cfg_ls_trans_start = 0;
    int32_t m_cfg_ls_trans_mul = 0;
    int32_t m_cfg_lsvs_trans_start = 0;
    int32_t m_cfg_lsvs_trans_mul = 0;
    // 0x335C
    int32_t m_cfg_vs_offset_val = 0;          // bits 0-11
    int32_t m_cfg_vs_valid_thresh = 0;        // bits 12-23
    int32_t m_cfg_ext_bit_vs = 0;             // bits 24-27: extension of the output range by VS
    int32_t m_cfg_ext_bit_ls = 0;             // bits 28-31: extension of the LS range
    int32_t m_reg_hdr_combine_mode = 0;       // 0x336C: exposure layout (0-2 three, 3-6 two exposures)
    int32_t m_cfg_curve_offset = 0;           // 0x3380: shift of the curve's x points (unsigned)
    HdrCurvePoints m_cfg_curve_points = {};   // point 0 is 1023; 1-15 from 0x33B4-0x33C4
    // 0x33C8-0x33DC: per exposure the white-balance gains R, Gr, Gb, B, 8 fractional bits.
    HdrPhaseValues m_cfg_awb_gain[kHdrExposureCount] = {};
    // 0x33E0
    int32_t m_cfg_vs_add_gain = 0;            // bits 0-8: gain of the LS term (256 = 1.0)
    int32_t m_cfg_long_sat_thresh = 0;        // bits 12-23
    // 0x33F8 / 0x33FC: output offsets R, Gr, Gb, B (added << 8).
    HdrPhaseValues m_cfg_out_offset = {};
};

// Reads the stitching registers into a config.
HdrCombineConfig decodeHdrCombineRegisters(const globalRegiVari& registers);

// Bit depth of a width code of 0x330C: 2c + 6, or 0 for code 0.
constexpr int hdrDepthOfCode(int32_t code) { return code == 0 ? 0 : 2 * code + 6; }

// The four depths of 0x330C, in the order L, S, VS, LS.
struct HdrDepths {
    int exposure[kHdrExposureCount];
    int ls;
};
HdrDepths hdrDepthsOf(const HdrCombineConfig& config);

}  // namespace algmod
