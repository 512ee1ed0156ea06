// Bayer tone mapping (DrcBayer): 32-bit register arithmetic of the WDR3 kernels.
#pragma once

#include <cstdint>

namespace algmod::drcbayer {

// The low 32 bits of a value as two's complement: what a 32-bit register holds after an
// operation that overflowed. The kernels compute products in 64 bits and wrap them
// where the hardware keeps 32, so the result matches bit for bit even outside the
// expected ranges and C++ never meets signed overflow.
constexpr int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// value * 2^shift wrapped to 32 bits (a left shift of a possibly negative value).
constexpr int32_t shiftLeft32(int64_t value, unsigned shift) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) << shift));
}

}  // namespace algmod::drcbayer
