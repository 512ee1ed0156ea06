// 3-D temporal denoise (Denoise3D, 0x3700-0x3750): the driver mode's parameters.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"

#include <algorithm>
#include <limits>

namespace algmod::dnr3d {

const int32_t kSpatialCurve[kCurvePoints] = {0, 3, 15, 35, 63, 99, 143, 195, 255, 323, 399, 483, 575, 675, 783, 899, 1023};
const int32_t kTemporalCurve[kCurvePoints] = {0,   255, 361, 442, 511, 571, 626, 676, 723,
                                              767, 808, 848, 885, 922, 956, 990, 1023};

namespace {

constexpr int32_t kSpatialStrength = 900;
constexpr int32_t kTemporalStrength = 900;
constexpr int32_t kSpatialCurveBlend = 64;
constexpr int32_t kRangeS = 1024;
constexpr int32_t kRangeT = 19065;
constexpr int32_t kMotionRadius = 2;
constexpr double kUnitScale = 1048576.0;  // x1024 gains of 1024
constexpr double kDeltaScale = 1023.0;
constexpr float kMaxGainTerm = 16.0f;

// numerator / denominator truncated toward zero; a quotient past the int range (a factor
// the configuration makes negative can drive the denominator to 0) saturates.
int32_t truncatedQuotient(double numerator, double denominator) {
    const double q = numerator / denominator;
    if (!(q == q)) return 0;
    if (q >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (q <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(q);
}

}  // namespace

Params driverParams(const DriverValues& values, const Params& asRead) {
    Params p;
    p.enable = asRead.enable;
    p.frameAverage = asRead.frameAverage;
    p.dilationEnable = p.temporalEnable = p.verticalEnable = p.horizontalEnable = 1;
    // The first frame has no reference worth blending: the output is the input.
    p.strength = values.frameNumber == 0 ? 0 : values.strength;
    p.spatialStrength = kSpatialStrength;
    p.temporalStrength = kTemporalStrength;
    p.spatialCurveBlend = kSpatialCurveBlend;
    p.temporalCurveBlend = values.edgeVUpper;
    p.rangeS = kRangeS;
    p.rangeT = kRangeT;
    p.motionRadius = kMotionRadius;
    p.rangeTCarried = kCarriedFieldValue;
    p.motionCarried = kCarriedFieldValue;
    p.deltaInvH = p.deltaInvV = 0;

    // Gain term g in single precision; a gain that is not a number counts as 1.
    float g = values.sensorGain - 1.0f;
    if (!(g > 0.0f)) g = 0.0f;
    if (g > kMaxGainTerm) g = kMaxGainTerm;
    // Each factor times g (times a) in single precision, widened; the rest in double.
    const float edgeTerm = static_cast<float>(values.thrEdgeInvFactor) * g;
    p.edgeH = p.edgeV = truncatedQuotient(kUnitScale, static_cast<double>(edgeTerm) + 1.0);
    const float motionTerm =
        static_cast<float>(values.thrMotionInvFactor) * g * static_cast<float>(values.brightnessStability);
    p.motionGain = truncatedQuotient(kUnitScale, static_cast<double>(motionTerm) / 1024.0 + 1.0);
    const float deltaTerm = static_cast<float>(values.thrDeltaTFactor) * g;
    p.deltaInvT = truncatedQuotient(kDeltaScale, static_cast<double>(deltaTerm) + 1.0);

    std::copy(kSpatialCurve, kSpatialCurve + kCurvePoints, p.spatialCurve);
    std::copy(kTemporalCurve, kTemporalCurve + kCurvePoints, p.temporalCurve);
    return p;
}

float frameBrightness(uint32_t frameAverage, int width, int height) {
    const uint64_t pixels = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0);
    if (pixels == 0) return 0.0f;
    return static_cast<float>((uint64_t{frameAverage} * 4096u) / pixels);
}

int32_t brightnessStability(float lastAverage, float lastLastAverage) {
    const float b = lastAverage, c = lastLastAverage;
    const float q = std::max(b, c) / std::min(b + 1.0f, c + 1.0f);
    double d = (static_cast<double>(q) - 1.0) * 2048.0;
    // Averages that make no quotient (corrupt records) count as unstable.
    if (!(d == d)) d = 1024.0;
    d = std::clamp(d, 0.0, 1024.0);
    return static_cast<int32_t>(1024.0 - d);
}

}  // namespace algmod::dnr3d
