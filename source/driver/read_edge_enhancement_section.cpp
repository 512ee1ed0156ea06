// Section EDGE_ENHANCEMENT: the edge-enhancement stage's driver values (no register).
#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/tuning_conversions.h"

// Reads its keys from whichever section is selected when it is called, so a caller must select one
// first. Besides the keys it sets eeDriverMode to 1 and copies sensorGain, which must therefore
// already hold this run's value.
void readEdgeEnhancementKeys() {
    edge_enhan_enable = getConfigInt("edge_enhan_enable", 0);
    edge_enhan_strength = getConfigInt("edge_enhan_strength", 128);
    eeDriverMode = 1;
    eeSensorGain = sensorGain;
    edge_enhan_uv_gain = getConfigInt("edge_enhan_uv_gain", 512);
    edge_enhan_y_gain = getConfigInt("edge_enhan_y_gain", 10000);
    edge_enhan_more_detail = getConfigInt("edge_enhan_more_detail", 1800);
    EE_y_up_gain_fw = getConfigInt("EE_y_up_gain_fw", 10000);
    EE_y_down_gain_fw = getConfigInt("EE_y_down_gain_fw", 10000);
}

int readEdgeEnhancementSection(IspSim&) {
    selectConfigSection("EDGE_ENHANCEMENT");
    readEdgeEnhancementKeys();
    // These three factors are read outside readEdgeEnhancementKeys, so another caller of that
    // function does not set them. The keys are parsed as double and narrowed to float for storage.
    EE_contrast = tuning::narrowToFloat(getConfigDouble("EE_contrast", 1.0));
    EE_saturation = tuning::narrowToFloat(getConfigDouble("EE_saturation", 1.0));
    EE_saturation_dark = tuning::narrowToFloat(getConfigDouble("EE_saturation_dark", 0.0));
    return 0;
}
