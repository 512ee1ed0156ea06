// Dynamic-range compression fusion: exposure choice and its ties, the block weights on worked
// sums, a flat frame by hand, and whole frames against a direct reference of the fusion.
#include "isp_core/drc/src/default/drc_fusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

using namespace algmod::drc;

// The lowest score marks the flattest histogram. In {3, 2, 2, 9} exposures 1 and 2 tie at 2 and
// the higher one is taken; in {0, 1, 1, 1} the tie does not matter because exposure 0 is strictly
// lower.
TEST(DrcFusion, FlattestHistogramWinsAndTiesGoToTheHigherExposure) {
    const struct {
        int64_t scores[4];
        int selected;
    } cases[] = {{{5, 5, 5, 5}, 3}, {{1, 1, 2, 2}, 1}, {{3, 2, 2, 9}, 2}, {{0, 1, 1, 1}, 0}, {{4, 3, 9, 3}, 3}, {{9, 8, 7, 6}, 3}};
    for (const auto& c : cases) EXPECT_EQ(selectExposure(c.scores), c.selected);
}

TEST(DrcFusion, HistogramScoreAgainstTheFlatTarget) {
    int64_t bins[32] = {};
    bins[9] = 1;
    EXPECT_EQ(histogramScore(bins, 2), 2);  // (1 + 31 x 2 + 16) / 32 = 79 / 32
    int64_t flat[32];
    std::fill(flat, flat + 32, 7);
    EXPECT_EQ(histogramScore(flat, 7), 0);  // (0 + 16) / 32
    flat[0] = 8;
    EXPECT_EQ(histogramScore(flat, 7), 0);  // 17 / 32
    // A deviation of 16 in one bin is the smallest total that rounds up to a score of 1; with 15
    // the sum would be 31 / 32 = 0.
    flat[0] = 23;
    EXPECT_EQ(histogramScore(flat, 7), 1);  // 32 / 32
}

// The first argument is the row distance, capped at 7, and the second the column distance, capped
// at 8. Signs are dropped, so (-10, 63) reads entry [7][8], which is 1.
TEST(DrcFusion, WeightKernelIsSymmetricAndCapped) {
    EXPECT_EQ(weightKernel(0, 0), 128);
    EXPECT_EQ(weightKernel(-3, 2), 17);
    EXPECT_EQ(weightKernel(3, -2), 17);
    EXPECT_EQ(weightKernel(1, 2), 37);
    EXPECT_EQ(weightKernel(2, 1), 37);
    EXPECT_EQ(weightKernel(7, 0), 2);
    EXPECT_EQ(weightKernel(31, 0), 2);
    EXPECT_EQ(weightKernel(0, 8), 1);
    EXPECT_EQ(weightKernel(-10, 63), 1);
}

// Kernel sum over the whole grid seen from a corner block: per |dy| row, columns 0..7 and 56
// columns of 1: 350, 272, 199, 148, 111, 89, 75, then 25 rows of 67.
constexpr int64_t kCornerKernelSum = 350 + 272 + 199 + 148 + 111 + 89 + 75 + 25 * 67;  // 2919

TEST(DrcFusion, BlockWeightsSumTheKernelPerSelectedExposure) {
    const std::vector<int> allTwo(32 * 64, 2);
    // The 3 has no effect here: exposures 2 and 3 always count with factor 1.
    const std::vector<BlockWeights> two = buildBlockWeights(allTwo, 3);
    EXPECT_EQ(two[0].w[2], kCornerKernelSum);
    // The opposite corner sees the same distances mirrored, so it must reach the same sum.
    EXPECT_EQ(two[32 * 64 - 1].w[2], kCornerKernelSum);
    EXPECT_EQ(two[0].w[0] + two[0].w[1] + two[0].w[3], 0);
    EXPECT_EQ(two[0].sum, kCornerKernelSum);

    // Factors: bri for exposure 0, (bri + 1) >> 1 for exposure 1 (an arithmetic shift).
    EXPECT_EQ(buildBlockWeights(std::vector<int>(32 * 64, 0), 3)[0].w[0], 3 * kCornerKernelSum);
    // (3 + 1) >> 1 = 2.
    EXPECT_EQ(buildBlockWeights(std::vector<int>(32 * 64, 1), 3)[0].w[1], 2 * kCornerKernelSum);
    // (-4 + 1) >> 1 is -3 >> 1 = -2, rounding down; a division by 2 would give -1.
    EXPECT_EQ(buildBlockWeights(std::vector<int>(32 * 64, 1), -4)[0].w[1], -2 * kCornerKernelSum);
    // With bri 0 all weights vanish, the case in which the fusion has to avoid dividing by the
    // sum.
    EXPECT_EQ(buildBlockWeights(std::vector<int>(32 * 64, 0), 0)[0].sum, 0);

    std::vector<int> oneThree = allTwo;
    oneThree[0] = 3;  // block (0, 0) alone chooses exposure 3
    const std::vector<BlockWeights> mixed = buildBlockWeights(oneThree, 1);
    EXPECT_EQ(mixed[0].w[3], 128);
    // What exposure 3 gains, exposure 2 loses, since both have factor 1 and the total stays the
    // same.
    EXPECT_EQ(mixed[0].w[2], kCornerKernelSum - 128);
    EXPECT_EQ(mixed[1].w[3], 73);             // block (0, 1)
    EXPECT_EQ(mixed[5 * 64 + 10].w[3], 1);    // (5, 10): kernel [5][8]
    EXPECT_EQ(mixed[1 * 64 + 2].w[3], 37);    // (1, 2)
    // Even the farthest block still counts with the capped weight of 1, so every block influences
    // every other.
    EXPECT_EQ(mixed[32 * 64 - 1].w[3], 1);
}

// A shift divides the sample, so the smaller shift of exposure 3 makes it the brightest of the
// four.
ExposurePlan defaultPlan() {
    Settings settings;  // ratioLs 0.5, ratioLSVS 2: shifts 8, 8, 7, 6
    return planExposures(settings);
}

TEST(DrcFusion, FlatFrameTakesExposureThreeEverywhere) {
    // 64 x 32: blocks of one sample, each histogram a single count against a target of 2, so
    // the four scores tie and exposure 3 wins: 65536 >> 6 = 1024 -> curve 2180 -> inverse 1024.
    ImageComponent in(64, 32, 20, 1, 1), out(64, 32, 20, 1, 1);
    in.fill(65536);
    const BlockGrid grid = blockGrid(64, 32);
    const std::vector<int> selection = selectBlockExposures(in, grid, defaultPlan(), curveTables());
    EXPECT_EQ(std::set<int>(selection.begin(), selection.end()), std::set<int>{3});
    // The last argument does not matter here because no block chose exposure 0 or 1.
    fuseExposures(in, out, grid, defaultPlan(), curveTables(), buildBlockWeights(selection, 1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(*out.getPixel(x, y), 1024 << 8) << x << "," << y;
}

// ---------------------------------------------------------------- direct reference

const int kKernel[8][9] = {
    {128, 73, 42, 24, 13, 8, 4, 2, 1}, {73, 58, 37, 22, 13, 7, 4, 2, 1}, {42, 37, 26, 17, 10, 6, 3, 2, 1},
    {24, 22, 17, 12, 8, 5, 3, 1, 1},   {13, 13, 10, 8, 5, 3, 2, 1, 1},   {8, 7, 6, 5, 3, 2, 1, 1, 1},
    {4, 4, 3, 3, 2, 1, 1, 1, 1},       {2, 2, 2, 1, 1, 1, 1, 1, 1},
};

// The fusion written out plainly: whole exposure planes, per-block histograms, the weight of
// every block pair, the fused value per block and pixel, then the anchors' interpolation.
std::vector<int32_t> referenceFusion(const std::vector<int32_t>& t, int width, int height, const ExposurePlan& plan,
                                     int bri, std::set<int>* selections) {
    // One full plane per exposure, so that any pixel can be looked up in all four later on.
    std::vector<int32_t> e[4];
    for (int k = 0; k < 4; ++k)
        for (int32_t sample : t) {
            // Samples below zero count as 0 and samples above 20 bits as 0xFFFFF.
            const int64_t clamped = std::clamp<int64_t>(sample, 0, 0xFFFFF);
            // The cap matters for the brighter exposures: 0xFFFFF >> 8 is exactly 4095, but
            // 0xFFFFF >> 6 is 16383 and saturates.
            e[k].push_back(std::clamp(curve(static_cast<int32_t>(std::min<int64_t>(clamped >> plan.shift[k], 4095))), 0, 4095));
        }
    // Rounded down, so leftover columns and rows enter no histogram: 701 x 333 gives blocks of 10
    // x 10 and leaves 61 columns and 13 rows.
    const int bw = width / 64, bh = height / 32, area = bw * bh;
    int sel[32][64];
    for (int bi = 0; bi < 32; ++bi)
        for (int bj = 0; bj < 64; ++bj) {
            int64_t scores[4];
            for (int k = 0; k < 4; ++k) {
                int hist[32] = {};
                // Counts every second row of the block, rounded up so that a block one row high
                // still has one. The bin index is clamped because (4095 + 64) >> 7 is 32, one past
                // the last bin.
                for (int r = 0; r < (bh + 1) / 2; ++r)
                    for (int x = bj * bw; x < bj * bw + bw; ++x)
                        ++hist[std::clamp((e[k][(bi * bh + 2 * r) * width + x] + 64) >> 7, 0, 31)];
                // For a 10 x 10 block this is 228 >> 6 = 3 counts per bin, and for a block of one
                // sample it is 2.
                const int target = (area + 128) >> 6;
                int64_t sum = 0;
                for (int b = 0; b < 32; ++b) sum += std::abs(hist[b] - target);
                scores[k] = (sum + 16) / 32;
            }
            // Starting at 3 and replacing only on a strictly lower score gives ties to the higher
            // exposure.
            int best = 3;
            for (int k = 2; k >= 0; --k)
                if (scores[k] < scores[best]) best = k;
            sel[bi][bj] = best;
            selections->insert(best);
        }
    std::vector<int64_t> w(32 * 64 * 4, 0);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 64; ++j)
            for (int bi = 0; bi < 32; ++bi)
                for (int bj = 0; bj < 64; ++bj) {
                    const int s = sel[bi][bj];
                    const int64_t factor = s == 0 ? bri : s == 1 ? (bri + 1) >> 1 : 1;
                    // Each block adds its kernel weight to the exposure it chose, so a block's
                    // four weights tell how strongly its surroundings favour each exposure.
                    w[(i * 64 + j) * 4 + s] += kKernel[std::min(std::abs(i - bi), 7)][std::min(std::abs(j - bj), 8)] * factor;
                }
    // Blends the four exposures of pixel p with the weights of block (i, j). The pixel stays the
    // same while the block varies, so the interpolation below mixes results of different weights,
    // not different pixels.
    auto f = [&](int i, int j, int p) -> int64_t {
        const int64_t* wk = &w[(i * 64 + j) * 4];
        const int64_t sum = wk[0] + wk[1] + wk[2] + wk[3];
        // A zero sum happens with bri 0 when all blocks choose exposure 0 or 1; the pixel then
        // keeps its exposure 0.
        if (sum == 0) return e[0][p];
        return (e[0][p] * wk[0] + e[1][p] * wk[1] + e[2][p] * wk[2] + e[3][p] * wk[3]) / sum;
    };
    std::vector<int32_t> out(t.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int p = y * width + x;
            // Leftover pixels join the last block: with 10-pixel blocks, x = 700 would be block 70
            // and becomes 63.
            const int by = std::min(y / bh, 31), bx = std::min(x / bw, 63);
            // Distances to the block's two edges, adding up to the block size. For leftover pixels
            // one of them turns negative, but the border branches below do not use the distance
            // along that direction.
            const int64_t dx0 = x - bx * bw, dx1 = (bx + 1) * bw - x, dy0 = y - by * bh, dy1 = (by + 1) * bh - y;
            int64_t r;
            if (by == 0 || by == 31) {
                // The outer block rows are not interpolated vertically. The last one takes its
                // weights from anchor row 30, not 31, just as the last column uses 62.
                const int row = by == 0 ? 0 : 30;
                if (bx == 0)
                    r = f(row, 0, p);
                else if (bx == 63)
                    r = f(row, 62, p);
                else
                    r = (f(row, bx - 1, p) * dx1 * bh + f(row, bx, p) * dx0 * bh + area / 2) / area;
            } else if (bx == 0 || bx == 63) {
                const int col = bx == 0 ? 0 : 62;
                // The distances add up to bh, so the factors total the area, and adding half of it
                // rounds the division.
                r = (f(by - 1, col, p) * dy1 * bw + f(by, col, p) * dy0 * bw + area / 2) / area;
            } else {
                // Bilinear between four anchors. In a 10 x 10 block at offset x 3, y 4 the factors
                // are 42, 18, 28 and 12, together the area of 100.
                r = (f(by - 1, bx - 1, p) * dy1 * dx1 + f(by - 1, bx, p) * dy1 * dx0 + f(by, bx - 1, p) * dy0 * dx1 +
                     f(by, bx, p) * dy0 * dx0 + area / 2) /
                    area;
            }
            // Negative weights from a negative bri can push the blend outside the range of the
            // curve.
            r = std::clamp<int64_t>(r, 0, 4095);
            // The largest inverse value gives 4095 << 8 = 0xFFF00, which still fits into 20 bits.
            out[p] = std::min(std::clamp(inverseCurve(static_cast<int32_t>(r)), 0, 4095) << 8, 0xFFFFF);
        }
    return out;
}

// Regions of three kinds, so that the blocks choose different exposures: dark noise (the
// brightest exposure spreads it best), bright noise (it saturates the bright exposures) and a
// ramp with small noise, some of it below zero.
int32_t textured(int x, int y) {
    const uint32_t noise = ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 2246822519u)) >> 9;
    // Regions of 37 x 23 pixels do not line up with the block grid, so many blocks hold a mixture.
    switch ((x / 37 + y / 23) % 3) {
        case 0: return static_cast<int32_t>(noise & 0x3FFF);
        case 1: return static_cast<int32_t>(0x80000 + (noise & 0x7FFFF));
        // The remainder is made signed before 2000 is subtracted; in unsigned arithmetic the small
        // values would wrap instead of going below zero.
        default: return static_cast<int32_t>((x * 1500u + y * 900u + (noise & 0xFF)) % 0x100000u) - 2000;
    }
}

TEST(DrcFusion, FramesMatchTheDirectReference) {
    const struct {
        int width, height, bri;
        Settings settings;
    } cases[] = {
        {640, 320, 1, Settings{}},
        {701, 333, 4, Settings{}},                         // leftover columns and rows
        {448, 320, 0, Settings{}},                         // bri 0: exposures 0 and 1 weigh nothing
        {512, 256, 2, Settings{1, 2, 0, 0, 0.25, 8.0, 0}},  // other ratios
        {400, 160, -3, Settings{}},                        // a negative factor
        {64, 32, 1, Settings{}},                           // blocks of one sample
    };
    for (const auto& c : cases) {
        ImageComponent in(c.width, c.height, 20, 1, 1), out(c.width, c.height, 20, 1, 1);
        std::vector<int32_t> samples;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                samples.push_back(textured(x, y));
                *in.getPixel(x, y) = samples.back();
            }
        const ExposurePlan plan = planExposures(c.settings);
        const BlockGrid grid = blockGrid(c.width, c.height);
        const std::vector<int> selection = selectBlockExposures(in, grid, plan, curveTables());
        fuseExposures(in, out, grid, plan, curveTables(), buildBlockWeights(selection, c.bri));
        std::set<int> chosen;
        const std::vector<int32_t> expected = referenceFusion(samples, c.width, c.height, plan, c.bri, &chosen);
        // Blocks of one sample tie in all four scores and choose exposure 3 everywhere, so the
        // smallest frame cannot mix.
        if (c.width > 64) {
            EXPECT_GE(chosen.size(), 2u) << c.width << "x" << c.height << ": the frame should mix exposures";
        }
        int mismatches = 0;
        int64_t largest = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int64_t diff = std::llabs(int64_t{*out.getPixel(x, y)} - expected[y * c.width + x]);
                largest = std::max(largest, diff);
                // Counts every mismatch but reports only the first three, so that a broken frame
                // does not flood the log; the largest difference is checked afterwards.
                if (diff != 0 && mismatches++ < 3)
                    ADD_FAILURE() << c.width << "x" << c.height << " (" << x << "," << y << "): " << *out.getPixel(x, y)
                                  << " != " << expected[y * c.width + x];
            }
        EXPECT_EQ(largest, 0) << c.width << "x" << c.height << " bri " << c.bri;
    }
}

TEST(DrcFusion, WeightsSummingToZeroFallBackToExposureZero) {
    // Bright noise everywhere: every block picks exposure 0 or 1, which weigh nothing with
    // bri 0, so each sample keeps its own exposure 0: inverse(curve(t >> 8)) << 8. (Shifts
    // 8, 7, 6, 6, so that exposures 0 and 1 differ.)
    const int width = 640, height = 320;
    ImageComponent in(width, height, 20, 1, 1), out(width, height, 20, 1, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t noise = ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 2246822519u)) >> 9;
            *in.getPixel(x, y) = static_cast<int32_t>(0x80000 + (noise & 0x7FFFF));
        }
    Settings settings;
    settings.ratioLs = 0.25;
    settings.ratioLsvs = 1.0;
    const ExposurePlan plan = planExposures(settings);
    // With equal shifts exposures 0 and 1 would be identical, and the test could not tell which
    // one the fallback uses.
    ASSERT_EQ(plan.shift[1], 7);
    const BlockGrid grid = blockGrid(width, height);
    const std::vector<int> selection = selectBlockExposures(in, grid, plan, curveTables());
    // A precondition: a single block with exposure 2 or 3 would add at least 1 to every block's
    // sum and the fallback would not be reached.
    for (int s : selection) ASSERT_LE(s, 1);
    // Both factors are zero: bri itself for exposure 0 and (0 + 1) >> 1 = 0 for exposure 1.
    const std::vector<BlockWeights> weights = buildBlockWeights(selection, 0);
    EXPECT_EQ(weights[0].sum, 0);
    fuseExposures(in, out, grid, plan, curveTables(), weights);
    // The expected value needs no clamping, since the samples end at 0xFFFFF and shifted by 8 stay
    // within 4095.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(*out.getPixel(x, y), inverseCurve(curve(*in.getPixel(x, y) >> 8)) << 8) << x << "," << y;
}

}  // namespace
