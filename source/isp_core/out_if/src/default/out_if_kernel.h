// Output interface (OUT_IF, no registers): the 16-bit internal YCbCr 4:2:2 picture to the 10-bit core output.
#pragma once

#include <cstdint>

namespace algmod::outif {

// Bits dropped from every sample: 16-bit internal samples leave as their top 10 bits.
constexpr unsigned kDroppedBits = 6;

// out[i] = in[i] >> 6 on the unsigned 32-bit sample, for `count` samples of one plane row.
void toOutputWidth(const int32_t* in, int32_t* out, int count);

}  // namespace algmod::outif
