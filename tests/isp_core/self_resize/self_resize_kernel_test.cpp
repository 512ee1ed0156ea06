// Output-path resizer (MRESIZE): output geometry, exact sample and row counts, averaging down-scaling,
// interpolating up-scaling, edge filling and refused set-ups.
#include <gtest/gtest.h>

#include <vector>

#include "isp_core/self_resize/src/default/self_resize_kernel.h"

namespace {

using namespace algmod::resize;

// The scales the [RESIZE] configuration writes for `in` samples resized to `out`.
uint32_t readerScale(int in, int out) {
    const uint32_t i = static_cast<uint32_t>(in), o = static_cast<uint32_t>(out);
    if (o < i) return ((o << 16) - 0x10000u) / (i - 1) + 1;
    if (o > i) return ((i << 16) - 0x10000u) / (o - 1);
    return 0;
}

Config horizontal(int in, int out) {
    Config c;
    const uint32_t s = readerScale(in, out);
    c.ctrl = kHyEnable | kHcEnable | (out > in ? kHyUp | kHcUp : 0u);
    c.scaleHY = c.scaleHCb = c.scaleHCr = s;
    return c;
}

Config vertical(int in, int out) {
    Config c;
    c.ctrl = kVyEnable | kVcEnable | (out > in ? kVyUp | kVcUp : 0u);
    c.scaleVY = c.scaleVC = readerScale(in, out);
    return c;
}

// A plane with a 2-sample guard on every side, filled with a marker, to see stores beyond it.
struct Plane {
    static constexpr int kGuard = 2;
    static constexpr int32_t kMarker = -7777;
    int width, height, stride;
    std::vector<int32_t> data;
    Plane(int w, int h) : width(w), height(h), stride(w + 2 * kGuard), data(size_t(stride) * (h + 2 * kGuard), kMarker) {}
    int32_t* origin() { return data.data() + kGuard * stride + kGuard; }
    int32_t& at(int x, int y) { return origin()[x + y * stride]; }
    InPlane in() { return {origin(), stride, width, height}; }
    OutPlane out() { return {origin(), stride, width, height}; }
    bool guardUntouched() const {
        for (int y = 0; y < height + 2 * kGuard; ++y)
            for (int x = 0; x < stride; ++x) {
                const bool inside = y >= kGuard && y < height + kGuard && x >= kGuard && x < width + kGuard;
                if (!inside && data[size_t(y) * stride + x] != kMarker) return false;
            }
        return true;
    }
};

// A 4:2:2 picture and the output picture the geometry of `config` describes.
struct Scaling {
    Plane y, cb, cr;
    Geometry geometry;
    Plane oy, ocb, ocr;
    ResizeResult result;
    Scaling(const Config& config, int w, int h)
        : y(w, h), cb(w / 2, h), cr(w / 2, h), geometry(outputGeometry(config, w, h)),
          oy(geometry.width, geometry.height), ocb(geometry.width / 2, geometry.height),
          ocr(geometry.width / 2, geometry.height) {}
    void run(const Config& config) {
        Resizer resizer;
        result = resizer.run(config, y.in(), cb.in(), cr.in(), oy.out(), ocb.out(), ocr.out());
    }
};

TEST(ResizeKernel, GeometryOfTheConfiguredScales) {
    const struct {
        const char* name;
        Config config;
        int inW, inH;
        int w, h, cw, ch, format;
    } cases[] = {
        {"1920 to 1280", horizontal(1920, 1280), 1920, 1080, 1280, 1080, 640, 1080, kFormatP422},
        {"1080 to 720 rows", vertical(1080, 720), 1920, 1080, 1920, 720, 960, 720, kFormatP422},
        {"500 to 1000", horizontal(500, 1000), 500, 8, 1000, 8, 499, 8, kFormatP422},
        {"no scaling", Config{}, 640, 480, 640, 480, 320, 480, kFormatP422},
        // A one-column picture: chroma as wide as luma selects P444.
        {"one column", Config{}, 1, 4, 1, 4, 1, 4, kFormatP444},
    };
    for (const auto& c : cases) {
        const Geometry g = outputGeometry(c.config, c.inW, c.inH);
        EXPECT_EQ(g.width, c.w) << c.name;
        EXPECT_EQ(g.height, c.h) << c.name;
        EXPECT_EQ(g.chromaWidth, c.cw) << c.name;
        EXPECT_EQ(g.chromaHeight, c.ch) << c.name;
        EXPECT_EQ(g.colorFormat, c.format) << c.name;
    }
}

TEST(ResizeKernel, DisabledCopiesThePicture) {
    Scaling s(Config{}, 6, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) s.y.at(x, y) = 1000 + 10 * y + x;  // above 8 bits: copied whole
        for (int k = 0; k < 3; ++k) {
            s.cb.at(k, y) = 20 * y + k;
            s.cr.at(k, y) = 200 - k - y;
        }
    }
    s.run(Config{});
    ASSERT_EQ(s.result.error, "");
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6; ++x) EXPECT_EQ(s.oy.at(x, y), s.y.at(x, y));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(s.ocb.at(k, y), s.cb.at(k, y));
            EXPECT_EQ(s.ocr.at(k, y), s.cr.at(k, y));
        }
    }
    const ProducedSizes& p = s.result.sizes;
    EXPECT_EQ(p.lumaWidth, 6);
    EXPECT_EQ(p.lumaRows, 3);
    EXPECT_EQ(p.cbWidth, 3);
    EXPECT_EQ(p.crWidth, 3);
    EXPECT_EQ(p.chromaRows, 3);
}

TEST(ResizeKernel, DownScalingCountsAreExact) {
    // 1920 -> 1280 samples per row and 1080 -> 720 rows with the configuration's scales.
    Config h = horizontal(1920, 1280);
    Scaling wide(h, 1920, 2);
    wide.run(h);
    ASSERT_EQ(wide.result.error, "");
    EXPECT_EQ(wide.result.sizes.lumaWidth, 1280);
    EXPECT_EQ(wide.result.sizes.cbWidth, 640);
    EXPECT_EQ(wide.result.sizes.crWidth, 640);

    Config v = vertical(1080, 720);
    Scaling tall(v, 4, 1080);
    tall.run(v);
    ASSERT_EQ(tall.result.error, "");
    EXPECT_EQ(tall.result.sizes.lumaRows, 720);
    EXPECT_EQ(tall.result.sizes.chromaRows, 720);
}

TEST(ResizeKernel, DownScalingAveragesWhatEachOutputCovers) {
    // Worked by hand. 5 -> 2 (scale 16385): the first output covers samples 0..3 almost
    // wholly: sum 5120 + 10240 + 15360 in 1/128 units ... gives (640 - 480 + 2 + 240) >> 2 = 100,
    // the mean of 40, 80, 120, 160; the last column always emits its own sample.
    // 3 -> 2 (scale 32769): (200 - 100 + 2 + 200) >> 2 = 75 = the mean of 100 and 50.
    // Scale 0x8000 averages pairs: (s0 + s1 + 1) >> 1.
    const struct {
        const char* name;
        Config config;
        std::vector<int32_t> in;
        std::vector<int32_t> out;
    } cases[] = {
        {"5 to 2", horizontal(5, 2), {40, 80, 120, 160, 200}, {100, 200}},
        {"3 to 2", horizontal(3, 2), {100, 50, 200}, {75, 200}},
        {"pairs", [] {
             Config c;
             c.ctrl = kHyEnable;
             c.scaleHY = 0x8000;
             return c;
         }(),
         {10, 21, 30, 30, 0, 255, 100, 101}, {16, 30, 128, 101}},
    };
    for (const auto& c : cases) {
        const int w = static_cast<int>(c.in.size());
        Scaling s(c.config, w, 1);
        for (int x = 0; x < w; ++x) s.y.at(x, 0) = c.in[x];
        s.run(c.config);
        ASSERT_EQ(s.geometry.width, static_cast<int>(c.out.size())) << c.name;
        std::vector<int32_t> row(c.out.size());
        for (size_t x = 0; x < row.size(); ++x) row[x] = s.oy.at(static_cast<int>(x), 0);
        EXPECT_EQ(row, c.out) << c.name;
    }

    // The same column of samples scaled vertically gives the same values.
    Config v = vertical(5, 2);
    Scaling s(v, 2, 5);
    const int32_t column[5] = {40, 80, 120, 160, 200};
    for (int y = 0; y < 5; ++y) s.y.at(0, y) = s.y.at(1, y) = s.cb.at(0, y) = s.cr.at(0, y) = column[y];
    s.run(v);
    for (int x = 0; x < 2; ++x) {
        EXPECT_EQ(s.oy.at(x, 0), 100);
        EXPECT_EQ(s.oy.at(x, 1), 200);
    }
    EXPECT_EQ(s.ocb.at(0, 0), 100);
    EXPECT_EQ(s.ocr.at(0, 1), 200);
}

TEST(ResizeKernel, ChromaDownScalingKeepsEachComponentApart) {
    // Ten columns: Cb 40..200 and Cr 200..40, five each, scaled 5 -> 2 per component:
    // Cb (640 + 2 + 240 - 480) >> 2 = 100 then 200; Cr (320 + 2 + 480 - 240) >> 2 = 140 then 40.
    Config c;
    c.ctrl = kHcEnable;
    c.scaleHCb = c.scaleHCr = readerScale(5, 2);
    Plane y(10, 1), cb(5, 1), cr(5, 1), oy(10, 1), ocb(2, 1), ocr(2, 1);
    const int32_t rising[5] = {40, 80, 120, 160, 200};
    for (int k = 0; k < 5; ++k) {
        cb.at(k, 0) = rising[k];
        cr.at(k, 0) = rising[4 - k];
    }
    for (int x = 0; x < 10; ++x) y.at(x, 0) = x;
    Resizer resizer;
    const ResizeResult r = resizer.run(c, y.in(), cb.in(), cr.in(), oy.out(), ocb.out(), ocr.out());
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(ocb.at(0, 0), 100);
    EXPECT_EQ(ocb.at(1, 0), 200);
    EXPECT_EQ(ocr.at(0, 0), 140);
    EXPECT_EQ(ocr.at(1, 0), 40);
    EXPECT_EQ(r.sizes.cbWidth, 2);
    EXPECT_EQ(r.sizes.crWidth, 2);
    EXPECT_EQ(oy.at(9, 0), 9);  // luma untouched
}

TEST(ResizeKernel, UpScalingWithTheZeroTableRepeatsTheSampleAtOrLeftOfEachPosition) {
    // 500 -> 1000: 1000 luma samples, 499 Cb and 499 Cr per row; the 500-wide chroma
    // planes get their last column from the last produced sample.
    Config c = horizontal(500, 1000);
    Scaling s(c, 500, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 500; ++x) s.y.at(x, y) = (x + y) % 251;
        for (int k = 0; k < 250; ++k) {
            s.cb.at(k, y) = k;
            s.cr.at(k, y) = 255 - k;
        }
    }
    s.run(c);
    ASSERT_EQ(s.result.error, "");
    EXPECT_EQ(s.result.sizes.lumaWidth, 1000);
    EXPECT_EQ(s.result.sizes.cbWidth, 499);
    EXPECT_EQ(s.result.sizes.crWidth, 499);
    ASSERT_EQ(s.ocb.width, 500);
    const int64_t scale = c.scaleHY;
    for (int y = 0; y < 2; ++y) {
        int worst = -1;
        for (int j = 0; j < 1000 && worst < 0; ++j) {
            const int source = static_cast<int>(j * scale >> 16);  // position j * scale / 65536
            if (s.oy.at(j, y) != (source + y) % 251) worst = j;
        }
        EXPECT_EQ(worst, -1) << "first wrong luma column in row " << y;
        for (int k = 0; k < 499; ++k) {
            const int source = static_cast<int>(k * scale >> 16);
            ASSERT_EQ(s.ocb.at(k, y), source) << "Cb k=" << k;
            ASSERT_EQ(s.ocr.at(k, y), 255 - source) << "Cr k=" << k;
        }
        EXPECT_EQ(s.ocb.at(499, y), s.ocb.at(498, y));
        EXPECT_EQ(s.ocr.at(499, y), s.ocr.at(498, y));
    }
    EXPECT_TRUE(s.oy.guardUntouched());
    EXPECT_TRUE(s.ocb.guardUntouched());
    EXPECT_TRUE(s.ocr.guardUntouched());
}

TEST(ResizeKernel, VerticalUpScalingRowCountsAndRows) {
    // Every produced row repeats the older of its two source rows: row floor(j * scale / 65536).
    for (const int rows : {2, 3, 7, 540}) {
        Config c = vertical(rows, 2 * rows);
        Scaling s(c, 2, rows);
        for (int y = 0; y < rows; ++y) s.y.at(0, y) = s.y.at(1, y) = s.cb.at(0, y) = s.cr.at(0, y) = y % 200;
        s.run(c);
        ASSERT_EQ(s.result.error, "");
        EXPECT_EQ(s.result.sizes.lumaRows, 2 * rows) << rows << " rows";
        EXPECT_EQ(s.result.sizes.chromaRows, 2 * rows) << rows << " rows";
        for (int j = 0; j < 2 * rows; ++j) {
            const int source = static_cast<int>(int64_t{j} * c.scaleVY >> 16);
            ASSERT_EQ(s.oy.at(1, j), source % 200) << rows << " rows, output row " << j;
            ASSERT_EQ(s.ocr.at(0, j), source % 200) << rows << " rows, output row " << j;
        }
    }
}

TEST(ResizeKernel, CoefficientTableInterpolates) {
    // Table entry 32 (= 1/2) at the phase 0x8000: 2 -> 3 samples gives 100, 150, 200:
    // (((200 * 32768) >> 14) - ((32768 * 100) >> 14) + 400) >> 2 = (400 - 200 + 400) >> 2.
    Config c;
    c.ctrl = kHyEnable | kHyUp;
    c.scaleHY = 0x8000;
    c.coeffs[32] = 32;
    Scaling s(c, 2, 1);
    s.y.at(0, 0) = 100;
    s.y.at(1, 0) = 200;
    s.run(c);
    ASSERT_EQ(s.geometry.width, 3);
    EXPECT_EQ(s.oy.at(0, 0), 100);
    EXPECT_EQ(s.oy.at(1, 0), 150);
    EXPECT_EQ(s.oy.at(2, 0), 200);
}

TEST(ResizeKernel, OneRowInputAndPlanesLargerThanTheProduction) {
    // One input row scaled vertically: down emits one row, up emits row 0 and nothing
    // more. Given a 3-row, wider output plane, the rows below repeat the produced row
    // and the columns right of it its last sample.
    for (const bool up : {false, true}) {
        Config c;
        c.ctrl = kVyEnable | kVcEnable | (up ? kVyUp | kVcUp : 0u);
        c.scaleVY = c.scaleVC = 0x4000;
        Plane y(3, 1), cb(1, 1), cr(1, 1), oy(5, 3), ocb(2, 3), ocr(2, 3);
        y.at(0, 0) = 9;
        y.at(1, 0) = 8;
        y.at(2, 0) = 7;
        cb.at(0, 0) = 100;
        cr.at(0, 0) = 200;
        Resizer resizer;
        const ResizeResult r = resizer.run(c, y.in(), cb.in(), cr.in(), oy.out(), ocb.out(), ocr.out());
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.sizes.lumaRows, 1) << (up ? "up" : "down");
        EXPECT_EQ(r.sizes.chromaRows, 1) << (up ? "up" : "down");
        for (int row = 0; row < 3; ++row) {
            const int32_t expectedY[5] = {9, 8, 7, 7, 7};
            for (int x = 0; x < 5; ++x) EXPECT_EQ(oy.at(x, row), expectedY[x]) << "x " << x << " row " << row;
            // Width 3: Cb (3 + 1) / 2 = 2 entries, both reading the one-column plane.
            EXPECT_EQ(ocb.at(0, row), 100);
            EXPECT_EQ(ocb.at(1, row), 100);
            EXPECT_EQ(ocr.at(0, row), 200);
            EXPECT_EQ(ocr.at(1, row), 200);
        }
        EXPECT_TRUE(oy.guardUntouched());
        EXPECT_TRUE(ocb.guardUntouched());
    }
}

TEST(ResizeKernel, RefusedSetUps) {
    auto withCtrl = [](uint32_t ctrl, uint32_t scale) {
        Config c;
        c.ctrl = ctrl;
        c.scaleHY = c.scaleHCb = c.scaleHCr = c.scaleVY = c.scaleVC = scale;
        return c;
    };
    const struct {
        const char* name;
        Config config;
        int w, h;
        const char* mentions;
    } cases[] = {
        // A one-column frame with a larger target: the configuration's scale is 0.
        {"zero up-scale", horizontal(1, 4), 1, 4, "MRSZ_SCALE_HY"},
        {"zero vertical scale", withCtrl(kVcEnable, 0), 8, 8, "MRSZ_SCALE_VC"},
        {"scale above 0xFFFF", withCtrl(kHyEnable, 0x10000), 8, 8, "outside 1..0xFFFF"},
        {"row beyond the line buffer", withCtrl(kHyEnable | kHyUp, 0x1000), 600, 2, "luma row"},
        {"chroma beyond its half", withCtrl(kHcEnable | kHcUp, 0x2000), 1100, 2, "chroma row"},
        {"picture beyond the work buffer", withCtrl(kVyEnable | kVyUp, 1), 1000, 600, "luma picture"},
    };
    for (const auto& c : cases) {
        const std::string error = checkConfig(c.config, c.w, c.h);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(checkConfig(horizontal(1920, 1280), 1920, 1080), "");
    EXPECT_EQ(checkConfig(vertical(480, 960), 640, 480), "");
    EXPECT_EQ(checkConfig(withCtrl(0, 0), 9000, 2), "") << "a plain copy needs no buffer";

    // Running a refused set-up scales nothing (and never hangs): the planes are zeroed.
    Config zero = withCtrl(kHyEnable | kHyUp, 0);
    Plane y(4, 1), cb(2, 1), cr(2, 1), oy(4, 1), ocb(2, 1), ocr(2, 1);
    Resizer resizer;
    const ResizeResult r = resizer.run(zero, y.in(), cb.in(), cr.in(), oy.out(), ocb.out(), ocr.out());
    EXPECT_NE(r.error, "");
    EXPECT_EQ(oy.at(3, 0), 0);
    EXPECT_EQ(ocr.at(1, 0), 0);
}

}  // namespace
