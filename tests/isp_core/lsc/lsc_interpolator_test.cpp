// Lens-shading interpolator: colours per pattern, support values at sector starts, exact
// sector ends, extrapolation past the last sector, and whole planes against the direct form.
#include <gtest/gtest.h>

#include <cstdint>

#include "isp_core/lsc/src/default/lsc_kernel.h"
#include "lsc_reference.h"

namespace {

using namespace algmod::lsc;

TEST(LscInterpolator, BayerColourOfEachPattern) {
    // Top-left 2x2 cell in reading order; table colours R 0, Gr 1, B 2, Gb 3.
    const int cells[5][4] = {{kR, kGr, kGb, kB}, {kGr, kR, kB, kGb}, {kGb, kB, kR, kGr}, {kB, kGb, kGr, kR},
                             {kB, kGb, kGr, kR}};  // pattern 4 acts as 3
    // Four rows and columns cover two periods of the 2x2 cell, so a colour that depends on more
    // than the parity of x and y shows up as well.
    for (int pattern = 0; pattern < 5; ++pattern)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(bayerColour(pattern, x, y), cells[pattern][2 * (y & 1) + (x & 1)]) << pattern << " " << x << "," << y;
}

// Grids, sizes and gradients start at zero, and a test may change any of them between two
// comparisons.
struct GridSetup {
    int32_t grids[kColours][kGridPoints][kGridPoints] = {};
    Sectors sectors{};

    void sizes(int32_t x, int32_t y) {
        for (int s = 0; s < kSectors; ++s) {
            sectors.xSize[s] = x;
            sectors.ySize[s] = y;
        }
    }
    void gradients(int32_t x, int32_t y) {
        for (int s = 0; s < kSectors; ++s) {
            sectors.xGrad[s] = x;
            sectors.yGrad[s] = y;
        }
    }
    // Every gain of a plane, asked in raster order.
    void compareWithReference(int width, int height, int pattern, const char* name) {
        // A fresh interpolator per call keeps the position reached in one plane out of the next
        // comparison. Raster order matters because the interpolator steps from sample to sample,
        // whereas the reference works out each position from scratch.
        Interpolator interpolator(grids, sectors, pattern, nullptr);
        int mismatches = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int64_t got = interpolator.factor(x, y);
                const int64_t expected = lsc_test::referenceGain(grids, sectors, pattern, x, y);
                // The counter moves on a mismatch alone, through the short circuit: the first five
                // are reported with their position, the rest just counted for the check below.
                if (got != expected && mismatches++ < 5)
                    ADD_FAILURE() << name << " (" << x << "," << y << "): " << got << " != " << expected;
            }
        EXPECT_EQ(mismatches, 0) << name;
    }
};

TEST(LscInterpolator, GradientOfOneSectorReachesTheNextSupportPointAtItsEnd) {
    // R grid: column i holds 1024 + 256 i in every row. Sectors 8 wide: gradient 32768 / 8.
    GridSetup setup;
    // The other three grids stay 0, so the odd columns of row 0 (Gr) have gain 0 and the checks
    // read even columns.
    for (int j = 0; j < kGridPoints; ++j)
        for (int i = 0; i < kGridPoints; ++i) setup.grids[kR][j][i] = 1024 + 256 * i;
    setup.sizes(8, 8);
    setup.gradients(4096 - 1, 0);  // 4095: one step short of 32768 / 8
    Interpolator interpolator(setup.grids, setup.sectors, 0, nullptr);
    // Row 0, even columns (R): 4096 at x 0, then + (1024 * 4095 + 16) / 32 / 1024 per sample.
    int64_t gains[17];
    // Asked from left to right without a gap. Worked value for x 2: (4194304 + 262080 + 512) /
    // 1024 = 4352.
    for (int x = 0; x <= 16; ++x) gains[x] = interpolator.factor(x, 0);
    EXPECT_EQ(gains[0], 4096);
    EXPECT_EQ(gains[2], (4096 * 1024 + 2 * 131040 + 512) / 1024);
    EXPECT_EQ(gains[6], (4096 * 1024 + 6 * 131040 + 512) / 1024);
    EXPECT_EQ(gains[8], 5120);   // sector start: the support value itself
    EXPECT_EQ(gains[16], 6144);
}

TEST(LscInterpolator, SmallOrMissingSectorsKeepExtrapolating) {
    GridSetup setup;
    // The modulo term makes the steps uneven and lets some columns fall: from j 6 to 7 in column 1
    // the step is 61 - 78 = -17. Both signs of the vertical increment are thus used.
    for (int c = 0; c < kColours; ++c)
        for (int j = 0; j < kGridPoints; ++j)
            for (int i = 0; i < kGridPoints; ++i) setup.grids[c][j][i] = 600 + 97 * i + 61 * j - 40 * c + ((i * j) % 7) * 13;
    setup.sizes(1, 1);  // 16 x 16 samples: beyond that, every sample reloads sector 15
    setup.gradients(4095, 4095);
    setup.compareWithReference(21, 19, 2, "sizes 1");
    setup.sizes(3, 2);
    // Sectors 0 to 14 take 45 columns and 30 rows. With size 0 the next boundary stays at 45 (30),
    // already passed, so the offset into sector 15 grows to 14 in the last column and 9 in the
    // last row.
    setup.sectors.xSize[15] = 0;  // the last boundary is never reached again
    setup.sectors.ySize[15] = 0;
    setup.gradients(1000, 700);
    setup.compareWithReference(60, 40, 1, "sizes 3 x 2, last 0");
}

TEST(LscInterpolator, WholePlanesMatchTheDirectForm) {
    GridSetup setup;
    // A bowl around the centre point, steeper for each further colour: gains fall towards the
    // middle and rise after it, so both signs of the increment occur in both directions.
    for (int c = 0; c < kColours; ++c)
        for (int j = 0; j < kGridPoints; ++j)
            for (int i = 0; i < kGridPoints; ++i)
                setup.grids[c][j][i] = 1024 + ((i - 8) * (i - 8) + (j - 8) * (j - 8)) * (5 + c) - ((i + 3 * j) % 5) * 31;
    const int32_t xSizes[8] = {9, 10, 9, 10, 11, 9, 10, 9};
    const int32_t ySizes[8] = {9, 9, 10, 9, 12, 9, 9, 10};
    for (int s = 0; s < 8; ++s) {
        // Sector 15 - s mirrors sector s. Each half adds up to 77, so the 16 sectors span 154
        // samples per direction.
        setup.sectors.xSize[s] = setup.sectors.xSize[15 - s] = xSizes[s];
        setup.sectors.ySize[s] = setup.sectors.ySize[15 - s] = ySizes[s];
        // The division truncates: size 9 gives 3640, and 9 x 3640 = 32760 falls just short of the
        // full step of 32768.
        setup.sectors.xGrad[s] = setup.sectors.xGrad[15 - s] = 32768 / xSizes[s];
        setup.sectors.yGrad[s] = setup.sectors.yGrad[15 - s] = 32768 / ySizes[s];
    }
    for (int pattern = 0; pattern < 4; ++pattern) setup.compareWithReference(151, 77, pattern, "exact gradients");
    for (int s = 0; s < kSectors; ++s) {
        // These gradients do not fit the sizes: 13 in sector 0 leaves the gain almost flat over
        // its 9 columns, and the value jumps where the next sector loads its support points.
        setup.sectors.xGrad[s] = 77 * s + 13;
        setup.sectors.yGrad[s] = 4095 - 150 * s;
    }
    // Column 154 is the first one past the last boundary, where sector 15 starts again.
    setup.compareWithReference(155, 150, 3, "free gradients");
    setup.compareWithReference(1, 1, 0, "1 x 1");
}

TEST(LscInterpolator, ResetsAtTheFirstSampleOfEveryPlane) {
    GridSetup setup;
    for (int j = 0; j < kGridPoints; ++j)
        for (int i = 0; i < kGridPoints; ++i) setup.grids[kGb][j][i] = 1000 + 10 * i + 100 * j;
    setup.sizes(4, 4);
    setup.gradients(2000, 3000);
    // One object serves both passes. The first ends at (6, 5), in sector 1 of both directions, and
    // asking for (0, 0) has to bring it back to the first sector and row, or the passes differ.
    Interpolator interpolator(setup.grids, setup.sectors, 3, nullptr);
    int64_t first[6][7], second[6][7];
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) first[y][x] = interpolator.factor(x, y);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) second[y][x] = interpolator.factor(x, y);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(first[y][x], second[y][x]) << x << "," << y;
}

}  // namespace
