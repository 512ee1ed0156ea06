// Dynamic-range compression kernel: ratio shifts, the tone curve and its inverse on worked
// points, and the exposure plan for the ratio and extension settings.
#include "isp_core/drc/src/default/drc_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace algmod::drc;

// Expects the smallest n with 2^n >= x, held within 0 to 8: 16 gives 4, but 17 needs 5. Ratios up
// to 1, negative ones included, give 0; those above 128, infinity and NaN give 8.
TEST(DrcKernel, RatioShiftSteps) {
    const struct {
        double x;
        int shift;
    } cases[] = {{-3, 0}, {0.5, 0}, {1, 0}, {1.0001, 1}, {2, 1}, {3, 2}, {4, 2}, {8, 3}, {16, 4}, {17, 5},
                 {32, 5}, {64, 6}, {128, 7}, {129, 8}, {1e9, 8}, {std::numeric_limits<double>::infinity(), 8},
                 {std::nan(""), 8}};
    for (const auto& c : cases) EXPECT_EQ(ratioShift(c.x), c.shift) << c.x;
}

TEST(DrcKernel, CurveAndInverseOnWorkedPoints) {
    // Forward values.
    EXPECT_EQ(curve(0), 0);
    // Codes are rounded to quarters, looked up and multiplied by 4: (2 + 2) >> 2 = 1 has table
    // value 4, hence 16. Truncating 2 / 4 would give 0.
    EXPECT_EQ(curve(2), 16);
    EXPECT_EQ(curve(64), 616);
    EXPECT_EQ(curve(256), 1160);
    EXPECT_EQ(curve(512), 1592);   // x 128: 349 + 49 = 398
    EXPECT_EQ(curve(1000), 2152);
    EXPECT_EQ(curve(1024), 2180);  // x 256: 545
    EXPECT_EQ(curve(4095), 4092);
    // Inverse values: search in Y, interpolate in X.
    EXPECT_EQ(inverseCurve(0), 0);
    EXPECT_EQ(inverseCurve(616), 64);    // x 154 = Y[1] -> X[1] 16
    EXPECT_EQ(inverseCurve(1160), 256);  // x 290 = Y[4] -> X[4] 64
    // The round trip is not exact: curve(1000) is 2152, but 249 x 4 brings back 996.
    EXPECT_EQ(inverseCurve(2152), 996);  // x 538: 192 + 64 x 60 / 67 = 249.3 -> 249
    EXPECT_EQ(inverseCurve(2180), 1024);
    EXPECT_EQ(inverseCurve(4092), 4092);
    EXPECT_EQ(inverseCurve(4095), 4092);
    // The tables hold the same values.
    const CurveTables& tables = curveTables();
    for (int32_t v : {0, 2, 64, 256, 1000, 4095}) {
        EXPECT_EQ(tables.forward[v], curve(v)) << v;
        EXPECT_EQ(tables.inverse[v], inverseCurve(v)) << v;
    }
}

TEST(DrcKernel, ExposurePlanFromTheRatios) {
    const struct {
        const char* name;
        // Filled by position: enable, bri, extendBits2dol, stitchingMode, ratioLs, ratioLsvs,
        // extendBits. Reordering the fields of Settings would change what the rows mean.
        Settings settings;
        // In these rows c is ratioShift(1 / ratioLs), d is ratioShift(ratioLsvs), f the larger of
        // both, and g their sum plus extendBits2dol, at most 8.
        int c, d, f, g;
        // Without stitching, shift[2] is 8 - f and shift[3] is 8 - g, limited to 31 where g = -100
        // would give 108. With stitching, extendBits n from 0 to 3 gives 8 - min(k, n), and -2 or
        // 7 acts like 0.
        int shift[4];
    } cases[] = {
        {"defaults", {1, 0, 0, 0, 0.5, 2.0, -2}, 1, 1, 1, 2, {8, 8, 7, 6}},
        {"ratioLs 32", {1, 0, 0, 0, 32.0, 2.0, -2}, 0, 1, 1, 1, {8, 8, 7, 7}},
        {"ratioLs 32, 2-DOL extension 3", {1, 0, 3, 0, 32.0, 2.0, -2}, 0, 1, 1, 4, {8, 8, 7, 4}},
        {"no very-short ratio", {1, 0, 0, 0, 0.25, 1.0, -2}, 2, 0, 2, 2, {8, 7, 6, 6}},
        {"largest ratios", {1, 0, 0, 0, 1.0 / 300, 1000.0, -2}, 8, 8, 8, 8, {8, 4, 0, 0}},
        {"negative 2-DOL extension", {1, 0, -5, 0, 1.0, 1.0, -2}, 0, 0, 0, -5, {8, 8, 8, 13}},
        {"very negative 2-DOL extension", {1, 0, -100, 0, 1.0, 1.0, -2}, 0, 0, 0, -100, {8, 8, 8, 31}},
        {"stitched, extension 0", {1, 0, 0, 1, 0.5, 2.0, 0}, 1, 1, 1, 2, {8, 8, 8, 8}},
        {"stitched, extension 1", {1, 0, 0, 2, 0.5, 2.0, 1}, 1, 1, 1, 2, {8, 7, 7, 7}},
        {"stitched, extension 2", {1, 0, 0, 1, 0.5, 2.0, 2}, 1, 1, 1, 2, {8, 7, 6, 6}},
        {"stitched, extension 3", {1, 0, 0, 3, 0.5, 2.0, 3}, 1, 1, 1, 2, {8, 7, 6, 5}},
        {"stitched, both extension keys absent", {1, 0, 0, 1, 0.5, 2.0, -2}, 1, 1, 1, 2, {8, 8, 8, 8}},
        {"stitched, extension 7", {1, 0, 0, 1, 0.5, 2.0, 7}, 1, 1, 1, 2, {8, 8, 8, 8}},
    };
    for (const auto& c : cases) {
        const ExposurePlan plan = planExposures(c.settings);
        EXPECT_EQ(plan.c, c.c) << c.name;
        EXPECT_EQ(plan.d, c.d) << c.name;
        EXPECT_EQ(plan.f, c.f) << c.name;
        EXPECT_EQ(plan.g, c.g) << c.name;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(plan.shift[k], c.shift[k]) << c.name << " exposure " << k;
    }
}

TEST(DrcKernel, ExposuresOfASampleAreClampedShiftedAndCurved) {
    ExposurePlan plan;
    plan.shift[0] = 8;
    plan.shift[1] = 7;
    plan.shift[2] = 6;
    plan.shift[3] = 0;
    const CurveTables& tables = curveTables();
    int32_t e[4];
    exposures(plan, tables, 65536, e);  // codes 256, 512, 1024, 65536 -> 4095
    EXPECT_EQ(e[0], 1160);
    EXPECT_EQ(e[1], 1592);
    EXPECT_EQ(e[2], 2180);
    EXPECT_EQ(e[3], 4092);
    // A negative sample counts as 0; shifted as it is, -7 >> 8 = -1 would lie before the first
    // table entry.
    exposures(plan, tables, -7, e);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e[k], 0) << k;
    exposures(plan, tables, 0x7FFFFFFF, e);  // limited to 0xFFFFF first
    EXPECT_EQ(e[0], curve(4095));
}

}  // namespace
