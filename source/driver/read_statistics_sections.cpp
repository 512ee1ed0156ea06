// Sections V3AM and VSM and the histogram defaults: the combined 3A stage's firmware
// values, the video-stabilisation measurement (0x2F00-0x2F18) and the histogram
// window and weights (0x2400-0x2410, 0x2454-0x246C).
#include <cstdint>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/tuning_conversions.h"

namespace {

// 25 is 3 * 8 + 1: the step sits just above three mode bits.
constexpr uint32_t kHistogramMode1Step3 = 25;  // ISP_HIST_PROP: mode 1, sampling step 3
constexpr uint32_t kWeightsOne = 0x01010101;    // four sub-windows of weight 1 per word
// Six words of four weights cover 24 of the 25 sub-windows; ISP_HIST_WEIGHT_44 takes the last one.
constexpr int kWeightWords = 6;                 // 0x2454-0x2468
constexpr int kHistogramGrid = 5;               // 5 x 5 sub-windows

}  // namespace

int readV3amSection(IspSim&) {
    selectConfigSection("V3AM");
    V3AM_enable = getConfigInt("V3AM_enable", 0);
    V3AM_ae_time = tuning::narrowToFloat(getConfigDouble("V3AM_ae_time", 0.02));
    V3AM_ae_again = tuning::narrowToFloat(getConfigDouble("V3AM_ae_again", 1.0));
    V3AM_ae_dgain = tuning::narrowToFloat(getConfigDouble("V3AM_ae_dgain", 1.0));
    V3AM_ae_target = tuning::narrowToFloat(getConfigDouble("V3AM_ae_target", 50.0));
    // Row order is the index into V3AM_awb_weights, so moving a row would give its weight to
    // another light source. Keeping key and default in one row lets a single loop read them all;
    // only the last source defaults to 0.2 instead of 1.0.
    static const struct {
        const char* key;
        double defaultValue;
    } kWeights[kV3amLightSources] = {
        {"V3AM_awb_d50", 1.0}, {"V3AM_awb_d65", 1.0}, {"V3AM_awb_tl84", 1.0},
        {"V3AM_awb_cwf", 1.0}, {"V3AM_awb_a", 1.0},   {"V3AM_awb_h", 0.2},
    };
    for (int i = 0; i < kV3amLightSources; ++i) {
        V3AM_awb_weights[i] = tuning::narrowToFloat(getConfigDouble(kWeights[i].key, kWeights[i].defaultValue));
    }
    return 0;
}

// Reads no key, so the selected section does not matter, but simConfig must already hold the frame
// size.
int programHistogramDefaults(IspSim& sim) {
    writeRegisterLogged(&sim, reg::ISP_HIST_PROP, kHistogramMode1Step3);
    writeRegisterLogged(&sim, reg::ISP_HIST_H_OFFS, 0);
    writeRegisterLogged(&sim, reg::ISP_HIST_V_OFFS, 0);
    // The configured frame size, not that of a loaded file.
    writeRegisterLogged(&sim, reg::ISP_HIST_H_SIZE, static_cast<uint32_t>(simConfig.width / kHistogramGrid));
    // Integer division drops the remainder: height 1080 gives 216 rows per sub-window, and 1082
    // gives 216 too, leaving the last two rows outside the grid because the offsets are 0.
    writeRegisterLogged(&sim, reg::ISP_HIST_V_SIZE, static_cast<uint32_t>(simConfig.height / kHistogramGrid));
    for (int k = 0; k < kWeightWords; ++k) {
        writeRegisterLogged(&sim, reg::ISP_HIST_WEIGHT_00TO30 + 4u * k, kWeightsOne);
    }
    // The last word holds a single weight, so it gets 1 and not kWeightsOne, which would also fill
    // the three bytes above it.
    writeRegisterLogged(&sim, reg::ISP_HIST_WEIGHT_44, 1);
    return 0;
}

int readVsmSection(IspSim& sim) {
    selectConfigSection("VSM");
    const int measure = getConfigInt("vsm_meas_en", 0);
    static const struct {
        const char* key;
        uint32_t address;
    } kWindow[] = {
        {"vsm_h_offs", reg::ISP_VSM_H_OFFS},       {"vsm_v_offs", reg::ISP_VSM_V_OFFS},
        {"vsm_h_size", reg::ISP_VSM_H_SIZE},       {"vsm_v_size", reg::ISP_VSM_V_SIZE},
        {"vsm_h_segments", reg::ISP_VSM_H_SEGMENTS}, {"vsm_v_segments", reg::ISP_VSM_V_SEGMENTS},
    };
    // The size and both loop bounds must match the six rows of kWindow.
    int values[6];
    for (int i = 0; i < 6; ++i) values[i] = getConfigInt(kWindow[i].key, 0);
    // Values go out as configured, with no range limit; a negative one is written as its 32-bit
    // two's complement pattern.
    for (int i = 0; i < 6; ++i) writeRegisterLogged(&sim, kWindow[i].address, static_cast<uint32_t>(values[i]));
    // The interrupt enable (bit 1) follows the measurement enable.
    const uint32_t m = static_cast<uint32_t>(measure);
    // Written last, so the window registers already hold this run's values when the measurement is
    // enabled. vsm_meas_en 1 gives 3 (both bits), 0 gives 0.
    writeRegisterLogged(&sim, reg::ISP_VSM_MODE, m | (m << 1));
    return 0;
}
