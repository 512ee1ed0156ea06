// Sections DENOISE3D and DENOISE2D: the 3-D denoise driver values (0x3700 bit 0) and
// the 2-D denoise enable and strengths (0x3A00, 0x3A04).
#include <cstdint>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/report.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/tuning_register_writes.h"

namespace {

constexpr int kStrengthMax = 127;  // 7-bit strength fields

// A strength of the 2-D denoise: above 127 it is used as 127, with a warning; a negative
// one cannot be written (its field would hold its low seven bits) and is refused.
int readStrength(const char* key, int defaultValue) {
    const int strength = getConfigInt(key, defaultValue);
    if (strength >= 0) return limitConfigInteger(key, strength, 0, kStrengthMax);
    refuseConfigValue(key, "must be 0 or more (a 7-bit field: above 127 it is used as 127)");
    return defaultValue;
}

}  // namespace

int readDenoise3dSection(IspSim& sim) {
    writeReportLine("\n\n-------------------------[Module: Denoise3D]-------------------------\n");
    denoise3dDriverMode = 1;
    selectConfigSection("DENOISE3D");
    denoise3dSensorGain = sensorGain;
    const int enable = getConfigInt("Denoise3D_enable", 0);
    // The stage always runs; disabled, its strengths are 0 instead.
    tuning::orRegisterLogged(sim, reg::ISP_DENOISE3D_CTRL, 1u);
    writeReportLine("Denoise3D_enable:%d\n", enable);
    if (enable != 0) {
        denoise3dStrength = getConfigInt("strength", 100);
        thr_edge_inv_factor = getConfigInt("thr_edge_inv_factor", 0);
        thr_motion_inv_factor = getConfigInt("thr_motion_inv_factor", 64);
        denoise3dEdgeVUpper = 64;
        DENOISE3D_thr_delta_t_factor = getConfigInt("DENOISE3D_thr_delta_t_factor", 16);
        writeReportLine("strength:%d\n", denoise3dStrength);
        writeReportLine("thr_edge_inv_factor:%d\n", thr_edge_inv_factor);
        writeReportLine("thr_motion_inv_factor:%d\n", thr_motion_inv_factor);
        writeReportLine("DENOISE3D_thr_delta_t_factor:%d\n", DENOISE3D_thr_delta_t_factor);
    } else {
        denoise3dStrength = 0;
        thr_edge_inv_factor = 0;
        thr_motion_inv_factor = 0;
        denoise3dEdgeVUpper = 0;
    }
    return 0;
}

int readDenoise2dSection(IspSim& sim) {
    // The WDR4 reader ran first and left its enable in the firmware configuration.
    const int wdr4Enable = wdr3FirmwareConfig.enable;
    selectConfigSection("DENOISE2D");
    const int enable = getConfigInt("DENOISE2D_enable", 0);
    denoise2dSigma = getConfigDouble("sigma", 0.0);
    pregamma_strength = readStrength("pregamma_strength", wdr4Enable != 0 ? 0 : kStrengthMax);
    const int strength = readStrength("strength", 80);
    if (enable != 0) {
        writeRegisterLogged(&sim, reg::ISP_DENOISE2D_CTRL, 1);
        // strength in bits 0-6, pregamma strength in bits 7-13
        writeRegisterLogged(&sim, reg::ISP_DENOISE2D_STRENGTH,
                            (static_cast<uint32_t>(pregamma_strength) & 0x7Fu) << 7 |
                                (static_cast<uint32_t>(strength) & 0x7Fu));
    }
    return 0;
}
