// Register codes of the Bayer front-end tuning sections: HDR stitching gains and
// exposure ratios, black levels and white-balance gains.
#pragma once

#include <cstdint>

namespace tuning {

// White-balance gain of one stitching exposure as the 10-bit field of its gain
// register: trunc(gain * 256 + 0.5) (8 fractional bits, rounded). A gain of 4.0 or
// more, or below 0, is clamped to the field (0..1023) so it never spills into the
// neighbouring field. The reader clamps the gain to 0..kStitchingGainMax, which gives
// the same codes.
int32_t stitchingGainCode(double gain);
constexpr double kStitchingGainMax = 3.996;

// ISP_STITCHING0_EXPn_AWB_GAIN_G: the green code in bits 0-9 and again in 16-25.
uint32_t stitchingGainGreenWord(int32_t greenCode);
// ISP_STITCHING0_EXPn_AWB_GAIN_RB: red in bits 16-25, blue in bits 0-9.
uint32_t stitchingGainRedBlueWord(int32_t redCode, int32_t blueCode);

// A ratio word's 12-bit half that its formula would overflow into the next field, with
// the formula's value (before the cap at 4095).
struct RatioFieldCap {
    bool capped = false;
    const char* formula = "";  // "16 / ratioLS", ...
    double value = 0.0;        // the formula's truncated value
};

// ISP_STITCHING0_RATIO_LS: trunc(16 / ratioLS) in bits 12-23, min(trunc(4096 *
// ratioLS), 4095) in bits 0-11. Both minimums are taken unsigned (a negative value
// gives 4095); the upper field is clamped the same way so it never spills past bit 23,
// and `cap` (when given) says which one was (one at most: the upper half needs a ratio
// below 1/256, the lower one of 1 or more).
uint32_t stitchingRatioLsWord(double ratioLS, RatioFieldCap* cap = nullptr);
// ISP_STITCHING0_RATIO_LSVS: trunc(16 * ratioLSVS) in bits 12-23, trunc(4096 /
// ratioLSVS) in bits 0-11, each clamped (unsigned) to 4095; `cap` says which one was
// (one at most: the upper half needs a ratio of 256 or more, the lower one of 1 or less).
uint32_t stitchingRatioLsvsWord(double ratioLSVS, RatioFieldCap* cap = nullptr);

// Normalisation of the very-short exposure: (1 - 2^-e) / (1 - 0.95 * ratioLS) for the
// HDR sensor types 3..6 (e = lsExtendBit), else (1 - 2^-e) / (1 - 0.95 / ratioLSVS)
// (e = vsExtendBit); 0 when e is negative.
double stitchingVsNormFactor(int hdrSensorType, int lsExtendBit, int vsExtendBit,
                             double ratioLS, double ratioLSVS);

// A ratio key is usable only when it is a positive finite number.
bool isUsableRatio(double ratio);

// Black level saturated to a 21-bit two's-complement field: -1048576 and below give
// 0x100000, above 0xFFFFF gives 0xFFFFF, otherwise the low 21 bits.
int32_t blackLevelCode(int32_t level);
constexpr int32_t kBlackLevelLowest = -1048576;  // the 21-bit field's range
constexpr int32_t kBlackLevelHighest = 0xFFFFF;

// White-balance gain stage code: the gain clamped to 0..3.996, then trunc(gain * 256)
// (truncation, not rounding) in a 10-bit field.
int32_t awbGainCode(double gain);
constexpr double kAwbGainMax = 3.996;
// isp64_awb_gain_gain_g / _rb layout: high code in bits 16-25, low code in bits 0-9.
uint32_t awbGainWord(int32_t highCode, int32_t lowCode);

}  // namespace tuning
