// Sections GWDR and DEFOG: switches of the frame start's tone-curve choice.
#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/tuning_values_sections.h"

int readGwdrSection(IspSim&) {
    selectConfigSection("GWDR");
    GWDR_enable = getConfigInt("GWDR_enable", 0);
    return 0;
}

int readDefogSection(IspSim&) {
    selectConfigSection("DEFOG");
    DEFOG_enable = getConfigInt("DEFOG_enable", 0);
    return 0;
}
