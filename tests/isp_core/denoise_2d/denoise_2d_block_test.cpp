// 2-D denoise block filter and row passes: one block against the full 8x8 filter written out
// naively, a flat block, and the row passes giving the same frame for 1, 2, 3 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <cstdlib>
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

// A 32 x 32 RGB window, its block filter input, and the naive full-block filter's row 4.
struct Window {
    uint16_t rgb[32][32][3];

    int luma(int y, int x) const {
        const int v = (38 * rgb[y][x][0] + 75 * rgb[y][x][1] + 15 * rgb[y][x][2] + 64) >> 7;
        return dnr2d_reference::curve(static_cast<uint32_t>(v < 4095 ? v : 4095));
    }
    int cell(int y, int x) const {
        return (luma(y, x) + luma(y, x + 1) + luma(y + 1, x) + luma(y + 1, x + 1) + 2) >> 2;
    }
    BlockWindow blockWindow() const {
        BlockWindow w{};
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) w.cells[i][j] = static_cast<uint16_t>(cell(2 * i, 2 * j));
        for (int c = 0; c < 13; ++c)
            for (int t = 0; t < 32; ++t)
                for (int k = 0; k < 3; ++k) w.centreRows[c][3 * t + k] = rgb[4 + 2 * c][t][k];
        return w;
    }
    // F[k][4][j] * 4 / S of the whole 8 x 8 block filter, at 3 j + k.
    std::vector<int32_t> naiveCentreRow(const WeightCurve& curve) const {
        long long F[3][8][8] = {};
        long long S = 0;
        for (int dy = 0; dy <= 24; dy += 2)
            for (int dz = 0; dz <= 24; dz += 2) {
                int v = 0;
                for (int a = 0; a < 4; ++a)
                    for (int e = 0; e < 4; ++e) v += std::abs(cell(12 + 2 * a, 12 + 2 * e) - cell(dy + 2 * a, dz + 2 * e));
                const int u = candidateWeight(curve, v >> 4);
                S += u;
                for (int k = 0; k < 3; ++k)
                    for (int i = 0; i < 8; ++i)
                        for (int j = 0; j < 8; ++j) F[k][i][j] += u * rgb[dy + i][dz + j][k];
            }
        std::vector<int32_t> row(24);
        for (int j = 0; j < 8; ++j)
            for (int k = 0; k < 3; ++k) row[3 * j + k] = static_cast<int32_t>(F[k][4][j] * 4 / S);
        return row;
    }
};

TEST(Denoise2dBlockFilter, CentreRowMatchesTheFullBlockFilter) {
    struct Case {
        const char* name;
        double sigma;
        uint32_t noise;  // amplitude of the noise on a gradient
    };
    const Case cases[] = {{"sigma 3, mild noise", 3.0, 60},
                          {"sigma 1, strong noise", 1.0, 800},
                          {"sigma 8, texture", 8.0, 2000},
                          {"sigma 0.5, little noise", 0.5, 8}};
    uint32_t state = 99;
    for (const Case& c : cases) {
        Window window;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                for (int k = 0; k < 3; ++k)
                    window.rgb[y][x][k] = static_cast<uint16_t>((40 * x + 25 * y + 300 * k + nextRandom(state) % c.noise) % 4096);
        const WeightCurve curve = weightCurveFor(c.sigma);
        int32_t got[kRowSamples];
        normaliseRow(filterBlock(window.blockWindow(), curve), got);
        const std::vector<int32_t> expected = window.naiveCentreRow(curve);
        for (int t = 0; t < kRowSamples; ++t) EXPECT_EQ(got[t], expected[t]) << c.name << ": tap " << t / 3 << " channel " << t % 3;
    }
}

TEST(Denoise2dBlockFilter, FlatWindowWeighsEveryCandidateFully) {
    Window window;
    for (auto& row : window.rgb)
        for (auto& pixel : row) pixel[0] = 1000, pixel[1] = 2000, pixel[2] = 3000;
    const FilteredRow row = filterBlock(window.blockWindow(), weightCurveFor(3.0));
    EXPECT_EQ(row.weightSum, 169u * 4095u);
    int32_t normalised[kRowSamples];
    normaliseRow(row, normalised);
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(normalised[3 * j], 4000) << j;
        EXPECT_EQ(normalised[3 * j + 1], 8000) << j;
        EXPECT_EQ(normalised[3 * j + 2], 12000) << j;
    }
}

TEST(Denoise2dRowPasses, SameFrameForAnyNumberOfThreads) {
    const int width = 61, height = 37;  // odd width, no multiple of 4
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
