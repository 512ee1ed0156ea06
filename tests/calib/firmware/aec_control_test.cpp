// Auto-exposure control loop: scene evaluation and exposure search.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "calib/aec_control.h"

namespace {

using Means = std::array<uint8_t, aec::kBlockCount>;
using Bins = std::array<uint32_t, aec::kBinCount>;

Means flatMeans(uint8_t value) {
    Means m;
    m.fill(value);
    return m;
}

aec::AecContext freshContext(int setPoint = 80) {
    aec::AecContext ctx{};
    aec::initialiseAecContext(&ctx, aec::defaultAecSettings(setPoint), setPoint);
    return ctx;
}

TEST(AecControl, DefaultsWithoutStore) {
    const auto ctx = freshContext(70);
    EXPECT_EQ(ctx.exposure, 100.0f);
    EXPECT_EQ(ctx.setPoint, 70.0f);
    EXPECT_EQ(ctx.target, 70.0f);
    EXPECT_EQ(ctx.clmTolerance, 1.0f);
    EXPECT_EQ(ctx.dampOver, 0.1f);
    EXPECT_EQ(ctx.dampUnder, 0.1f);
}

TEST(AecControl, FlatSceneAtTheSetPointKeepsTheExposure) {
    auto ctx = freshContext();
    ASSERT_EQ(aec::evaluateScene(&ctx, flatMeans(80)), aec::kAecOk);
    EXPECT_EQ(ctx.meanLuma, 80.0f);
    EXPECT_EQ(ctx.contrastWeight, 0.0f);
    EXPECT_EQ(ctx.target, 80.0f);
    Bins bins{};
    bins[5] = 100;
    float gain = -1.0f;
    ASSERT_EQ(aec::controlExposure(&ctx, bins, 1, &gain), aec::kAecOk);
    EXPECT_EQ(ctx.error, 0.0f);
    EXPECT_EQ(ctx.exposure, 100.0f);
    EXPECT_EQ(gain, 1.0f);
}

TEST(AecControl, BlackSceneEndsTheEvaluation) {
    auto ctx = freshContext();
    EXPECT_EQ(aec::evaluateScene(&ctx, flatMeans(0)), aec::kAecOutOfRange);
    EXPECT_EQ(ctx.meanLuma, 0.0f);
    EXPECT_EQ(ctx.target, 80.0f);  // kept
}

TEST(AecControl, DampedStepWithoutHistogramModel) {
    // Means of 40 against a target of 80: the search doubles the exposure to 200, the
    // damping 0.1 keeps a tenth of the old one: 190, digital gain 1.9.
    auto ctx = freshContext();
    ASSERT_EQ(aec::evaluateScene(&ctx, flatMeans(40)), aec::kAecOk);
    float gain = 0.0f;
    ASSERT_EQ(aec::controlExposure(&ctx, Bins{}, 0, &gain), aec::kAecOk);
    EXPECT_EQ(ctx.exposure, 190.0f);
    EXPECT_EQ(gain, 1.9f);
}

TEST(AecControl, ErrorWithinToleranceSkipsTheSearch) {
    auto ctx = freshContext(100);
    ASSERT_EQ(aec::evaluateScene(&ctx, flatMeans(99)), aec::kAecOk);  // error exactly 1 %
    float gain = 0.0f;
    ASSERT_EQ(aec::controlExposure(&ctx, Bins{}, 0, &gain), aec::kAecOk);
    EXPECT_EQ(ctx.exposure, 100.0f);
    EXPECT_EQ(gain, 1.0f);
}

TEST(AecControl, HistogramModelPredictsTheBrightening) {
    // All pixels in bin 4 (mean 72 on the 8-bit scale), block means 72, target 80: the
    // search lands on 100 * 80 / 72 and the damping keeps a tenth of 100.
    auto ctx = freshContext();
    ASSERT_EQ(aec::evaluateScene(&ctx, flatMeans(72)), aec::kAecOk);
    Bins bins{};
    bins[4] = 1000;
    float gain = 0.0f;
    ASSERT_EQ(aec::controlExposure(&ctx, bins, 1, &gain), aec::kAecOk);
    EXPECT_EQ(ctx.histMean, 72.0f);
    EXPECT_NEAR(ctx.exposure, 0.9 * (100.0 * 80.0 / 72.0) + 10.0, 1e-3);
    EXPECT_NEAR(gain, ctx.exposure / 100.0f, 1e-6);
}

TEST(AecControl, SaturatedHistogramSearchesTheFullHundredAndOnePasses) {
    // Every pixel in bin 15 clips at 248: a target of 250 is never reached. The first
    // pass (block means 200 against a histogram mean of 248) predicts 200 and gives
    // E = 125; each of the other 100 passes predicts 248 and grows E by 250/248.
    auto ctx = freshContext(250);
    ASSERT_EQ(aec::evaluateScene(&ctx, flatMeans(200)), aec::kAecOk);
    Bins bins{};
    bins[15] = 64;
    float gain = 0.0f;
    ASSERT_EQ(aec::controlExposure(&ctx, bins, 1, &gain), aec::kAecOk);
    const double searched = 125.0 * std::pow(250.0 / 248.0, 100);
    EXPECT_NEAR(ctx.exposure, 0.9 * searched + 10.0, 1e-4 * searched);
    EXPECT_EQ(ctx.binPositions[15], 15.5f);
}

TEST(AecControl, BacklitSceneBlendsTheTargetTowardsTheScaledMean) {
    // Bright top row (200) over a scene of 50: contrast 150, full weighting; the
    // scaled means are 255 (clipped) for the top row and 80 elsewhere: target 115.
    Means means = flatMeans(50);
    for (int i = 0; i < 5; ++i) means[i] = 200;
    auto ctx = freshContext();
    ASSERT_EQ(aec::evaluateScene(&ctx, means), aec::kAecOk);
    EXPECT_EQ(ctx.contrast, 150.0f);
    EXPECT_EQ(ctx.contrastWeight, 1.0f);
    EXPECT_EQ(ctx.target, 115.0f);
}

TEST(AecControl, CentreBrighterByOneLevelIsNotBacklight) {
    // Upper and side regions sum to 160, bottom and centre to 161: contrast 1, no
    // weighting, so the target stays at the set point.
    Means means = flatMeans(80);
    means[12] = 87;  // centre sum 567, mean 81
    auto ctx = freshContext();
    ASSERT_EQ(aec::evaluateScene(&ctx, means), aec::kAecOk);
    EXPECT_EQ(ctx.contrast, 1.0f);
    EXPECT_EQ(ctx.contrastWeight, 0.0f);
    EXPECT_EQ(ctx.target, 80.0f);
}

TEST(AecControl, NegativeTargetEndsTheStepAndKeepsTheGain) {
    auto ctx = freshContext(-10);
    ctx.meanLuma = 40.0f;
    float gain = 3.0f;
    EXPECT_EQ(aec::controlExposure(&ctx, Bins{}, 1, &gain), aec::kAecOutOfRange);
    EXPECT_EQ(gain, 3.0f);
}

}  // namespace
