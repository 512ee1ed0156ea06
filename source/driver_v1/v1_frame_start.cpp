// Frame-start pieces of the earlier program.
#include "driver_v1/v1_frame_start.h"

#include <cmath>

#include "driver/frame_start.h"
#include "driver/frame_tone_curve.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/v1_tuning_values.h"

namespace {
constexpr double kMaxWeight = 4095.0;
}  // namespace

namespace v1 {

// Overwrites the limits that readWdr3Section took from keys, so the DEFOG values hold from here
// on.
void applyDefogSettings(IspSim* sim) {
    wdr3CurveUpdate = 1;
    // The limits fall as the gain rises: a sensorGain of 8 gives a strength of 128 - 32 = 96 and a
    // maximum gain of 64 - 16 = 48. From a gain of 32 on, the floors 0 and 1 apply.
    WDR3_strength_fw = defogLimit(0, 128.0f - 4.0f * sensorGain);
    WDR3_max_gain_fw = defogLimit(1, 64.0f - 2.0f * sensorGain);
    WDR3_global_strength_fw = 0;
    programDefogColourProcessing(sim);
    GWDR_enable = 0;
}

std::array<uint32_t, kDenoise2dWeights> gaussianDenoise2dWeights(double sigma) {
    const double spread = sigma * 2.0 * sigma;
    std::array<uint32_t, kDenoise2dWeights> weights{};
    for (int i = 0; i < kDenoise2dWeights; ++i) {
        // Adding 0.5 makes the later truncation round to nearest: with sigma 2 the spread is 8,
        // and i = 2 gives exp(-0.5) * 4095 + 0.5 = 2484.2, stored as 2484.
        const double weight = std::exp(-static_cast<double>(i * i) / spread) * kMaxWeight + 0.5;
        // For i = 0 the sum is 4095.5, which the cap brings to 4095. With sigma 0 that entry is 0
        // / 0; both comparisons are then false, so the undefined conversion of a NaN is avoided
        // and 0 is stored.
        weights[i] = weight >= kMaxWeight ? static_cast<uint32_t>(kMaxWeight)
                     : weight > 0.0       ? static_cast<uint32_t>(weight)
                                          : 0u;
    }
    return weights;
}

void programDenoise2dWeights(IspSim* sim, double sigma) {
    const std::array<uint32_t, kDenoise2dWeightWords> words = packDenoise2dWeights(gaussianDenoise2dWeights(sigma));
    for (int n = 0; n < kDenoise2dWeightWords; ++n)
        writeRegisterLogged(sim, reg::ISP_DENOISE2D_WEIGHT_0_SHD + 4u * n, words[n]);
}

}  // namespace v1
