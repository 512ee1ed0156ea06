// 2-D denoise block filter and row passes: every block of a group of lanes against the full
// 8x8 filter written out naively, a flat frame, the weight lookup, and the row passes giving
// the same frame for 1, 2, 3 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "denoise_2d_reference.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_row_passes.h"

namespace algmod::dnr2d {
namespace {

uint32_t nextRandom(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// An interleaved 12-bit RGB frame and, for a block of a row pass, the naive full-block
// filter over its 32 x 32 window (coordinates clamped into the frame).
struct Frame {
    int width, height;
    std::vector<uint16_t> rgb;

    uint16_t at(int y, int x, int k) const {
        y = y < 0 ? 0 : (y >= height ? height - 1 : y);
        x = x < 0 ? 0 : (x >= width ? width - 1 : x);
        return rgb[(static_cast<size_t>(y) * width + x) * 3 + k];
    }
    int luma(int y, int x) const {
        const int v = (38 * at(y, x, 0) + 75 * at(y, x, 1) + 15 * at(y, x, 2) + 64) >> 7;
        return dnr2d_reference::curve(static_cast<uint32_t>(v < 4095 ? v : 4095));
    }
    int cell(int y, int x) const {
        return (luma(y, x) + luma(y, x + 1) + luma(y + 1, x) + luma(y + 1, x + 1) + 2) >> 2;
    }
    // F[k][4][j] * 4 / S of the whole 8 x 8 block filter of block b in pass r, at 3 j + k.
    std::vector<int32_t> naiveCentreRow(int r, int b, const WeightCurve& curve) const {
        const int top = r - 16, left = 4 * b - 16;  // the window's corner
        long long F[3][8][8] = {};
        long long S = 0;
        for (int dy = 0; dy <= 24; dy += 2)
            for (int dz = 0; dz <= 24; dz += 2) {
                int v = 0;
                for (int a = 0; a < 4; ++a)
                    for (int e = 0; e < 4; ++e)
                        v += std::abs(cell(top + 12 + 2 * a, left + 12 + 2 * e) - cell(top + dy + 2 * a, left + dz + 2 * e));
                const int u = candidateWeight(curve, v >> 4);
                S += u;
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 8; ++i)
                        for (int j = 0; j < 8; ++j) F[k][i][j] += u * at(top + dy + i, left + dz + j, k);
            }
        std::vector<int32_t> row(24);
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 3; ++k) row[3 * j + k] = static_cast<int32_t>(F[k][4][j] * 4 / S);
        return row;
    }
};

// A gradient with noise, samples below `range` (past 12 bits where the input exceeds its
// depth: 16-bit samples reach the filter unchanged).
Frame noisyGradient(int width, int height, uint32_t noise, uint32_t range, uint32_t seed) {
    Frame frame{width, height, std::vector<uint16_t>(static_cast<size_t>(width) * height * 3)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k)
                frame.rgb[(static_cast<size_t>(y) * width + x) * 3 + k] =
                    static_cast<uint16_t>((40u * x + 25u * y + 300u * k + nextRandom(seed) % noise) * (range / 4096) % range);
    return frame;
}

TEST(Denoise2dBlockFilter, EveryLaneMatchesTheFullBlockFilterOfItsBlock) {
    struct Case {
        const char* name;
        int width, height;
        double sigma;
        uint32_t noise;  // amplitude of the noise on a gradient
        uint32_t range;  // samples below it
        std::vector<int> passes;
    };
    // Widths past one group of lanes, and passes whose windows leave the frame on each side.
    const Case cases[] = {{"sigma 3, mild noise", 70, 20, 3.0, 60, 4096, {0, 9, 19}},
                          {"sigma 1, strong noise", 133, 9, 1.0, 800, 4096, {4}},
                          {"sigma 8, texture", 37, 40, 8.0, 2000, 4096, {1, 20, 38}},
                          {"sigma 0.5, little noise", 5, 3, 0.5, 8, 4096, {0, 2}},
                          {"sigma 40, 16-bit samples", 90, 12, 40.0, 3000, 65536, {0, 6, 11}}};
    uint32_t seed = 99;
    for (const Case& c : cases) {
        const Frame frame = noisyGradient(c.width, c.height, c.noise, c.range, seed++);
        const PassPlanes planes(frame.rgb.data(), c.width, c.height);
        const WeightCurve curve = weightCurveFor(c.sigma);
        const WeightLookup weights(curve);
        FilteredRows filtered;
        const std::vector<BlockFilterKernel> kernels = blockFilterKernels();
        for (size_t kernel = 0; kernel < kernels.size(); ++kernel)
            for (int r : c.passes)
                for (int first = 0; first < planes.blocks(); first += kBlockLanes) {
                    kernels[kernel](planes.inputsOf(r), first, weights, filtered);
                    for (int lane = 0; lane < kBlockLanes && first + lane < planes.blocks(); ++lane) {
                        int32_t got[kRowSamples];
                        normaliseRow(filtered, lane, got);
                        const std::vector<int32_t> expected = frame.naiveCentreRow(r, first + lane, curve);
                        for (int t = 0; t < kRowSamples; ++t)
                            ASSERT_EQ(got[t], expected[t]) << c.name << ", vector code " << kernel << ": pass " << r
                                                           << " block " << first + lane << " tap " << t / 3
                                                           << " channel " << t % 3;
                    }
                }
    }
}

TEST(Denoise2dBlockFilter, FlatFrameWeighsEveryCandidateFully) {
    Frame frame{40, 10, {}};
    for (int i = 0; i < 40 * 10; ++i) frame.rgb.insert(frame.rgb.end(), {1000, 2000, 3000});
    const PassPlanes planes(frame.rgb.data(), frame.width, frame.height);
    FilteredRows filtered;
    filterBlocks(planes.inputsOf(5), 0, WeightLookup(weightCurveFor(3.0)), filtered);
    for (int lane = 0; lane < planes.blocks(); ++lane) {
        EXPECT_EQ(filtered.weightSum[lane], 169u * 4095u) << lane;
        int32_t normalised[kRowSamples];
        normaliseRow(filtered, lane, normalised);
        for (int j = 0; j < 8; ++j) {
            EXPECT_EQ(normalised[3 * j], 4000) << lane << " " << j;
            EXPECT_EQ(normalised[3 * j + 1], 8000) << lane << " " << j;
            EXPECT_EQ(normalised[3 * j + 2], 12000) << lane << " " << j;
        }
    }
}

TEST(Denoise2dBlockFilter, WeightLookupFollowsTheWeightCurve) {
    for (double sigma : {0.3, 1.0, 3.0, 12.0}) {
        const WeightCurve curve = weightCurveFor(sigma);
        const WeightLookup weights(curve);
        for (int v = 0; v <= kLargestDifference; ++v)
            ASSERT_EQ(weights.byDifference[v], candidateWeight(curve, v)) << "sigma " << sigma << ", v " << v;
    }
}

TEST(Denoise2dRowPasses, SameFrameForAnyNumberOfThreads) {
    // Odd widths, no multiple of 4; one and several groups of blocks.
    for (const auto& [width, height] : {std::pair{61, 37}, std::pair{203, 19}}) {
        std::vector<uint16_t> rgb(static_cast<size_t>(width) * height * 3);
        uint32_t state = 7;
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint16_t>((i / 3 % width) * 50 + nextRandom(state) % 700);
        const WeightCurve curve = weightCurveFor(4.0);
        const int savedThreads = omp_get_max_threads();
        const size_t savedLimit = parallelWorkLimit();
        parallelWorkLimit() = 0;  // small frames on the team too

        std::vector<uint16_t> serial(rgb.size(), 0);
        omp_set_num_threads(1);
        runRowPasses(rgb.data(), width, height, curve, serial.data());
        for (int threads : {2, 3, 8}) {
            std::vector<uint16_t> parallel(rgb.size(), 0);
            omp_set_num_threads(threads);
            runRowPasses(rgb.data(), width, height, curve, parallel.data());
            size_t differences = 0, first = 0;
            for (size_t i = 0; i < rgb.size(); ++i)
                if (parallel[i] != serial[i] && differences++ == 0) first = i;
            EXPECT_EQ(differences, 0u) << threads << " threads; first at pixel (" << first / 3 % width << ","
                                       << first / 3 / width << ") channel " << first % 3;
        }
        omp_set_num_threads(savedThreads);
        parallelWorkLimit() = savedLimit;
        // Not a trivial frame: the filter changed it.
        size_t changed = 0;
        for (size_t i = 0; i < rgb.size(); ++i) changed += serial[i] != rgb[i];
        EXPECT_GT(changed, rgb.size() / 2);
    }
}

TEST(Denoise2dRowPasses, BlockColumnsReachPastTheLastColumn) {
    struct Row {
        int width, blocks;
    };
    // Multiples of 4: x = 0 .. width (width / 4 + 1 blocks); others one block further.
    const Row rows[] = {{1, 2}, {4, 2}, {8, 3}, {10, 4}, {11, 4}, {12, 4}, {1920, 481}, {1366, 343}};
    for (const Row& row : rows) EXPECT_EQ(blockColumns(row.width), row.blocks) << row.width;
}

}  // namespace
}  // namespace algmod::dnr2d
