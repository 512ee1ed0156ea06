// Output-path format conversion (MCovRot): sample widening.
#include "isp_core/conv_rot/src/default/conv_rot_kernel.h"

#include "vpp_core/fixed_point.h"

namespace algmod::convrot {

void widenRow(const int32_t* in, int32_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = fixp::shiftLeft(in[i], kWidenBits);
}

}  // namespace algmod::convrot
