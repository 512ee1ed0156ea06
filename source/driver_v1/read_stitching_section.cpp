// Section STITCHING of the earlier program: one extension of the stitched range, no
// motion keys, ratios before the exposure gains.
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/tuning_frontend_codes.h"
#include "driver/tuning_register_writes.h"
#include "driver_v1/v1_readers.h"
#include "driver/shared/v1_tuning_values.h"

namespace {

constexpr int kMaxSensorType = 6;
constexpr int kMaxExtendBit = 10;
// The stitching stage divides by 1024 - (bls_a >> 10): a level of 2^20 or more leaves
// no range.
constexpr int kBlackLevelLimit = 1 << 20;

// bls_a of the BLS section, read ahead of its reader; refused when it leaves the
// stitching no range. STITCHING is current again afterwards.
bool blackLevelLeavesRange() {
    selectConfigSection("BLS");
    const int level = getConfigInt("bls_a", 0);
    const bool fits = level < kBlackLevelLimit;
    if (!fits)
        refuseConfigValue("bls_a",
                          "leaves the stitching no range (at most " + std::to_string(kBlackLevelLimit - 1) + ")");
    selectConfigSection("STITCHING");
    return fits;
}

}  // namespace

namespace v1 {

int readStitchingSection(IspSim& sim) {
    selectConfigSection("STITCHING");
    stitching_enable = getConfigInt("stitching_enable", 0);
    configuredStitchingMode = getConfigInt("stitching_mode", 0);
    // This section's own sensor_type (the HDR mode), apart from the SENSOR key.
    const int hdrSensorType = getConfigInt("sensor_type", 0);
    // The stitching stage runs only when enabled; then its mode and range must be sound.
    if (stitching_enable != 0) {
        if (hdrSensorType < 0 || hdrSensorType > kMaxSensorType) {
            refuseConfigValue("sensor_type", "not an HDR mode 0.." + std::to_string(kMaxSensorType));
            return refusedConfigValues();
        }
        if (!blackLevelLeavesRange()) return refusedConfigValues();
    }

    writeStitchingControl(sim, hdrSensorType);

    extend_bit = getConfigIntegerWithin("extend_bit", 0, 0, kMaxExtendBit);
    readStitchingRatiosAndTransitions(0.9, 0.95);

    stitchingVsNormFactor = tuning::stitchingVsNormFactor(hdrSensorType, extend_bit, extend_bit, ratioLS, ratioLSVS);
    std::printf("HDR_fw_ext_bit %d HDR vs_combine_ratio %f ratioLS %f ratioLSVS %f\n\n", extend_bit,
                stitchingVsNormFactor, ratioLS, ratioLSVS);

    const StitchingRatioWords ratios = stitchingRatioWords();
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LS, ratios.ls);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LS_SHD, ratios.ls);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LSVS, ratios.lsvs);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LSVS_SHD, ratios.lsvs);

    readStitchingExposureGains(sim);
    return 0;
}

}  // namespace v1
