// Register codes of the demosaic section: the log step codes of its thresholds and
// the chromatic-aberration geometry of the filter block (0x2580-0x2598).
#pragma once

#include <cstdint>

namespace tuning {

// Code of the step b - a: k when it is 2^k for k = 1..11, else 0 (also for 0, 1,
// negative steps and non-powers of two).
int32_t log2Step(int32_t a, int32_t b);

// Centre, shift code and norm of the filter block's chromatic-aberration registers
// for a configured frame of width x height.
struct FiltCacGeometry {
    int32_t hCentre;  // width / 2
    int32_t vCentre;  // height / 2
    int32_t radius;   // sqrt(hc^2 + vc^2), rounded up
    int32_t shift;    // 0..7: the radius above 31, 63, ..., 2047
    int32_t norm;     // min(31, (2^(shift + 9) - 1) / radius); 31 for a radius of 0
};
FiltCacGeometry filtCacGeometry(int32_t width, int32_t height);

// ISP_FILT_CAC_A/B/C: trunc(blue * 16) (9 bits) << 16 + trunc(red * 16) (9 bits).
uint32_t filtCacCoefficientWord(double red, double blue);
// Whether trunc(coefficient * 16) fits the 9-bit two's-complement field (-256..255):
// a coefficient above -16.0625 and below 16.
bool filtCacCoefficientFits(double coefficient);

}  // namespace tuning
