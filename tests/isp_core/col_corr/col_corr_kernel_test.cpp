// Colour correction (ColCorr): matrix, offsets, saturation and depth conversion on single pixels.
#include <gtest/gtest.h>

#include <array>

#include "isp_core/col_corr/src/default/col_corr_kernel.h"

namespace {

using algmod::colcorr::Config;
using algmod::colcorr::correctRow;
using Rgb = std::array<int32_t, 3>;

Rgb correctPixel(const Config& config, int depth, const Rgb& in) {
    const int32_t* inRows[3] = {&in[0], &in[1], &in[2]};
    Rgb out{};
    int32_t* outRows[3] = {&out[0], &out[1], &out[2]};
    correctRow(config, depth, inRows, outRows, 1);
    return out;
}

Config makeConfig(std::array<int32_t, 9> k, std::array<int32_t, 3> offset = {0, 0, 0}) {
    return Config{k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], offset[0], offset[1], offset[2]};
}

const std::array<int32_t, 9> kIdentity = {128, 0, 0, 0, 128, 0, 0, 0, 128};

struct Case {
    const char* name;
    Config config;
    int depth;
    Rgb in;
    Rgb expected;
};

TEST(ColCorrKernel, WorkedValues) {
    const Case cases[] = {
        // Reset matrix: 16-bit samples keep their top 12 bits.
        {"identity 16-bit", makeConfig(kIdentity), 16, {0xFFFF, 0x1234, 0x000F}, {0xFFF0, 0x1230, 0}},
        // -1024 (register 0x400) on a bright red: far below zero, limited to 0.
        {"coefficient -8.0", makeConfig({-1024, 0, 0, 0, 128, 0, 0, 0, 128}), 12, {4095, 7, 9}, {0, 7, 9}},
        // 1023 (register 0x3FF) on G for R: (100 * 1023) >> 5 = 3196, (3196 + 2) >> 2 = 799.
        {"coefficient 7.99", makeConfig({0, 1023, 0, 0, 128, 0, 0, 0, 128}), 12, {0, 100, 0}, {799, 100, 0}},
        // Offsets -2048 (0x800) and 2047 (0x7FF): 16380 - 8192 + 2 = 8190 -> 2047; G saturates.
        {"offsets at their limits", makeConfig(kIdentity, {-2048, 2047, 0}), 12, {4095, 4095, 5}, {2047, 4095, 5}},
        // Each product is shifted before the sum: 3 x (31 >> 5) = 0, not (93 >> 5) = 2.
        {"products shifted before the sum", makeConfig({1, 1, 1, 0, 0, 0, 0, 0, 0}), 12, {31, 31, 31}, {0, 0, 0}},
        // Arithmetic shift of a negative product: -65 >> 5 = -3 (floor), -3 + 4 + 2 = 3 -> 0.
        // A truncating shift would give -2 and then 1.
        {"floor shift of a negative product", makeConfig({-1, 0, 0, 0, 128, 0, 0, 0, 128}, {1, 0, 0}), 12,
         {65, 0, 0}, {0, 0, 0}},
        // 10-bit samples are widened to 12 bits and narrowed back: 0.5 on 1023 gives 511.
        {"10-bit depth", makeConfig({64, 0, 0, 0, 128, 0, 0, 0, 128}), 10, {1023, 1023, 3}, {511, 1023, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(correctPixel(c.config, c.depth, c.in), c.expected) << c.name;
    }
}

TEST(ColCorrKernel, ResetMatrixClearsOnlyTheLowBitsOfEveryPixelOfARow) {
    const Config config = makeConfig(kIdentity);
    constexpr int kWidth = 7;
    int32_t r[kWidth], g[kWidth], b[kWidth], outR[kWidth], outG[kWidth], outB[kWidth];
    for (int x = 0; x < kWidth; ++x) {
        r[x] = 0xFFFF - 9357 * x;
        g[x] = 1000 * x + 15;
        b[x] = 0x8000 + x;
    }
    const int32_t* in[3] = {r, g, b};
    int32_t* out[3] = {outR, outG, outB};
    correctRow(config, 16, in, out, kWidth);
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(outR[x], r[x] & ~0xF) << "x=" << x;
        EXPECT_EQ(outG[x], g[x] & ~0xF) << "x=" << x;
        EXPECT_EQ(outB[x], b[x] & ~0xF) << "x=" << x;
    }
}

}  // namespace
