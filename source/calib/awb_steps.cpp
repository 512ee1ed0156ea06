// White-balance firmware: estimation and adaptation steps. Single-precision float in the
// operand order of the firmware; double only for the logarithm and the exponentials.
#include "calib/awb_steps.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "calib/awb_interpolate.h"
#include "calib/calib_db_store.h"

namespace {

// Turns one frame's measurement into new gains, colour correction, lens-shading tables and a
// measuring window. Each step reads what earlier steps left in the context and returns a status;
// kAwbSteps fixes their order. Exposure gives the indoor/outdoor prior and the damping
// coefficient, the sensor colour is recovered from the measured means, and the illuminations are
// weighed to pick a best one and raw gains. The projection confines those gains, and the last
// three steps adapt tables, matrix and window. Damped values persist between frames, so a repeated
// or reordered step also alters later frames.
constexpr float kTiny = 0.00001f;
constexpr float kMinExposure = 0.0001f;

// Accepts the clamped value of a curve end (status 6); any other failure stops the step.
bool curveFailed(int status) { return status != kCalibDbOk && status != kCalibDbOutOfRange; }

const CalibDbAwbGlobals& globals(const AwbContext& ctx) { return *ctx.globals; }

// Matrix (row-major) and offsets of an illumination at its saturation, from its CC profiles
// (largest saturation first). 9 when it has none.
int interpolateCc(const AwbContext& ctx, int illumination, float saturation, float matrix[9],
                  float offsets[3]) {
    const int count = ctx.ccCount[illumination];
    if (count == 0) return kCalibDbNoRecord;
    const CalibDbCcProfile* const* profiles = ctx.cc[illumination];
    const CalibDbCcProfile* pick = nullptr;
    // Beyond either end of the list the end profile is used unchanged, without extrapolation. With
    // a single profile one of the two tests holds for any number, so the blend below has at least
    // two to work with.
    if (saturation >= profiles[0]->saturation) pick = profiles[0];
    else if (saturation <= profiles[count - 1]->saturation) pick = profiles[count - 1];
    if (pick) {
        std::memcpy(matrix, pick->ccMatrix, sizeof pick->ccMatrix);
        std::memcpy(offsets, pick->ccOffsets, sizeof pick->ccOffsets);
        return kCalibDbOk;
    }
    int j = 1;
    while (j < count - 1 && !(profiles[j]->saturation < saturation)) ++j;
    const CalibDbCcProfile& upper = *profiles[j - 1];
    const CalibDbCcProfile& lower = *profiles[j];
    // The share of the upper profile. With saturations 100 and 60 and a wanted 90, a = (60 - 90) /
    // (60 - 100) = 0.75, so the upper matrix counts three quarters. The search leaves lower
    // strictly below the wanted value and upper at or above it, so the divisor is not 0.
    const float a = (lower.saturation - saturation) / (lower.saturation - upper.saturation);
    for (int i = 0; i < 9; ++i) matrix[i] = (1.0f - a) * lower.ccMatrix[i] + a * upper.ccMatrix[i];
    for (int i = 0; i < 3; ++i) offsets[i] = (1.0f - a) * lower.ccOffsets[i] + a * upper.ccOffsets[i];
    return kCalibDbOk;
}

// Nearest integer, halves to even, of a float sum taken in double.
float nearestEven(float value) { return static_cast<float>(std::nearbyint(static_cast<double>(value))); }

// (int) of a float stored as a byte; values no int holds (and NaN) give 0 instead of
// undefined behaviour.
uint8_t truncatedByte(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
    // Drops the fraction, then wraps modulo 256 without clamping: 130.9 gives 130, 260 gives 4 and
    // -3 gives 253.
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

}  // namespace

int awbNormaliseGains(float gains[4]) {
    // The divisor is the smallest of red, blue and the mean green, which ends up at 1. Gains {1.5,
    // 2, 2, 3} become {1, 1.33, 1.33, 2}, with the ratios unchanged.
    const float m = std::min(std::min((gains[1] + gains[2]) * 0.5f, gains[0]), gains[3]);
    // The negated comparison rejects a NaN divisor too, and the gains are left as they were.
    if (!(m >= kTiny)) return kCalibDbOutOfRange;
    for (int i = 0; i < 4; ++i) gains[i] = gains[i] / m;
    return kCalibDbOk;
}

int awbExposurePrior(AwbContext& ctx) {
    const float e = (ctx.integrationTime * ctx.sensorGain) * globals(ctx).K_Factor;
    // Keeps the logarithm below away from zero and negative exposures, and stops on NaN.
    if (!(e >= kMinExposure)) return kCalibDbOutOfRange;
    // A smaller exposure means a brighter scene and a higher outdoor probability. An exposure of
    // 0.03 gives (3.507 - 3.219) * 0.9 + 0.5 = 0.76, class 3; from about 0.04 upward the result is
    // held at 0.5, and below about 0.023 at 1.
    float p = (-static_cast<float>(std::log(static_cast<double>(e))) - 3.21887994f) * 0.899999976f + 0.5f;
    if (p >= 1.0f) {
        ctx.doorClass = 2;
        p = 1.0f;
    } else if (p <= 0.5f) {
        ctx.doorClass = 1;
        p = 0.5f;
    } else {
        ctx.doorClass = 3;
    }
    ctx.outdoorProbability = p;
    ctx.indoorProbability = 1.0f - p;

    float sum = 0.0f;
    // The sum is taken before the new value is stored, so the comparison below sets this frame
    // against the average of the preceding ones.
    for (uint16_t i = 0; i < ctx.filterSize; ++i) sum += ctx.ring[i];
    // The ring position always points at the oldest entry, which is overwritten here.
    ctx.ring[ctx.ringPosition] = ctx.indoorProbability;
    ctx.ringPosition = static_cast<uint16_t>(ctx.ringPosition + 1);
    if (ctx.ringPosition >= ctx.filterSize) ctx.ringPosition = 0;

    // A jump in the prior lowers the coefficient, so new values are followed faster; a steady
    // scene raises it. With an average of 0.25, a new value of 0.5 and a threshold of 0.1 the
    // difference is 0.25, and dampCoefSub is taken off.
    if (std::fabs(sum / static_cast<float>(ctx.filterSize) - ctx.indoorProbability) > ctx.dampFilterThreshold) {
        ctx.dampingCoef = ctx.dampingCoef - ctx.dampCoefSub;
    } else {
        ctx.dampingCoef = ctx.dampingCoef + ctx.dampCoefAdd;
    }
    // Written so that a coefficient that is no number (a store value) ends up at a limit too:
    // it becomes a Q16 factor of the lens-shading damping.
    if (!(ctx.dampingCoef >= ctx.dampingCoefMin)) ctx.dampingCoef = ctx.dampingCoefMin;
    if (!(ctx.dampingCoef <= ctx.dampingCoefMax)) ctx.dampingCoef = ctx.dampingCoefMax;
    return kCalibDbOk;
}

int awbSensorRgb(AwbContext& ctx) {
    // Takes the mean colour back from YCbCr to RGB. Y 128 with Cb and Cr at 128 leaves only the
    // luma term, 112 * 1.1636 = 130.3, in all three channels.
    const float y = (static_cast<float>(ctx.meanY) - 16.0f) * 1.16360247f;
    const float cb = static_cast<float>(ctx.meanCb) - 128.0f;
    const float cr = static_cast<float>(ctx.meanCr) - 128.0f;
    const float rgb[3] = {cb * -0.0622838996f + y + cr * 1.60078228f, cb * -0.404527009f + y + cr * -0.794919074f,
                          cb * 1.99117446f + y + cr * -0.0250092f};

    // Inverse of the programmed matrix by cofactors.
    const float* m = ctx.currentMatrix;
    // These three cofactors serve twice: they expand the determinant along the first row, and
    // divided by it they form the first column of the inverse.
    const float c00 = m[4] * m[8] - m[5] * m[7];
    const float c01 = m[5] * m[6] - m[3] * m[8];
    const float c02 = m[3] * m[7] - m[4] * m[6];
    const float det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // A matrix that is singular or nearly so cannot be undone, and NaN fails the same test.
    if (!(std::fabs(det) > kTiny)) return kCalibDbOutOfRange;
    const float inverse[9] = {c00 / det,
                              (m[2] * m[7] - m[1] * m[8]) / det,
                              (m[1] * m[5] - m[2] * m[4]) / det,
                              c01 / det,
                              (m[0] * m[8] - m[2] * m[6]) / det,
                              (m[2] * m[3] - m[0] * m[5]) / det,
                              c02 / det,
                              (m[1] * m[6] - m[0] * m[7]) / det,
                              (m[0] * m[4] - m[1] * m[3]) / det};
    float sensor[3];
    for (int row = 0; row < 3; ++row) {
        // The matrix is undone before the gains. Swapping the two would give another colour
        // whenever the matrix mixes channels.
        sensor[row] = inverse[3 * row] * rgb[0] + inverse[3 * row + 1] * rgb[1] + inverse[3 * row + 2] * rgb[2];
    }
    const float gainR = ctx.currentGains[0];
    const float gainG = (ctx.currentGains[1] + ctx.currentGains[2]) * 0.5f;
    const float gainB = ctx.currentGains[3];
    // All three divisors are checked before anything is stored, so a failure leaves the previous
    // sensorRgb in place. Both greens share one mean gain because the measurement has a single
    // green.
    if (!(gainR > kTiny && gainG > kTiny && gainB > kTiny)) return kCalibDbOutOfRange;
    ctx.sensorRgb[0] = sensor[0] / gainR;
    ctx.sensorRgb[1] = sensor[1] / gainG;
    ctx.sensorRgb[2] = sensor[2] / gainB;
    return kCalibDbOk;
}

int awbIlluminationLikelihood(AwbContext& ctx) {
    const float s = (ctx.sensorRgb[0] + ctx.sensorRgb[1]) + ctx.sensorRgb[2];
    if (!(s >= kTiny)) return kCalibDbOutOfRange;
    // Dividing by the sum removes brightness: a sensor colour of (50, 100, 50) becomes (0.25, 0.5,
    // 0.25), and so does one twice as bright.
    const float r = ctx.sensorRgb[0] / s;
    const float g = ctx.sensorRgb[1] / s;
    const float b = ctx.sensorRgb[2] / s;
    ctx.rgb[0] = r;
    ctx.rgb[1] = g;
    ctx.rgb[2] = b;

    const float* mean = globals(ctx).SVDMeanValue;
    const float* pca = globals(ctx).PCAMatrix;
    // Projects the colour, relative to the mean, onto two axes. The illuminations' Gaussians are
    // defined in this u, v plane.
    const float u = ((g - mean[1]) * pca[1] + (r - mean[0]) * pca[0]) + (b - mean[2]) * pca[2];
    const float v = ((r - mean[0]) * pca[3] + (g - mean[1]) * pca[4]) + (b - mean[2]) * pca[5];

    float total = 0.0f;
    for (int i = 0; i < ctx.illuminationCount; ++i) {
        const CalibDbAwbIllumination& ill = *ctx.illuminations[i];
        const float du = u - ill.GaussianMeanValue[0];
        const float dv = v - ill.GaussianMeanValue[1];
        const float* inv = ill.invCovMatrix;
        // Squared distance to the illumination's mean, weighted by its inverse covariance. At q =
        // 0 the likelihood equals the scaling factor; at q = 2 it has dropped to 0.368 of it.
        const float q = (dv * inv[3] + du * inv[2]) * dv + (dv * inv[1] + du * inv[0]) * du;
        ctx.likelihood[i] = static_cast<float>(std::exp(-0.5 * static_cast<double>(q))) * ill.GaussianScalingFactor;
        // A nonzero doorType takes the indoor probability and 0 the outdoor one. The second loop
        // must make the same choice, or the probabilities would no longer add up to 1.
        const float prior = ill.doorType != 0 ? ctx.indoorProbability : ctx.outdoorProbability;
        total += prior * ctx.likelihood[i];
    }
    // Stays -1 when no probability is above 0. A total of 0 makes the quotients NaN, which fail
    // the comparison, so that case also ends in status 6. Of equal probabilities the first one
    // wins.
    ctx.best = -1;
    float bestProbability = 0.0f;
    for (int i = 0; i < ctx.illuminationCount; ++i) {
        const CalibDbAwbIllumination& ill = *ctx.illuminations[i];
        const float prior = ill.doorType != 0 ? ctx.indoorProbability : ctx.outdoorProbability;
        ctx.probability[i] = prior * ctx.likelihood[i] / total;
        if (ctx.probability[i] > bestProbability) {
            bestProbability = ctx.probability[i];
            ctx.best = i;
        }
    }
    if (ctx.best < 0) return kCalibDbOutOfRange;

    const float likelihood = ctx.likelihood[ctx.best];
    const float* tau = ctx.illuminations[ctx.best]->tau;
    // The likelihood is compared here, not the probability: it tells how close the colour lies to
    // the best illumination itself, however poor the others are.
    if (likelihood >= tau[1]) {
        ctx.decision = kAwbDecisionBest;
        for (int i = 0; i < ctx.illuminationCount; ++i) ctx.weight[i] = i == ctx.best ? 1.0f : 0.0f;
    } else if (likelihood > tau[0]) {
        ctx.decision = kAwbDecisionBlend;
        // With tau {0.2, 0.6} and a likelihood of 0.5, w is 0.75. Probabilities 0.6 and 0.4 then
        // become weights 0.15 + 0.75 = 0.9 and 0.1, which still add up to 1.
        const float w = (likelihood - tau[0]) / (tau[1] - tau[0]);
        for (int i = 0; i < ctx.illuminationCount; ++i) ctx.weight[i] = (1.0f - w) * ctx.probability[i];
        ctx.weight[ctx.best] += w;
    } else {
        ctx.decision = kAwbDecisionAll;
        for (int i = 0; i < ctx.illuminationCount; ++i) ctx.weight[i] = ctx.probability[i];
    }

    // Each share is a divisor below. The decision and weights are already stored when this fails,
    // but adaptFrame then ends the frame.
    if (!(r > kTiny && g > kTiny && b > kTiny)) return kCalibDbOutOfRange;
    // These gains turn the measured colour grey: shares (0.25, 0.5, 0.25) give {4, 2, 2, 4}, which
    // the normalising brings to {2, 1, 1, 2}.
    ctx.gains[0] = s / r;
    ctx.gains[1] = s / g;
    ctx.gains[2] = s / g;
    ctx.gains[3] = s / b;
    return awbNormaliseGains(ctx.gains);
}

int awbWhitePointProjection(AwbContext& ctx) {
    const CalibDbAwbGlobals& gl = globals(ctx);
    const float* cl = gl.CenterLine;

    // Region check on the raw gains.
    {
        // Uses the gains before damping, and its only result is outsideRegion, which
        // awbWindowAdaptation reads. The gains are not altered in this block.
        const float rg = ctx.gains[0] / ctx.gains[1];
        const float bg = ctx.gains[3] / ctx.gains[2];
        // d measures how far the point lies from the centre line cl[0] * rg + cl[1] * bg = cl[2],
        // and x is the rg of its foot on that line.
        const float d = (cl[1] * bg + cl[0] * rg) - cl[2];
        const float x = rg - cl[0] * d;
        float above = 0.0f;
        float below = 0.0f;
        const int s1 = awbInterpolate(x, gl.afGlobalFade1, gl.afGlobalGainDistance1, gl.afGlobalFade1Count, &above);
        const int s2 = awbInterpolate(x, gl.afGlobalFade2, gl.afGlobalGainDistance2, gl.afGlobalFade2Count, &below);
        // A lookup clamped to a curve end counts as outside here, unlike the lookups further down
        // that accept the clamped value.
        const bool inside = s1 == kCalibDbOk && s2 == kCalibDbOk && d <= above && d >= -below && x <= gl.fRgProjMaxSky;
        ctx.outsideRegion = inside ? 0 : 1;
    }

    const float k = ctx.dampingCoef;
    // k is the share of the old value: with k 0.75, an old gain of 2.0 and a new one of 1.0 give
    // 1.75. filteredGains is carried to the next frame.
    for (int i = 0; i < 4; ++i) ctx.filteredGains[i] = (1.0f - k) * ctx.gains[i] + k * ctx.filteredGains[i];

    const float rg = ctx.filteredGains[0] / ctx.filteredGains[1];
    const float bg = ctx.filteredGains[3] / ctx.filteredGains[2];
    ctx.rg = rg;
    ctx.bg = bg;
    float d = (cl[1] * bg + cl[0] * rg) - cl[2];
    float a = rg - cl[0] * d;
    float lower = gl.fRgProjIndoorMin;
    if (ctx.doorClass == 2) {
        lower = gl.fRgProjOutdoorMin;
    } else if (ctx.doorClass == 3) {
        // Maps the outdoor probability from 0.5-1 to 0-1, so 0.75 puts the lower limit half-way
        // between the indoor and outdoor ones.
        const float h = ctx.outdoorProbability * 2.0f - 1.0f;
        lower = (1.0f - h) * gl.fRgProjIndoorMin + h * gl.fRgProjOutdoorMin;
    }
    // The upper limit is applied last and therefore wins if the two limits ever cross.
    a = std::max(a, lower);
    a = std::min(a, gl.fRgProjMax);
    float distBelow = 0.0f;
    float distAbove = 0.0f;
    const int s2 = awbInterpolate(a, gl.afRg2, gl.afMaxDist2, gl.afRg2Count, &distBelow);
    if (curveFailed(s2)) return s2;
    const int s1 = awbInterpolate(a, gl.afRg1, gl.afMaxDist1, gl.afRg1Count, &distAbove);
    if (curveFailed(s1)) return s1;
    // Keeps the point within the distances allowed on each side of the line at this position: with
    // distBelow 0.05, a d of -0.2 becomes -0.05.
    d = std::max(d, -distBelow);
    d = std::min(d, distAbove);
    ctx.rgProj = a;
    // Rebuilds the point from its foot and distance. For a line {0.6, 0.8, 1.4} and the point
    // (1.5, 1.0), d is 0.3 and a is 1.32; without clamping this returns 1.32 + 0.18 = 1.5 and 0.76
    // + 0.24 = 1.0.
    const float newRg = cl[0] * d + a;
    const float newBg = (cl[2] - cl[0] * a) / cl[1] + cl[1] * d;
    // The ratios are relative to green, so green is set to 1. The normalising then raises all
    // gains if red or blue is below 1.
    ctx.gains[0] = newRg;
    ctx.gains[1] = 1.0f;
    ctx.gains[2] = 1.0f;
    ctx.gains[3] = newBg;
    return awbNormaliseGains(ctx.gains);
}

int awbLensShadingAdaptation(AwbContext& ctx) {
    // Relies on awbIlluminationLikelihood having found a best illumination; it fails the frame
    // when there is none, so the index is not -1 here.
    const CalibDbAwbIllumination& ill = *ctx.illuminations[ctx.best];
    float v = 0.0f;
    const int status = awbInterpolate(ctx.sensorGain, ill.vigGains, ill.vig, ill.vigCount, &v);
    if (curveFailed(status)) return status;
    ctx.vignetting = v;
    // The blend weights below become integers: a vignetting that is no number stops here.
    if (!std::isfinite(v)) return kCalibDbOutOfRange;
    // A resolution beyond the four profile rows has no profiles.
    const int r = ctx.resolutionIndex;
    const int count = (r >= 0 && r < static_cast<int>(kCalibLscResolutionSlots)) ? ctx.lscCount[r][ctx.best] : 0;
    // Ends the whole frame, so the gains and matrix are not programmed either.
    if (count == 0) return kCalibDbInvalidArgument;
    const AwbLscRef* refs = ctx.lsc[r][ctx.best];

    const CalibDbLscProfile* pick = nullptr;
    if (v >= refs[0].profile->vignetting) pick = refs[0].profile;
    else if (v <= refs[count - 1].profile->vignetting) pick = refs[count - 1].profile;
    // Tables 0-3 are red, greenR, greenB and blue, the order programFirstLensShading fills them in
    // and writeLensShadingTables sends them in.
    auto samplesOf = [](const CalibDbLscProfile& p, int t) -> const uint16_t* {
        switch (t) {
            case 0: return p.LSC_SAMPLES_red;
            case 1: return p.LSC_SAMPLES_greenR;
            case 2: return p.LSC_SAMPLES_greenB;
            default: return p.LSC_SAMPLES_blue;
        }
    };
    if (pick) {
        for (int t = 0; t < kAwbLscTables; ++t) {
            std::memcpy(ctx.lscTarget[t], samplesOf(*pick, t), sizeof ctx.lscTarget[t]);
        }
    } else {
        int j = 1;
        while (j < count - 1 && !(refs[j].profile->vignetting < v)) ++j;
        const CalibDbLscProfile& upper = *refs[j - 1].profile;
        const CalibDbLscProfile& lower = *refs[j].profile;
        // The share of the upper profile: vignettings 100 and 60 with v = 70 give 0.25, so m is
        // 16384 and o is 49152.
        const float l = (lower.vignetting - v) / (lower.vignetting - upper.vignetting);
        // Q16 blend weights; l lies in (0, 1) here.
        const uint32_t m = static_cast<uint32_t>(static_cast<int32_t>(l * 65536.0f));
        const uint32_t o = static_cast<uint32_t>(static_cast<int32_t>((1.0f - l) * 65536.0f));
        for (int t = 0; t < kAwbLscTables; ++t) {
            const uint16_t* up = samplesOf(upper, t);
            const uint16_t* lo = samplesOf(lower, t);
            for (size_t i = 0; i < kCalibLscSamples; ++i) {
                // The 0x8000 rounds to nearest: samples 2000 and 1000 at those weights give 1250.
                // The weights add up to about 65536, so the sum of 16-bit samples still fits in 32
                // bits.
                ctx.lscTarget[t][i] = static_cast<uint16_t>((m * up[i] + o * lo[i] + 0x8000u) >> 16);
            }
        }
    }
    // Q16 damping toward the target; the coefficient lies in [0, 1] (checked on frame 0).
    const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(ctx.dampingCoef * 65536.0f));
    for (int t = 0; t < kAwbLscTables; ++t) {
        for (size_t i = 0; i < kCalibLscSamples; ++i) {
            const uint32_t target = ctx.lscTarget[t][i];
            const uint32_t applied = ctx.lscApplied[t][i];
            // c is the share of the table applied so far: a coefficient of 0.5 moves 1000 toward a
            // target of 1200 as far as 1100. At 65536 the old table stays as it is, and c must not
            // exceed that or 65536 - c wraps.
            ctx.lscApplied[t][i] = static_cast<uint16_t>((target * (65536u - c) + applied * c + 0x8000u) >> 16);
        }
    }
    return kCalibDbOk;
}

int awbColourCorrectionAdaptation(AwbContext& ctx) {
    for (int i = 0; i < ctx.illuminationCount; ++i) {
        const CalibDbAwbIllumination& ill = *ctx.illuminations[i];
        float saturation = 0.0f;
        // Looked up for every illumination, even when only the best is used below, so one failing
        // curve stops the step in any case.
        const int status = awbInterpolate(ctx.sensorGain, ill.satGains, ill.sat, ill.satCount, &saturation);
        if (curveFailed(status)) return status;
        ctx.saturation[i] = saturation;
    }
    // Only the best illumination needs CC profiles in this case. In the other branch one without
    // any returns 9, whatever its weight.
    if (ctx.decision == kAwbDecisionBest) {
        const int status = interpolateCc(ctx, ctx.best, ctx.saturation[ctx.best], ctx.blendedMatrix, ctx.blendedOffsets);
        if (status != kCalibDbOk) return status;
        std::memcpy(ctx.illuminationMatrix[ctx.best], ctx.blendedMatrix, sizeof ctx.blendedMatrix);
        std::memcpy(ctx.illuminationOffsets[ctx.best], ctx.blendedOffsets, sizeof ctx.blendedOffsets);
    } else {
        // The loop below only adds to the blend, so last frame's sum has to be cleared first.
        std::fill(std::begin(ctx.blendedMatrix), std::end(ctx.blendedMatrix), 0.0f);
        std::fill(std::begin(ctx.blendedOffsets), std::end(ctx.blendedOffsets), 0.0f);
        for (int i = 0; i < ctx.illuminationCount; ++i) {
            const int status =
                interpolateCc(ctx, i, ctx.saturation[i], ctx.illuminationMatrix[i], ctx.illuminationOffsets[i]);
            if (status != kCalibDbOk) return status;
            for (int e = 0; e < 9; ++e) ctx.blendedMatrix[e] += ctx.weight[i] * ctx.illuminationMatrix[i][e];
            for (int e = 0; e < 3; ++e) ctx.blendedOffsets[e] += ctx.weight[i] * ctx.illuminationOffsets[i][e];
        }
    }

    uint32_t binSum = 0;
    for (uint32_t bin : ctx.bins) binSum += bin;
    // An empty histogram would divide by 0. With 1 the dark fraction becomes 0 and the factor 1.
    if (binSum == 0) binSum = 1;
    const float fraction = static_cast<float>(ctx.bins[0]) / static_cast<float>(binSum);
    // The more of the histogram lies in bin 0, the smaller the factor. With the limits 0.3 and
    // 0.7, a fraction of 0.4 gives x = 0.25 and a factor of 0.75; with a damping of 0.25 and an
    // old value of 1, saturationFactor becomes 0.5625 + 0.25 = 0.8125.
    const float x = (fraction - ctx.darkLow) / (ctx.darkHigh - ctx.darkLow);
    const float factor = x <= 0.0f ? 1.0f : (x >= 1.0f ? 0.0f : 1.0f - x);
    ctx.saturationFactor = (1.0f - ctx.saturationDamping) * factor + ctx.saturationDamping * ctx.saturationFactor;

    const float k = ctx.dampingCoef;
    // ctx.matrix still holds the previous frame's result, or illumination 0's manual matrix after
    // frame 0, and keeps the share k of it. The same coefficient damps gains and tables, so all of
    // them move at one pace.
    for (int e = 0; e < 9; ++e) ctx.matrix[e] = (1.0f - k) * ctx.blendedMatrix[e] + k * ctx.matrix[e];
    for (int e = 0; e < 3; ++e) ctx.offsets[e] = (1.0f - k) * ctx.blendedOffsets[e] + k * ctx.offsets[e];
    // quirk: the factor scales the carried offsets, so it compounds from frame to frame.
    for (int e = 0; e < 3; ++e) ctx.offsets[e] = ctx.offsets[e] * ctx.saturationFactor;
    return kCalibDbOk;
}

int awbWindowAdaptation(AwbContext& ctx) {
    const CalibDbAwbGlobals& gl = globals(ctx);
    if (ctx.evaluation == 1) {
        // Too few white pixels widen the region, up to 1. Narrowing needs both too many pixels and
        // a white point outside the region; an evaluation of 3 leaves the size alone.
        ctx.regionSize = std::min(ctx.regionSize + gl.RegionSizeInc, 1.0f);
    } else if (ctx.evaluation == 2 && ctx.outsideRegion != 0) {
        ctx.regionSize = std::max(ctx.regionSize - gl.RegionSizeDec, 0.0f);
    }
    // Statuses of these lookups are ignored; the curves have points (checked on frame 0).
    const float x = ctx.rgProj;
    const uint16_t n = gl.afFade2Count;
    float cbMax = 0.0f, crMax = 0.0f, sumMax = 0.0f, cbMin = 0.0f, crMin = 0.0f, sumMin = 0.0f;
    awbInterpolate(x, gl.afFade2, gl.afCbMinRegionMax, n, &cbMax);
    awbInterpolate(x, gl.afFade2, gl.afCrMinRegionMax, n, &crMax);
    awbInterpolate(x, gl.afFade2, gl.afMaxCSumRegionMax, n, &sumMax);
    awbInterpolate(x, gl.afFade2, gl.afCbMinRegionMin, n, &cbMin);
    awbInterpolate(x, gl.afFade2, gl.afCrMinRegionMin, n, &crMin);
    awbInterpolate(x, gl.afFade2, gl.afMaxCSumRegionMin, n, &sumMin);

    const float s = ctx.regionSize;
    // A region size of 0 takes the RegionMin curves and 1 the RegionMax curves, with a linear mix
    // between.
    const float cbLimit = nearestEven((1.0f - s) * cbMin + s * cbMax);
    const float crLimit = nearestEven((1.0f - s) * crMin + s * crMax);
    const float maxCSum = nearestEven((1.0f - s) * sumMin + s * sumMax);
    const float c = (cbLimit + crLimit) * -0.5f;

    AwbWindow& w = ctx.adaptedWindow;
    // The references are placed so that each minus minC gives back its limit. Limits of 120 for Cb
    // and 118 for Cr make c = -119, refCr 127, refCb 129 and minC 129 - 120 = 9; minC therefore
    // has to be computed after refCb.
    w.refCr = truncatedByte(c + crLimit + 128.0f);
    w.refCb = truncatedByte(c + cbLimit + 128.0f);
    w.minC = truncatedByte(static_cast<float>(w.refCb) - cbLimit);
    w.maxC = truncatedByte(maxCSum);

    const int refCb = w.refCb, refCr = w.refCr, minC = w.minC, maxC = w.maxC;
    // Corners of the chroma window as signed offsets from neutral. The bytes were copied to int
    // first so that these can be negative: with the values above and maxC 20 the first corner is
    // (-8, -12).
    const int corners[4][2] = {{refCb - minC - 128, refCr + minC - maxC - 128},
                               {refCb + minC - maxC - 128, refCr - minC - 128},
                               {refCb + minC + maxC - 128, refCr - minC - 128},
                               {refCb - minC - 128, refCr + minC + maxC - 128}};
    float smallest = FLT_MAX;
    for (const auto& corner : corners) {
        const float cb = static_cast<float>(corner[0]);
        const float cr = static_cast<float>(corner[1]);
        // Solves the RGB conversion for the luma at which a channel reaches 254 with this corner's
        // chroma. At neutral chroma that is 16 + 254 / 1.1636 = 234.3.
        const float yR = 16.0f - (cr * 1.60078228f - cb * 0.0622839369f - 254.0f) / 1.16360247f;
        const float yG = 16.0f - (cr * -0.794919133f - cb * 0.404527009f - 254.0f) / 1.16360247f;
        const float yB = 16.0f - (cb * 1.99117446f - cr * 0.0250091515f - 254.0f) / 1.16360247f;
        // The smallest value over all corners and channels becomes maxY, so no channel goes above
        // 254 for these corners. minY is not touched and keeps its frame-0 value.
        smallest = std::min(smallest, std::min(yR, std::min(yG, yB)));
    }
    w.maxY = truncatedByte(smallest);
    return kCalibDbOk;
}

// adaptFrame runs these from top to bottom and puts the name of a failing one in its warning. The
// prior must precede the likelihood that uses it, and the best illumination, weights and rgProj
// must exist before the last three steps. The number of entries has to match kAwbStepCount, as a
// missing one would leave a null function to call.
const AwbStep kAwbSteps[kAwbStepCount] = {
    {"exposure prior", awbExposurePrior},
    {"sensor RGB", awbSensorRgb},
    {"illumination likelihood", awbIlluminationLikelihood},
    {"white-point projection", awbWhitePointProjection},
    {"lens-shading adaptation", awbLensShadingAdaptation},
    {"colour-correction adaptation", awbColourCorrectionAdaptation},
    {"measuring-window adaptation", awbWindowAdaptation},
};
