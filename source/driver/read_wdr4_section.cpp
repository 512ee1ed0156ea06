// Section WDR4: the WDR3 block tone mapping's enable (0x3500), its stage values and
// the configuration of its firmware.
#include <cstdint>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/tuning_register_writes.h"

namespace {
constexpr uint32_t kAemMeasureBayerInput = 4;  // aem_conf bit 2: measure the raw Bayer side input
}  // namespace

int readWdr4Section(IspSim& sim) {
    selectConfigSection("WDR4");
    const int enable = getConfigInt("WDR4_enable", 1);
    WDR4_global_strength = getConfigInt("WDR4_global_strength", 64);
    writeRegisterLogged(&sim, reg::ISP_WDR3_CTRL, static_cast<uint32_t>(enable));
    const int useDriver = getConfigInt("WDR4_use_driver", 0);

    wdr4ExposureRatio = tuning::truncToInt32((1.0 / ratioLS) * ratioLSVS);
    wdr4RatioLsvs = tuning::truncToInt32(ratioLSVS);
    WDR4_high_strength = getConfigInt("WDR4_high_strength", 60);
    if (stitching_enable == 0) {
        // Linear input: the low-strength key steers the linear curve instead.
        wdr4LinearLowStrength = getConfigInt("WDR4_low_strength", 4);
        WDR4_low_strength = 0;
        WDR4_strength = 128;
    } else {
        WDR4_strength = getConfigInt("WDR4_strength", 128);
        WDR4_low_strength = getConfigInt("WDR4_low_strength", 90);
        wdr4LinearLowStrength = 0;
    }
    WDR4_contrast = getConfigInt("WDR4_contrast", 128);
    WDR4_flat_strength = getConfigInt("WDR4_flat_strength", 1);
    WDR4_flat_thr = getConfigInt("WDR4_flat_thr", 1);
    if (stitching_enable == 0) {
        wdr4ExposureRatio = 0;
        wdr4RatioLsvs = 1;
    }
    if (enable != 0) tuning::orRegisterLogged(sim, reg::AEM_CONF, kAemMeasureBayerInput);

    wdr3FirmwareConfig = {enable, wdr3DefaultStrength, wdr3DefaultMaxGain, WDR4_global_strength, useDriver};
    wdr4CurveUpdate = useDriver != 0 ? 0 : enable;
    return 0;
}
