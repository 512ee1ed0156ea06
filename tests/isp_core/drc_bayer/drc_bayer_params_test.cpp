// Bayer block tone mapping: the set-up (parameters and block flags), the WDR3 tables, the
// mix strength, the linear-path ratio and the reciprocal table.
#include <gtest/gtest.h>

#include "isp_core/drc_bayer/src/default/drc_bayer_apply.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"

namespace algmod::drcbayer {
namespace {

// Expected tables worked out from their formulas outside the program.
TEST(Wdr3Tables, DerivedTablesFromTheirFormulas) {
    const Wdr3Tables& t = wdr3Tables();
    const CurveTable gammaPre = {0,      31514,  36815,  42173,  47646,  53350,  59514,  66602,  75530,  88145,
                                 108135, 142869, 175428, 207095, 269144, 330303, 442139, 571475, 810472, 1048575};
    const CurveTable gammaUp = {0,      283121, 330313, 377512, 424723, 471961, 519250, 566650, 614235,  662241,
                                711077, 761540, 792420, 815280, 849436, 875575, 913530, 948975, 1002792, 1048575};
    const CurveTable gammaDown = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 9, 16, 36, 64, 136, 256, 576, 1024};
    const CurveTable invertLinear = {262144, 262144, 262144, 262144, 262144, 131072, 87381, 52428, 29127, 15420,
                                     7943,   4032,   2702,   2032,   1358,   1020,   699,   511,   340,   256};
    const CurveTable invertCurve = {512, 512, 512,  512,  512,  512,  512,  512,  512,  512,
                                    512, 512, 533, 800, 1333, 1720, 1833, 1900, 1306, 1024};
    const CurveTable distance = {64, 64, 64, 64, 64, 64, 64, 64, 63, 63, 62, 60, 58, 56, 52, 48, 41, 32, 16, 0};
    const CurveTable difference = {64, 64, 64, 64, 64, 61, 60, 59, 57, 54, 51, 46, 42, 39, 34, 30, 23, 17, 8, 0};
    const CurveTable edge10 = {0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, 96, 128, 192, 256, 374, 512, 768, 1023};
    EXPECT_EQ(t.gammaPre, gammaPre);
    EXPECT_EQ(t.gammaUp, gammaUp);
    EXPECT_EQ(t.gammaDown, gammaDown);
    EXPECT_EQ(t.invertLinear, invertLinear);
    EXPECT_EQ(t.invertCurve, invertCurve);
    EXPECT_EQ(t.distanceWeight, distance);
    EXPECT_EQ(t.differenceWeight, difference);
    EXPECT_EQ(t.edge10, edge10);
    EXPECT_EQ(t.histogram[16], 383216);
    EXPECT_EQ(t.shift[17], 17);
    EXPECT_EQ(t.shiftNorm[6], 1);
    EXPECT_EQ(t.entropy[16], 377);
}

TEST(Wdr3Setup, ParametersOfTheFrameSize) {
    const struct {
        int32_t width, height;
        int32_t bw, bh, areaFactor, sigmaWidth, sigmaHeight, widerColumns, tallerRows;
    } cases[] = {
        {1920, 1080, 60, 33, 529, 17476, 31775, 0, 24},
        {32, 32, 1, 1, 0x100000, 0x100000, 0x100000, 0, 0},
        {35, 33, 1, 1, 0x100000, 0x100000, 0x100000, 3, 1},
        {95, 64, 2, 2, 0x40000, 0x80000, 0x80000, 31, 0},
    };
    for (const auto& c : cases) {
        Wdr3Params p;
        ASSERT_TRUE(setupParameters(c.width, c.height, 20, 12, 64, p)) << c.width << "x" << c.height;
        EXPECT_EQ(p.m_wdr3_value_shift, 5);
        EXPECT_EQ(p.m_wdr3_output_shift, 8);
        EXPECT_EQ(p.m_wdr3_block_width, c.bw);
        EXPECT_EQ(p.m_wdr3_block_height, c.bh);
        EXPECT_EQ(p.m_wdr3_block_area_factor, c.areaFactor);
        EXPECT_EQ(p.m_wdr3_sigma_width, c.sigmaWidth);
        EXPECT_EQ(p.m_wdr3_sigma_height, c.sigmaHeight);
        EXPECT_EQ(p.m_wdr3_sigma_value, 1025);
        EXPECT_EQ(p.m_wdr3_merge_weight, 128);
        EXPECT_EQ(p.m_wdr3_global_strength, 64);
        EXPECT_EQ(p.m_wdr3_pixel_slope_entropy, 204);
        EXPECT_EQ(p.m_wdr3_pixel_base_entropy, 716);
        EXPECT_EQ(p.m_wdr3_value_weight[0], 16);
        EXPECT_EQ(p.m_wdr3_value_weight[3], 6);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(p.m_wdr3_block_flag_width[i], i < c.widerColumns ? 1 : 0) << i;
            EXPECT_EQ(p.m_wdr3_block_flag_height[i], i < c.tallerRows ? 1 : 0) << i;
        }
        // The grid covers the frame exactly.
        const BlockGrid grid = makeBlockGrid(p, c.width, c.height);
        EXPECT_EQ(grid.columns.block[c.width - 1], 31);
        EXPECT_EQ(grid.columns.start[c.width - 1] + c.bw + (c.widerColumns == 32 ? 1 : 0), c.width);
        EXPECT_EQ(grid.rows.block[c.height - 1], 31);
    }
}

TEST(Wdr3Setup, FramesBelowThirtyTwoHaveNoBlocks) {
    Wdr3Params p;
    p.m_wdr3_block_width = -7;
    EXPECT_FALSE(setupParameters(31, 100, 20, 12, 64, p));
    EXPECT_FALSE(setupParameters(100, 1, 20, 12, 64, p));
    EXPECT_EQ(p.m_wdr3_block_width, -7);  // untouched
}

TEST(Wdr3Setup, MixStrength) {
    const struct {
        int32_t low, ratio, mix;
    } cases[] = {
        {0, 0, 0},        // without stitching
        {90, 4, 94},      // stitching default low strength
        {250, 6, 256},
        {251, 6, 240},    // above 256 with a ratio below 256
        {1, 256, 256},    // above 256 with a ratio of 256
        {0, 300, 256},
    };
    for (const auto& c : cases) {
        Wdr4Tuning t;
        t.lowStrength = c.low;
        t.exposureRatio = c.ratio;
        EXPECT_EQ(mixStrength(t), c.mix) << c.low << " + " << c.ratio;
    }
}

TEST(Wdr3Apply, RatioPowerAndReciprocals) {
    const struct {
        int32_t value, power;
    } powers[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {100, 128}, {128, 128}, {129, 256}, {100000, 256}};
    for (const auto& c : powers) EXPECT_EQ(nextPowerOfTwo(c.value), c.power) << c.value;
    EXPECT_EQ(inverseWeightSum(1), 262144);
    EXPECT_EQ(inverseWeightSum(3), 87381);   // (1 + 262144) / 3 = 87381.67
    EXPECT_EQ(inverseWeightSum(7), 37449);   // (3 + 262144) / 7 = 37449.57
    EXPECT_EQ(inverseWeightSum(256), 1024);
}

}  // namespace
}  // namespace algmod::drcbayer
