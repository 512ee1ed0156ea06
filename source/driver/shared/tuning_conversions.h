// Floating-point to register-integer conversions shared by the configuration readers
// and the control firmware (header only, so the firmware library can use it too).
#pragma once

#include <cstdint>
#include <limits>

namespace tuning {

// The integer an x86 truncating conversion (cvttsd2si) gives: the value truncated
// toward zero, and 0x80000000 for NaN or anything outside the int32 range. Every
// double that becomes a register integer goes through here, so a zero ratio, a
// huge gain or a NaN gives that defined value instead of undefined C++.
// Whether `value` truncates to an int32 (NaN does not): outside, the firmware's C
// conversion is undefined and truncToInt32 gives the x86 value.
constexpr bool fitsInt32(double value) { return value > -2147483649.0 && value < 2147483648.0; }

constexpr int32_t truncToInt32(double value) {
    if (!fitsInt32(value)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A double stored as a float value: out-of-range magnitudes become infinities as in
// IEEE arithmetic, without the undefined conversion C++ has for them.
constexpr float narrowToFloat(double value) {
    if (value > static_cast<double>(std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    if (value < -static_cast<double>(std::numeric_limits<float>::max())) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// 32-bit integer arithmetic that wraps like the hardware's registers (no signed
// overflow in C++): the operands are multiplied or added modulo 2^32.
constexpr int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Minimum taken as unsigned 32-bit numbers: a negative value counts as huge.
constexpr uint32_t unsignedMin(int32_t value, uint32_t limit) {
    return static_cast<uint32_t>(value) < limit ? static_cast<uint32_t>(value) : limit;
}

}  // namespace tuning
