// 2-D denoise set-up of the frame start.
#include "driver/frame_denoise2d.h"

#include <cmath>

#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"

namespace {

// Turns a denoise sigma into 60 weights of 12 bits and writes them to the weight registers.
// programDenoise2dWeights drives the chain: denoise2dWeights picks the fixed table or computes an
// exponential fall-off, packDenoise2dWeights folds five weights into two words, and each word goes
// out as one logged register write.
constexpr std::array<uint32_t, kDenoise2dWeights> kFixedWeights = {
    4095, 3577, 3123, 2727, 2381, 2079, 1816, 1585, 1384, 1209, 1056, 922, 805, 703, 614,
    536,  468,  409,  357,  312,  272,  238,  207,  181,  158,  138,  121, 105, 92,  80,
    70,   61,   53,   47,   41,   36,   31,   27,   24,   21,   18,   16,  14,  12,  11,
    9,    8,    7,    6,    5,    5,    4,    4,    3,    3,    2,    2,   2,   2,   1};

constexpr uint32_t kMaxWeight = 4095;  // 12-bit weights

}  // namespace

std::array<uint32_t, kDenoise2dWeights> denoise2dWeights(double sigma) {
    if (sigma > kDenoise2dFixedTableSigma) return kFixedWeights;
    std::array<uint32_t, kDenoise2dWeights> weights{};
    weights[0] = kMaxWeight;
    // For sigma 2, q is 1.2 and w[1] = trunc(4096 * exp(-1 / 1.44)) = 2045. Sigma 0 makes the
    // exponent minus infinity, so every weight after w[0] is 0.
    const float q = static_cast<float>(0.3 * sigma * sigma);
    for (int k = 1; k < kDenoise2dWeights; ++k) {
        const float weight = 4096.0f * std::exp(-static_cast<float>(k) / (q * q));
        // A sigma that is not a number gives weight 0 rather than an undefined conversion.
        weights[k] = weight >= static_cast<float>(kMaxWeight) ? kMaxWeight
                     : weight > 0.0f                         ? static_cast<uint32_t>(weight)
                                                             : 0u;
    }
    return weights;
}

std::array<uint32_t, kDenoise2dWeightWords> packDenoise2dWeights(const std::array<uint32_t, kDenoise2dWeights>& w) {
    std::array<uint32_t, kDenoise2dWeightWords> words{};
    for (int n = 0; n < kDenoise2dWeightWords / 2; ++n) {
        // The last group starts at k = 55 and ends at w[59]. Weights are not masked, so one above
        // 4095 would spill into its neighbour's bits.
        const int k = 5 * n;
        // The middle weight is split: its top six bits go with the first word.
        words[2 * n] = w[k] | w[k + 1] << 12 | (w[k + 2] >> 6) << 24;
        words[2 * n + 1] = w[k + 3] | w[k + 4] << 12 | (w[k + 2] & 0x3F) << 24;
    }
    return words;
}

void programDenoise2dWeights(IspSim* sim, double sigma) {
    const std::array<uint32_t, kDenoise2dWeightWords> words = packDenoise2dWeights(denoise2dWeights(sigma));
    for (int n = 0; n < kDenoise2dWeightWords; ++n) writeRegisterLogged(sim, reg::ISP_DENOISE2D_WEIGHT_0 + 4u * n, words[n]);
}
