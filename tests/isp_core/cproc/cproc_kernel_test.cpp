// Colour processing (Cproc): the sine table, the chroma matrix and the 10-to-8-bit arithmetic.
#include <gtest/gtest.h>

#include <vector>

#include "isp_core/cproc/src/default/cproc_kernel.h"

namespace {

using algmod::cproc::ChromaMatrix;
using algmod::cproc::chromaMatrix;
using algmod::cproc::Config;
using algmod::cproc::processRow;
using algmod::cproc::sine;

// 128 angle units are 90 degrees and 256 stands for 1.0. Table points lie 8 units apart; between
// them the result is the lower point plus the rounded share of the step. Angle 100 is 4 past the
// point at 96: 237 + (8 * 4 + 4) / 8 = 241.
TEST(CprocKernel, SineTable) {
    const struct {
        int angle;
        int expected;
    } cases[] = {
        {0, 0},     {8, 25},    {64, 181},  {128, 256},  // table points
        {1, 3},                                          // 0 + (25 * 1 + 4) / 8
        {4, 13},                                         // 0 + (25 * 4 + 4) / 8 = 104 / 8
        {-4, 13},                                        // the sign is ignored
        {30, 92},                                        // 74 + (24 * 6 + 4) / 8 = 74 + 18
        {100, 241},                                      // 237 + (8 * 4 + 4) / 8 = 237 + 4
        {127, 256},                                      // 255 + (1 * 7 + 4) / 8 = 255 + 1
    };
    for (const auto& c : cases) EXPECT_EQ(sine(c.angle), c.expected) << "angle " << c.angle;
}

// A failed check reports a line inside this helper, not the caller's, so the text in what is
// needed to tell which case broke.
void expectMatrix(const ChromaMatrix& m, int m11, int m12, int m21, int m22, const char* what) {
    EXPECT_EQ(m.m11, m11) << what;
    EXPECT_EQ(m.m12, m12) << what;
    EXPECT_EQ(m.m21, m21) << what;
    EXPECT_EQ(m.m22, m22) << what;
}

// The diagonal entries hold saturation times cosine, m12 saturation times sine and m21 its
// negative, with 256 as 1.0. The cosine is read from the sine table at 128 - |hue|, so hue -30
// uses S(98) = 237 + (8 * 2 + 4) / 8 = 239.
TEST(CprocKernel, ChromaMatrix) {
    // Saturation 128 is a gain of one: 128 * S(128) = 128 * 256 = 32768, and 32768 >> 7 = 256.
    expectMatrix(chromaMatrix(128, 0), 256, 0, 0, 256, "neutral");
    // Hue register 0x80 = -128 (-90 degrees): Cb takes the negated old Cr, Cr the old Cb.
    expectMatrix(chromaMatrix(128, -128), 0, -256, 256, 0, "hue -90 degrees");
    // 45 degrees: 128 * 181 = 23168, (23168 + 64) >> 7 = 181.
    expectMatrix(chromaMatrix(128, 64), 181, 181, -181, 181, "hue 45 degrees");
    // s 200, h -30: 200 * S(98) = 200 * 239 = 47800 -> 373; 200 * S(30) = 18400 -> 143.75 -> 144.
    expectMatrix(chromaMatrix(200, -30), 373, -144, 144, 373, "s 200, h -30");
    // Halves round away from zero on both sides: 64 * S(1) = 192 = 1.5 x 128 -> 2 and -2.
    expectMatrix(chromaMatrix(64, 1), 128, 2, -2, 128, "halves");
}

struct Pixel {
    int32_t y, cb, cr;
};

// Runs a row of one luma sample and one chroma pair, with the matrix built from the same config's
// saturation and hue. The outputs start at -1, which the 0..255 result range cannot hold, so a
// component left unwritten fails the comparison.
Pixel processPixel(const Config& config, const Pixel& in) {
    Pixel out{-1, -1, -1};
    processRow(config, chromaMatrix(config.cproc_saturation, config.cproc_hue), &in.y, &in.cb, &in.cr, 1, &out.y, &out.cb,
               &out.cr, 1);
    return out;
}

// The defaults are the neutral settings, so a case lists only what it changes. Arguments are
// positional: a case that sets the hue must also give contrast, brightness and saturation.
Config enabled(int contrast = 128, int brightness = 0, int saturation = 128, int hue = 0) {
    Config c;
    c.cproc_enable = 1;
    c.cproc_contrast = contrast;
    c.cproc_brightness = brightness;
    c.cproc_saturation = saturation;
    c.cproc_hue = hue;
    return c;
}

// The brightness -128 case fixes the order of the luma steps: 1023 gives (130944 + 256) >> 9 =
// 256, and 256 - 128 = 128. Limiting to 255 before adding the brightness would give 127. In the
// 10-bit field case 1028 is masked to 4, giving (512 + 256) >> 9 = 1.
TEST(CprocKernel, PixelValues) {
    // The Cb input 3 tells bypass from neutral processing: truncation gives 3 >> 2 = 0, while the
    // neutral path gives ((-509 * 256 + 512) >> 10) + 128 = 1.
    Config disabled;
    disabled.cproc_enable = 0;
    const struct {
        const char* name;
        Config config;
        Pixel in;
        Pixel expected;
    } cases[] = {
        // Neutral settings: luma (Y * 128 + 256) >> 9, chroma ((C' * 256 + 512) >> 10) + 128.
        {"neutral mid", enabled(), {512, 512, 512}, {128, 128, 128}},
        {"neutral top", enabled(), {1023, 1023, 1023}, {255, 255, 255}},   // 256 -> 255; 128 + 128 -> 255
        {"neutral bottom", enabled(), {0, 0, 0}, {0, 0, 0}},               // -127.5 floors to -128
        {"neutral rounding", enabled(), {2, 514, 509}, {1, 129, 127}},     // -256 >> 10 = -1 (floor)
        {"luma field is 10 bits", enabled(), {1024 + 4, 512, 512}, {1, 128, 128}},
        {"brightness -128", enabled(128, -128), {1023, 512, 512}, {128, 128, 128}},
        {"brightness -128 at black", enabled(128, -128), {0, 512, 512}, {0, 128, 128}},
        {"brightness 127", enabled(128, 127), {1023, 512, 512}, {255, 128, 128}},
        {"contrast 255", enabled(255), {600, 512, 512}, {255, 128, 128}},  // 153256 >> 9 = 299 -> 255
        // Hue -90 degrees: Cb = ((-200) * (-256) + 512) >> 10 = 50, Cr = (100 * 256 + 512) >> 10 = 25.
        {"hue -90 degrees", enabled(128, 0, 128, -128), {512, 612, 312}, {128, 178, 153}},
        // Saturation 0 removes all colour.
        {"saturation 0", enabled(128, 0, 0), {512, 1000, 3}, {128, 128, 128}},
        // Bypass: 10 bits to 8 by truncation.
        {"disabled", disabled, {1023, 3, 4}, {255, 0, 1}},
    };
    for (const auto& c : cases) {
        const Pixel out = processPixel(c.config, c.in);
        EXPECT_EQ(out.y, c.expected.y) << c.name;
        EXPECT_EQ(out.cb, c.expected.cb) << c.name;
        EXPECT_EQ(out.cr, c.expected.cr) << c.name;
    }
}

// The luma and chroma counts are passed separately, 5 and 2 here, since an odd width has no chroma
// pair for its last column.
TEST(CprocKernel, RowCoversEveryLumaAndChromaSample) {
    // Five luma samples with two chroma pairs: every sample is written exactly at its column.
    const std::vector<int32_t> y = {0, 4, 8, 12, 16}, cb = {512, 516}, cr = {520, 524};
    // One element more than the row writes: the trailing -1 must survive, which catches a write
    // past either count.
    std::vector<int32_t> oy(6, -1), ocb(3, -1), ocr(3, -1);
    processRow(enabled(), chromaMatrix(128, 0), y.data(), cb.data(), cr.data(), 5, oy.data(), ocb.data(), ocr.data(),
               2);
    // Four 10-bit steps make one 8-bit step: Y 4 gives (512 + 256) >> 9 = 1, and Cr 524 gives ((12
    // * 256 + 512) >> 10) + 128 = 131. Cb and Cr inputs differ so that an exchange would show.
    EXPECT_EQ(oy, (std::vector<int32_t>{0, 1, 2, 3, 4, -1}));
    EXPECT_EQ(ocb, (std::vector<int32_t>{128, 129, -1}));
    EXPECT_EQ(ocr, (std::vector<int32_t>{130, 131, -1}));
}

}  // namespace
