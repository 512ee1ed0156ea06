// 3A firmware: exposure branches and white-balance branches on block-sum fixtures,
// the blended colour matrix and shading tables, the lens-shading model, and two runs in
// a row through the previous gains.
#include "isp_core/v3am/src/default/v3am_firmware.h"

#include <gtest/gtest.h>

#include <functional>

namespace v3am {
namespace {

using Quad = std::array<uint32_t, kChannels>;  // R, Gr, B, Gb of one block

BlockSums blocks(const std::function<Quad(int row, int column)>& block) {
    BlockSums sums;
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column) {
            const Quad q = block(row, column);
            for (int channel = 0; channel < kChannels; ++channel) sums.at(row, column, channel) = q[channel];
        }
    return sums;
}

BlockSums flat(Quad q) {
    return blocks([q](int, int) { return q; });
}

const Gains kUnity = {1.0f, 1.0f, 1.0f, 1.0f};
const ShadingModel& model() {
    static const ShadingModel m = buildShadingModel();
    return m;
}

TEST(V3amFirmware, ExposureBranches) {
    struct Case {
        const char* name;
        Quad block;
        bool stable;
        float average, gainBeforeLimit, time, analogGain, digitalGain, gain;
    } cases[] = {
        {"on target", {50, 50, 50, 50}, true, 50.0f, 1.0f, 0, 0, 0, 1.0f},
        {"at the edge of the stable range", {65, 65, 65, 65}, true, 65.0f, 1.0f, 0, 0, 0, 1.0f},
        // g = 50 / 200; t = 0.005 is below row 1 (0.01 x 1): time 0.02 x g, gains 1; g raised to 1
        {"too bright, below row 1", {200, 200, 200, 200}, false, 200.0f, 0.25f, 0.02f * 0.25f, 1.0f, 1.0f, 1.0f},
        // channels averaged: (10 + 20 + 30 + 40) / 4 = 25, g = 2; t = 0.04: row 4 (0.06) is the
        // first above, row 3 (0.03 s, x1) is taken with digital gain 0.04 / 0.03
        {"too dark, a middle row", {10, 20, 30, 40}, false, 25.0f, 2.0f, 0.03f, 1.0f, (0.02f * 2.0f) / 0.03f, 2.0f},
        // g = 50; t = 1.0 is above every row: row 13 (0.03 s, x16)
        {"too dark for every row", {1, 1, 1, 1}, false, 1.0f, 50.0f, 0.03f, 16.0f, (0.02f * 50.0f) / (16.0f * 0.03f),
         50.0f},
        // a black frame keeps the gain 1.0: t = 0.02, row 3 is the first above, row 2 taken
        {"black frame", {0, 0, 0, 0}, false, 0.0f, 1.0f, 0.02f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const ExposureResult ae = runFirmware(flat(c.block), FirmwareValues{}, kUnity, model()).exposure;
        EXPECT_EQ(ae.stable, c.stable) << c.name;
        EXPECT_EQ(ae.average, c.average) << c.name;
        EXPECT_EQ(ae.delta, c.average - 50.0f) << c.name;
        EXPECT_EQ(ae.gain, c.gain) << c.name;
        if (c.stable) continue;
        EXPECT_EQ(ae.gainBeforeLimit, c.gainBeforeLimit) << c.name;
        EXPECT_EQ(ae.outputTime, c.time) << c.name;
        EXPECT_EQ(ae.outputAnalogGain, c.analogGain) << c.name;
        EXPECT_EQ(ae.outputDigitalGain, c.digitalGain) << c.name;
    }
}

TEST(V3amFirmware, SaturationCountsBlocksAbove180) {
    // One block in four has a channel of 181 (saturated), one has 180 (not).
    const BlockSums sums = blocks([](int, int column) {
        return column % 4 == 0 ? Quad{10, 181, 10, 10} : column % 4 == 1 ? Quad{180, 10, 10, 10} : Quad{10, 10, 10, 10};
    });
    EXPECT_EQ(runFirmware(sums, FirmwareValues{}, kUnity, model()).exposure.saturatedFraction, 0.25f);
}

TEST(V3amFirmware, WhiteBalanceBranches) {
    FirmwareValues unitWeights;
    unitWeights.weights = {1, 1, 1, 1, 1, 1};
    FirmwareValues lightCwfKey = unitWeights;  // the V3AM_awb_tl84 weight (index 2) is tiny
    lightCwfKey.weights[2] = 0.005f;
    FirmwareValues lightTl84Key = unitWeights;
    lightTl84Key.weights[3] = 0.005f;

    // G/R = G/B = 2.5: every block is 0.44 from "CWF" (2.086, 2.361), its closest source.
    const BlockSums cwfBlocks = flat({40, 100, 40, 100});
    {
        const WhiteBalanceResult awb = runFirmware(cwfBlocks, unitWeights, kUnity, model()).whiteBalance;
        EXPECT_EQ(awb.whitePoints, 1024);
        EXPECT_EQ(awb.rGain, 2.5f);
        EXPECT_EQ(awb.bGain, 2.5f);
        EXPECT_EQ(awb.best, 2);
        EXPECT_LT(awb.bestDistance, 0.8f);
        EXPECT_EQ(awb.matched, (Gains{2.5f, 1.0f, 1.0f, 2.5f})) << "no pull within 0.8";
        EXPECT_FALSE(awb.stable) << "2.12 away from the unity gains";
        EXPECT_EQ(awb.applied, (Gains{2.5f, 1.0f, 1.0f, 2.5f}));
        // D50 (0.85), CWF (0.44) and TL84 (0.83) are nearer than 0.96: weights (S - E) / 2S.
        EXPECT_GT(awb.weights[2], awb.weights[3]);
        EXPECT_GT(awb.weights[3], awb.weights[0]);
        EXPECT_GT(awb.weights[0], 0.0f);
        EXPECT_EQ(awb.weights[1] + awb.weights[4] + awb.weights[5], 0.0f);
        EXPECT_NEAR(awb.weights[0] + awb.weights[2] + awb.weights[3], 1.0f, 1e-5f);
    }
    // The weight of the V3AM_awb_tl84 key belongs to "CWF": 1024 x 0.005 is 10 or less and
    // the gains fall back to D50's; the V3AM_awb_cwf key does not touch them.
    {
        const WhiteBalanceResult low = runFirmware(cwfBlocks, lightCwfKey, kUnity, model()).whiteBalance;
        EXPECT_EQ(low.rGain, 2.27f);
        EXPECT_EQ(low.bGain, 1.678f);
        const WhiteBalanceResult kept = runFirmware(cwfBlocks, lightTl84Key, kUnity, model()).whiteBalance;
        EXPECT_EQ(kept.rGain, 2.5f);
    }
    // Dark blocks (G < 20) are never white: the D50 fallback, distance 0 to D50; the stats
    // line shows the last block of the raster.
    {
        const BlockSums dark = blocks([](int row, int column) {
            return row == 31 && column == 31 ? Quad{7, 12, 9, 13} : Quad{5, 10, 5, 10};
        });
        const WhiteBalanceResult awb = runFirmware(dark, FirmwareValues{}, kUnity, model()).whiteBalance;
        EXPECT_EQ(awb.whitePoints, 0);
        EXPECT_EQ(awb.meanR, 7.0f);
        EXPECT_EQ(awb.meanG, 12.0f);
        EXPECT_EQ(awb.meanB, 9.0f);
        EXPECT_EQ(awb.best, 0);
        EXPECT_EQ(awb.bestDistance, 0.0f);
        EXPECT_EQ(awb.matched, (Gains{2.27f, 1.0f, 1.0f, 1.678f}));
        EXPECT_EQ(awb.applied, (Gains{2.27f, 1.0f, 1.0f, 1.678f}));
    }
    // Half the blocks white near D65, half near H: the means (G/R 0.976, G/B 1.020) lie
    // 1.42 from TL84, the nearest source, and are pulled towards it by f = 0.8 / 1.42.
    {
        const BlockSums mixed = blocks([](int row, int) { return row < 16 ? Quad{38, 100, 167, 100} : Quad{167, 100, 29, 100}; });
        const WhiteBalanceResult awb = runFirmware(mixed, unitWeights, kUnity, model()).whiteBalance;
        EXPECT_EQ(awb.whitePoints, 1024);
        EXPECT_EQ(awb.rGain, 100.0f / 102.5f);
        EXPECT_EQ(awb.bGain, 100.0f / 98.0f);
        EXPECT_EQ(awb.best, 3);
        EXPECT_GE(awb.bestDistance, 0.8f);
        const float f = static_cast<float>(0.8 / awb.bestDistance);
        EXPECT_EQ(awb.matched[0], 1.708f * (1.0f - f) + f * awb.rGain);
        EXPECT_EQ(awb.matched[3], 2.238f * (1.0f - f) + f * awb.bGain);
        EXPECT_GT(awb.matched[0], awb.rGain);
    }
    // G/R 0.90, G/B 4.17: only H is nearer than 0.96, so the weight denominator is 1e-5
    // (<= 0.1) and D50 takes the whole weight. The smallest gain, r = 0.90, lies between
    // 0.1 and 1: every gain is multiplied by 1 / r.
    {
        const FirmwareResult result = runFirmware(flat({111, 100, 24, 100}), FirmwareValues{}, kUnity, model());
        const WhiteBalanceResult& awb = result.whiteBalance;
        EXPECT_EQ(awb.best, 5);
        EXPECT_EQ(awb.weights, (std::array<float, kLightSources>{1, 0, 0, 0, 0, 0}));
        const float r = 1.0f + (awb.matched[0] - 1.0f);  // the whole step from the previous gain
        const float b = 1.0f + (awb.matched[3] - 1.0f);
        const float scale = 1.0f / r;
        EXPECT_EQ(awb.applied, (Gains{r * scale, scale, scale, b * scale}));
        EXPECT_GT(awb.applied[1], 1.1f);
        EXPECT_EQ(result.colourMatrix, kLightSourceTable[0].matrix);
        for (int channel = 0; channel < kShadingChannels; ++channel)
            EXPECT_EQ(result.shading[channel], model()[0][channel]) << channel;
    }
}

TEST(V3amFirmware, SecondRunComparesWithTheFirstRunsGains) {
    const BlockSums cwfBlocks = flat({40, 100, 40, 100});
    const WhiteBalanceResult first = runFirmware(cwfBlocks, FirmwareValues{}, kUnity, model()).whiteBalance;
    const WhiteBalanceResult second = runFirmware(cwfBlocks, FirmwareValues{}, first.applied, model()).whiteBalance;
    EXPECT_FALSE(first.stable);
    EXPECT_TRUE(second.stable);
    EXPECT_EQ(second.delta, 0.0f);
    EXPECT_EQ(second.applied, first.applied);
    // A previous gain 0.005 away is still stable; 0.02 away is not.
    Gains near = first.applied, far = first.applied;
    near[0] += 0.005f;
    far[3] -= 0.02f;
    EXPECT_TRUE(runFirmware(cwfBlocks, FirmwareValues{}, near, model()).whiteBalance.stable);
    EXPECT_FALSE(runFirmware(cwfBlocks, FirmwareValues{}, far, model()).whiteBalance.stable);
}

TEST(V3amFirmware, BlendedMatrixAndShadingFollowTheWeights) {
    // CWF blocks with unit weights: matrix = sum of w_i M_i; shading = sum of w_i T_i.
    FirmwareValues values;
    values.weights = {1, 1, 1, 1, 1, 1};
    const FirmwareResult result = runFirmware(flat({40, 100, 40, 100}), values, kUnity, model());
    const auto& w = result.whiteBalance.weights;
    // Only the first matrix row differs between sources (first element 1 + 0.5 i).
    EXPECT_EQ(result.colourMatrix[0], ((0.0f + w[0] * 1.0f) + w[1] * 1.5f + w[2] * 2.0f) + w[3] * 2.5f + w[4] * 3.0f +
                                          w[5] * 3.5f);
    EXPECT_EQ(result.colourMatrix[4], ((0.0f + w[0] * 2) + w[1] * 2 + w[2] * 2) + w[3] * 2 + w[4] * 2 + w[5] * 2);
    float corner = 0.0f;
    for (int i = 0; i < kLightSources; ++i) corner += w[i] * model()[i][3][0][16];
    EXPECT_EQ(result.shading[3][0][16], corner);
}

TEST(V3amFirmware, WindowOfTheInitialisation) {
    struct Case {
        int width, height;
        BlockWindow expected;
    } cases[] = {
        {1920, 1080, {1, 0, 0, 60, 32, 1092, 2048}},  // 1080 / 32 = 33, made even
        {64, 64, {1, 0, 0, 2, 2, 32768, 32768}},      // the smallest measurable input
        {100, 96, {1, 0, 0, 2, 2, 32768, 32768}},     // 3 -> 2
        {63, 64, {1, 0, 0, 0, 2, 0, 32768}},          // block width 1 -> 0: not measurable
        {64, 63, {1, 0, 0, 2, 0, 32768, 0}},
        {640, 480, {1, 0, 0, 20, 14, 3277, 4681}},    // 15 -> 14; 65536 / 14 + 0.5 = 4681.6
    };
    for (const Case& c : cases) {
        const BlockWindow w = initialWindow(c.width, c.height);
        const BlockWindow& e = c.expected;
        EXPECT_EQ(std::make_tuple(w.enable, w.hOffset, w.vOffset, w.blockWidth, w.blockHeight, w.hInverse, w.vInverse),
                  std::make_tuple(e.enable, e.hOffset, e.vOffset, e.blockWidth, e.blockHeight, e.hInverse, e.vInverse))
            << c.width << "x" << c.height;
        EXPECT_EQ(measurable(w), e.blockWidth > 0 && e.blockHeight > 0);
    }
}

TEST(V3amFirmware, ShadingModelRisesFromTheCentre) {
    const ShadingModel& m = model();
    for (int i = 0; i < kLightSources; ++i)
        for (int j = 0; j < kShadingChannels; ++j) EXPECT_EQ(m[i][j][8][8], 1.0f) << i << " " << j;
    // Strength 0.51 for D50's first channel, + 0.01 per channel, 0.05 less per source:
    // at (8, 0) the gain is 1 / (1 - 8 / 11.32 x e), at the corners 1 / (1 - 11.3137 / 11.32
    // x e) (values from a separate double-precision calculation, rounded to float).
    const struct {
        int source, channel, row, column;
        float gain;
    } points[] = {{0, 0, 8, 0, 1.56353593f}, {0, 3, 8, 0, 1.61714280f}, {5, 0, 8, 0, 1.22510827f},
                  {2, 1, 8, 0, 1.42211056f}, {0, 0, 0, 0, 2.03963637f}};
    for (const auto& p : points)
        EXPECT_EQ(m[p.source][p.channel][p.row][p.column], p.gain) << p.source << " " << p.channel << " " << p.row;
    EXPECT_EQ(m[0][0][0][0], m[0][0][16][16]);
}

}  // namespace
}  // namespace v3am
