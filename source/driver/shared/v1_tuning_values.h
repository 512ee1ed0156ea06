// Process-wide tuning values of the earlier program, set by its configuration readers and
// frame start and read by its stages.
#pragma once

#include <cstdint>

namespace v1 {

// WDR3 section: the limits of the strength the Bayer tone mapping computes itself.
extern int32_t WDR3_strength_fw;         // 84
extern int32_t WDR3_max_gain_fw;         // 32
extern int32_t WDR3_global_strength_fw;  // 64
// 1: the Bayer tone mapping programs its own parameters and strength every frame
// (WDR3_enable without the firmware, or DEFOG).
extern int32_t wdr3CurveUpdate;

// DEMOSAIC section: the earlier filter's edge factors.
extern int32_t white_edge_factor;  // 16
extern int32_t black_edge_factor;  // 16

// STITCHING section: the one extension of the stitched range, 0..10 bits.
extern int32_t extend_bit;

// Back to the values before any configuration (tests run several configurations).
void resetTuningValues();

}  // namespace v1
