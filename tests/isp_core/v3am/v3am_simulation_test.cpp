// 3A firmware simulation: quad gains per Bayer pattern, truncation, the 0xFFF limit, the
// depth shifts, undefined products, and the odd last column and row left as they were.
#include "isp_core/v3am/src/default/v3am_simulation.h"

#include <gtest/gtest.h>

#include <limits>

namespace v3am {
namespace {

TEST(V3amSimulation, QuadGainsFollowThePatternTimesTheExposureGain) {
    const Gains gains = {2.0f, 3.0f, 5.0f, 7.0f};  // r, gr, gb, b
    const QuadValues expected[4] = {{4, 6, 10, 14}, {6, 4, 14, 10}, {6, 14, 4, 10}, {14, 6, 10, 4}};
    for (int pattern = 0; pattern < 4; ++pattern) EXPECT_EQ(quadGains(pattern, gains, 2.0f), expected[pattern]) << pattern;
}

TEST(V3amSimulation, FiveByThreePicture) {
    // 12-bit picture; one quad row (rows 0-1) and two quad columns (columns 0-3).
    const int32_t in[3][5] = {{100, 200, 3000, 4000, 77}, {1, 2, 3, 4, 88}, {5, 6, 7, 8, 99}};
    const QuadValues gains = {1.5f, 2.0f, 0.5f, 1.25f};
    // 100 x 1.5, 200 x 2, 3000 x 1.5 and 4000 x 2 limited to 4095; 0.5 -> 0, 2.5 -> 2,
    // 1.5 -> 1, 5; column 4 and row 2 keep what the output held.
    const int32_t expected[3][5] = {{150, 400, 4095, 4095, -7}, {0, 2, 1, 5, -7}, {-7, -7, -7, -7, -7}};
    ImageComponent input(5, 3, 12, 1, 1), output(5, 3, 12, 1, 1);
    output.fill(-7);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) *input.getPixel(x, y) = in[y][x];
    const SimulationSums sums = applyQuadGains(input, 12, gains, output);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(*output.getPixel(x, y), expected[y][x]) << "(" << x << ", " << y << ")";
    EXPECT_EQ(sums.before, (QuadValues{3100, 4200, 4, 6}));
    EXPECT_EQ(sums.after, (QuadValues{150 + 4095, 400 + 4095, 0 + 1, 2 + 5}));
}

TEST(V3amSimulation, DepthsAndLimits) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        int bits;
        int32_t sample;
        float gain;
        int32_t expected;
    } cases[] = {
        {12, 1000, 1.999f, 1999},           // truncated
        {16, 1000 << 4, 1.5f, 1500 << 4},   // 12-bit result shifted back up
        {20, 0xFFFFF, 1.0f, 0xFFF << 8},    // the low 8 bits are lost
        {16, 0xFFFF, 3.0f, 0xFFF << 4},     // limited to 0xFFF before the shift
        {10, 301, 1.5f, 451},               // 1204 x 1.5 = 1806, back to 10 bits: 451
        {10, 1023, 8.0f, 1023},             // 4092 x 8 limited, >> 2
        {12, 500, -2.0f, 0},                // a negative product gives 0
        {12, 500, inf, 0xFFF},              // an infinite product is limited
        {12, 0, inf, 0},                    // 0 x inf is undefined: 0
        {12, -40, 1.0f, 0},                 // a negative sample gives 0
    };
    for (const auto& c : cases) {
        ImageComponent input(2, 2, c.bits, 1, 1), output(2, 2, c.bits, 1, 1);
        input.fill(c.sample);
        applyQuadGains(input, c.bits, {c.gain, c.gain, c.gain, c.gain}, output);
        EXPECT_EQ(*output.getPixel(1, 1), c.expected) << c.bits << " bits, " << c.sample << " x " << c.gain;
    }
}

}  // namespace
}  // namespace v3am
