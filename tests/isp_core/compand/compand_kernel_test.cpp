// Companding kernel: step codes, black-level fields and the curve interpolation on worked values.
#include <gtest/gtest.h>

#include <cstdint>

#include "isp_core/compand/src/default/compand_kernel.h"

namespace {

using namespace algmod::compand;

// Codes are five bits wide: code i sits in word i / 6 from bit 5 * (i % 6). Ten full words hold 60
// codes, so 60 to 63 are the four lowest fields of word 10.
TEST(CompandKernel, StepCodesSixPerWordAndFourInTheLast) {
    uint32_t words[kCodeWords] = {};
    // The expand codes the driver programs: 17, 16, 17, 17, 16, 17 | 18, 17.
    words[0] = 17u | 16u << 5 | 17u << 10 | 17u << 15 | 16u << 20 | 17u << 25 | 0xC0000000u;
    // Only codes 6 and 7 are set, so code 8 must read 0. The two top bits set in word 0 lie above
    // code 5 and must not change its 17.
    words[1] = 18u | 17u << 5;
    words[10] = 1u | 2u << 5 | 3u << 10 | 31u << 15 | 7u << 20;  // bits 20 up belong to no segment
    const int32_t expected[] = {17, 16, 17, 17, 16, 17, 18, 17, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(stepCode(words, i), expected[i]) << "segment " << i;
    EXPECT_EQ(stepCode(words, 60), 1);
    EXPECT_EQ(stepCode(words, 61), 2);
    EXPECT_EQ(stepCode(words, 62), 3);
    EXPECT_EQ(stepCode(words, 63), 31);
}

// Bit 20 is the sign and the bits above it are ignored. 0x1FFFF0 is 2^21 - 16 and reads -16;
// 0xFFE00010 loses its upper bits and reads 16; 0x7FF00000 leaves just the sign bit, -1048576.
TEST(CompandKernel, BlackLevelIsA21BitTwosComplementField) {
    const struct {
        uint32_t word;
        int32_t level;
    } cases[] = {
        {0, 0},           {16, 16},          {0x1FFFF0, -16},     {0x100000, -1048576},
        {0xFFFFF, 1048575}, {0xFFE00010, 16},  {0x80000005, 5},    {0x7FF00000, -1048576},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBlackLevel(c.word), c.level) << std::hex << c.word;
}

// Bit 0 of the phase swaps the columns and bit 1 the rows. With phase 2 the top-left sample takes
// index 2, with phase 3 index 3.
TEST(CompandKernel, BlackLevelIndexFollowsRowAndColumnParityFlippedByThePhase) {
    // Rows of the 2x2 cell, A = 0 .. D = 3, for phases 0 (even offsets) to 3 (both odd).
    const int cells[4][2][2] = {{{0, 1}, {2, 3}}, {{1, 0}, {3, 2}}, {{2, 3}, {0, 1}}, {{3, 2}, {1, 0}}};
    // Four rows and columns cover the cell twice each way, so its repetition is tested too.
    for (int phase = 0; phase < 4; ++phase)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(blackLevelIndex(phase, column, row), cells[phase][row & 1][column & 1])
                    << phase << " (" << column << "," << row << ")";
}

// Every code 12, y[k - 1] = 1024 k, so x[k] = 4096 k: a straight line of slope 1/4.
Curve quarterSlopeCurve() {
    // y[k - 1] is the value at the end of segment k - 1 and x[k] its right edge; segment 0 starts
    // at 0. Segment 1 thus runs from (4096, 1024) to (8192, 2048).
    Curve curve;
    for (int k = 1; k <= kSegments; ++k) {
        curve.code[k - 1] = 12;
        curve.x[k] = 4096 * k;
        curve.y[k - 1] = 1024 * k;
    }
    return curve;
}

TEST(CompandKernel, InterpolatesRoundingHalfUpAndLimitsToTheDepth) {
    const Curve line = quarterSlopeCurve();
    Curve flatSegment = line;
    // Code 0 marks a segment without slope: 6144 gives the start value 1024 and not 1536.
    flatSegment.code[1] = 0;
    Curve spike = line;  // a breakpoint out of order: the search stops at the first larger one
    // For 30000 the search now ends in segment 4, as x[5] is the first larger breakpoint: 4096 +
    // (30000 - 16384) / 4 = 7500. A regular search would end in segment 7 and, on a straight line,
    // give the same value.
    spike.x[5] = 0xFFFFF;
    spike.ascending = false;
    // Past x[64] the slope of segment 63 goes on: 64512 + (1048575 - 258048) / 4 = 262143.75,
    // rounded to 262144. With 12 bits both ends of that segment are already limited to 4095, so
    // the slope vanishes. Sample -1 gives 64512 - 64512.25 = -0.25, rounded to 0.
    const struct {
        const char* name;
        const Curve& curve;
        int32_t v;
        unsigned bits;
        int32_t expected;
    } cases[] = {
        {"origin", line, 0, 20, 0},
        {"halfway along segment 1", line, 6144, 20, 1536},
        {"start of segment 1", line, 4096, 20, 1024},
        {"end of segment 0 rounds up", line, 4095, 20, 1024},         // 1023.75
        {"one half rounds up", line, 2, 20, 1},                       // 0.5
        {"below one half rounds down", line, 1, 20, 0},               // 0.25
        {"beyond x[64] continues segment 63", line, 0xFFFFF, 20, 262144},
        {"negative sample compares unsigned: last segment", line, -1, 20, 0},
        {"table values limited to 12 bits", line, 0xFFFFF, 12, 4095},
        {"12-bit output below the limit", line, 6144, 12, 1536},
        {"code 0 keeps the segment's start value", flatSegment, 6144, 20, 1024},
        {"segment 0 keeps its own code", flatSegment, 100, 20, 25},
        {"spike in the breakpoints", spike, 30000, 20, 7500},
    };
    for (const auto& c : cases) EXPECT_EQ(interpolate(c.curve, c.v, c.bits), c.expected) << c.name;
}

// With every code 0 the result is the start value of whichever segment is found, and those are all
// 0, even for the negative sample that counts as a very large one.
TEST(CompandKernel, UnprogrammedTablesMapEverySampleToZero) {
    uint32_t words[kCodeWords] = {};
    CompandTable empty{};
    const Curve curve = buildCurve(words, empty, empty);
    for (int32_t v : {0, 1, 4096, 0xFFFFF, -5}) EXPECT_EQ(interpolate(curve, v, 20), 0) << v;
}

TEST(CompandKernel, BuildCurveTakesXFromEntry1AndYFromEntry0AndLimitsX) {
    uint32_t words[kCodeWords] = {};
    words[0] = 12u;  // segment 0 only
    CompandTable x{}, y{};
    for (int k = 0; k < kCompandTableSize; ++k) {
        // The offset 3 in y makes entry 0 distinguishable from an unset value, so a shift by one
        // entry would show.
        x.values[k] = 1000 * k;
        y.values[k] = 7 * k + 3;
    }
    // Far above 20 bits, so it must come back as 0xFFFFF. That is still larger than x[63] = 63000,
    // which is why the curve counts as ascending.
    x.values[64] = 0x7FFFFFFF;
    const Curve curve = buildCurve(words, x, y);
    EXPECT_EQ(curve.x[0], 0);
    EXPECT_EQ(curve.x[1], 1000);
    EXPECT_EQ(curve.x[63], 63000);
    EXPECT_EQ(curve.x[64], 0xFFFFF);
    EXPECT_EQ(curve.y[0], 3);
    EXPECT_EQ(curve.y[63], 7 * 63 + 3);
    EXPECT_EQ(curve.code[0], 12);
    EXPECT_EQ(curve.code[1], 0);
    EXPECT_TRUE(curve.ascending);
}

}  // namespace
