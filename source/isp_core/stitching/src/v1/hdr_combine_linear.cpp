// HDR stitching of the earlier build: the one-transition linear blend.
#include "isp_core/stitching/src/v1/hdr_combine_linear.h"

#include <algorithm>
#include <cstddef>

#include "isp_core/stitching/src/default/hdr_arith.h"

namespace algmod::v1 {

void hdrCombineLinear(const int32_t* a, const int32_t* b, const int32_t* g, int32_t* out, HdrFrameSize size,
                      const LinearBlend& p) {
    HdrBlendParams scaleParams;
    scaleParams.depthBase = p.depthA;
    scaleParams.depthOther = p.depthB;
    scaleParams.outDepth = p.outBits;
    scaleParams.ratioFrac = p.ratioShift;
    scaleParams.ext = p.ext;
    const HdrBlendScale k(scaleParams);
    const int alignGrey = std::max(k.d - p.depthG, 0);
    constexpr int64_t kOne = 1024;
    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    for (size_t i = 0; i < count; ++i) {
        // The weight's product t * slope is formed in 64 bits (transitionWeight), so a
        // steep transition at depth 16 cannot leave int32.
        int64_t w = transitionWeight(fixp::shiftLeft(g[i], alignGrey), p.transition.start, p.transition.mul, k.d);
        if (p.invert == 1) w = kOne - w;
        const int64_t scaledB = k.scaledOther(fixp::shiftLeft(b[i], k.alignOther), p.ratio);
        const int64_t scaledA = k.scaledBase(fixp::shiftLeft(a[i], k.alignBase));
        const int64_t v = std::clamp((kOne - w) * scaledB + w * scaledA, -k.max30, k.max30) >> k.finalShift;
        out[i] = static_cast<int32_t>(std::min(v, k.outMax));  // no lower clip
    }
}

}  // namespace algmod::v1
