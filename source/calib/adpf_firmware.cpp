// Denoise pre-filter firmware.
#include "calib/adpf_firmware.h"

#include <algorithm>
#include <cmath>

#include "calib/calib_db_store.h"
#include "calib/firmware_registers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"

namespace {

// Turns a sensor gain into an ordered list of register writes and sends that list to the
// simulator. adpfDriver reads the current mode word and passes it with the gain to adpfPlan, which
// picks a noise row, derives weights, curve and strengths, and hands the list back only when
// complete. Planning touches no register, so a failing status leaves the filter's registers alone.
// The mode word is written twice, ahead of the weights and again after the curve coefficients.
constexpr int kCoefficients = 17;
constexpr int kDistances = 6;

// One gain band. Consecutive rows share a bound, so a gain of exactly 1.5 takes the second row and
// no gain from 1.0 up to 8.5 falls between rows.
struct NoiseLevelRow {
    float low;
    float high;  // exclusive
    uint16_t coefficients[kCoefficients];
    uint16_t segmentation;  // 1 logarithmic, 2 linear
};

const NoiseLevelRow kNoiseLevelTable[] = {
    {1.0f, 1.5f, {1023, 511, 363, 297, 258, 211, 183, 163, 149, 129, 116, 106, 91, 82, 75, 69, 65}, 2},
    {1.5f, 2.5f, {724, 724, 724, 723, 658, 568, 507, 462, 427, 376, 340, 313, 273, 246, 225, 209, 196}, 2},
    {2.5f, 3.5f, {591, 591, 591, 590, 537, 464, 414, 377, 349, 307, 278, 255, 223, 201, 184, 171, 160}, 2},
    {3.5f, 4.5f, {512, 512, 512, 511, 465, 401, 358, 327, 302, 266, 241, 221, 193, 174, 159, 148, 139}, 2},
    {4.5f, 5.5f, {458, 458, 458, 457, 416, 359, 321, 292, 270, 238, 215, 198, 173, 155, 142, 132, 124}, 2},
    {5.5f, 6.5f, {418, 418, 418, 417, 380, 328, 293, 267, 247, 217, 196, 181, 158, 142, 130, 121, 113}, 2},
    {6.5f, 7.5f, {387, 387, 387, 386, 352, 303, 271, 247, 228, 201, 182, 167, 146, 131, 120, 112, 105}, 2},
    {7.5f, 8.5f, {362, 362, 362, 361, 329, 284, 253, 231, 214, 188, 170, 156, 137, 123, 113, 105, 98}, 2},
};

// These enter exp(-d / 2s^2) as they are, so they act as squared distances of a Gaussian.
const float kGreenDistances[kDistances] = {2, 4, 9, 16, 19, 32};
const float kRedBlueDistances[kDistances] = {4, 8, 16, 20, 38, 52};

// The fixed filter configuration.
constexpr uint16_t kSigmaGreen = 4;
constexpr uint16_t kSigmaRedBlue = 4;
constexpr float kStrengthFactor = 1.0f;
constexpr float kStrengthOffset = 0.0f;
constexpr float kStrengthLimit = 2.0f;
constexpr float kStrengthNumerator = 64.0f;
constexpr float kNoiseFunctionGains[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr uint32_t kModeBase = 0x81;  // enable, filter type 5 (bits 7-9 = 1), kind 2, all channels
constexpr uint32_t kModeLinearSegments = 0x40;

// Weights of the six distances for sigma s: (int)(min((float)(exp(-d / 2s^2) * 16), 16) + 0.5).
int spatialWeights(uint16_t sigma, const float distances[kDistances], uint32_t weights[kDistances]) {
    if (sigma == 0) return 11;
    const double twoSigmaSquared = 2.0 * static_cast<double>(static_cast<uint32_t>(sigma) * sigma);
    for (int i = 0; i < kDistances; ++i) {
        const float w = static_cast<float>(std::exp(-static_cast<double>(distances[i]) / twoSigmaSquared) * 16.0);
        // With sigma 4 the divisor is 32: distance 2 gives 15.03 and weight 15, distance 32 gives
        // 5.89 and weight 6.
        weights[i] = static_cast<uint32_t>(static_cast<int32_t>(std::min(w, 16.0f) + 0.5f));
        if (weights[i] > 31) return kCalibDbOutOfRange;
    }
    return kCalibDbOk;
}

// The first distance lands in the low byte: green weights 15, 14, 12, 10 pack to 0x0A0C0E0F.
uint32_t weightWord(const uint32_t* w) { return w[3] << 24 | w[2] << 16 | w[1] << 8 | w[0]; }

}  // namespace

int adpfPlan(float gain, uint32_t previousMode, std::vector<AdpfWrite>* writes) {
    writes->clear();
    // The negated comparison also turns away NaN, which gain < 1.0f would let through.
    if (!(gain >= 1.0f)) return kCalibDbInvalidArgument;
    const NoiseLevelRow* row = nullptr;
    for (const NoiseLevelRow& candidate : kNoiseLevelTable) {
        if (candidate.low <= gain && gain < candidate.high) {
            row = &candidate;
            break;
        }
    }
    // Beyond the table the filter stays off rather than being programmed with zero levels.
    if (!row) return kCalibDbOutOfRange;

    uint32_t green[kDistances];
    uint32_t redBlue[kDistances];
    if (const int status = spatialWeights(kSigmaGreen, kGreenDistances, green)) return status;
    if (const int status = spatialWeights(kSigmaRedBlue, kRedBlueDistances, redBlue)) return status;

    std::vector<AdpfWrite> plan;
    // Only the segmentation bit of the previous mode is carried over, so it does not change until
    // the new coefficients have been written.
    uint32_t mode = kModeBase | (previousMode & kModeLinearSegments);
    plan.push_back({reg::ISP_DPF_MODE, mode});
    plan.push_back({reg::ISP_DPF_S_WEIGHT_G_1_4, weightWord(green)});
    plan.push_back({reg::ISP_DPF_S_WEIGHT_G_5_6, green[5] << 8 | green[4]});
    plan.push_back({reg::ISP_DPF_S_WEIGHT_RB_1_4, weightWord(redBlue)});
    plan.push_back({reg::ISP_DPF_S_WEIGHT_RB_5_6, redBlue[5] << 8 | redBlue[4]});

    const uint32_t gainPorts[4] = {reg::ISP_DPF_NF_GAIN_R, reg::ISP_DPF_NF_GAIN_GR, reg::ISP_DPF_NF_GAIN_GB,
                                   reg::ISP_DPF_NF_GAIN_B};
    for (int i = 0; i < 4; ++i) {
        // 15.995 * 256 + 0.5 truncates to 4095, the largest 12-bit code; a gain of 1.0 gives 256.
        if (!(kNoiseFunctionGains[i] <= 15.995f)) return kCalibDbOutOfRange;
        // x256, 12 bits
        const auto code = static_cast<uint16_t>(static_cast<int32_t>(kNoiseFunctionGains[i] * 256.0f + 0.5f));
        if (code > 0xFFF) return kCalibDbOutOfRange;
        plan.push_back({gainPorts[i], code});
    }
    for (int i = 0; i < kCoefficients; ++i) {
        // Table values are four times the register's scale: 1023 is written as 255.
        const uint32_t coefficient = row->coefficients[i] >> 2u;
        if (coefficient >= 1024) return kCalibDbOutOfRange;
        plan.push_back({reg::ISP_DPF_NLL_COEFF_0 + 4u * static_cast<uint32_t>(i), coefficient});
    }
    // The row decides the final segmentation bit whatever the previous mode held; a linear row
    // ends with mode 0xC1.
    if (row->segmentation == 1) mode &= ~kModeLinearSegments;
    else if (row->segmentation == 2) mode |= kModeLinearSegments;
    else return kCalibDbOutOfRange;
    plan.push_back({reg::ISP_DPF_MODE, mode});

    float f = std::sqrt(gain * kStrengthFactor) + kStrengthOffset;
    // The inverse falls from 64 at gain 1 to 43 at 2.25 and stays at 32 from gain 4 up. The gain
    // is at least 1 here, which keeps the divisor f away from zero.
    if (!(f < kStrengthLimit)) f = kStrengthLimit;
    const auto inverse = static_cast<uint32_t>(static_cast<int32_t>(kStrengthNumerator / f + 0.5f));
    plan.push_back({reg::ISP_DPF_INV_STREN_R, inverse});
    plan.push_back({reg::ISP_DPF_INV_STREN_G, inverse});
    plan.push_back({reg::ISP_DPF_INV_STREN_B, inverse});
    *writes = std::move(plan);
    return kCalibDbOk;
}

int adpfDriver(IspSim* sim, float gain) {
    if (!sim) return kCalibDbNoRecord;
    std::vector<AdpfWrite> writes;
    const uint32_t previousMode = firmwareRegister(*sim, reg::ISP_DPF_MODE);
    if (const int status = adpfPlan(gain, previousMode, &writes)) return status;
    for (const AdpfWrite& write : writes) writeRegisterLogged(sim, write.address, write.value);
    return kCalibDbOk;
}
