// White-balance firmware: frame-0 set-up of awbContext from the calibration store.
#pragma once

#include <cstdint>
#include <string>

#include "calib/awb_context.h"

// Fills `ctx` (zeroed by the caller) for an acquisition of width x height: resolution, the
// selected AWB globals, illuminations with their CC and LSC profiles, the damping filter and
// the illumination-0 gains, matrix and offsets. 0, or the status with `*reason` saying why:
// 2 no resolution / no globals for it / filter size outside 1-50; 6 no illumination, damping
// limits outside [0, 1]; 8 no store; 11 an LSC sector size of 0; 13 no `awb_clip_outdoor`
// illumination, a listed CC or LSC profile the store lacks, a curve of no points.
int awbInitialise(AwbContext& ctx, const CalibDbStore* store, uint16_t width, uint16_t height, std::string* reason);

// Whether every illumination has LSC profiles at the context's resolution; without them the
// adaptation fails every frame whatever lsc_enable says.
bool awbHasLscProfiles(const AwbContext& ctx);
