// Register codes of the colour and output tuning sections: colour-correction
// coefficients and offsets, the output gamma curve, colour processing and the
// chroma noise threshold.
#pragma once

#include <array>
#include <cstdint>

namespace tuning {

// col_corr_coeff: 11-bit two's complement with 7 fractional bits (128 = 1.0),
// rounded half away from zero and saturated at -8 (0x400) and 1023.
int32_t ccmCoefficientCode(double coefficient);
// The coefficients the reader takes as given; outside, it clamps to them (same codes).
constexpr double kCcmCoefficientLowest = -8.0;
constexpr double kCcmCoefficientHighest = 7.992;
// col_corr_offset: the offset truncated to an integer as a 12-bit two's-complement
// value (below -2048 gives 0x800, above 2047 gives 2047).
int32_t ccmOffsetCode(double offset);
constexpr double kCcmOffsetLowest = -2048.0;
constexpr double kCcmOffsetHighest = 2047.0;

// Output gamma: 17 points on the 12-bit grid 0, 64, ..., 4096, each
// trunc(pow(x / 4096, 1 / gamma) * 1023 + 0.5); point 0 is 0.
constexpr int kGammaPoints = 17;
const std::array<int32_t, kGammaPoints>& gammaGrid();
std::array<int32_t, kGammaPoints> gammaCurve(double gammaValue);
// Whether the curve of `gammaValue` is defined: a finite gamma above 0. Every such curve
// rises from 0 to 1023 and fits its 10-bit points; 0 flattens it to black, a negative
// gamma overflows the points.
bool isUsableGamma(double gammaValue);

// ISP_CPROC_CONTRAST / _SATURATION bits 0-7: clamped to 0..1.992, trunc(v * 128 + 0.5).
int32_t cprocGainCode(double value);
constexpr double kCprocGainMax = 1.992;
// ISP_CPROC_BRIGHTNESS bits 0-7: 8-bit two's complement of trunc(v), saturated.
int32_t cprocBrightnessCode(double value);
constexpr double kCprocBrightnessLowest = -128.0;
constexpr double kCprocBrightnessHighest = 127.0;
// ISP_CPROC_HUE bits 0-7: degrees to an 8-bit two's-complement code, saturated at
// -90 degrees (code -128, 1.4222 codes a degree) and 87 degrees (127, 1.4598 a degree).
int32_t cprocHueCode(double degrees);
constexpr double kCprocHueLowest = -90.0;
constexpr double kCprocHueHighest = 87.0;

// cnr_threshold_c1/c2: trunc(threshold * 32768); 0x7FFF when it is 0x8000 or more
// taken as unsigned, which includes every negative value.
int32_t cnrThresholdCode(double threshold);
// Whether cnrThresholdCode takes the threshold as given, rather than the largest code
// (kCnrThresholdMax) in its place.
bool cnrThresholdFits(double threshold);
constexpr double kCnrThresholdMax = 32767.0 / 32768.0;

}  // namespace tuning
