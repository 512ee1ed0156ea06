// Register codes of the Bayer front-end tuning sections.
#include "driver/tuning_frontend_codes.h"

#include <cmath>

#include "driver/shared/tuning_conversions.h"

namespace tuning {

namespace {
// Turns tuning values into register codes and packs these into register words. The code functions
// scale a value, truncate it and saturate it to its field; the gain word functions only mask and
// shift, so they expect codes that went through the former. The two ratio words do both steps in
// one call, through ratioField. Nothing is kept between calls, and a capped ratio is reported
// through the caller's own record.
constexpr uint32_t kTenBitMask = 0x3FF;
constexpr uint32_t kRatioFieldMax = 4095;  // 12-bit ratio fields

// One 12-bit ratio field: the formula's value truncated, capped (unsigned) at 4095; a cap
// is noted in `cap` when given.
uint32_t ratioField(double formulaValue, const char* formula, RatioFieldCap* cap) {
    const int32_t code = truncToInt32(formulaValue);
    // The record is written only when this field is capped, so an uncapped half leaves alone what
    // the other half of the word noted. The value is kept as a double, since the code alone would
    // not show how far it overflowed.
    if (cap != nullptr && static_cast<uint32_t>(code) > kRatioFieldMax) *cap = {true, formula, std::trunc(formulaValue)};
    return unsignedMin(code, kRatioFieldMax);
}
}  // namespace

int32_t stitchingGainCode(double gain) {
    // Gains are x256 (8 fractional bits), rounded half up before truncation.
    const int32_t code = truncToInt32(gain * 256.0 + 0.5);
    // A gain of -1.0 gives -255 and ends as 0; 4.0 gives 1024 and ends as 1023, where the mask
    // alone would have wrapped it to 0.
    if (code < 0) return 0;
    return code > static_cast<int32_t>(kTenBitMask) ? static_cast<int32_t>(kTenBitMask) : code;
}

uint32_t stitchingGainGreenWord(int32_t greenCode) {
    // The multiplication copies the field 16 bits up: code 256 gives 0x01000100.
    return (static_cast<uint32_t>(greenCode) & kTenBitMask) * 0x10001u;
}

uint32_t stitchingGainRedBlueWord(int32_t redCode, int32_t blueCode) {
    return (static_cast<uint32_t>(redCode) & kTenBitMask) << 16 |
           (static_cast<uint32_t>(blueCode) & kTenBitMask);
}

uint32_t stitchingRatioLsWord(double ratioLS, RatioFieldCap* cap) {
    // A ratio of 0.0625 gives 256 in both halves, so the word is 0x100100.
    const uint32_t high = ratioField(16.0 / ratioLS, "16 / ratioLS", cap);
    const uint32_t low = ratioField(4096.0 * ratioLS, "4096 * ratioLS", cap);
    return (high << 12) + low;
}

uint32_t stitchingRatioLsvsWord(double ratioLSVS, RatioFieldCap* cap) {
    const uint32_t high = ratioField(16.0 * ratioLSVS, "16 * ratioLSVS", cap);
    const uint32_t low = ratioField(4096.0 / ratioLSVS, "4096 / ratioLSVS", cap);
    return (high << 12) + low;
}

double stitchingVsNormFactor(int hdrSensorType, int lsExtendBit, int vsExtendBit,
                             double ratioLS, double ratioLSVS) {
    const bool lsBased = hdrSensorType >= 3 && hdrSensorType <= 6;
    const int extend = lsBased ? lsExtendBit : vsExtendBit;
    if (extend < 0) return 0.0;
    // An extension of 4 bits gives 1 - 1/16 = 0.9375, and one of 0 bits gives 0.
    const double headroom = 1.0 - 1.0 / std::ldexp(1.0, extend);
    return lsBased ? headroom / (1.0 - 0.95 * ratioLS) : headroom / (1.0 - 0.95 / ratioLSVS);
}

bool isUsableRatio(double ratio) { return std::isfinite(ratio) && ratio > 0.0; }

int32_t blackLevelCode(int32_t level) {
    if (level <= kBlackLevelLowest) return 0x100000;
    if (level > kBlackLevelHighest) return kBlackLevelHighest;
    // Masking keeps the sign within 21 bits: -64 becomes 0x1FFFC0.
    return static_cast<int32_t>(static_cast<uint32_t>(level) & 0x1FFFFFu);
}

int32_t awbGainCode(double gain) {
    if (gain < 0.0) gain = 0.0;
    if (gain > kAwbGainMax) gain = kAwbGainMax;
    // x256, truncated: 1.5 gives 384, 3.996 gives 1022.
    return static_cast<int32_t>(static_cast<uint32_t>(truncToInt32(gain * 256.0)) & kTenBitMask);
}

uint32_t awbGainWord(int32_t highCode, int32_t lowCode) {
    return (static_cast<uint32_t>(highCode) & kTenBitMask) << 16 |
           (static_cast<uint32_t>(lowCode) & kTenBitMask);
}

}  // namespace tuning
