// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): register-log lines.
#include "isp_core/stitching/src/default/hdr_stitch_register_log.h"

#include <algorithm>

#include "isp_core/common/bayer.h"
#include "isp_core/stitching/src/default/hdr_arith.h"

namespace algmod {

namespace {

// Turns a set-up HDR configuration back into register words and prints them as address and value
// lines. logHdrStitchRegisters drives the order: control word, levels and ratios, two transition
// words, then curve, gains and line times. HdrRegisterLog holds the shared groups, so another
// logger can put its own lines between them. Fields are masked to their width before packing, so a
// negative or oversized value cannot spill into its neighbour. The configuration is read as it
// stands, so the set-up has to run first.
uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

// Line-time registers: (height + 50) lines of 15 units times a factor, in single precision.
uint32_t lineTime(int32_t height, float factor) {
    // The 0.5 added before truncation rounds to nearest: 1080 rows at factor 0.003 give 1130 * 15
    // * 0.003 = 50.85, logged as 51. The cap of 4095 keeps a very tall frame within 12 bits.
    const float lines = static_cast<float>(height + 50) * 15.0f * factor;
    return u(std::min(4095, hdr::truncToInt32(static_cast<double>(lines) + 0.5)));
}

}  // namespace

void HdrRegisterLog::line(uint32_t address, uint32_t value) const {
    if (log_ != nullptr) std::fprintf(log_, "0 %08x %08x\n", address, value);
}

uint32_t hdrPackedControl(const HdrCombineConfig& c) {
    // Enable 1, pattern 2, combine mode 1 and white balance 1 pack to 1 + 0x10 + 0x200 + 0x80000 =
    // 0x80211.
    return (u(c.m_cfg_enable) & 1u) | (u(c.m_cfg_ctrl_bit1) & 1u) << 1 | (u(c.m_cfg_ctrl_bit2) & 1u) << 2 |
           (u(c.m_cfg_bayer_pattern) & 3u) << 3 | (u(c.m_cfg_combine_mode) & 3u) << 9 |
           (u(c.m_cfg_base_frame_selection) & 1u) << 11 | (u(c.m_cfg_linear_combine_enable) & 1u) << 12 |
           (u(c.m_cfg_bypass_select) & 3u) << 13 | (u(c.m_cfg_wb_enable) & 1u) << 19;
}

void HdrRegisterLog::levelsAndRatios(const HdrCombineConfig& c) const {
    line(0x3310, (u(c.m_cfg_grey_weight_max) & 0xFFu) | (u(c.m_cfg_grey_weight_mid) & 0xFFu) << 8 |
                     (u(c.m_cfg_grey_weight_min) & 0xFFu) << 16);
    // The address runs on across both loops, so the nesting order of exposure and phase decides
    // which register a level lands in.
    uint32_t address = 0x3314;
    for (const HdrPhaseValues& levels : c.m_cfg_black_level)
        for (int32_t level : levels) {
            line(address, u(level) & 0xFFFFu);
            address += 4;
        }
    line(0x3344, (u(c.m_cfg_ratio_ls_1) & 0xFFFu) << 12 | (u(c.m_cfg_ratio_ls_0) & 0xFFFu));
    line(0x3348, (u(c.m_cfg_ratio_lsvs_1) & 0xFFFu) << 12 | (u(c.m_cfg_ratio_lsvs_0) & 0xFFFu));
}

void HdrRegisterLog::curveGainsAndTimes(const HdrCombineConfig& c, int32_t height) const {
    // The VS extension needs no mask because the shift by 28 drops its upper bits; -1 is logged as
    // 0xF in either extension field.
    line(0x335C, u(c.m_cfg_ext_bit_vs) << 28 | (u(c.m_cfg_ext_bit_ls) & 0xFu) << 24 |
                     (u(c.m_cfg_vs_valid_thresh) & 0xFFFu) << 12 | (u(c.m_cfg_vs_offset_val) & 0xFFFu));
    line(0x337C, 0);
    // Curve points 0-14, three per register, the first of each three in the top field.
    for (int r = 0; r < 5; ++r) {
        const int first = 3 * r;
        line(0x33A0 + 4u * r, (u(c.m_cfg_curve_points[first]) & 0x3FFu) << 20 |
                                  (u(c.m_cfg_curve_points[first + 1]) & 0x3FFu) << 10 |
                                  (u(c.m_cfg_curve_points[first + 2]) & 0x3FFu));
    }
    // Two registers per exposure, greens first and then red and blue, with the first named gain in
    // the upper half.
    uint32_t address = 0x33C8;
    for (const HdrPhaseValues& gains : c.m_cfg_awb_gain) {
        line(address, (u(gains[bayer::kGreenRed]) & 0x3FFu) << 16 | (u(gains[bayer::kGreenBlue]) & 0x3FFu));
        line(address + 4, (u(gains[bayer::kRed]) & 0x3FFu) << 16 | (u(gains[bayer::kBlue]) & 0x3FFu));
        address += 8;
    }
    line(0x33E0, (u(c.m_cfg_long_sat_thresh) & 0xFFFu) << 12 | (u(c.m_cfg_vs_add_gain) & 0x1FFu));
    line(0x3370, 0x1080);
    const uint32_t longTime = lineTime(height, 0.03f);
    line(0x3360, longTime);
    line(0x3364, longTime);
    line(0x3368, lineTime(height, 0.003f));
}

void logHdrStitchRegisters(std::FILE* log, const HdrCombineConfig& c, int32_t height) {
    if (log == nullptr) return;
    const HdrRegisterLog lines(log);
    lines.line(0x3300, hdrPackedControl(c));
    lines.levelsAndRatios(c);
    // quirk: the transition words are logged in a packing of their own, not the layout
    // the block decodes.
    lines.line(0x3354, u(c.m_cfg_ls_trans_mul) << 16 | (u(c.m_cfg_ls_trans_start) & 0xFFFFu));
    lines.line(0x3358, u(c.m_cfg_lsvs_trans_mul) << 16 | (u(c.m_cfg_lsvs_trans_start) & 0xFFFFu));
    lines.curveGainsAndTimes(c, height);
}

}  // namespace algmod
