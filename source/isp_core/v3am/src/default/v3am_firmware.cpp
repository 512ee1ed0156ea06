// 3A firmware simulation (3AM): auto exposure, white balance by light-source matching,
// blended colour matrix and shading tables.
//
// Floating point follows the firmware: single-precision values and sums; a distance
// takes float quotients and differences and double squares, sum and root, rounded to
// float; comparisons with the firmware's constants (0.8, 0.96, 0.01, 0.1) are made in
// double.
#include "isp_core/v3am/src/default/v3am_firmware.h"

#include <cmath>

namespace v3am {
namespace {

constexpr float kStableRange = 15.0f;   // |average - target| that needs no change
constexpr double kMinimumGain = 1e-5;
constexpr uint32_t kBlockWeight = 1;    // every block counts the same
constexpr float kNoDistance = 10000.0f;
constexpr double kWhitePointDistance = 0.8;  // also the distance from which gains are pulled
constexpr float kMinimumWhiteWeight = 10.0f;
constexpr int kFallbackSource = 0;      // "D50"
constexpr double kStableGainStep = 0.01;
constexpr double kNearSourceDistance = 0.96;
constexpr float kWeightFloor = 1e-5f;
constexpr double kMinimumWeightSum = 0.1;
constexpr float kLargestGainFloor = 10.0f;
constexpr double kNormaliseAbove = 0.1;
constexpr double kNormaliseBelow = 1.0;
constexpr int kGreenGr = 1, kGreenGb = 3, kRed = 0, kBlue = 2;

// sqrt((a - aRef)^2 + (b - bRef)^2): float differences, double squares, sum and root,
// rounded to float.
float distance(float a, float aRef, float b, float bRef) {
    const double da = a - aRef;
    const double db = b - bRef;
    return static_cast<float>(std::sqrt(db * db + da * da));
}

struct Match {
    int index = 0;
    float distance = kNoDistance;
};

// The first light source closest to the gains (r, b), searched from 10000 down.
Match closestSource(float r, float b) {
    Match match;
    for (int i = 0; i < kLightSources; ++i) {
        const float d = distance(r, kLightSourceTable[i].rGain, b, kLightSourceTable[i].bGain);
        if (d < match.distance) match = {i, d};
    }
    return match;
}

ExposureResult autoExposure(const BlockSums& sums, const FirmwareValues& values) {
    ExposureResult ae;
    float weightSum = 0.0f;
    float valueSum = 0.0f;
    int saturated = 0;
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column) {
            weightSum += static_cast<float>(4 * kBlockWeight);
            uint32_t largest = 0;
            for (int channel = 0; channel < kChannels; ++channel) {
                const uint32_t value = sums.at(row, column, channel);
                valueSum += static_cast<float>(kBlockWeight * value);
                if (value > largest) largest = value;
            }
            if (largest > 180) ++saturated;
        }
    ae.average = valueSum / weightSum;
    ae.delta = ae.average - values.target;
    ae.saturatedFraction = static_cast<float>(saturated) * (1.0f / (kGridSize * kGridSize));
    if (std::fabs(ae.delta) <= kStableRange) return ae;

    ae.stable = false;
    // A black frame has no exposure to scale: its gain stays 1.0 (a quotient by 0 would
    // give an infinite gain).
    float gain = ae.average == 0.0f ? 1.0f : (ae.average - ae.delta) / ae.average;
    if (gain < kMinimumGain) gain = static_cast<float>(kMinimumGain);
    const float total = (values.analogGain * values.time) * gain;
    int k = 1;
    while (k < kExposureRows && !(kExposureTable[k].time * kExposureTable[k].gain > total)) ++k;
    if (k == 1) {
        ae.outputTime = values.time * gain;
        ae.outputAnalogGain = 1.0f;
        ae.outputDigitalGain = 1.0f;
    } else {
        const ExposureRow& chosen = kExposureTable[k == kExposureRows ? kExposureRows - 1 : k - 1];
        ae.outputTime = chosen.time;
        ae.outputAnalogGain = chosen.gain;
        ae.outputDigitalGain = total / (chosen.gain * chosen.time);
    }
    ae.gainBeforeLimit = gain;
    // quirk: the exposure gain never lowers the picture; an over-exposed frame keeps 1.0.
    ae.gain = gain < 1.0f ? 1.0f : gain;
    return ae;
}

// White points and their weighted means; the gains rGain = G / R, bGain = G / B.
void measureWhitePoints(const BlockSums& sums, const FirmwareValues& values, WhiteBalanceResult& awb) {
    float weightSum = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f;
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column) {
            r = static_cast<float>(sums.at(row, column, kRed));
            g = static_cast<float>((sums.at(row, column, kGreenGr) + sums.at(row, column, kGreenGb)) >> 1);
            b = static_cast<float>(sums.at(row, column, kBlue));
            if (g < 20.0f || g > 150.0f) continue;
            // A block with R or B of 0 has infinite distances and is never white.
            const Match match = closestSource(g / r, g / b);
            if (match.distance > kWhitePointDistance) continue;
            ++awb.whitePoints;
            const float w = values.weights[match.index];
            weightSum += w;
            sumR += w * r;
            sumG += w * g;
            sumB += w * b;
        }
    if (weightSum > kMinimumWhiteWeight) {
        awb.meanR = sumR / weightSum;
        awb.meanG = sumG / weightSum;
        awb.meanB = sumB / weightSum;
        awb.rGain = awb.meanG / awb.meanR;
        awb.bGain = awb.meanG / awb.meanB;
    } else {
        // Too few white points: the line shows the last block of the raster.
        awb.meanR = r;
        awb.meanG = g;
        awb.meanB = b;
        awb.rGain = kLightSourceTable[kFallbackSource].rGain;
        awb.bGain = kLightSourceTable[kFallbackSource].bGain;
    }
}

// Weights of the light sources near the gains (r, b): the nearer, the heavier.
std::array<float, kLightSources> sourceWeights(float r, float b) {
    std::array<float, kLightSources> distances{};
    float nearSum = 0.0f;
    for (int i = 0; i < kLightSources; ++i) {
        distances[i] = distance(r, kLightSourceTable[i].rGain, b, kLightSourceTable[i].bGain);
        if (distances[i] < kNearSourceDistance) nearSum += distances[i];
    }
    float denominator = kWeightFloor;
    for (float d : distances)
        if (d < kNearSourceDistance) denominator += nearSum - d;
    std::array<float, kLightSources> weights{};
    if (denominator <= kMinimumWeightSum) {
        weights[kFallbackSource] = 1.0f;
        return weights;
    }
    for (int i = 0; i < kLightSources; ++i)
        if (distances[i] < kNearSourceDistance) weights[i] = (nearSum - distances[i]) / denominator;
    return weights;
}

WhiteBalanceResult whiteBalance(const BlockSums& sums, const FirmwareValues& values, const Gains& previous) {
    WhiteBalanceResult awb;
    measureWhitePoints(sums, values, awb);

    const Match match = closestSource(awb.rGain, awb.bGain);
    awb.best = match.index;
    awb.bestDistance = match.distance;
    float r = awb.rGain, gr = 1.0f, gb = 1.0f, b = awb.bGain;
    if (match.distance >= kWhitePointDistance) {
        const LightSource& source = kLightSourceTable[match.index];
        const float f = static_cast<float>(kWhitePointDistance / match.distance);
        r = source.rGain * (1.0f - f) + f * awb.rGain;
        b = source.bGain * (1.0f - f) + f * awb.bGain;
    }
    awb.matched = {r, gr, gb, b};

    const float dr = r - previous[0];
    const float db = b - previous[3];
    awb.delta = std::sqrt(db * db + dr * dr);
    if (awb.delta > kStableGainStep) {
        awb.stable = false;
        // quirk: the "unstable" step is taken whole, previous + (new - previous), no damping.
        r = previous[0] + dr;
        b = previous[3] + db;
    }

    awb.weights = sourceWeights(r, b);

    float smallest = kLargestGainFloor;
    for (float gain : {r, gr, gb, b})
        if (gain < smallest) smallest = gain;
    if (smallest > kNormaliseAbove && smallest < kNormaliseBelow) {
        const float scale = 1.0f / smallest;
        r *= scale;
        gr *= scale;
        gb *= scale;
        b *= scale;
    }
    awb.applied = {r, gr, gb, b};
    return awb;
}

}  // namespace

BlockWindow initialWindow(int width, int height) {
    BlockWindow window;
    window.enable = 1;
    window.blockWidth = width / kGridSize;
    window.blockWidth -= window.blockWidth & 1;
    window.blockHeight = height / kGridSize;
    window.blockHeight -= window.blockHeight & 1;
    if (window.blockWidth > 0) window.hInverse = static_cast<int32_t>(65536.0 / window.blockWidth + 0.5);
    if (window.blockHeight > 0) window.vInverse = static_cast<int32_t>(65536.0 / window.blockHeight + 0.5);
    return window;
}

FirmwareResult runFirmware(const BlockSums& sums, const FirmwareValues& values, const Gains& previous,
                           const ShadingModel& model) {
    FirmwareResult result;
    result.values = values;
    result.exposure = autoExposure(sums, values);
    result.whiteBalance = whiteBalance(sums, values, previous);
    const std::array<float, kLightSources>& weights = result.whiteBalance.weights;
    for (int i = 0; i < kLightSources; ++i) {
        for (int k = 0; k < 9; ++k) result.colourMatrix[k] += weights[i] * kLightSourceTable[i].matrix[k];
        for (int j = 0; j < kShadingChannels; ++j)
            for (int k = 0; k < kShadingGrid; ++k)
                for (int m = 0; m < kShadingGrid; ++m) result.shading[j][k][m] += weights[i] * model[i][j][k][m];
    }
    return result;
}

}  // namespace v3am
