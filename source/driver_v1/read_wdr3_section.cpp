// Section WDR3: the Bayer tone mapping's enable and the configuration of its firmware,
// whose limits come from keys.
#include <cstdint>

#include "driver/config_access.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/tuning_register_writes.h"
#include "driver_v1/v1_readers.h"
#include "driver/shared/v1_tuning_values.h"

namespace {
constexpr uint32_t kAemMeasureBayerInput = 4;  // aem_conf bit 2: measure the Bayer side input
}  // namespace

namespace v1 {

int readWdr3Section(IspSim& sim) {
    selectConfigSection("WDR3");
    const int enable = getConfigInt("WDR3_enable", 1);
    WDR3_strength_fw = getConfigInt("WDR3_strength_fw", 84);
    WDR3_max_gain_fw = getConfigInt("WDR3_max_gain_fw", 32);
    WDR3_global_strength_fw = getConfigInt("WDR3_global_strength_fw", 64);
    writeRegisterLogged(&sim, reg::ISP_WDR3_CTRL, static_cast<uint32_t>(enable));
    const int useDriver = getConfigInt("WDR3_use_driver", 0);
    if (enable != 0) tuning::orRegisterLogged(sim, reg::AEM_CONF, kAemMeasureBayerInput);

    wdr3FirmwareConfig = {enable, WDR3_strength_fw, WDR3_max_gain_fw, WDR3_global_strength_fw, useDriver};
    // Without the firmware the stage programs itself.
    wdr3CurveUpdate = useDriver != 0 ? 0 : enable;
    return 0;
}

}  // namespace v1
