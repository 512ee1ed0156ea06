// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): the apply step of an enabled frame,
// every 20-bit Bayer sample to a 12-bit sample through the previous enabled frame's block
// curves, and the plain bit reductions of the first frame and of a disabled stage.
#pragma once

#include <cstdint>

#include "isp_core/drc_bayer/src/default/drc_bayer_statistics.h"
#include "vpp_core/image_component.h"

namespace algmod::drcbayer {

// The block averages (10-bit scale) and 20-point curves (20-bit scale) of the last
// enabled frame.
struct PreviousBlocks {
    const int* average;                 // kBlockCount entries
    const int (*curve)[kCurvePoints];   // kBlockCount curves
};

// INV[w] for a weight sum w of 1..256: 2^18 / w rounded to nearest,
// trunc(((w >> 1) + 262144.0) / w).
int32_t inverseWeightSum(int32_t w);

// The tone-mapped sample `toned` (20-bit) blended with the 12-bit linear path `lin`:
// (strength * toned + (128 - strength) * (lin << 8)) >> 7 in 64 bits, the second product a
// signed 32-bit one; the result taken as unsigned 32-bit and limited to maxWork (so a
// negative blend saturates). Strength 128 gives the tone-mapped sample alone, 0 the linear
// path alone.
uint32_t blendWithLinearPath(uint32_t toned, uint32_t lin, int32_t strength, uint32_t maxWork);

// First of 1, 2, 4, ..., 128 not below the value, else 256.
int32_t nextPowerOfTwo(int32_t value);

// applyToneMapping into `output` (same size as the input; its depth taken from the plane).
// With `firstFrame` (frame counter 0) every sample is only reduced:
// min(p >> m_wdr3_output_shift, 2^outBits - 1); otherwise the 3 x 3 neighbour blocks'
// curves give each pixel its gain.
void applyToneMapping(const Wdr3Frame& frame, const SamplePlane& input, bool firstFrame, const PreviousBlocks& previous,
                      ImageComponent& output);

// The first frame's reduction alone: p aligned to workBits, >> (workBits - outBits), limited
// to outBits and brought to the output plane's depth.
void reduceToOutputBits(const SamplePlane& input, int inputBits, int workBits, int outBits, ImageComponent& output);

// The disabled stage's copy: every sample of the output's size shifted from inputBits to
// the output plane's depth (arithmetic right shift, or left shift).
void copyToDepth(const SamplePlane& input, int inputBits, ImageComponent& output);

}  // namespace algmod::drcbayer
