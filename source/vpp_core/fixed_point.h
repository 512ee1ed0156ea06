// Fixed-point helpers shared by every stage: field extraction, sign extension,
// rounding shifts, clips and depth changes, each defined without signed overflow or shifts of
// negative values in C++ (the arithmetic right shift of a negative value is the
// hardware's floor shift, which C++17 compilers give for >> on int).
#pragma once

#include <cstdint>

namespace fixp {

// Unsigned field of `width` bits at bit `shift` of a register word.
constexpr uint32_t field(uint32_t word, unsigned shift, unsigned width) {
    return width >= 32 ? (word >> shift) : ((word >> shift) & ((1u << width) - 1u));
}

// Two's-complement field of `width` bits at bit `shift`, sign-extended from its top bit.
constexpr int32_t signedField(uint32_t word, unsigned shift, unsigned width) {
    const uint32_t raw = field(word, shift, width);
    if (width >= 32) return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (width - 1);
    return static_cast<int32_t>((raw ^ sign) - sign);
}

// value * 2^shift computed in unsigned arithmetic: wraps like the hardware's
// register instead of meeting signed overflow or a shift of a negative value.
constexpr int32_t shiftLeft(int32_t value, unsigned shift) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << shift);
}

// Floor shift: arithmetic right shift, rounding toward minus infinity.
constexpr int32_t floorShift(int32_t value, unsigned shift) { return value >> shift; }
constexpr int64_t floorShift64(int64_t value, unsigned shift) { return value >> shift; }

// Rounding shift: add half an output step, then shift arithmetically.
constexpr int64_t roundShift64(int64_t value, unsigned shift) {
    return shift == 0 ? value : (value + (int64_t{1} << (shift - 1))) >> shift;
}

template <typename T>
constexpr T clip(T value, T lo, T hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Clip to the unsigned range of `bits` bits: [0, 2^bits - 1].
constexpr int32_t clipUnsigned(int64_t value, unsigned bits) {
    const int64_t hi = (int64_t{1} << bits) - 1;
    return static_cast<int32_t>(value < 0 ? 0 : (value > hi ? hi : value));
}

// A sample of `fromBits` bits at `toBits` bits: the datapath's logical shift up or down
// of the unsigned code; a shift of 32 or more gives 0 (a depth no datapath carries).
constexpr uint32_t changeDepth(uint32_t code, int fromBits, int toBits) {
    const int up = toBits - fromBits;
    if (up >= 0) return up >= 32 ? 0u : code << up;
    return -up >= 32 ? 0u : code >> -up;
}

}  // namespace fixp
