// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): the decoded register fields, their
// field table, the register print and the bad-pixel table copy.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"

class Logger;

namespace algmod::dpcc {

constexpr uint32_t kBlockStart = 0x2900;  // ISP_DPCC_MODE; 25 words up to isp_dpcc_bp_number 0x2960
constexpr int kBlockWords = 25;
constexpr int kMaxTableEntries = kDpccBadPixelTableSize;  // 2048

// The register words as read, and every field decoded from them (unsigned, masked to its
// width), named as the register print shows them.
struct Config {
    // Raw words: soft reset (always 0), the Bayer pattern code, then 0x2900 ... 0x2960.
    int32_t isp_dpcc_in_soft_rst = 0;
    int32_t isp_dpcc_regs_bayer_pat = 0;
    int32_t words[kBlockWords] = {};

    // 0x2900 ISP_DPCC_MODE
    int32_t isp_dpcc_stage1_enable = 0, isp_dpcc_grayscale_mode = 0, isp_dpcc_dpcc_enable = 0;
    // 0x2904 ISP_DPCC_OUT_MODE
    int32_t isp_dpcc_stage1_rb_3x3 = 0, isp_dpcc_stage1_g_3x3 = 0, isp_dpcc_stage1_incl_rb_center = 0,
            isp_dpcc_stage1_incl_gr_center = 0;
    // 0x2908 ISP_DPCC_SET_USE
    int32_t isp_dpcc_stage1_use_fix_set = 0, isp_dpcc_stage1_use_set_3 = 0, isp_dpcc_stage1_use_set_2 = 0,
            isp_dpcc_stage1_use_set_1 = 0;
    // 0x290C-0x2914 ISP_DPCC_METHODS_SET1-3
    int32_t isp_dpcc_rg_red_blue1_enable = 0, isp_dpcc_rnd_red_blue1_enable = 0, isp_dpcc_ro_red_blue1_enable = 0,
            isp_dpcc_lc_red_blue1_enable = 0, isp_dpcc_pg_red_blue1_enable = 0, isp_dpcc_rg_green1_enable = 0,
            isp_dpcc_rnd_green1_enable = 0, isp_dpcc_ro_green1_enable = 0, isp_dpcc_lc_green1_enable = 0,
            isp_dpcc_pg_green1_enable = 0;
    int32_t isp_dpcc_rg_red_blue2_enable = 0, isp_dpcc_rnd_red_blue2_enable = 0, isp_dpcc_ro_red_blue2_enable = 0,
            isp_dpcc_lc_red_blue2_enable = 0, isp_dpcc_pg_red_blue2_enable = 0, isp_dpcc_rg_green2_enable = 0,
            isp_dpcc_rnd_green2_enable = 0, isp_dpcc_ro_green2_enable = 0, isp_dpcc_lc_green2_enable = 0,
            isp_dpcc_pg_green2_enable = 0;
    int32_t isp_dpcc_rg_red_blue3_enable = 0, isp_dpcc_rnd_red_blue3_enable = 0, isp_dpcc_ro_red_blue3_enable = 0,
            isp_dpcc_lc_red_blue3_enable = 0, isp_dpcc_pg_red_blue3_enable = 0, isp_dpcc_rg_green3_enable = 0,
            isp_dpcc_rnd_green3_enable = 0, isp_dpcc_ro_green3_enable = 0, isp_dpcc_lc_green3_enable = 0,
            isp_dpcc_pg_green3_enable = 0;
    // Per set: line threshold, line MAD factor, peak-gradient factor, rank-neighbour-difference
    // threshold, rank-gradient factor; red/blue and green.
    int32_t isp_dpcc_line_thr1_rb = 0, isp_dpcc_line_thr1_g = 0, isp_dpcc_line_mad_fac_1_rb = 0,
            isp_dpcc_line_mad_fac_1_g = 0, isp_dpcc_pg_fac_1_rb = 0, isp_dpcc_pg_fac_1_g = 0,
            isp_dpcc_rnd_thr1_rb = 0, isp_dpcc_rnd_thr1_g = 0, isp_dpcc_rg_fac_1_rb = 0, isp_dpcc_rg_fac_1_g = 0;
    int32_t isp_dpcc_line_thr2_rb = 0, isp_dpcc_line_thr2_g = 0, isp_dpcc_line_mad_fac_2_rb = 0,
            isp_dpcc_line_mad_fac_2_g = 0, isp_dpcc_pg_fac_2_rb = 0, isp_dpcc_pg_fac_2_g = 0,
            isp_dpcc_rnd_thr2_rb = 0, isp_dpcc_rnd_thr2_g = 0, isp_dpcc_rg_fac_2_rb = 0, isp_dpcc_rg_fac_2_g = 0;
    int32_t isp_dpcc_line_thr3_rb = 0, isp_dpcc_line_thr3_g = 0, isp_dpcc_line_mad_fac_3_rb = 0,
            isp_dpcc_line_mad_fac_3_g = 0, isp_dpcc_pg_fac_3_rb = 0, isp_dpcc_pg_fac_3_g = 0,
            isp_dpcc_rnd_thr3_rb = 0, isp_dpcc_rnd_thr3_g = 0, isp_dpcc_rg_fac_3_rb = 0, isp_dpcc_rg_fac_3_g = 0;
    // 0x2954 ISP_DPCC_RO_LIMITS, 0x2958 ISP_DPCC_RND_OFFS
    int32_t isp_dpcc_ro_3_rb = 0, isp_dpcc_ro_3_g = 0, isp_dpcc_ro_2_rb = 0, isp_dpcc_ro_2_g = 0,
            isp_dpcc_ro_1_rb = 0, isp_dpcc_ro_1_g = 0;
    int32_t isp_dpcc_rnd_offs_3_rb = 0, isp_dpcc_rnd_offs_3_g = 0, isp_dpcc_rnd_offs_2_rb = 0,
            isp_dpcc_rnd_offs_2_g = 0, isp_dpcc_rnd_offs_1_rb = 0, isp_dpcc_rnd_offs_1_g = 0;
    // 0x295C isp_dpcc_bpt_ctrl
    int32_t isp_dpcc_rb_3x3 = 0, isp_dpcc_g_3x3 = 0, isp_dpcc_bpt_incl_rb_center = 0,
            isp_dpcc_bpt_incl_green_center = 0, isp_dpcc_bpt_use_fix_set = 0, isp_dpcc_bpt_use_set_3 = 0,
            isp_dpcc_bpt_use_set_2 = 0, isp_dpcc_bpt_use_set_1 = 0, isp_dpcc_bpt_cor_en = 0, isp_dpcc_bpt_det_en = 0;
    // 0x2960 isp_dpcc_bp_number: valid entries of the bad-pixel table
    int32_t isp_dpcc_bp_number = 0;
};

// Reads the block's words and the Bayer pattern code, and decodes every field.
void decodeRegisters(const globalRegiVari& registers, int bayerPattern, Config& config);

// The register print: "m_moduleName = DPCC_<n>", every raw word, every decoded field (the
// red/blue rank-neighbour enable of set 1 has no line) and the first `isp_dpcc_bp_number`
// table entries (at most `tableSize`). INFO lines, only when the logger's level is INFO or more.
void printRegisters(const Logger& logger, const Config& config, const int32_t* table, int tableSize);

}  // namespace algmod::dpcc
