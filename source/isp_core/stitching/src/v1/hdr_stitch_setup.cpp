// HDR stitching of the earlier build: the per-frame set-up and its register-log block.
#include "isp_core/stitching/src/v1/hdr_stitch_setup.h"

#include <algorithm>
#include <cstdio>

#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/v1_tuning_values.h"
#include "isp_core/stitching/src/default/hdr_arith.h"
#include "isp_core/stitching/src/default/hdr_combine_core.h"
#include "isp_core/stitching/src/default/hdr_stitch_register_log.h"
#include "isp_core/stitching/src/default/hdr_stitch_setup.h"

namespace algmod::v1 {
namespace {

// Set-up and register log of the earlier build's stitching block. setupHdrCombine turns a tuning
// snapshot into transition starts and slopes, fixed weights, levels and extension bits, then lets
// the non-linear modes replace some of them. It borrows the white level, the logarithm and the
// base override from the current block, but limits starts and slopes by its own rules.
// logHdrStitchRegisters reads the finished configuration, so it belongs after the set-up.
constexpr double kRatioStep = 0.0625;    // ratio fields carry 4 fractional bits
constexpr double kMinTransition = 0.01;  // narrowest transition, in fractions of white
constexpr int32_t kStartMax = 4095;      // 12-bit start fields
constexpr uint32_t kSlopeMax = 65536;
constexpr double kSaturation12 = 3891.2; // 0.95 of the 12-bit white
constexpr int32_t kCurvePointMax = 1023;

// (unsigned)(x): a value below 0 (or not a number) gives 0, one beyond the range the
// largest unsigned value, where the conversion itself would be undefined.
uint32_t toUnsigned(double x) {
    // The negated comparison is needed for not-a-number, which fails every comparison and would
    // slip past a plain x < 0.
    if (!(x >= 0.0)) return 0;
    return x >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(x);
}

int32_t transitionStart(int32_t white10, double start) {
    // Limited at the top alone, so a negative start stays negative. White 960 and start 0.95 give
    // 912.
    return std::min(hdr::truncToInt32(white10 * start + 0.5), kStartMax);
}

int32_t transitionSlope(double invWhite, double start, double end) {
    // Limiting happens while the value is still unsigned, so the cast to signed sees at most
    // 65536. With an inverse white of 1092, a range of 0.95 to 1.0 gives 21840, while equal ends
    // use the width 0.01 and their 109200 is cut to 65536.
    return static_cast<int32_t>(std::min(toUnsigned(invWhite / std::max(end - start, kMinTransition) + 0.5), kSlopeMax));
}

// The non-linear combine's settings: the current block's, but the long saturation from
// the white level alone.
void overrideNonLinear(HdrCombineConfig& c, double ratio, int32_t white10, double vsNormFactor) {
    // The full saturation is passed without taking off the black level, so ratio 4 gives a VS
    // offset of 3891.2 / 4 = 972.8, stored as 973.
    algmod::overrideNonLinear(c, ratio, kSaturation12,
                              std::min(hdr::truncToInt32(vsNormFactor * 1024 + 0.5), kCurvePointMax));
    // Must follow the shared override, which writes this field too. White 960 gives 4 * 960 * 0.95
    // = 3648.
    c.m_cfg_long_sat_thresh = hdr::truncToInt32(4 * white10 * 0.95 + 0.5);
}

uint32_t u(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

HdrStitchTuning currentStitchTuning() {
    HdrStitchTuning t;
    t.enable = stitching_enable;
    t.blackLevel = stitchingBlackLevel;
    t.baseFrame = base_frame;
    // The leading :: is required: inside algmod::v1 a plain v1 would name this namespace, not the
    // global one that holds the driver value.
    t.extendBit = ::v1::extend_bit;
    t.transLStart = transLStart;
    t.transLEnd = transLEnd;
    t.transVSStart = transVSStart;
    t.transVSEnd = transVSEnd;
    t.vsNormFactor = stitchingVsNormFactor;
    return t;
}

// The tuning is read-only here, so unlike the current block's set-up there is nothing to write
// back to the driver.
void setupHdrCombine(HdrCombineConfig& config, const HdrStitchTuning& tuning) {
    const int32_t white10 = algmod::whiteLevel10Below(tuning.blackLevel);
    // The quotient is whole before it becomes a double: 1048576 / 960 is 1092.0, not 1092.27, and
    // the slopes depend on that.
    const double invWhite = static_cast<double>(0x100000 / white10);  // integer division first
    config.m_cfg_ls_trans_start = transitionStart(white10, tuning.transLStart);
    config.m_cfg_ls_trans_mul = transitionSlope(invWhite, tuning.transLStart, tuning.transLEnd);
    config.m_cfg_lsvs_trans_start = transitionStart(white10, tuning.transVSStart);
    config.m_cfg_lsvs_trans_mul = transitionSlope(invWhite, tuning.transVSStart, tuning.transVSEnd);

    config.m_cfg_grey_weight_max = 77;
    config.m_cfg_grey_weight_mid = 75;
    config.m_cfg_grey_weight_min = 29;
    // hdrPackedControl logs bits 5-8 as 0, so this bit does not show up in the register log.
    config.m_cfg_ctrl_bit5 = 1;
    config.m_cfg_wb_enable = 1;
    config.m_cfg_ctrl_bit6 = 0;
    config.m_cfg_ctrl_bit7 = 0;
    config.m_cfg_ctrl_bit8 = 0;
    for (HdrPhaseValues& levels : config.m_cfg_black_level) levels.fill(tuning.blackLevel);
    config.m_cfg_out_offset.fill(0);
    config.m_cfg_base_frame_selection = tuning.baseFrame;
    config.m_cfg_linear_combine_enable = 0;

    // Taken before the branches below store 16 in a ratio register; the override and the printed
    // ratios need the real values.
    const double ratioLs = config.m_cfg_ratio_ls_1 / 16.0;
    const double ratioVs = config.m_cfg_ratio_lsvs_1 / 16.0;
    // Extension bits: the power of two each ratio rounds up to.
    const int lsBits = ceilLog2(hdr::truncToInt32(ratioLs + 0.5));
    const int vsBits = ceilLog2(hdr::truncToInt32(ratioVs + 0.5));
    config.m_cfg_ext_bit_ls = tuning.baseFrame == 0 ? 0 : lsBits;
    // With the long exposure as base, LS already covers part of the range: ratios 4 and 16 give 2
    // and 4 - 2 = 2 bits. With the short one as base, VS carries all 4.
    config.m_cfg_ext_bit_vs = tuning.baseFrame == 0 ? vsBits : vsBits - lsBits;

    const HdrLayout layout = hdrLayoutOf(config.m_reg_hdr_combine_mode);
    // Every layout other than three exposures or none counts as two here, the combined long-short
    // layout included. A layout of none therefore follows the three-exposure rule below.
    const bool twoExposures = layout != HdrLayout::ThreeExposures && layout != HdrLayout::None;
    if (!twoExposures && (config.m_cfg_combine_mode & 1)) {
        std::printf("nonlinear VS combine mode for 3DOL\n\n");
        config.m_cfg_ratio_lsvs_0 = 4095;
        // The tuned extension replaces the derived one in the non-linear modes alone, and without
        // a test for a negative value.
        config.m_cfg_ext_bit_vs = tuning.extendBit;
        config.m_cfg_ratio_lsvs_1 = 16;
        overrideNonLinear(config, ratioVs, white10, tuning.vsNormFactor);
    } else if (twoExposures && (config.m_cfg_combine_mode & 2)) {
        std::printf("nonlinear VS combine mode for 2DOL\n\n");
        config.m_cfg_ratio_ls_0 = 4095;
        // For two exposures the LS fields take the part that the VS fields have above, and the
        // override divides by the long-short ratio.
        config.m_cfg_ext_bit_ls = tuning.extendBit;
        config.m_cfg_ratio_ls_1 = 16;
        overrideNonLinear(config, ratioLs, white10, tuning.vsNormFactor);
    }

    std::printf("ratio LS: %f. ratio VS: %f\n", ratioLs, ratioVs);
    std::printf("m_reg_hdr_combine_mode %d m_cfg_linear_combine_enable %d m_cfg_vs_valid_thresh %d "
                "m_cfg_vs_offset_val %d m_cfg_long_sat_thresh %d m_cfg_linear_transStart %f "
                "m_cfg_linear_transEnd %f m_cfg_vs_transStart %f m_cfg_vs_transEnd %f\n",
                config.m_reg_hdr_combine_mode, config.m_cfg_linear_combine_enable, config.m_cfg_vs_valid_thresh,
                config.m_cfg_vs_offset_val, config.m_cfg_long_sat_thresh, tuning.transLStart, tuning.transLEnd,
                tuning.transVSStart, tuning.transVSEnd);
    std::printf("\n\n m_cfg_ext_bit : %d  %d, m_cfg_combine_mode : %d m_cfg_base_frame_selection: %d\n\n",
                config.m_cfg_ext_bit_ls, config.m_cfg_ext_bit_vs, config.m_cfg_combine_mode,
                config.m_cfg_base_frame_selection);
    // These are the registers after the override, so a non-linear mode shows 4095 and 16 in one
    // pair while the ratio line above still shows the real ratio.
    std::printf("\n\n m_cfg_ratio_ls_0 %d m_cfg_ratio_ls_1 %d\n\n", config.m_cfg_ratio_ls_0, config.m_cfg_ratio_ls_1);
    std::printf("\n\n m_cfg_ratio_lsvs_0 %d m_cfg_ratio_lsvs_1 %d\n\n", config.m_cfg_ratio_lsvs_0,
                config.m_cfg_ratio_lsvs_1);
}

void logHdrStitchRegisters(std::FILE* log, const HdrCombineConfig& c, int32_t width, int32_t height) {
    if (log == nullptr) return;
    const HdrRegisterLog lines(log);
    // Kept in a variable because the control word is logged twice, at the start and at the end.
    const uint32_t control = hdrPackedControl(c);
    lines.line(0x3300, control);
    lines.line(0x3304, u(width));
    lines.line(0x3308, u(height));
    lines.line(0x330C, 0x05050505u);
    lines.levelsAndRatios(c);
    // The start sits in the upper half and the slope in the lower, the reverse of the current
    // block's log: start 192 and slope 1560 give 0x00C00618.
    lines.line(0x3354, u(c.m_cfg_ls_trans_start) << 16 | (u(c.m_cfg_ls_trans_mul) & 0xFFFFu));
    lines.line(0x3358, u(c.m_cfg_lsvs_trans_start) << 16 | (u(c.m_cfg_lsvs_trans_mul) & 0xFFFFu));
    lines.curveGainsAndTimes(c, height);
    // The closing line repeats the control word with bit 18 added, so 0x80211 becomes 0xC0211. It
    // has to stay the last line of the block.
    lines.line(0x3300, control | 1u << 18);
}

}  // namespace algmod::v1
