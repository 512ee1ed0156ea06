// Frame-start tables: the tone-curve choice and its segment codes, the 2-D denoise weights
// and their packing.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/frame_denoise2d.h"
#include "driver/frame_tone_curve.h"

namespace {

TEST(ToneCurve, ChoosesTheCurveByGain) {
    struct Case {
        float gain;
        ToneCurve curve;
    };
    const Case cases[] = {
        {8.0f, ToneCurve::Lowlight}, {4.01f, ToneCurve::Lowlight}, {4.0f, ToneCurve::Indoor},
        {2.5f, ToneCurve::Indoor},   {2.0f, ToneCurve::Outdoor},   {0.5f, ToneCurve::Outdoor},
        {NAN, ToneCurve::Outdoor},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseToneCurve(c.gain), c.curve) << c.gain;
}

TEST(ToneCurve, EverySegmentOfTheGridHasCode4) {
    // Segment widths 128 (and 127 for the last): ceil(log2) - 3 = 4, eight codes per word.
    const std::array<uint32_t, 4> expected = {0x44444444u, 0x44444444u, 0x44444444u, 0x44444444u};
    EXPECT_EQ(toneCurveSegmentWords(), expected);
}

TEST(ToneCurve, CurvesMeetAtMidGreyAndTheEnds) {
    const auto& grid = toneCurveGrid();
    EXPECT_EQ(grid[0], 0);
    EXPECT_EQ(grid[16], 2048);
    EXPECT_EQ(grid[32], 4095);
    for (ToneCurve curve : {ToneCurve::Lowlight, ToneCurve::Indoor, ToneCurve::Outdoor}) {
        const auto& y = toneCurvePoints(curve);
        EXPECT_EQ(y[0], 0);
        EXPECT_EQ(y[16], 2048);
        EXPECT_EQ(y[32], 4095);
    }
    EXPECT_EQ(toneCurvePoints(ToneCurve::Lowlight)[1], 32);
    EXPECT_EQ(toneCurvePoints(ToneCurve::Indoor)[8], 724);
    EXPECT_EQ(toneCurvePoints(ToneCurve::Outdoor)[1], 72);
    EXPECT_EQ(toneCurvePoints(ToneCurve::Outdoor)[15], 1892);
    EXPECT_EQ(toneCurvePoints(ToneCurve::Outdoor)[17], 2296);  // the upper halves are shared
}

TEST(Denoise2dWeights, FollowTheSigma) {
    struct Case {
        double sigma;
        std::vector<uint32_t> first;  // w[0], w[1], ...
        uint32_t last;                // w[59]
    };
    const Case cases[] = {
        // q = 0.3 * sigma^2; w[k] = trunc(4096 * exp(-k / q^2)), computed by hand.
        {1.0, {4095, 0, 0}, 0},                                  // exp(-1 / 0.09) is below 1/4096
        {1.5, {4095, 456, 50, 5, 0}, 0},
        {2.0, {4095, 2045, 1021, 510, 254, 127, 63, 31}, 0},
        {2.75, {4095, 3372, 2777, 2286, 1883, 1550, 1276, 1051}, 0},
        // Above 2.75 the fixed table.
        {2.7500001, {4095, 3577, 3123, 2727, 2381, 2079}, 1},
        {4.0, {4095, 3577, 3123}, 1},
        // A tiny configured sigma: every weight after the first is 0.
        {1e-4, {4095, 0}, 0},
        {NAN, {4095, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sigma);
        const auto w = denoise2dWeights(c.sigma);
        for (size_t k = 0; k < c.first.size(); ++k) EXPECT_EQ(w[k], c.first[k]) << "w[" << k << "]";
        EXPECT_EQ(w[59], c.last);
    }
}

TEST(Denoise2dWeights, PacksFiveWeightsIntoTwoWords) {
    std::array<uint32_t, kDenoise2dWeights> w{};
    for (int k = 0; k < kDenoise2dWeights; ++k) w[k] = static_cast<uint32_t>(k + 1);
    w[2] = 0xFFF;      // the split weight: top six bits to the first word, low six to the second
    w[57] = 0x0C1;     // group 11: 0b000011 000001
    const auto words = packDenoise2dWeights(w);
    EXPECT_EQ(words[0], 0x3F002001u);   // 1 | 2 << 12 | 0x3F << 24
    EXPECT_EQ(words[1], 0x3F005004u);   // 4 | 5 << 12 | 0x3F << 24
    EXPECT_EQ(words[2], 0x00007006u);   // 6 | 7 << 12 | (8 >> 6) << 24
    EXPECT_EQ(words[3], 0x0800A009u);   // 9 | 10 << 12 | 8 << 24
    EXPECT_EQ(words[22], 0x03039038u);  // 56 | 57 << 12 | 3 << 24
    EXPECT_EQ(words[23], 0x0103C03Bu);  // 59 | 60 << 12 | 1 << 24
}

TEST(Denoise2dWeights, FixedTableWordsAsProgrammed) {
    const auto words = packDenoise2dWeights(denoise2dWeights(4.0));
    // Group 0: 4095, 3577, 3123, 2727, 2381; 3123 = 0xC33 splits into 0x30 and 0x33.
    EXPECT_EQ(words[0], 0x30DF9FFFu);
    EXPECT_EQ(words[1], 0x3394DAA7u);
    // Group 11: 2, 2, 2, 2, 1.
    EXPECT_EQ(words[22], 0x00002002u);
    EXPECT_EQ(words[23], 0x02001002u);
}

}  // namespace
