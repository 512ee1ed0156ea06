// Process-wide tuning values of the earlier program.
#include "driver/shared/v1_tuning_values.h"

namespace v1 {

// Holds the earlier program's tuning values; resetTuningValues repeats each initialiser, so both
// must change together or a later configuration in the same process starts from different
// defaults.
int32_t WDR3_strength_fw = 84;
int32_t WDR3_max_gain_fw = 32;
int32_t WDR3_global_strength_fw = 64;
int32_t wdr3CurveUpdate = 0;
int32_t white_edge_factor = 16;
int32_t black_edge_factor = 16;
int32_t extend_bit = 0;

void resetTuningValues() {
    WDR3_strength_fw = 84;
    WDR3_max_gain_fw = 32;
    WDR3_global_strength_fw = 64;
    wdr3CurveUpdate = 0;
    white_edge_factor = 16;
    black_edge_factor = 16;
    extend_bit = 0;
}

}  // namespace v1
