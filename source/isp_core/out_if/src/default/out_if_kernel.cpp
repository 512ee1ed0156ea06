// Output interface (OUT_IF, no registers): sample-width reduction.
#include "isp_core/out_if/src/default/out_if_kernel.h"

namespace algmod::outif {

void toOutputWidth(const int32_t* in, int32_t* out, int count) {
    for (int i = 0; i < count; ++i) out[i] = static_cast<int32_t>(static_cast<uint32_t>(in[i]) >> kDroppedBits);
}

}  // namespace algmod::outif
