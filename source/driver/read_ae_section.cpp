// Section AE: the exposure control's set point and histogram model, and its set-up
// when ae_enable is exactly 1.
#include "calib/aec_firmware.h"
#include "calib/calib_db_store.h"
#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/tuning_values_sections.h"

int readAeSection(IspSim& sim) {
    selectConfigSection("AE");
    hist_mode = getConfigInt("hist_mode", 1);
    set_point = getConfigInt("set_point", 80);
    ae_enable = getConfigInt("ae_enable", 0);
    // Its status does not end the configuration.
    if (ae_enable == 1) setupAec(&sim, calibDbHandle);
    return 0;
}
