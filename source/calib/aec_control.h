// Auto-exposure control loop: scene evaluation from the 25 exposure-measurement block
// means and the exposure search over the 16 histogram bins, in single precision.
#pragma once

#include <array>
#include <cstdint>

namespace aec {

constexpr int kBlockCount = 25;  // 5 x 5 grid, index = 5 * row + column, row 0 at the top
constexpr int kBinCount = 16;

// Settings the control starts from (the calibration store's AEC entry, or defaults).
struct AecSettings {
    float setPoint;      // base brightness target, 8-bit scale
    float clmTolerance;  // percent of the target
    float dampOver;      // damping when the scene is brighter than the target
    float dampUnder;     // damping otherwise
};

// Built-in settings used without a calibration store: the configured set point,
// tolerance 1 %, damping 0.1 both ways.
AecSettings defaultAecSettings(int setPoint);

// The exposure control's cross-frame state.
struct AecContext {
    float exposure;  // percent of the starting exposure
    float setPoint;
    float target;  // active target, replaced by every scene evaluation
    float clmTolerance;
    float dampOver;
    float dampUnder;
    float meanLuma;  // mean of the 25 block means of the last evaluation
    float error;     // relative error of the last control step
    std::array<uint32_t, kBinCount> histogram;
    uint32_t histTotal;  // at least 1
    float histMean;      // on the 8-bit scale
    std::array<float, kBinCount> binPositions;
    // Centre weighting of the last evaluation.
    float topMean;
    float bottomMean;
    float leftMean;
    float rightMean;
    float centreMean;
    float weightedMean;
    float contrast;
    float contrastWeight;
    float blendedTarget;
};

// Fresh state: exposure 100 %, the settings, and the configured set point as target.
void initialiseAecContext(AecContext* ctx, const AecSettings& settings, int configuredSetPoint);

constexpr int kAecOk = 0;
constexpr int kAecOutOfRange = 6;

// Backlight-corrected target from the block means (low byte of each register).
// 6 when their mean is 0 (meanLuma is stored first, the target kept).
int evaluateScene(AecContext* ctx, const std::array<uint8_t, kBlockCount>& means);

// Exposure step towards the target from the histogram bins; on success the new
// digital gain (exposure / 100) is stored in *digitalGain. 6 for a negative error,
// a non-positive bin position or a negative exposure.
int controlExposure(AecContext* ctx, const std::array<uint32_t, kBinCount>& bins, int histMode,
                    float* digitalGain);

}  // namespace aec
