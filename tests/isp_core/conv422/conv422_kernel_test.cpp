// 4:2:2 conversion (Conv422): the four filter methods with and without the Cb/Cr exchange, edges and depth.
#include <gtest/gtest.h>

#include <vector>

#include "isp_core/conv422/src/default/conv422_kernel.h"

namespace {

using algmod::conv422::Config;
using algmod::conv422::convertRow;

// One 10-bit row of six pixels; t(c) is the sample of column c.
const std::vector<int32_t> kCb = {0, 64, 128, 192, 256, 320};
const std::vector<int32_t> kCr = {1000, 900, 800, 700, 600, 500};

struct Case {
    int method;
    bool swap;
    std::vector<int32_t> cb;
    std::vector<int32_t> cr;
};

// Expected values by hand: 3 taps (2 t0 + 4 t1 + 2 t2 + 4) >> 3, 2 taps (4 t0 + 4 t1 + 4) >> 3,
// columns outside 0..5 reading the edge column.
TEST(Conv422Kernel, FilterMethodsAndSwap) {
    const Case cases[] = {
        // Both 3 taps from 2k - 1; k = 0 reads (t0, t0, t1): (0 + 0 + 128 + 4) >> 3 = 16.
        {0, false, {16, 128, 256}, {975, 800, 600}},
        // Cr 3 taps from 2k; k = 2 reads (t4, t5, t5): (1200 + 2000 + 1000 + 4) >> 3 = 525.
        {1, false, {16, 128, 256}, {900, 700, 525}},
        {2, false, {32, 160, 288}, {950, 750, 550}},
        {3, false, {16, 128, 256}, {975, 800, 600}},
        // Cb from the Cr plane 3 taps from 2k - 2; Cr from the Cb plane 3 taps from 2k.
        {0, true, {1000, 900, 700}, {64, 192, 304}},
        {1, true, {975, 800, 600}, {64, 192, 304}},
        // Cb from Cr 2 taps from 2k - 1; Cr from Cb 2 taps from 2k + 1 (k = 2 reads t5, t5).
        {2, true, {1000, 850, 650}, {96, 224, 320}},
        {3, true, {1000, 900, 700}, {64, 192, 304}},
    };
    const std::vector<int32_t> y = {0, 1, 2, 3, 1023, 512};
    for (const Case& c : cases) {
        std::vector<int32_t> outY(6), outCb(3), outCr(3);
        convertRow(Config{c.method, c.swap}, 10, y.data(), kCb.data(), kCr.data(), 6, outY.data(), outCb.data(),
                   outCr.data(), 3);
        EXPECT_EQ(outCb, c.cb) << "method " << c.method << " swap " << c.swap;
        EXPECT_EQ(outCr, c.cr) << "method " << c.method << " swap " << c.swap;
        EXPECT_EQ(outY, y) << "method " << c.method << " swap " << c.swap;
    }
}

TEST(Conv422Kernel, SixteenBitContainer) {
    // Luma keeps its top 10 bits; a constant chroma row stays constant; 0xFFFF -> 0xFFC0.
    const std::vector<int32_t> y = {0xFFFF, 0x003F, 0x0040, 0x8000};
    const std::vector<int32_t> chroma(4, 0x8000);
    std::vector<int32_t> outY(4), outCb(2), outCr(2);
    convertRow(Config{}, 16, y.data(), chroma.data(), chroma.data(), 4, outY.data(), outCb.data(), outCr.data(), 2);
    EXPECT_EQ(outY, (std::vector<int32_t>{0xFFC0, 0, 0x40, 0x8000}));
    EXPECT_EQ(outCb, (std::vector<int32_t>{0x8000, 0x8000}));
    EXPECT_EQ(outCr, (std::vector<int32_t>{0x8000, 0x8000}));
}

TEST(Conv422Kernel, SmallestRowsReadOnlyTheirOwnColumns) {
    // One column: every tap reads column 0 -> (8 t + 4) >> 3 = t. The chroma planes of
    // a width-1 picture hold no sample, so nothing is written there.
    const int32_t y = 700, cb = 300, cr = 600;
    int32_t outY = -1, outCb = -1, outCr = -1;
    convertRow(Config{}, 10, &y, &cb, &cr, 1, &outY, &outCb, &outCr, 0);
    EXPECT_EQ(outY, 700);
    EXPECT_EQ(outCb, -1);
    EXPECT_EQ(outCr, -1);
    // Odd width 3 with one chroma column: Cb k = 0 from (t0, t0, t1), Cr from (t0, t0, t1).
    const std::vector<int32_t> ys = {1, 2, 3}, cbs = {100, 200, 900}, crs = {40, 80, 1000};
    std::vector<int32_t> oy(3), ocb(1), ocr(1);
    convertRow(Config{}, 10, ys.data(), cbs.data(), crs.data(), 3, oy.data(), ocb.data(), ocr.data(), 1);
    EXPECT_EQ(ocb[0], (200 + 400 + 400 + 4) >> 3);
    EXPECT_EQ(ocr[0], (80 + 160 + 160 + 4) >> 3);
}

}  // namespace
