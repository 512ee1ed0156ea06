// Fixed-point helpers: depth changes and rounding shifts, rows worked out by hand.
#include "vpp_core/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(FixedPoint, ChangeDepthShiftsTheUnsignedCodeAndGivesZeroPastTheWord) {
    struct Case {
        uint32_t code;
        int fromBits, toBits;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFu, 12, 10, 0x3FFu},             // down: the low bits go
        {0x3FFu, 10, 12, 0xFFCu},             // up: zeros come in
        {0x123u, 12, 12, 0x123u},             // same depth
        {0xFFFFFFFFu, 16, 12, 0x0FFFFFFFu},   // logical: a negative sample's sign is not kept
        {3u, 10, 41, 0x80000000u},            // up by 31: bits beyond the word are lost
        {1u, 0, 32, 0u},                      // up by 32
        {0xFFFFFFFFu, 41, 10, 1u},            // down by 31
        {0xFFFFFFFFu, 42, 10, 0u},            // down by 32
        {0xFFFFFFFFu, -30, 10, 0u},           // up by 40
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixp::changeDepth(c.code, c.fromBits, c.toBits), c.expected)
            << std::hex << "code 0x" << c.code << std::dec << " from " << c.fromBits << " to " << c.toBits;
    }
}

TEST(FixedPoint, RoundShiftAddsHalfAStepThenFloors) {
    struct Case {
        int64_t value;
        unsigned shift;
        int64_t expected;
    };
    const Case cases[] = {
        {5, 1, 3},        // 2.5 up
        {-5, 1, -2},      // -2.5 up, toward plus infinity
        {7, 0, 7},        // no shift, no rounding
        {63, 7, 0},       // just below half of 128
        {64, 7, 1},       // half of 128
        {-64, 7, 0},
        {-65, 7, -1},
        {(int64_t{1} << 40) + 3, 2, (int64_t{1} << 38) + 1},  // beyond 32 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fixp::roundShift64(c.value, c.shift), c.expected) << c.value << " >> " << c.shift;
    }
}

}  // namespace
