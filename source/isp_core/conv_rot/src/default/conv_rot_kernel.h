// Output-path format conversion (MCovRot): 8-bit resized samples widened to the 10-bit memory format.
#pragma once

#include <cstdint>

namespace algmod::convrot {

// Bits added to every sample: 8-bit samples become 10-bit (x 4).
constexpr unsigned kWidenBits = 2;

// out[i] = in[i] << 2, computed on the unsigned word, for `count` samples of one plane row.
void widenRow(const int32_t* in, int32_t* out, int count);

}  // namespace algmod::convrot
