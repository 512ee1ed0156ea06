// Register codes of the colour and output tuning sections.
#include "driver/tuning_colour_codes.h"

#include <cmath>

#include "driver/shared/tuning_conversions.h"

namespace tuning {

namespace {
constexpr int32_t kByteMask = 0xFF;
}  // namespace

int32_t ccmCoefficientCode(double c) {
    if (c <= -8.0) return 0x400;
    if (c < 0.0) {
        // Sign bit 0x400 over the 10-bit magnitude field of the negated, rounded value.
        const int32_t magnitude = truncToInt32(-c * 128.0 + 0.5);
        if (magnitude == 0) return 0;
        return 0x400 | static_cast<int32_t>(static_cast<uint32_t>(wrapSub(0, magnitude)) & 0x3FFu);
    }
    if (c < 7.992) return truncToInt32(c * 128.0 + 0.5);
    return 1023;  // 7.992 and above (and NaN, which no range above takes)
}

int32_t ccmOffsetCode(double offset) {
    const int32_t v = truncToInt32(offset);
    if (v < -2048) return 0x800;
    if (v < 0) return v + 4096;
    return v > 2047 ? 2047 : v;
}

const std::array<int32_t, kGammaPoints>& gammaGrid() {
    // Four steps of 64, four of 128, three of 256 and five of 512 on the 12-bit scale.
    static const std::array<int32_t, kGammaPoints> grid = {
        0, 64, 128, 192, 256, 384, 512, 640, 768, 1024, 1280, 1536, 2048, 2560, 3072, 3584, 4096};
    return grid;
}

std::array<int32_t, kGammaPoints> gammaCurve(double gammaValue) {
    std::array<int32_t, kGammaPoints> y{};
    const double exponent = 1.0 / gammaValue;
    for (int k = 1; k < kGammaPoints; ++k) {
        const double x = static_cast<double>(gammaGrid()[k]) / 4096.0;
        y[k] = truncToInt32(std::pow(x, exponent) * 1023.0 + 0.5);
    }
    return y;
}

bool isUsableGamma(double gammaValue) { return std::isfinite(gammaValue) && gammaValue > 0.0; }

int32_t cprocGainCode(double value) {
    if (value < 0.0) value = 0.0;
    if (value > kCprocGainMax) value = kCprocGainMax;
    return truncToInt32(value * 128.0 + 0.5) & kByteMask;
}

int32_t cprocBrightnessCode(double v) {
    int32_t code;
    if (v <= -128.0) code = 0x80;
    else if (v < 0.0) code = truncToInt32(v) + 256;  // -0.5 gives 256, masked to 0
    else if (v < 128.0) code = truncToInt32(v);
    else code = 127;
    return code & kByteMask;
}

int32_t cprocHueCode(double h) {
    int32_t code;
    if (h <= kCprocHueLowest) code = 0x80;
    else if (h < 0.0) code = 256 - truncToInt32(-1.4222 * h + 0.5);  // near 0 gives 256, masked to 0
    else if (h < kCprocHueHighest) code = truncToInt32(1.4598 * h + 0.5);
    else code = 127;
    return code & kByteMask;
}

bool cnrThresholdFits(double threshold) {
    // 15-bit threshold, 32768 = 1.0; taken unsigned, so a negative code does not fit.
    return static_cast<uint32_t>(truncToInt32(threshold * 32768.0)) < 0x8000u;
}

int32_t cnrThresholdCode(double threshold) {
    return cnrThresholdFits(threshold) ? truncToInt32(threshold * 32768.0) : 0x7FFF;
}

}  // namespace tuning
