// 2-D denoise kernels: the curve lookup, the weight curve from the sigma, the bilinear
// demosaic, the overlap-add window, the 12-bit normalisation and the site blend, by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

namespace algmod::dnr2d {
namespace {

TEST(Denoise2dCurve, InterpolatesRoundsAndClipsByHand) {
    struct Row {
        uint32_t x;
        int32_t expected;
    };
    // Segment 0 (0..8 -> 0..103): x = 4 gives (0 + ((103 * 4 * 64) / 8 >> 5) + 1) >> 1 = 52.
    // Last segment (3888..4144 -> 4003..4095) for x = 4095: (8006 + 148 + 1) >> 1 = 4077;
    // x = 5000 extrapolates to 4403, whose bit 12 clips it to 4095.
    const Row rows[] = {{0, 0}, {4, 52}, {8, 103}, {12, 153}, {3888, 4003}, {4095, 4077}, {4144, 4095}, {5000, 4095}};
    for (const Row& row : rows)
        EXPECT_EQ(interpolateCurve(kPregammaX, kPregammaY, row.x, kPregammaPoints, 12), row.expected) << row.x;
}

TEST(Denoise2dCurve, FallingSegmentsNegativeResultsAndMaskedEnds) {
    const uint32_t xs[] = {0, 10, 20};
    const uint32_t falling[] = {100, 50, 60};
    EXPECT_EQ(interpolateCurve(xs, falling, 5, 3, 12), 75);   // 100 - 25
    EXPECT_EQ(interpolateCurve(xs, falling, 25, 3, 12), 65);  // past the end: last segment, 50 + 15
    const uint32_t toZero[] = {10, 0, 0};
    EXPECT_EQ(interpolateCurve(xs, toZero, 9, 3, 12), 1);
    const uint32_t steep[] = {10, 0};
    EXPECT_EQ(interpolateCurve(xs, steep, 30, 2, 12), 0);  // (20 - 60 + 1) >> 1 < 0
    // y0 keeps 12 bits, y1 13: 0x1005 starts at 5.
    const uint32_t masked[] = {0x1005, 0x1FFF};
    const uint32_t wide[] = {0, 16};
    EXPECT_EQ(interpolateCurve(wide, masked, 0, 2, 12), 5);
}

TEST(Denoise2dCurve, PregammaLumaWeightsTheChannelsInQ07) {
    const PregammaLuma luma;
    // (38 + 75 + 15) * 4095 / 128 rounds to 4095: the curve's last-segment value 4077.
    EXPECT_EQ(luma(4095, 4095, 4095), 4077);
    EXPECT_EQ(luma(0, 0, 0), 0);
    // (38 * 20 + 64) >> 7 = 6: (0 + ((103 * 6 * 64) / 8 >> 5) + 1) >> 1 = 77.
    EXPECT_EQ(luma(20, 0, 0), 77);
}

TEST(Denoise2dWeights, SigmaThreeGivesTheDocumentedCurve) {
    const WeightCurve curve = weightCurveFor(3.0);
    EXPECT_EQ(curve.sigmaSqr, 18);
    EXPECT_EQ(curve.factor, 1036u);
    EXPECT_EQ(curve.shift, 10);
    struct Row {
        int32_t v, weight;
    };
    // v below 18: the own-block weight; v = 18 the table's first entry; v = 20 index
    // (2 * 1036) >> 10 = 2; v = 77 index 59; v = 78 index 60, past the table.
    const Row rows[] = {{0, 4095}, {17, 4095}, {18, 4095}, {20, 3123}, {77, 1}, {78, 0}, {4095, 0}};
    for (const Row& row : rows) EXPECT_EQ(candidateWeight(curve, row.v), row.weight) << row.v;
}

TEST(Denoise2dWeights, ExtremeSigmasSaturateInsteadOfOverflowing) {
    // 0.01: the factor 7552 / (3e-5)^2 is past 32 bits; only identical blocks keep a weight.
    const WeightCurve tiny = weightCurveFor(0.01);
    EXPECT_EQ(tiny.sigmaSqr, 0);
    EXPECT_EQ(tiny.factor, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(candidateWeight(tiny, 0), 4095);
    EXPECT_EQ(candidateWeight(tiny, 1), 0);
    // Not a number: the same narrowest curve.
    const WeightCurve nan = weightCurveFor(std::nan(""));
    EXPECT_EQ(nan.sigmaSqr, 0);
    EXPECT_EQ(nan.factor, std::numeric_limits<uint32_t>::max());
    // A huge sigma: every candidate weighs 4095.
    const WeightCurve huge = weightCurveFor(1e6);
    EXPECT_EQ(huge.sigmaSqr, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(candidateWeight(huge, 4095), 4095);
    // sigma 1.0: 2 and round(7552 / 0.09) = 83911.
    EXPECT_EQ(weightCurveFor(1.0).sigmaSqr, 2);
    EXPECT_EQ(weightCurveFor(1.0).factor, 83911u);
}

struct DemosaicRow {
    int pattern, x, y;
    uint16_t r, g, b;
};

TEST(Denoise2dDemosaic, BilinearSitesAndMirroredBordersByHand) {
    // 3 x 3 mosaic of powers of two, so every sum is unique.
    const std::vector<uint16_t> mosaic = {1, 2, 4, 8, 16, 32, 64, 128, 256};
    const DemosaicRow rows[] = {
        // R G / G B
        {0, 0, 0, 1, 5, 16},     // red: N = S = 8, W = E = 2, all diagonals 16
        {0, 1, 0, 2, 2, 16},     // green on a red row: (1 + 4) / 2, (16 + 16) / 2
        {0, 2, 0, 4, 17, 16},    // red at the right edge: E mirrors to column 1
        {0, 0, 1, 32, 8, 16},    // green on a blue row: (1 + 64) / 2
        {0, 1, 1, 81, 42, 16},   // blue: (1 + 4 + 64 + 256) / 4, (2 + 128 + 8 + 32) / 4
        {0, 2, 1, 130, 32, 16},  // green on a blue row
        {0, 0, 2, 64, 68, 16},   // red at the bottom edge: S mirrors to row 1
        {0, 1, 2, 160, 128, 16},
        {0, 2, 2, 256, 80, 16},
        // the other patterns at the origin and the centre
        {1, 0, 0, 2, 1, 8},      // G R / B G: green on a red row
        {2, 0, 0, 8, 1, 2},      // G B / R G: green on a blue row
        {3, 0, 0, 16, 5, 1},     // B G / G R: blue
        {3, 1, 1, 16, 42, 81},   // red in the centre
    };
    for (int pattern = 0; pattern < 4; ++pattern) {
        std::vector<uint16_t> rgb(27);
        demosaicBilinear(mosaic.data(), 3, 3, pattern, rgb.data());
        for (const DemosaicRow& row : rows) {
            if (row.pattern != pattern) continue;
            const uint16_t* p = &rgb[(row.y * 3 + row.x) * 3];
            EXPECT_EQ(p[0], row.r) << pattern << " (" << row.x << "," << row.y << ")";
            EXPECT_EQ(p[1], row.g) << pattern << " (" << row.x << "," << row.y << ")";
            EXPECT_EQ(p[2], row.b) << pattern << " (" << row.x << "," << row.y << ")";
        }
    }
}

TEST(Denoise2dDemosaic, OneSampleWideOrHighFramesRepeatTheirOnlyLine) {
    // 1 x 1: every neighbour is the sample itself.
    const uint16_t one = 100;
    uint16_t rgb[3];
    demosaicBilinear(&one, 1, 1, 0, rgb);
    EXPECT_EQ(rgb[0], 100);
    EXPECT_EQ(rgb[1], 100);
    EXPECT_EQ(rgb[2], 100);
    // 2 x 1, R G: the red site's N and S are itself, E and W the green.
    const uint16_t row[] = {10, 30};
    uint16_t pair[6];
    demosaicBilinear(row, 2, 1, 0, pair);
    EXPECT_EQ(pair[0], 10);
    EXPECT_EQ(pair[1], (10 + 10 + 30 + 30) / 4);
    EXPECT_EQ(pair[2], 30);  // the four diagonals are the green
    EXPECT_EQ(pair[3], 10);  // green: (W + E) / 2 = (10 + 10) / 2
    EXPECT_EQ(pair[4], 30);
    EXPECT_EQ(pair[5], 30);  // (N + S) / 2 with N = S = itself
}

TEST(Denoise2dFrameSteps, OverlapAddWindowNormalisationAndBlend) {
    int32_t taps[kBlockSize];
    columnWeights(taps);
    const int32_t expected[kBlockSize] = {128, 384, 640, 896, 896, 640, 384, 128};
    for (int i = 0; i < kBlockSize; ++i) EXPECT_EQ(taps[i], expected[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(taps[i] + taps[i + 4], 1024) << i;

    struct Depth {
        int depth;
        int32_t sample;
        uint16_t work;
        int32_t back;
    };
    const Depth depths[] = {{8, 255, 4080, 255}, {10, 1023, 4092, 1023}, {12, 4095, 4095, 4095},
                            {16, 0xFFFF, 4095, 0xFFF0}, {20, 0xFFFFF, 4095, 0xFFF00}, {16, 0x1234, 0x123, 0x1230}};
    for (const Depth& d : depths) {
        EXPECT_EQ(toWorkBits(d.sample, d.depth), d.work) << d.depth;
        EXPECT_EQ(fromWorkBits(d.work, d.depth), d.back) << d.depth;
    }

    EXPECT_EQ(blendSite(0, 4095, 17), 17u);
    EXPECT_EQ(blendSite(127, 4095, 0), 4063u);     // 520065 >> 7
    EXPECT_EQ(blendSite(64, 1000, 2000), 1500u);
    EXPECT_EQ(blendSite(127, 65535, 65535), 4095u);  // clipped to 12 bits
}

TEST(Denoise2dFrameSteps, SitesTakeTheChannelOfTheirColour) {
    // Per pattern, the channels of (0,0), (1,0), (0,1), (1,1).
    const int expected[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(siteChannel(p, 0, 0), expected[p][0]) << p;
        EXPECT_EQ(siteChannel(p, 1, 0), expected[p][1]) << p;
        EXPECT_EQ(siteChannel(p, 0, 1), expected[p][2]) << p;
        EXPECT_EQ(siteChannel(p, 1, 1), expected[p][3]) << p;
        EXPECT_EQ(siteChannel(p, 2, 2), expected[p][0]) << p;
    }
}

}  // namespace
}  // namespace algmod::dnr2d
