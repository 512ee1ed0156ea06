// Auto-exposure control loop.
#include "calib/aec_control.h"

#include <cmath>
#include <cstdlib>

#include "driver/shared/tuning_conversions.h"

namespace aec {

namespace {

constexpr float kTiny = 1.0f / 8388608.0f;  // 2^-23: floor of every divisor of the search
constexpr float kSearchTolerance = 0.001f;
constexpr int kMaxSearchPasses = 101;
// Every pixel clips at bin position 15.5 (248 on the 8-bit scale).
constexpr float kClipPosition = 15.5f;

constexpr int kTop[] = {0, 1, 2, 3, 4};
constexpr int kBottom[] = {20, 21, 22, 23, 24};
constexpr int kLeft[] = {5, 6, 10, 15};
constexpr int kRight[] = {8, 9, 14, 19};
constexpr int kCentre[] = {7, 11, 12, 13, 16, 17, 18};

template <size_t N>
int regionSum(const std::array<uint8_t, kBlockCount>& means, const int (&blocks)[N]) {
    int sum = 0;
    for (int i : blocks) sum += means[i];
    return sum;
}

float minFloat(float a, float b) { return a < b ? a : b; }
float maxFloat(float a, float b) { return a > b ? a : b; }

// Share of bin i in the histogram, on the 8-bit scale (bin counts << 4 as the
// firmware forms them: an unsigned 32-bit shift).
float binShare(uint32_t bin, uint32_t total) {
    return static_cast<float>(bin << 4) / static_cast<float>(total);
}

}  // namespace

AecSettings defaultAecSettings(int setPoint) {
    return {static_cast<float>(setPoint), 1.0f, 0.1f, 0.1f};
}

void initialiseAecContext(AecContext* ctx, const AecSettings& settings, int configuredSetPoint) {
    *ctx = AecContext{};
    ctx->exposure = 100.0f;
    ctx->setPoint = settings.setPoint;
    ctx->target = static_cast<float>(configuredSetPoint);
    ctx->clmTolerance = settings.clmTolerance;
    ctx->dampOver = settings.dampOver;
    ctx->dampUnder = settings.dampUnder;
}

int evaluateScene(AecContext* ctx, const std::array<uint8_t, kBlockCount>& means) {
    float sum = 0.0f;
    for (uint8_t v : means) sum += static_cast<float>(v);
    ctx->meanLuma = sum / 25.0f;
    if (ctx->meanLuma == 0.0f) return kAecOutOfRange;

    ctx->topMean = static_cast<float>(regionSum(means, kTop)) / 5.0f;
    ctx->bottomMean = static_cast<float>(regionSum(means, kBottom)) / 5.0f;
    ctx->leftMean = static_cast<float>(regionSum(means, kLeft)) * 0.25f;
    ctx->rightMean = static_cast<float>(regionSum(means, kRight)) * 0.25f;
    ctx->centreMean = static_cast<float>(regionSum(means, kCentre)) / 7.0f;
    ctx->weightedMean = (ctx->bottomMean * 5.0f + ctx->centreMean * 7.0f) / 12.0f;

    // Backlight contrast between the upper/side regions and the lower/centre ones,
    // each sum truncated to an integer. The difference is a true absolute value: taken
    // as an unsigned difference, a centre brighter by one level would read as a
    // contrast of 2^32 - 1 and force full backlight weighting.
    const float side = ctx->leftMean > ctx->rightMean ? ctx->leftMean : ctx->rightMean;
    const int64_t upper = tuning::truncToInt32(side + ctx->topMean);
    const int64_t lower = tuning::truncToInt32(ctx->bottomMean + ctx->centreMean);
    ctx->contrast = static_cast<float>(std::llabs(upper - lower));

    float w;
    if (ctx->contrast < 10.0f) w = 0.0f;
    else if (ctx->contrast > 100.0f) w = 1.0f;
    else w = (ctx->contrast - 10.0f) / 90.0f;
    ctx->contrastWeight = w;

    // Block means rescaled so the centre-weighted mean lands on the set point.
    float scaledSum = 0.0f;
    for (uint8_t v : means) {
        scaledSum += minFloat(static_cast<float>(v) * ctx->setPoint / ctx->weightedMean, 255.0f);
    }
    ctx->blendedTarget = scaledSum / 25.0f;
    ctx->target = ((1.0f - w) * ctx->setPoint) + ((ctx->blendedTarget) * w);
    return kAecOk;
}

int controlExposure(AecContext* ctx, const std::array<uint32_t, kBinCount>& bins, int histMode,
                    float* digitalGain) {
    ctx->histogram = bins;
    ctx->error = std::fabs(ctx->target - ctx->meanLuma) / ctx->target;
    if (ctx->error < 0.0f) return kAecOutOfRange;

    float newExposure = ctx->exposure;
    if (ctx->error > ctx->clmTolerance / 100.0f) {
        uint32_t total = 0;
        for (uint32_t bin : bins) total += bin;  // unsigned, wraps like the firmware's sum
        ctx->histTotal = total == 0 ? 1u : total;
        float histMean = 0.0f;
        for (int i = 0; i < kBinCount; ++i) {
            histMean += binShare(bins[i], ctx->histTotal) * (static_cast<float>(i) + 0.5f);
        }
        ctx->histMean = histMean > 0.0f ? histMean : 1.0f;

        const float e0 = ctx->exposure;
        const float t = maxFloat(ctx->target, kTiny);
        const float m = maxFloat(ctx->meanLuma, kTiny);
        const float hm = maxFloat(ctx->histMean, kTiny);
        float e = e0;
        if (histMode != 0) {
            // Brightness grows linearly with exposure; every pixel clips at 15.5.
            const float r = m / hm;
            if (std::fabs(t - hm) / t > kSearchTolerance) {
                for (int pass = 0; pass < kMaxSearchPasses; ++pass) {
                    const float s = e * r / e0;
                    float predicted = 0.0f;
                    for (int i = 0; i < kBinCount; ++i) {
                        const float position = minFloat((static_cast<float>(i) + 0.5f) * s, kClipPosition);
                        ctx->binPositions[i] = position;
                        if (!(position > 0.0f)) return kAecOutOfRange;
                        predicted += binShare(bins[i], ctx->histTotal) * position;
                    }
                    predicted = maxFloat(predicted, kTiny);
                    e = t / predicted * e;
                    if (std::fabs(t - predicted) / t <= kSearchTolerance) break;
                }
            }
        } else if (std::fabs(t - m) / t > kSearchTolerance) {
            for (int pass = 0; pass < kMaxSearchPasses; ++pass) {
                const float luma = e * m / e0;
                e = t / luma * e;
                if (std::fabs(t - luma) / t <= kSearchTolerance) break;
            }
        }
        newExposure = e;
    }

    const float d = ctx->meanLuma > ctx->target ? ctx->dampOver : ctx->dampUnder;
    ctx->exposure = (1.0f - d) * newExposure + d * ctx->exposure;
    if (ctx->exposure < 0.0f) return kAecOutOfRange;
    *digitalGain = ctx->exposure / 100.0f;
    return kAecOk;
}

}  // namespace aec
