// HDR stitching of the earlier build (ISP_STITCHING0, 0x3300-0x33FC): the linear blend of
// two exposures with one transition weight taken from a third (grey) plane.
#pragma once

#include <cstdint>

#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

namespace algmod::v1 {

// Parameters of hdrCombineLinear. The caller keeps depths in 0..20, ratioShift in 0..31
// and ext in -10..31.
struct LinearBlend {
    int depthA = 12;        // of the first input, which weight 1024 selects
    int depthB = 12;        // of the second input, multiplied by the ratio
    int depthG = 12;        // of the grey plane the weight comes from
    int outBits = 16;
    int32_t ratio = 0;
    int ratioShift = 12;    // fractional bits of the ratio
    HdrTransition transition;
    int ext = 0;            // extension bits of the output range
    int invert = 0;         // 1: weight 1024 selects the second input
};

// Per pixel, with D = max(depthA, depthB) and every input aligned to D:
// t = G - ((2^D * start) >> 10) held in 0..2^D - 1, w = (t * slope) >> D held in 0..1024
// (the product in 64 bits), inverted when asked; b = B * ratio >> (ratioShift - 20 + D),
// a = A << (20 - D), both held at +-(2^(ext + 20) - 1); v = (1024 - w) b + w a in 64 bits,
// held at +-(2^(ext + 30) - 1); out = v >> (ext - outBits + 30), at most 2^outBits - 1.
void hdrCombineLinear(const int32_t* a, const int32_t* b, const int32_t* g, int32_t* out, HdrFrameSize size,
                      const LinearBlend& p);

}  // namespace algmod::v1
