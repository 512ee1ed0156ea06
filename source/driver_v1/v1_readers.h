// Configuration readers of the earlier program, run by applyConfiguration in the places of
// the current readers of the same sections (its profile names them). Each has the
// signature of a configuration step.
#pragma once

#include <cstdint>

struct IspSim;

namespace v1 {

// WDR3 (in the place of WDR4): the block's enable (0x3500), aem_conf bit 2, the firmware
// configuration with its limits from the keys, and wdr3CurveUpdate. Its enable reaches
// the DENOISE2D reader through wdr3FirmwareConfig.enable.
int readWdr3Section(IspSim& sim);

// DEMOSAIC: ISP_DEMOSAIC (0x05A4), the filter levels and factors (0x2528-0x254C), the
// luminance weight (0x2538), the filter mode (0x2500), the edge factors and the
// chromatic-aberration block.
int readDemosaicSection(IspSim& sim);

// The filter thresholds, factors and mode of denoise level `level` and sharpen level
// `sharpenLevel` (both 1..11) with the current section's keys over their defaults.
void programFiltLevels(IspSim& sim, int level, int sharpenLevel);

// STITCHING: control and mode words, one extension, ratios (written before the gains),
// the exposures' white-balance gains and the values BLS, DRC and the white-balance
// firmware read. Returns 10 after an "error:" line for a sensor type outside 0..6 or, with
// stitching on, a black level `bls_a` of 2^20 or more.
int readStitchingSection(IspSim& sim);

// EDGE_ENHANCEMENT: the stage's values without contrast and saturation.
int readEdgeEnhancementSection(IspSim& sim);

}  // namespace v1
