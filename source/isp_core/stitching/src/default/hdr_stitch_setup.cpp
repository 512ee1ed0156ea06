// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the "HDR STITCH V1.3" set-up.
#include "isp_core/stitching/src/default/hdr_stitch_setup.h"

#include <cstdio>

#include "driver/shared/tuning_values_sections.h"
#include "isp_core/stitching/src/default/hdr_arith.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

namespace {

using hdr::roundHalfUp;

// Derives the stitching settings of a frame from the driver's tuning values and the decoded
// ratios. currentStitchTuning takes a snapshot, setupHdrCombine turns it into register fields plus
// two transitions that have no register, and storeStitchTuning writes back the two values the
// set-up may have lowered. Fractions of white become integer starts and slopes through the white
// level left above black. When the combine mode asks for the non-linear blend, overrideNonLinear
// replaces part of the settings at the end.
constexpr double kRatioStep = 0.0625;      // ratio fields carry 4 fractional bits
constexpr double kMinTransition = 0.02;    // narrowest transition, in fractions of white
constexpr double kVsEnd2Max = 0.2;
constexpr double kVsStart2Gap = 0.01;
constexpr int32_t kStartMax = 4095;        // 12-bit start fields
constexpr int32_t kMulMax = 65536;
// Saturation level on the 12-bit scale (0.95 of 4096) before the black level.
constexpr double kSaturation12 = 3891.2;

// Keeps the slope divisors away from zero and from negative widths when a transition's end lies at
// or before its start.
double atLeast(double x, double floor) { return x < floor ? floor : x; }

// Start and slope fields compare unsigned: a negative value counts as a large one.
int32_t clampUnsigned(int32_t value, int32_t max) {
    // With a maximum of 4095, an input of -5 wraps to a huge unsigned number and comes out as
    // 4095, not 0.
    return static_cast<uint32_t>(value) > static_cast<uint32_t>(max) ? max : value;
}

bool isTwoExposureMode(int32_t mode) {
    const uint32_t m = static_cast<uint32_t>(mode);
    return m >= 3 && m <= 6;
}

}  // namespace

// The ratio is a divisor and must be the real exposure ratio, taken before the caller writes 16
// (1.0) into the ratio register.
void overrideNonLinear(HdrCombineConfig& config, double ratio, double saturation, int32_t curvePoint) {
    config.m_cfg_vs_valid_thresh = 0;
    config.m_cfg_vs_add_gain = 256;
    config.m_cfg_curve_offset = 0;
    // With saturation 3635.2 and ratio 4 the quotient 908.8 is stored as 909.
    config.m_cfg_vs_offset_val = roundHalfUp(saturation / ratio);
    config.m_cfg_long_sat_thresh = roundHalfUp(saturation);
    config.m_cfg_curve_points.fill(curvePoint);
}

HdrStitchTuning currentStitchTuning() {
    HdrStitchTuning t;
    t.blackLevel = stitchingBlackLevel;
    t.baseFrame = base_frame;
    t.lsExtendBit = ls_extend_bit;
    t.vsExtendBit = vs_extend_bit;
    t.transLStart = transLStart;
    t.transLEnd = transLEnd;
    t.transVSStart = transVSStart;
    t.transVSEnd = transVSEnd;
    t.transVSStart2 = transVSStart2;
    t.transVSEnd2 = transVSEnd2;
    t.vsNormFactor = stitchingVsNormFactor;
    return t;
}

// Just the two fields that setupHdrCombine can change go back; the rest of the snapshot is input.
void storeStitchTuning(const HdrStitchTuning& tuning) {
    transVSStart2 = tuning.transVSStart2;
    transVSEnd2 = tuning.transVSEnd2;
}

int32_t whiteLevel10Below(int32_t blackLevel) {
    // The shift by 2 takes the level from 12 to 10 bits: black 256 gives 1024 - 64 = 960.
    const int32_t white = 1024 - (blackLevel >> 2);
    if (white >= 1) return white;
    // A black level at or above the 12-bit white would divide by zero.
    printWarning("HDR stitching: black level %d leaves no white range, white level 1 is used", blackLevel);
    return 1;
}

// Counts up to the first power of two that reaches n, so 16 gives 4 and 17 gives 5. The 64-bit one
// keeps the comparison valid up to the limit of 31 bits.
int ceilLog2(int32_t n) {
    int bits = 0;
    while (bits < 31 && (int64_t{1} << bits) < n) ++bits;
    return bits;
}

HdrExtraTransitions setupHdrCombine(HdrCombineConfig& config, HdrStitchTuning& tuning) {
    // The second very-short transition ends at 0.2 of white at most, and is at least 0.01 wide.
    if (tuning.transVSEnd2 > kVsEnd2Max) tuning.transVSEnd2 = kVsEnd2Max;
    // The end is lowered first because the start is measured from it: a start of 0.25 and an end
    // of 0.3 become 0.19 and 0.2.
    if (tuning.transVSStart2 > tuning.transVSEnd2 - kVsStart2Gap)
        tuning.transVSStart2 = tuning.transVSEnd2 - kVsStart2Gap;

    // Both ratios are read here because the non-linear branches below overwrite a ratio register
    // with 16. A register value of 64 means a ratio of 4.0.
    const double ratioLs = config.m_cfg_ratio_ls_1 * kRatioStep;
    const double ratioVs = config.m_cfg_ratio_lsvs_1 * kRatioStep;

    const int32_t whiteLevel10 = whiteLevel10Below(tuning.blackLevel);
    // Integer division drops the fraction before any slope is formed: 1048576 / 960 gives 1092.
    const int32_t invWhite = 1048576 / whiteLevel10;

    config.m_cfg_ls_trans_start = roundHalfUp(whiteLevel10 * tuning.transLStart);
    // Slope for a weight that climbs to about 1024 across the transition. With white 960 and a
    // range of 0.2 to 0.9, the start is 192 and the slope 1092 / 0.7 = 1560; on 12 bits the width
    // is 2688, and 2688 * 1560 >> 12 = 1023.
    config.m_cfg_ls_trans_mul = roundHalfUp(invWhite / atLeast(tuning.transLEnd - tuning.transLStart, kMinTransition));
    config.m_cfg_lsvs_trans_start = roundHalfUp(whiteLevel10 * tuning.transVSStart);
    config.m_cfg_lsvs_trans_mul =
        roundHalfUp(invWhite / atLeast(tuning.transVSEnd - tuning.transVSStart, kMinTransition));

    HdrExtraTransitions extra;
    extra.linear.start = roundHalfUp(whiteLevel10 * 0.0);
    // The end point shrinks by the exposure ratio: 0.9 at ratio 4 becomes 0.225, which gives slope
    // 4853.
    extra.linear.mul = roundHalfUp(invWhite / atLeast(tuning.transLEnd / ratioLs, kMinTransition));
    extra.vs.start = roundHalfUp(whiteLevel10 * tuning.transVSStart2);
    extra.vs.mul = roundHalfUp(invWhite / atLeast(tuning.transVSEnd2 - tuning.transVSStart2, kMinTransition));
    // Printed ahead of the upper limits below, so the line can show larger numbers than the kernel
    // receives.
    std::printf("\n\n vs_trans_start %d vs_trans_mul_factor %d\n\n", extra.vs.start, extra.vs.mul);

    config.m_cfg_grey_weight_max = 77;
    config.m_cfg_grey_weight_mid = 75;
    config.m_cfg_grey_weight_min = 29;

    config.m_cfg_ls_trans_start = clampUnsigned(config.m_cfg_ls_trans_start, kStartMax);
    config.m_cfg_lsvs_trans_start = clampUnsigned(config.m_cfg_lsvs_trans_start, kStartMax);
    config.m_cfg_ls_trans_mul = clampUnsigned(config.m_cfg_ls_trans_mul, kMulMax);
    config.m_cfg_lsvs_trans_mul = clampUnsigned(config.m_cfg_lsvs_trans_mul, kMulMax);
    // These two limits compare signed, unlike the register fields above, so a negative start stays
    // negative.
    if (extra.vs.start > kStartMax) extra.vs.start = kStartMax;
    if (extra.vs.mul > kMulMax) extra.vs.mul = kMulMax;

    for (HdrPhaseValues& levels : config.m_cfg_black_level) levels.fill(tuning.blackLevel);
    config.m_cfg_out_offset.fill(0);
    config.m_cfg_base_frame_selection = tuning.baseFrame;
    config.m_cfg_wb_enable = 1;
    config.m_cfg_linear_combine_enable = 0;

    // Extension bits: the range the ratios add to LS and to the final frame.
    const int lsExtensionOfRatio = ceilLog2(hdr::truncToInt32(ratioLs + 0.5));
    const int vsExtensionOfRatio = ceilLog2(hdr::truncToInt32(ratioVs + 0.5));
    if (tuning.baseFrame == 0) {
        config.m_cfg_ext_bit_ls = 0;
        config.m_cfg_ext_bit_vs = vsExtensionOfRatio;
    } else {
        // With the long exposure as base the total range is split over the two blends: ratios 4
        // and 16 give 2 bits for LS and 4 - 2 = 2 for VS. A VS ratio below the LS ratio makes the
        // second value negative.
        config.m_cfg_ext_bit_ls = lsExtensionOfRatio;
        config.m_cfg_ext_bit_vs = vsExtensionOfRatio - lsExtensionOfRatio;
    }
    // Tuning overrides come after the derivation so that they win; a negative value keeps the
    // derived one.
    if (tuning.lsExtendBit >= 0) config.m_cfg_ext_bit_ls = tuning.lsExtendBit;
    if (tuning.vsExtendBit >= 0) config.m_cfg_ext_bit_vs = tuning.vsExtendBit;

    const double saturation = kSaturation12 - tuning.blackLevel;
    const int32_t curvePoint = hdr::truncToInt32(tuning.vsNormFactor * 1024 + 0.5);
    const bool twoExposures = isTwoExposureMode(config.m_reg_hdr_combine_mode);
    // The bit that selects the non-linear blend depends on the exposure count: bit 0 outside the
    // two-exposure modes, bit 1 within them. The other bit has no effect here.
    if (!twoExposures && (config.m_cfg_combine_mode & 1)) {
        config.m_cfg_ratio_lsvs_0 = 4095;
        config.m_cfg_ratio_lsvs_1 = 16;
        // Takes the saved ratio, since the register now reads 16, which is 1.0.
        overrideNonLinear(config, ratioVs, saturation, curvePoint);
    } else if (twoExposures && (config.m_cfg_combine_mode & 2)) {
        config.m_cfg_ratio_ls_0 = 4095;
        config.m_cfg_ratio_ls_1 = 16;
        overrideNonLinear(config, ratioLs, saturation, curvePoint);
    }

    std::printf("ratio LS: %f. ratio VS: %f\n", ratioLs, ratioVs);
    std::printf("m_reg_hdr_combine_mode %d m_cfg_linear_combine_enable %d m_cfg_vs_valid_thresh %d "
                "m_cfg_vs_offset_val %d m_cfg_long_sat_thresh %d m_cfg_linear_transStart %f "
                "m_cfg_linear_transEnd %f m_cfg_ls_transStart %f m_cfg_ls_transEnd %f m_cfg_vs_transStart %f "
                "m_cfg_vs_transEnd %f\n",
                config.m_reg_hdr_combine_mode, config.m_cfg_linear_combine_enable, config.m_cfg_vs_valid_thresh,
                config.m_cfg_vs_offset_val, config.m_cfg_long_sat_thresh, tuning.transLStart, tuning.transLEnd,
                tuning.transVSStart, tuning.transVSEnd, tuning.transVSStart2, tuning.transVSEnd2);
    std::printf("\n\n m_cfg_ext_bit : %d  %d, m_cfg_combine_mode : %d m_cfg_base_frame_selection: %d\n\n",
                config.m_cfg_ext_bit_ls, config.m_cfg_ext_bit_vs, config.m_cfg_combine_mode,
                config.m_cfg_base_frame_selection);
    std::printf("\n\n m_cfg_ratio_ls_0 %d m_cfg_ratio_ls_1 %d\n\n", config.m_cfg_ratio_ls_0, config.m_cfg_ratio_ls_1);
    std::printf("\n\n m_cfg_ratio_lsvs_0 %d m_cfg_ratio_lsvs_1 %d\n\n", config.m_cfg_ratio_lsvs_0,
                config.m_cfg_ratio_lsvs_1);
    return extra;
}

}  // namespace algmod
