// White-balance measurement: the shift-formula colour conversion, the white test in both
// modes and the bit-serial divider.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "isp_core/awb_meas/src/default/awb_meas_kernel.h"

namespace algmod::awbmeas {
namespace {

TEST(AwbMeasKernel, ConvertsTheReferenceColours) {
    struct Row {
        int32_t r, g, b;
        Components expected;  // Y, Cb, Cr
    };
    const Row rows[] = {
        {0, 0, 0, {16, 128, 128}},         {65535, 65535, 65535, {235, 128, 128}},
        {32768, 32768, 32768, {126, 128, 128}}, {65535, 0, 0, {79, 92, 240}},
        {0, 65535, 0, {143, 52, 32}},      {0, 0, 65535, {44, 240, 112}},
    };
    for (const Row& row : rows) {
        const Components c = convertPixel(row.r, row.g, row.b, 0);
        EXPECT_EQ(c.first, row.expected.first) << row.r << " " << row.g << " " << row.b;
        EXPECT_EQ(c.second, row.expected.second) << row.r << " " << row.g << " " << row.b;
        EXPECT_EQ(c.third, row.expected.third) << row.r << " " << row.g << " " << row.b;
    }
    // The R/G/B test takes G, B, R >> 8, unclipped.
    const Components rgb = convertPixel(0x1234, 0xFF00, 0x10000, 1);
    EXPECT_EQ(rgb.first, 0xFF);
    EXPECT_EQ(rgb.second, 0x100);
    EXPECT_EQ(rgb.third, 0x12);
}

TEST(AwbMeasKernel, WhiteTestInBothModes) {
    // Reset thresholds: references 128/128, luma 192..233, chroma sum 16, chroma bound 16.
    Config ycc;
    Config yccMax = ycc;
    yccMax.awb_max_en = 1;
    Config rgb;  // R/G/B test: blue and red maximum 128, green maximum 192
    rgb.awb_meas_mode = 1;
    struct Row {
        const Config* config;
        Components pixel;
        int white;
    };
    const Row rows[] = {
        {&ycc, {235, 128, 128}, 1},     // no upper luma bound
        {&yccMax, {235, 128, 128}, 0},  // above 233
        {&yccMax, {233, 128, 128}, 1},
        {&ycc, {191, 128, 128}, 0},     // below the luma minimum
        {&ycc, {192, 128, 128}, 1},
        {&ycc, {200, 112, 128}, 1},     // Cb 16 below its reference: on the bound
        {&ycc, {200, 111, 128}, 0},
        {&ycc, {200, 128, 111}, 0},
        {&ycc, {200, 136, 136}, 1},     // chroma sum 16: on the bound
        {&ycc, {200, 136, 137}, 0},
        {&ycc, {200, 120, 120}, 1},     // chroma sum -16
        {&ycc, {200, 119, 120}, 0},
        {&rgb, {191, 127, 127}, 1},
        {&rgb, {192, 127, 127}, 0},     // G equal to its maximum
        {&rgb, {191, 128, 127}, 0},     // B equal to its maximum
        {&rgb, {191, 127, 128}, 0},     // R equal to its maximum
    };
    for (const Row& row : rows)
        EXPECT_EQ(whitePixelTest(*row.config, row.pixel), row.white)
            << "mode " << row.config->awb_meas_mode << " max_en " << row.config->awb_max_en << ": "
            << row.pixel.first << " " << row.pixel.second << " " << row.pixel.third;
}

TEST(AwbMeasKernel, SerialDivideIsFloorDivisionBelowTwoToThe33) {
    std::mt19937_64 random(16);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t sum = random() & ((uint64_t{1} << 33) - 1);
        const int32_t count = static_cast<int32_t>(1 + random() % ((1u << 26) - 1));
        ASSERT_EQ(serialDivide(sum, count), sum / static_cast<uint64_t>(count)) << sum << " / " << count;
    }
    EXPECT_EQ(serialDivide(1000, 3), 333u);
    EXPECT_EQ(serialDivide(0, 1), 0u);
    // Bit 33 of the sum takes no part; bit 34 weighs 2^33.
    EXPECT_EQ(serialDivide((uint64_t{1} << 33) + 5, 1), 5u);
    EXPECT_EQ(serialDivide((uint64_t{1} << 34) + 7, 1), (uint64_t{1} << 33) + 7);
    EXPECT_EQ(serialDivide(kSumLimit, 2), ((uint64_t{1} << 33) + (uint64_t{1} << 33) - 1) / 2);
}

TEST(AwbMeasKernel, ResultWords) {
    EXPECT_EQ(formResult(Sums{}).whiteCount, 0u);
    EXPECT_EQ(formResult(Sums{}).mean, 0x00FFFFFFu);
    const Result r = formResult(Sums{3 * 200 + 1, 3 * 100 + 2, 3 * 50, 3});
    EXPECT_EQ(r.whiteCount, 3u);
    EXPECT_EQ(r.mean, (200u << 16) | (100u << 8) | 50u);
}

}  // namespace
}  // namespace algmod::awbmeas
