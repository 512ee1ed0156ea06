// Demosaic filter: chromatic-aberration shifts and the vertical and horizontal steps.
#include "isp_core/filt/src/v2/chromatic_aberration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace dmsc;

// A plane with its own storage, stride wider than the width like the framework's planes.
struct TestPlane {
    TestPlane(int w, int h, int32_t fill = 0) : width(w), height(h), samples((w + 3) * h, fill) {}
    int width, height;
    std::vector<int32_t> samples;
    std::ptrdiff_t stride() const { return width + 3; }
    int32_t& at(int x, int y) { return samples[y * stride() + x]; }
    ConstPlane view() const { return {samples.data(), width, height, stride()}; }
    Plane edit() { return {samples.data(), width, height, stride()}; }
};

bool isRedColumn(int type) { return type == kRedSite || type == kGreenInBlueRow; }

TEST(ChromaticAberration, SquareRootApproximation) {
    // About 4 * sqrt(a).
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},    {1, 4},     {3, 7},     {4, 8},     {16, 16},
                                                {50, 28},  {100, 40},  {255, 64},  {256, 64},  {1000, 127},
                                                {1024, 128}, {1350, 146}, {4095, 255}};
    for (const auto& r : rows) EXPECT_EQ(cacSquareRoot(r.first), r.second) << "a " << r.first;
}

TEST(ChromaticAberration, DecodesTheActiveWords) {
    const uint32_t active[7] = {
        0xEu | 1u,                  // vertical mode 3, wide horizontal; bit 0 is not the enable
        (50u << 16) | 100u,         // centre
        (412u << 16) | 300u,        // a: blue 412 -> -100, red 300 -> -212
        (20u << 16) | 0x1FFu,       // b: blue 20, red 511 -> -1
        (255u << 16) | 256u,        // c: blue 255, red 256 -> -256
        (3u << 16) | 0x3Fu,         // x factor 31 (5 bits), x shift 3
        (0x25u << 16) | 7u,         // y factor 7, y shift 5 (5 bits)
    };
    const CacConfig c = decodeCacConfig(0u, active);
    EXPECT_FALSE(c.enable);
    EXPECT_TRUE(decodeCacConfig(3u, active).enable);
    EXPECT_EQ(c.verticalLimitMode, 3);
    EXPECT_TRUE(c.horizontalWide);
    EXPECT_EQ(c.x0, 100);
    EXPECT_EQ(c.y0, 50);
    EXPECT_EQ(c.red.a, -212);
    EXPECT_EQ(c.blue.a, -100);
    EXPECT_EQ(c.red.b, -1);
    EXPECT_EQ(c.blue.b, 20);
    EXPECT_EQ(c.red.c, -256);
    EXPECT_EQ(c.blue.c, 255);
    EXPECT_EQ(c.xFactor, 31);
    EXPECT_EQ(c.xShift, 3);
    EXPECT_EQ(c.yFactor, 7);
    EXPECT_EQ(c.yShift, 5);
}

TEST(ChromaticAberration, Shift) {
    CacConfig c;
    c.enable = true;
    c.x0 = 100;
    c.y0 = 50;
    c.xFactor = 16;
    c.xShift = 4;
    c.yFactor = 16;
    c.yShift = 4;
    c.red = {10, 20, 30};
    c.blue = {-100, 0, 0};
    struct Case {
        int x, y;
        CacColour colour;
        CacAxis axis;
        int32_t shift;
    };
    // x = 164: dx 64 -> u = (64 * 16 + 16) >> 5 = 32, r2 = 64, sqrt 32;
    // red gain = 10 + (30 * 4) >> 8 + (20 * 32) >> 8 = 12; t = (12 * 32) >> 8 = 1.
    const Case cases[] = {
        {100, 50, CacColour::kRed, CacAxis::kHorizontal, 128},  // the optical centre
        {100, 50, CacColour::kBlue, CacAxis::kVertical, 128},
        {164, 50, CacColour::kRed, CacAxis::kHorizontal, 129},
        {164, 50, CacColour::kRed, CacAxis::kVertical, 128},    // v = 0
        {36, 50, CacColour::kRed, CacAxis::kHorizontal, 126},   // (12 * -32) >> 8 floors to -2
        {164, 50, CacColour::kBlue, CacAxis::kHorizontal, 115},  // (-100 * 32) >> 8 = -13
        {100, 114, CacColour::kBlue, CacAxis::kVertical, 115},
        {100, -14, CacColour::kBlue, CacAxis::kVertical, 140},  // (-100 * -32) >> 8 = 12
    };
    for (const Case& k : cases)
        EXPECT_EQ(cacShift(c, k.x, k.y, k.colour, k.axis), k.shift) << k.x << "," << k.y;

    c.enable = false;
    EXPECT_EQ(cacShift(c, 164, 50, CacColour::kRed, CacAxis::kHorizontal), 128);

    // Far from the centre with a = 255: u = v = 147 (the 9-bit distance wraps), t = 146,
    // held at the limits 192 / 64 vertically and 208 / 48 horizontally.
    CacConfig far;
    far.enable = true;
    far.xFactor = far.yFactor = 31;
    far.xShift = far.yShift = 4;
    far.red = {255, 0, 0};
    far.x0 = 0;
    far.y0 = 0;
    EXPECT_EQ(cacShift(far, 4000, 0, CacColour::kRed, CacAxis::kHorizontal), 208);
    EXPECT_EQ(cacShift(far, 0, 4000, CacColour::kRed, CacAxis::kVertical), 192);
    far.x0 = far.y0 = 4000;
    EXPECT_EQ(cacShift(far, 0, 4000, CacColour::kRed, CacAxis::kHorizontal), 48);
    EXPECT_EQ(cacShift(far, 4000, 0, CacColour::kRed, CacAxis::kVertical), 64);
}

TEST(ChromaticAberration, DisabledStepsKeepDirectSamplesAndFillTheOthers) {
    // 4 x 9, pattern 0: red at (even x, even y), blue at (odd x, odd y), greens 3000 (not read).
    TestPlane mosaic(4, 9, 3000);
    const int32_t redRows[5] = {0, 201, 400, 600, 800};
    for (int y = 0; y < 9; y += 2) mosaic.at(0, y) = mosaic.at(2, y) = redRows[y / 2];
    for (int y = 1; y < 9; y += 2) mosaic.at(1, y) = mosaic.at(3, y) = 1000 + y;
    TestPlane vRed(4, 9), vBlue(4, 9);
    const CacConfig off;
    cacVerticalStep(off, 0, mosaic.view(), vRed.edit(), vBlue.edit());
    EXPECT_EQ(vRed.at(0, 4), 400);                // direct
    EXPECT_EQ(vRed.at(0, 3), 301);                // (201 + 400) / 2 rounded to nearest
    EXPECT_EQ(vRed.at(1, 3), kCacPlaceholder);    // no red in this column
    EXPECT_EQ(vBlue.at(1, 3), 1003);
    EXPECT_EQ(vBlue.at(3, 4), 1004);              // (1003 + 1005) / 2
    EXPECT_EQ(vBlue.at(0, 4), kCacPlaceholder);

    // Horizontal: columns 201 and 400 around an interpolated site give the truncated mean.
    TestPlane hIn(6, 2, 0), greens(6, 2, 0), gradV(6, 2, 0), gradH(6, 2, 0), outRed(6, 2), outBlue(6, 2);
    const int32_t columns[6] = {100, kCacPlaceholder, 201, kCacPlaceholder, 400, kCacPlaceholder};
    for (int x = 0; x < 6; ++x) hIn.at(x, 0) = columns[x];
    cacHorizontalStep(off, 0, 255, greens.view(), hIn.view(), hIn.view(), gradV.view(), gradH.view(), outRed.edit(),
                      outBlue.edit());
    EXPECT_EQ(outRed.at(2, 0), 201 + 4096);
    EXPECT_EQ(outRed.at(3, 0), 300 + 4096);
    EXPECT_EQ(outRed.at(5, 0), 400 + 4096);  // last column: mirrored neighbours 400 and 400
}

struct VerticalLimits {
    int mode;
    int32_t siteLow, siteHigh, greenLow, greenHigh;
};

// A ramp of 16 codes per row lands (h - 128) / 16 rows away, h the shift held in the
// limits of the mode; mode 0 holds green sites in [96, 160] as well.
TEST(ChromaticAberration, VerticalRampLandsShiftAwayInEveryLimitMode) {
    const int width = 4, height = 64;
    CacConfig c;
    c.enable = true;
    c.x0 = 1;
    c.y0 = 32;
    c.yFactor = 8;  // v = 4 * dy: shifts run past +-64
    c.red = {255, 40, -30};
    c.blue = {-200, 0, 17};
    TestPlane mosaic(width, height, 4000);  // greens are not read
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int type = colourType(0, x, y);
            if (type == kRedSite) mosaic.at(x, y) = 1000 + 16 * y;
            if (type == kBlueSite) mosaic.at(x, y) = 2000 + 16 * y;
        }
    const VerticalLimits modes[] = {
        {0, 96, 160, 96, 160}, {1, 80, 176, 80, 176}, {2, 64, 192, 80, 176}, {3, 64, 192, 80, 176}};
    for (const VerticalLimits& m : modes) {
        c.verticalLimitMode = m.mode;
        TestPlane outRed(width, height), outBlue(width, height);
        cacVerticalStep(c, 0, mosaic.view(), outRed.edit(), outBlue.edit());
        int held = 0;
        for (int y = 4; y < height - 4; ++y) {
            for (int x = 0; x < width; ++x) {
                const int type = colourType(0, x, y);
                const bool green = isGreenSite(type);
                const CacColour colour = isRedColumn(type) ? CacColour::kRed : CacColour::kBlue;
                const int32_t f = cacShift(c, x, y, colour, CacAxis::kVertical);
                const int32_t h = std::clamp(f, green ? m.greenLow : m.siteLow, green ? m.greenHigh : m.siteHigh);
                held += h != f;
                const int32_t ramp = (colour == CacColour::kRed ? 1000 : 2000) + 16 * y;
                const int32_t got = colour == CacColour::kRed ? outRed.at(x, y) : outBlue.at(x, y);
                EXPECT_EQ(got, ramp - (h - 128)) << "mode " << m.mode << " at " << x << "," << y;
            }
        }
        EXPECT_GT(held, 0) << "mode " << m.mode << " never reached its limits";
    }
}

TEST(ChromaticAberration, HorizontalRampLandsShiftAwayInBothLimitModes) {
    const int width = 64, height = 4;
    CacConfig c;
    c.enable = true;
    c.x0 = 32;
    c.y0 = 1;
    c.xFactor = 8;
    c.red = {255, 40, -30};
    c.blue = {-230, 0, 17};
    // The vertical result: ramps in the columns of each colour, placeholders elsewhere.
    TestPlane vRed(width, height), vBlue(width, height), green(width, height, 0);
    TestPlane gradV(width, height, 0), gradH(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool red = isRedColumn(colourType(0, x, y));
            vRed.at(x, y) = red ? 1000 + 16 * x : kCacPlaceholder;
            vBlue.at(x, y) = red ? kCacPlaceholder : 2000 + 16 * x;
        }
    for (bool wide : {false, true}) {
        c.horizontalWide = wide;
        TestPlane outRed(width, height), outBlue(width, height);
        cacHorizontalStep(c, 0, 255, green.view(), vRed.view(), vBlue.view(), gradV.view(), gradH.view(),
                          outRed.edit(), outBlue.edit());
        int held = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 5; x < width - 5; ++x) {
                for (CacColour colour : {CacColour::kRed, CacColour::kBlue}) {
                    const bool direct = isRedColumn(colourType(0, x, y)) == (colour == CacColour::kRed);
                    const int32_t f =
                        direct ? cacShift(c, x, y, colour, CacAxis::kHorizontal)
                               : (cacShift(c, x - 1, y, colour, CacAxis::kHorizontal) +
                                  cacShift(c, x + 1, y, colour, CacAxis::kHorizontal)) / 2;
                    const int32_t low = wide && !direct ? 48 : 64, high = wide && !direct ? 208 : 192;
                    // An interpolated site within the limits lands f away; one held at a
                    // limit lands 16 further, and never beyond the window's 5 columns.
                    int32_t landing = direct ? std::clamp(f, low, high)
                                             : (f < low || f > high ? std::clamp(f, low, high) + 16 : f);
                    held += landing != f;
                    landing = std::min(landing - 128, 80);
                    const int32_t ramp = (colour == CacColour::kRed ? 1000 : 2000) + 16 * x;
                    const int32_t got = colour == CacColour::kRed ? outRed.at(x, y) : outBlue.at(x, y);
                    EXPECT_EQ(got, ramp - landing + 4096) << (wide ? "wide" : "normal") << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(held, 0);
    }
}

TEST(ChromaticAberration, GreenReferenceByTypeAndEdgeFlag) {
    // 4 x 4, pattern 0; greens at (odd x, even y) and (even x, odd y); red and blue
    // samples (3333) are not greens and must not be read as such.
    TestPlane green(4, 4, 3333);
    green.at(1, 0) = 41;
    green.at(3, 0) = 13;
    green.at(0, 1) = 60;
    green.at(2, 1) = 100;
    green.at(1, 2) = 500;
    green.at(3, 2) = 700;
    green.at(0, 3) = 7;
    green.at(2, 3) = 301;
    TestPlane vertical(4, 4, 1000), zero(4, 4, 0), strong(4, 4, 64);
    struct Flag {
        const char* name;
        const TestPlane* gradV;
        const TestPlane* gradH;
        int32_t threshold;
    };
    // gv, gh = mean / 16 = 0 or 4; a flag needs a difference above 2 * threshold.
    const Flag flags[] = {{"vertical", &strong, &zero, 1},
                          {"horizontal", &zero, &strong, 1},
                          {"neither", &zero, &zero, 1},
                          {"threshold 255", &strong, &zero, 255}};
    struct Site {
        int x, y;
        int32_t red[4], blue[4];  // reference per flag row above
    };
    const Site sites[] = {
        // type 0: N 100, S 301, W 500, E 700 -> column pair 201, across pair 600, both 401
        {2, 2, {600, 201, 401, 401}, {201, 600, 401, 401}},
        // type 2: N 41, S 500, W 60, E 100 -> 271, 80, 176
        {1, 1, {271, 80, 176, 176}, {80, 271, 176, 176}},
        // type 1: C 500, corners 60 100 7 301 -> (468 + 2) / 4 = 117
        {1, 2, {500, 117, 117, 117}, {117, 500, 117, 117}},
        // type 3: C 100, corners 41 13 500 700 -> 314
        {2, 1, {314, 100, 314, 314}, {100, 314, 314, 314}},
    };
    for (int f = 0; f < 4; ++f) {
        TestPlane outRed(4, 4), outBlue(4, 4);
        cacHorizontalStep(CacConfig{}, 0, flags[f].threshold, green.view(), vertical.view(), vertical.view(),
                          flags[f].gradV->view(), flags[f].gradH->view(), outRed.edit(), outBlue.edit());
        for (const Site& s : sites) {
            EXPECT_EQ(outRed.at(s.x, s.y), 1000 - s.red[f] + 4096) << flags[f].name << " at " << s.x << "," << s.y;
            EXPECT_EQ(outBlue.at(s.x, s.y), 1000 - s.blue[f] + 4096) << flags[f].name << " at " << s.x << "," << s.y;
        }
    }
}

TEST(ChromaticAberration, TinyPlanesStayInside) {
    // 1 x 1 and 2 x 1 planes in every phase: every window index folds onto the plane.
    for (int pattern = 0; pattern < 4; ++pattern) {
        for (int w : {1, 2}) {
            // Every sample 500: a column without red reads the placeholder, one with red 500.
            TestPlane mosaic(w, 1, 500), zero(w, 1, 0);
            TestPlane vRed(w, 1), vBlue(w, 1), hRed(w, 1), hBlue(w, 1);
            CacConfig c;
            c.enable = true;
            c.red = {255, 0, 0};
            c.yFactor = c.xFactor = 31;
            cacVerticalStep(c, pattern, mosaic.view(), vRed.edit(), vBlue.edit());
            cacHorizontalStep(c, pattern, 0, mosaic.view(), vRed.view(), vBlue.view(), zero.view(), zero.view(),
                              hRed.edit(), hBlue.edit());
            // With one row the column's other samples mirror onto the sample itself: the red
            // plane gets it where it is red, 0 at a green of a red column (its own colour is
            // not red), the placeholder in the other columns.
            const int type = colourType(pattern, 0, 0);
            const int32_t red = type == kRedSite ? 500 : (type == kGreenInBlueRow ? 0 : kCacPlaceholder);
            const int32_t blue = type == kBlueSite ? 500 : (type == kGreenInRedRow ? 0 : kCacPlaceholder);
            EXPECT_EQ(vRed.at(0, 0), red) << pattern << " width " << w;
            EXPECT_EQ(vBlue.at(0, 0), blue) << pattern << " width " << w;
        }
    }
}

}  // namespace
