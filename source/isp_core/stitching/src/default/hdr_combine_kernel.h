// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the combine kernels that merge two
// pre-processed exposures, shared by the current and the earlier build. Pure functions
// over caller-owned planes of width x height signed 32-bit samples, row-major, no border.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "isp_core/stitching/src/default/hdr_arith.h"
#include "isp_core/stitching/src/default/hdr_combine_config.h"

namespace algmod {

// A brightness transition: start in 1/1024 of the white level, slope
// mul = 2^20 / (white * width of the transition).
struct HdrTransition {
    int32_t start = 0;
    int32_t mul = 0;
};

// Weight (0..1024) of grey value g, d-bit samples, rising linearly across the transition.
// The product t * mul is formed in 64 bits (hdrCombineLinear) ...
int32_t transitionWeight(int32_t g, int32_t start, int32_t mul, int d);
// ... or wraps at 32 bits (hdrCombineMotion, combineVsIntoLs).
int32_t transitionWeightWrapped(int32_t g, int32_t start, int32_t mul, int d);

// The two inputs of a blend and their grey planes. Weight 1024 selects `base` only,
// 0 `other` (multiplied by the exposure ratio) only.
struct HdrBlendInputs {
    const int32_t* base;
    const int32_t* other;
    const int32_t* greyBase;
    const int32_t* greyOther;
};

// Parameters of hdrCombineLinear and hdrCombineMotion. The caller keeps depths in 0..20,
// ratioFrac in 0..31 and ext in -10..31.
struct HdrBlendParams {
    int depthBase = 12;
    int depthOther = 12;
    int outDepth = 16;
    int32_t ratio = 0;      // multiplies `other`
    int ratioFrac = 12;     // fractional bits of ratio (12 or 4)
    HdrTransition a;        // transition of the base grey
    HdrTransition b;        // transition of the other grey
    int ext = 0;            // extension bits of the output range
    int invert = 0;         // 1: weight 1024 selects `other`
};

// Per-call constants of the blend kernels: the common depth, the alignments, the range
// limits and the shifts of the ratio product and of the final value.
struct HdrBlendScale {
    int d, alignBase, alignOther;
    int64_t max20, max30, outMax;
    int ratioShift, finalShift;

    explicit HdrBlendScale(const HdrBlendParams& p)
        : d(std::max(p.depthBase, p.depthOther)),
          alignBase(d - p.depthBase),
          alignOther(d - p.depthOther),
          max20(hdr::maxOfBits(p.ext + 20)),
          max30(hdr::maxOfBits(p.ext + 30)),
          outMax(hdr::maxOfBits(p.outDepth)),
          ratioShift(p.ratioFrac - 20 + d),
          finalShift(p.ext + 30 - p.outDepth) {}

    // The other input times the ratio on the 20-bit scale (32-bit product and shift).
    int32_t scaledOther(int32_t e, int32_t ratio) const {
        const int32_t se = hdr::shiftSigned(hdr::mul32(e, ratio), ratioShift);
        return static_cast<int32_t>(std::clamp<int64_t>(se, -max20, max20));
    }
    // The base input on the 20-bit scale.
    int32_t scaledBase(int32_t b) const {
        return static_cast<int32_t>(std::clamp<int64_t>(fixp::shiftLeft(b, 20 - d), -max20, max20));
    }
};

// The row-major frame of a blend.
struct HdrFrameSize {
    int32_t width;
    int32_t height;
};

// Weighted blend with two transitions. Prints its debug lines at pixels (896..897, 424..425).
void hdrCombineLinear(const HdrBlendInputs& in, int32_t* out, HdrFrameSize size, const HdrBlendParams& p);

// Process-wide thresholds of the motion kernel.
struct HdrMotionTuning {
    int32_t motionThr = 0;   // stitching_motion_thr
    int32_t vsDarkThr = 0;   // stitching_VS_dark_thr
};

// The blend of hdrCombineLinear, overridden where the two exposures' greys disagree over a
// 6x6 window. Prints nothing.
void hdrCombineMotion(const HdrBlendInputs& in, int32_t* out, HdrFrameSize size, const HdrBlendParams& p,
                      const HdrMotionTuning& tuning);

// Weight curve of the very-short exposure over its 10-bit grey: 1024 entries.
constexpr int kVsCurveLutSize = 1024;
using VsCurveLut = std::array<int32_t, kVsCurveLutSize>;

// Interpolates the 16 curve points over the fixed x grid shifted by `offset`.
VsCurveLut buildVsCurveLut(const HdrCurvePoints& points, uint32_t offset);

// Parameters of combineVsIntoLs. The caller keeps depthLS in 0..20 and ext in -10..31.
struct VsCombineParams {
    int depthLS = 16;
    int depthVS = 12;
    HdrTransition transition;   // of the LS grey, for the linear fallback
    int32_t ratio = 0;          // LS/VS ratio, 4 fractional bits
    int linearEnable = 0;
    int32_t vsValidThresh = 0;  // 12-bit thresholds and offset, scaled to the working depth
    int32_t vsOffset = 0;
    int32_t longSatThresh = 0;
    int32_t lsGain = 256;       // gain of the LS term, 256 = 1.0
    int ext = 0;
};

// Non-linear addition of the very-short exposure into the long-short frame through the
// curve, on the 20-bit scale extended by ext bits.
void combineVsIntoLs(const int32_t* ls, const int32_t* vs, const int32_t* greyLs, const int32_t* greyVs,
                     int32_t* out, const VsCurveLut& lut, HdrFrameSize size, const VsCombineParams& p);

}  // namespace algmod
