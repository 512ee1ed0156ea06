// Colour-space matrix (Csm): full-range RGB to YCbCr with the programmed matrix and at the field limits.
#include <gtest/gtest.h>

#include <array>

#include "isp_core/csm/src/default/csm_kernel.h"

namespace {

using algmod::csm::Config;
using algmod::csm::convertRow;
using Triple = std::array<int32_t, 3>;

Config makeConfig(std::array<int32_t, 9> k) { return Config{k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7], k[8], 1, 1}; }

// The matrix the configuration programs (register values 38, 75, 15, 490, 470, 64, 64, 458, 502).
const Config kProgrammed = makeConfig({38, 75, 15, -22, -42, 64, 64, -54, -10});

Triple convertPixel(const Config& config, int depth, const Triple& rgb) {
    const int32_t* in[3] = {&rgb[0], &rgb[1], &rgb[2]};
    Triple out{};
    int32_t* outRows[3] = {&out[0], &out[1], &out[2]};
    convertRow(config, depth, in, outRows, 1);
    return out;
}

struct Case {
    const char* name;
    Config config;
    int depth;
    Triple rgb;
    Triple expected;
};

TEST(CsmKernel, WorkedValues) {
    const Case cases[] = {
        // Black: Y 0, Cb = Cr = 512 at 10 bits, stored << 6 at 16 bits.
        {"black", kProgrammed, 16, {0, 0, 0}, {0, 512 << 6, 512 << 6}},
        // White: Y' = (128 * 1023 + 64) >> 7 = 1023, Cb' = Cr' = 0.
        {"white", kProgrammed, 16, {0xFFFF, 0xFFFF, 0xFFFF}, {1023 << 6, 512 << 6, 512 << 6}},
        // Blue: Y' = (15 * 1023 + 64) >> 7 = 120; Cb' = 512 -> 1024, limited to 1023;
        // Cr' = (-10230 + 64) >> 7 = -80 (floor), Cr = 432.
        {"blue", kProgrammed, 16, {0, 0, 0xFFFF}, {120 << 6, 1023 << 6, 432 << 6}},
        // Red: Y' = 38938 >> 7 = 304; Cb' = -22442 >> 7 = -176 -> 336; Cr' = 512 -> 1023.
        {"red", kProgrammed, 16, {0xFFFF, 0, 0}, {304 << 6, 336 << 6, 1023 << 6}},
        // -256 (register 0x100) drives Y negative: limited to 0. 255 (0x0FF) on all three
        // inputs overflows 10 bits: limited to 1023.
        {"coefficient limits", makeConfig({-256, 0, 0, 255, 255, 255, 0, 0, 0}), 10, {1023, 1023, 1023},
         {0, 1023, 512}},
        // 8-bit samples: widened << 2 and narrowed >> 2.
        {"8-bit depth", makeConfig({128, 0, 0, 0, 0, 0, 0, 0, 0}), 8, {255, 17, 200}, {255, 128, 128}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(convertPixel(c.config, c.depth, c.rgb), c.expected) << c.name;
    }
}

TEST(CsmKernel, GreyRampKeepsChromaNeutralAcrossARow) {
    // The programmed rows sum to 128, 0 and 0: a grey v gives Y = v and Cb = Cr = 512.
    constexpr int kWidth = 9;
    const int32_t values[kWidth] = {0, 1, 2, 3, 100, 511, 512, 1000, 1023};
    int32_t y[kWidth], cb[kWidth], cr[kWidth];
    const int32_t* in[3] = {values, values, values};
    int32_t* out[3] = {y, cb, cr};
    convertRow(kProgrammed, 10, in, out, kWidth);
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(y[x], values[x]) << "x=" << x;
        EXPECT_EQ(cb[x], 512) << "x=" << x;
        EXPECT_EQ(cr[x], 512) << "x=" << x;
    }
}

}  // namespace
