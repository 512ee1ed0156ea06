// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the "HDR STITCH V1.3" set-up, which
// overrides the decoded registers from the driver's STITCHING and BLS values every frame.
#pragma once

#include <cstdint>

#include "isp_core/stitching/src/default/hdr_combine_config.h"
#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

namespace algmod {

// The process-wide stitching values the set-up reads; it lowers the two second very-short
// transition values in place.
struct HdrStitchTuning {
    int32_t blackLevel = 0;     // stitchingBlackLevel: of every exposure and phase
    int32_t baseFrame = 0;      // base_frame
    int32_t lsExtendBit = -1;   // ls_extend_bit: replaces the derived LS extension when >= 0
    int32_t vsExtendBit = -1;   // vs_extend_bit: likewise for VS
    double transLStart = 0.2;
    double transLEnd = 0.9;
    double transVSStart = 0.95;
    double transVSEnd = 1.0;
    double transVSStart2 = 0.0;
    double transVSEnd2 = 0.1;
    double vsNormFactor = 0.0;  // stitchingVsNormFactor: every curve point, x1024
};

// The process-wide values as the driver left them, and the write-back of the two it clamps.
HdrStitchTuning currentStitchTuning();
void storeStitchTuning(const HdrStitchTuning& tuning);

// The transitions the set-up computes that no register holds.
struct HdrExtraTransitions {
    HdrTransition linear;  // linear_trans_start, linear_trans_mul_factor: the other grey of the L+S blend
    HdrTransition vs;      // vs_trans_start, vs_trans_mul_factor: the VS grey of the linear VS blend
};

// Overrides the transitions, grey weights, black levels, offsets, base frame, extension
// bits and (by mode) the non-linear combine settings, and prints the set-up lines.
HdrExtraTransitions setupHdrCombine(HdrCombineConfig& config, HdrStitchTuning& tuning);

// The non-linear VS combine's own settings: no valid threshold, LS gain 1.0, curve
// offset 0, VS offset rnd(saturation / ratio), long saturation rnd(saturation) and every
// curve point `curvePoint`.
void overrideNonLinear(HdrCombineConfig& config, double ratio, double saturation, int32_t curvePoint);

// The white level on the 10-bit scale below the 12-bit `blackLevel`: 1024 - (blackLevel >> 2),
// or 1 with a warning when that leaves no range (the set-up divides by it).
int32_t whiteLevel10Below(int32_t blackLevel);

// ceil(log2 n) for n >= 1, 0 for n <= 1.
int ceilLog2(int32_t n);

}  // namespace algmod
