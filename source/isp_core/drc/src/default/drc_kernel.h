// Dynamic-range compression (Drc, no registers): the fixed tone curve, the ratio shifts and
// the four virtual exposures of a sample.
#pragma once

#include <array>
#include <cstdint>

namespace algmod::drc {

constexpr int kExposures = 4;
constexpr int32_t kSampleMax = 0xFFFFF;  // 20-bit frame samples
constexpr int32_t kCodeMax = 4095;       // 12-bit exposure codes
constexpr int kCodeCount = kCodeMax + 1;

// 0 for x <= 1, 1 for x <= 2, ... 7 for x <= 128, else 8 (also for NaN).
int ratioShift(double x);

// The tone curve of a 12-bit code and its inverse, in single precision as the hardware
// model evaluates them (17 points, x in 10-bit units, result << 2).
int32_t curve(int32_t v);
int32_t inverseCurve(int32_t v);

// Both curves for every 12-bit code, limited to 0..4095.
struct CurveTables {
    std::array<int32_t, kCodeCount> forward;
    std::array<int32_t, kCodeCount> inverse;
};
const CurveTables& curveTables();

// The process-wide values that drive the stage for one frame.
struct Settings {
    int enable = 0;  // processing only when exactly 1
    int bri = 0;     // weight factor of blocks that select exposure 0 or 1
    int extendBits2dol = 0;
    int stitchingMode = 0;
    double ratioLs = 0.5;  // before the cap at 16
    double ratioLsvs = 2.0;
    int extendBits = -2;
};

// The right shifts of a 20-bit sample that give the four virtual exposures, and the ratio
// shifts they come from.
struct ExposurePlan {
    int c = 0, d = 0, f = 0, g = 0;
    int shift[kExposures] = {8, 8, 8, 8};
};
ExposurePlan planExposures(const Settings& settings);

// The four curve-mapped exposure codes of one sample.
inline void exposures(const ExposurePlan& plan, const CurveTables& tables, int32_t sample, int32_t (&e)[kExposures]) {
    const uint32_t t = static_cast<uint32_t>(sample < 0 ? 0 : (sample > kSampleMax ? kSampleMax : sample));
    for (int k = 0; k < kExposures; ++k) {
        const uint32_t code = t >> plan.shift[k];
        e[k] = tables.forward[code > static_cast<uint32_t>(kCodeMax) ? kCodeMax : code];
    }
}

}  // namespace algmod::drc
