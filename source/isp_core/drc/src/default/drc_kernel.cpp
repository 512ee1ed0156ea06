// Dynamic-range compression (Drc, no registers): tone curves, ratio shifts, exposure plan.
#include "isp_core/drc/src/default/drc_kernel.h"

#include <algorithm>

namespace algmod::drc {
namespace {

constexpr int kCurvePoints = 17;
constexpr int32_t kCurveX[kCurvePoints] = {0, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 384, 512, 640, 768, 896, 1023};
constexpr int32_t kCurveY[kCurvePoints] = {0,   154, 212, 255, 290, 349, 398, 440, 478,
                                           545, 603, 655, 747, 826, 898, 963, 1023};

constexpr int kBaseShift = 8;   // a 20-bit sample to a 12-bit code
constexpr int kMaxShift = 31;   // larger shifts give 0 for every 20-bit sample

// Piecewise-linear map from the `from` points to the `to` points of a 12-bit code, at a
// quarter of the code (10-bit units), truncated and back to 12 bits.
int32_t mapThrough(const int32_t (&from)[kCurvePoints], const int32_t (&to)[kCurvePoints], int32_t v) {
    const float x = std::min(static_cast<float>(v) * 0.25f, 1023.0f);
    int k = 0;
    for (int i = 0; i < kCurvePoints - 1; ++i)
        if (static_cast<float>(from[i]) <= x && x <= static_cast<float>(from[i + 1])) {
            k = i;
            break;
        }
    const float value = static_cast<float>(to[k]) + static_cast<float>(to[k + 1] - to[k]) * (x - static_cast<float>(from[k])) /
                                                         static_cast<float>(from[k + 1] - from[k]);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) << 2);
}

CurveTables buildTables() {
    CurveTables tables;
    for (int32_t v = 0; v < kCodeCount; ++v) {
        tables.forward[v] = std::clamp(curve(v), 0, kCodeMax);
        tables.inverse[v] = std::clamp(inverseCurve(v), 0, kCodeMax);
    }
    return tables;
}

}  // namespace

int ratioShift(double x) {
    constexpr double kLimits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    for (int shift = 0; shift < 8; ++shift)
        if (x <= kLimits[shift]) return shift;
    return 8;
}

int32_t curve(int32_t v) { return mapThrough(kCurveX, kCurveY, v); }

int32_t inverseCurve(int32_t v) { return mapThrough(kCurveY, kCurveX, v); }

const CurveTables& curveTables() {
    static const CurveTables tables = buildTables();
    return tables;
}

ExposurePlan planExposures(const Settings& settings) {
    ExposurePlan plan;
    plan.c = ratioShift(1.0 / settings.ratioLs);
    plan.d = std::min(ratioShift(settings.ratioLsvs), 8);
    plan.f = (plan.d == 0 && plan.c != 0) ? plan.c : plan.d;
    plan.g = std::min(plan.c + plan.d, 8);
    if (plan.c == 0) plan.g = static_cast<int>(std::min<int64_t>(int64_t{plan.g} + settings.extendBits2dol, 8));

    if (settings.stitchingMode == 0) {
        const int64_t shifts[kExposures] = {kBaseShift, kBaseShift - plan.f / 2, kBaseShift - plan.f,
                                            int64_t{kBaseShift} - plan.g};
        // A negative 2-DOL extension makes the last exposure darker; past 31 bits it is 0.
        for (int k = 0; k < kExposures; ++k) plan.shift[k] = static_cast<int>(std::min<int64_t>(shifts[k], kMaxShift));
        return plan;
    }
    // Stitched input: the exposures follow the extension bits of the exposures combined.
    // Outside 0..3 (the default -2 when neither key is given) every exposure is the plain
    // 12-bit code, as with no extension.
    static constexpr int kExtensionShifts[4][kExposures] = {{8, 8, 8, 8}, {8, 7, 7, 7}, {8, 7, 6, 6}, {8, 7, 6, 5}};
    const int row = settings.extendBits >= 0 && settings.extendBits <= 3 ? settings.extendBits : 0;
    std::copy(kExtensionShifts[row], kExtensionShifts[row] + kExposures, plan.shift);
    return plan;
}

}  // namespace algmod::drc
