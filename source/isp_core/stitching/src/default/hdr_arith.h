// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the integer and float-to-integer rules of
// the block's arithmetic, so every step wraps and rounds the way the hardware model does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "vpp_core/fixed_point.h"

namespace algmod::hdr {

// The low 32 bits of a wider result, as a 32-bit register keeps them.
constexpr int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// A product formed in 32-bit two's-complement arithmetic (wrapping).
constexpr int32_t mul32(int32_t a, int32_t b) { return wrap32(static_cast<int64_t>(a) * b); }

// v shifted right (arithmetic) by n when n >= 0, else left by -n (wrapping); |n| < 32.
constexpr int32_t shiftSigned(int32_t v, int n) {
    return n >= 0 ? (v >> n) : fixp::shiftLeft(v, static_cast<unsigned>(-n));
}
// The same on 64 bits; |n| < 63.
constexpr int64_t shiftSigned64(int64_t v, int n) {
    return n >= 0 ? (v >> n) : static_cast<int64_t>(static_cast<uint64_t>(v) << -n);
}

// 2^bits - 1 on 64 bits; bits in 0..62.
constexpr int64_t maxOfBits(int bits) { return (int64_t{1} << bits) - 1; }

// Conversion of a double to int by truncation. quirk: a NaN or a value outside the int
// range gives INT32_MIN, the result the hardware model's conversion had on its platform;
// the clamps that follow some conversions rely on it.
inline int32_t truncToInt32(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(x);
}

// rnd(x): x + 0.5 truncated toward zero, in double precision.
inline int32_t roundHalfUp(double x) { return truncToInt32(x + 0.5); }

}  // namespace algmod::hdr
