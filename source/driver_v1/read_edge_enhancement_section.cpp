// Section EDGE_ENHANCEMENT of the earlier program: no contrast or saturation keys.
#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver_v1/v1_readers.h"

namespace v1 {

int readEdgeEnhancementSection(IspSim&) {
    selectConfigSection("EDGE_ENHANCEMENT");
    readEdgeEnhancementKeys();
    return 0;
}

}  // namespace v1
