// Demosaic filter: per-window estimators against hand-computed values.
#include "isp_core/filt/src/v2/demosaic_estimators.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "window_builder.h"

namespace {

using namespace dmsc;
using dmsc_test::Window9;

Window9 flat(int32_t v) { return Window9(v); }

// --- helpers -------------------------------------------------------------------

TEST(DemosaicEstimators, Mean3QuirkAndRampWeight) {
    EXPECT_EQ(mean3(0, 3, 6), 3);
    EXPECT_EQ(mean3(512, 512, 512), 512);
    EXPECT_EQ(mean3(513, 513, 513), 512);  // quirk kept: 341/1024 < 1/3
    EXPECT_EQ(mean3(1536, 1536, 1536), 1535);
    EXPECT_EQ(mean3(1537, 1537, 1537), 1535);
    EXPECT_EQ(mean3(4095, 4095, 4095), 4091);  // 4189697 >> 10

    struct Case {
        Ramp ramp;
        int32_t x, weight;
    };
    const Case cases[] = {
        {{10, 2, 100, 20}, -5, 100}, {{10, 2, 100, 20}, 10, 100}, {{10, 2, 100, 20}, 11, 80},
        {{10, 2, 100, 20}, 13, 40},  {{10, 2, 100, 20}, 14, 20},  {{10, 2, 100, 20}, 900, 20},
        // (1 * -79) >> 2 floors to -20.
        {{10, 2, 100, 21}, 11, 80},
        {{0, 0, 7, 300}, 1, 300},
    };
    for (const Case& c : cases) EXPECT_EQ(rampWeight(c.ramp, c.x), c.weight) << "x " << c.x;
}

TEST(DemosaicEstimators, DirectionThreshold) {
    EXPECT_EQ(directionThreshold(9, 100, 4095), 100);
    EXPECT_EQ(directionThreshold(10, 100, 4095), 100);
    EXPECT_EQ(directionThreshold(4095, 100, 4095), 4084);  // 100 + (3995 * 4085) >> 12
    EXPECT_EQ(directionThreshold(50, 200, 100), 199);      // -4000 >> 12 floors to -1
}

// --- cross average and activity ------------------------------------------------

TEST(DemosaicEstimators, CrossAverageAndActivity) {
    struct Case {
        std::string name;
        Window9 window;
        int type;
        int32_t cross, activity;
    };
    // Greens of a red site: N 1, S 2, E 3, W 5, all other greens 0; the centre (red)
    // is not a green and must not count.
    Window9 cross4(0);
    cross4.set(-1, 0, 1).set(1, 0, 2).set(0, 1, 3).set(0, -1, 5).set(0, 0, 4000);
    const Case cases[] = {
        {"flat red site", flat(1000), kRedSite, 1000, 0},
        {"flat green site", flat(1000), kGreenInRedRow, 0, 0},
        // N = 100 alone: 100 >> 2; four diagonal pairs hold N -> 400 >> 4.
        {"north only", Window9(0).set(-1, 0, 100), kBlueSite, 25, 25},
        // 11 >> 2; pairs: 2+4+3+1 among the cross, 1+1+5+3+5+3+2+2 to the outer ring.
        {"cross of four", cross4, kRedSite, 2, 2},
        // Green centre 1600 alone: four diagonal pairs -> 6400 >> 4.
        {"green centre", Window9(0).set(0, 0, 1600), kGreenInBlueRow, 0, 400},
        // Greens 4095 on even rows, 0 on odd: all 16 pairs differ by 4095 -> clip 2047.
        {"clipped", Window9::from([](int dy, int) { return (dy & 1) ? 0 : 4095; }), kGreenInRedRow, 0, 2047},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crossAverage(c.window.view(), c.type), c.cross) << c.name;
        EXPECT_EQ(activity(c.window.view(), c.type), c.activity) << c.name;
    }
}

// --- gradients -------------------------------------------------------------------

TEST(DemosaicEstimators, Gradients) {
    struct Case {
        std::string name;
        Window9 window;
        int type;
        Directional expected;  // E, NE, N, NW, W, SW, S, SE
    };
    const Case cases[] = {
        {"flat", flat(3000), kRedSite, {0, 0, 0, 0, 0, 0, 0, 0}},
        // E = 100: full |E - W| in E and W, halved terms elsewhere.
        {"east impulse", Window9(0).set(0, 1, 100), kRedSite, {100, 100, 50, 50, 100, 50, 50, 100}},
        // C = 101 enters every gradient as a full term.
        {"centre impulse", Window9(0).set(0, 0, 101), kBlueSite, {101, 101, 101, 101, 101, 101, 101, 101}},
        {"centre impulse at green", Window9(0).set(0, 0, 101), kGreenInRedRow, {101, 0, 101, 0, 101, 0, 101, 0}},
        // SE = 7: halved (3) in E, N, W, S; full in the NW-SE diagonals.
        {"south-east impulse", Window9(0).set(1, 1, 7), kRedSite, {3, 0, 3, 7, 3, 0, 3, 7}},
        // Right half 4095 (dx >= 1): sums above 4096 are clipped to 4096.
        {"vertical edge", Window9::from([](int, int dx) { return dx >= 1 ? 4095 : 0; }), kRedSite,
         {4096, 4096, 0, 4096, 4096, 4096, 0, 4096}},
    };
    for (const Case& c : cases) EXPECT_EQ(gradients(c.window.view(), c.type), c.expected) << c.name;
}

// --- green estimates and decision ----------------------------------------------

TEST(DemosaicEstimators, GreenEstimates) {
    struct Case {
        std::string name;
        Window9 window;
        Directional expected;  // E, NE, N, NW, W, SW, S, SE
    };
    // Negative odd differences show the truncation toward zero of "/ 2" and "/ 4".
    Window9 mixed(0);
    mixed.set(0, 2, 3).set(0, -2, 5).set(-2, 0, 7).set(2, 0, 9);
    mixed.set(0, 1, 10).set(0, -1, 20).set(-1, 0, 30).set(1, 0, 40);
    mixed.set(-2, 2, 1).set(-2, -2, 2).set(2, -2, 4).set(2, 2, 6);
    const Case cases[] = {
        {"linear ramp", Window9::from([](int dy, int dx) { return 1000 + 10 * dx + 100 * dy; }),
         {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
        {"truncating", mixed, {9, 19, 27, 24, 18, 28, 36, 23}},
        {"clipped high", Window9(0).set(0, 0, 4095).set(0, 1, 4095), {4095, 3583, 2047, 1536, 2047, 1536, 2047, 3583}},
        {"clipped low", Window9(0).set(0, 2, 4095), {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(greenEstimates(c.window.view()), c.expected) << c.name;
}

TEST(DemosaicEstimators, DirectionalDecision) {
    struct Case {
        std::string name;
        Directional gradient, estimate;
        int32_t green;
    };
    const Case cases[] = {
        {"eight equal: d >> 3", {5, 5, 5, 5, 5, 5, 5, 5}, {100, 200, 300, 400, 500, 600, 700, 801}, 450},
        {"two best", {3, 3, 9, 9, 9, 9, 9, 9}, {100, 201, 0, 0, 0, 0, 0, 0}, 150},
        // quirk kept: (1800 * 341 + 512) >> 10 = 599.
        {"three best", {0, 0, 0, 5, 5, 5, 5, 5}, {600, 600, 600, 0, 0, 0, 0, 0}, 599},
        {"four best", {2, 2, 2, 2, 9, 9, 9, 9}, {100, 100, 100, 101, 0, 0, 0, 0}, 100},
        {"five best", {1, 1, 1, 1, 1, 2, 2, 2}, {10, 20, 30, 40, 50, 0, 0, 0}, 30},
        {"six best", {1, 1, 1, 1, 1, 1, 2, 2}, {100, 100, 100, 100, 100, 100, 0, 0}, 100},
        {"seven best", {1, 1, 1, 1, 1, 1, 1, 2}, {100, 100, 100, 100, 100, 100, 100, 0}, 100},
        {"unique zero", {5, 0, 7, 7, 7, 7, 7, 7}, {1, 1234, 2, 3, 4, 5, 6, 7}, 1234},
        // l = 10 (best 10), m = 15 (second 20 clipped to 15): (2000*10 + 1000*15) * 41 / 1024.
        {"blend", {10, 20, 30, 40, 50, 60, 70, 80}, {1000, 2000, 0, 0, 0, 0, 0, 0}, 1401},
        // Two second-best (mean 2500), weights 200 and 100*2 shifted by 4 -> 12, 12; T[24] = 43.
        {"blend shift 4", {100, 200, 200, 300, 300, 300, 300, 300}, {1000, 2000, 3000, 0, 0, 0, 0, 0}, 1764},
        // Weights 300 and 400 shifted by 5 -> l 9, m 12; T[21] = 49.
        {"blend shift 5", {300, 400, 900, 900, 900, 900, 900, 900}, {1000, 3000, 0, 0, 0, 0, 0, 0}, 1866},
        // Weights 600 and 900 shifted by 6 -> l 9, m 14; T[23] = 45.
        {"blend shift 6", {600, 900, 2000, 2000, 2000, 2000, 2000, 2000}, {1000, 3000, 0, 0, 0, 0, 0, 0}, 1802},
        // wd = 600 * 2 clipped to 1023, >> 6 -> 15; wm 700 >> 6 -> 10; T[25] = 41.
        {"blend count clip", {600, 700, 700, 4096, 4096, 4096, 4096, 4096}, {1000, 3000, 3000, 0, 0, 0, 0, 0}, 2202},
        // quirk kept: l 7 + m 15 with T[22] = 47 (x 1034/1024) lifts 4095 to 4135.
        {"above 4095", {7, 100, 200, 200, 200, 200, 200, 200}, {4095, 4095, 0, 0, 0, 0, 0, 0}, 4135},
    };
    for (const Case& c : cases) EXPECT_EQ(decideGreen(c.gradient, c.estimate), c.green) << c.name;
}

// --- demoire measure -----------------------------------------------------------

TEST(DemosaicEstimators, DemoireMeasure) {
    struct Case {
        std::string name;
        Window9 window;
        int type;
        int32_t area, measure;
    };
    // Even rows 800, odd rows 0 around a red site: KA = 12800 >> 3 = 1600, KB = 0,
    // inconsistency 400 (the vertical pair terms).
    const Window9 rows = Window9::from([](int dy, int) { return (dy & 1) ? 0 : 800; });
    // Diagonal greens 200 around a green site: KA = 1600 >> 2 = 400, KB = 0, inconsistency 100.
    const Window9 diagonals = Window9(0).set(-1, -1, 200).set(-1, 1, 200).set(1, -1, 200).set(1, 1, 200);
    // N = 80 at a blue site: KA = 480 >> 3 = 60, KB = 160 >> 3 = 20, inconsistency 40.
    const Window9 north = Window9(0).set(-1, 0, 80);
    const Case cases[] = {
        {"flat", flat(2000), kRedSite, 15, 0},
        {"flat green", flat(2000), kGreenInBlueRow, 15, 0},
        {"rows, no area term", rows, kRedSite, 0, 255},
        {"rows, area 63", rows, kRedSite, 63, 25},
        {"diagonals, area 48", diagonals, kGreenInRedRow, 48, 100},
        {"diagonals, area 63", diagonals, kGreenInRedRow, 63, 7},
        {"north, area 8", north, kBlueSite, 8, 20},
        {"north, area 16", north, kBlueSite, 16, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(demoireMeasure(c.window.view(), c.type, c.area), c.measure) << c.name;
}

// --- moire interpolation -------------------------------------------------------

TEST(DemosaicEstimators, MoireInterpolation) {
    struct Case {
        std::string name;
        Window9 window;
        int type;
        Ramp edge;
        MoireAlternative expected;  // green, R - G + 4096, B - G + 4096
    };
    const Ramp defaultEdge{40, 4, 250, 0};
    // Left half 0, right half (dx >= 0) 1600: H 3200, V 0, H2 1600 -> vertical;
    // edge strength 200 -> Vw = (10 * 256) >> 4 = 160 on the ramp 190..206; L16 1000, L18 977.
    const Window9 edge = Window9::from([](int, int dx) { return dx >= 0 ? 1600 : 0; });
    // The same turned by a quarter: the horizontal interpolation gives the same values.
    const Window9 turned = Window9::from([](int dy, int) { return dy >= 0 ? 1600 : 0; });
    const Ramp steep{190, 4, 0, 256};
    const Case cases[] = {
        // Flat 1000: L16 1000, L18 999, Vw 250, horizontal; delta1 = 1000 - 999 (mean3 quirk).
        {"flat red", flat(1000), kRedSite, defaultEdge, {1000, 4096, 4096}},
        {"flat green, red row", flat(1000), kGreenInRedRow, defaultEdge, {999, 4095, 4097}},
        {"flat green, blue row", flat(1000), kGreenInBlueRow, defaultEdge, {999, 4097, 4095}},
        // gA = (96 * 1000 + 160 * 1600) >> 8; Q3 = (160 - 96 * 23) >> 8 = -8.
        {"edge red", edge, kRedSite, steep, {1375, 1600 - 1375 + 4096, 4088}},
        {"edge blue", edge, kBlueSite, steep, {1375, 4088, 1600 - 1375 + 4096}},
        {"turned red", turned, kRedSite, steep, {1375, 1600 - 1375 + 4096, 4088}},
        // Green sites: gA = (96 * 977 + 160 * 1599) >> 8; Q1 = 8, Q2 = 9.
        {"edge green, red row", edge, kGreenInRedRow, steep, {1365, 4105, 4104}},
        {"edge green, blue row", edge, kGreenInBlueRow, steep, {1365, 4104, 4105}},
    };
    for (const Case& c : cases) {
        const MoireAlternative a = moireInterpolation(c.window.view(), c.type, c.edge);
        EXPECT_EQ(a.green, c.expected.green) << c.name;
        EXPECT_EQ(a.redMinusGreen, c.expected.redMinusGreen) << c.name;
        EXPECT_EQ(a.blueMinusGreen, c.expected.blueMinusGreen) << c.name;
    }
}

// --- depurple candidates -------------------------------------------------------

// Window around a red or blue site by position: (even, even) the centre's colour (1000
// at the centre, 500 elsewhere), (odd, odd) the other colour (200, or `nearOther` at
// the four diagonal neighbours), greens from `green`.
Window9 colourWindow(std::function<int32_t(int, int)> green, int32_t nearOther = 200) {
    return Window9::from([&](int dy, int dx) -> int32_t {
        const bool evenRow = (dy & 1) == 0, evenColumn = (dx & 1) == 0;
        if (evenRow && evenColumn) return dy == 0 && dx == 0 ? 1000 : 500;
        if (!evenRow && !evenColumn) return (dy == 1 || dy == -1) && (dx == 1 || dx == -1) ? nearOther : 200;
        return green(dy, dx);
    });
}

TEST(DemosaicEstimators, DepurpleCandidates) {
    struct Case {
        std::string name;
        Window9 window;
        int type;
        int32_t shrink;
        DepurpleCandidate expected;  // purple, B - G + 4096, R - G + 4096
    };
    // Greens 640 east of the centre column: east line response 1280 >> 6 = 20, the
    // others 0, so the west side gives the candidates (far green 0). Centre differences
    // with a = 160: XB = 200 - 160 = 40, XR = 1000 - 160 = 840; far blue 200 -> |40| <
    // 200 gives 40; far red 500 <= 840 gives (5 * 500) >> 3 = 312.
    const Window9 east = colourWindow([](int, int dx) { return dx >= 1 ? 640 : 0; });
    const Window9 west = colourWindow([](int, int dx) { return dx <= -1 ? 640 : 0; });
    const Window9 south = colourWindow([](int dy, int) { return dy >= 1 ? 640 : 0; });
    // Diagonal blues 100: XB = -60 against a far blue of +200 -> opposite signs -> 0.
    const Window9 eastOpposite = colourWindow([](int, int dx) { return dx >= 1 ? 640 : 0; }, 100);
    // Around a green of a red row: greens 800, reds (0, odd) 1000, blues (odd, 0) 600.
    // All lines flat -> north wins the tie -> south candidates. a = 801; XB = -201,
    // XR = 199; far green mean3(800,800,800) = 799; blue 600 - 799 = -199 -> shrunk x 8/8;
    // red 1000 - 799 = 201 -> centre difference 199.
    const Window9 greenSite = Window9::from([](int dy, int dx) -> int32_t {
        const bool evenRow = (dy & 1) == 0, evenColumn = (dx & 1) == 0;
        if (evenRow == evenColumn) return 800;
        return evenRow ? 1000 : 600;
    });
    const Case cases[] = {
        {"flat", flat(1000), kRedSite, 8, {0, 4096, 4096}},
        {"flat green", flat(1000), kGreenInRedRow, 8, {0, 4096, 4096}},
        {"east line, red site", east, kRedSite, 5, {20, 40 + 4096, 312 + 4096}},
        // At a blue site the (even, even) samples are blue: XB 840, XR 40.
        {"east line, blue site", east, kBlueSite, 5, {20, 312 + 4096, 40 + 4096}},
        {"west line", west, kRedSite, 5, {20, 40 + 4096, 312 + 4096}},
        {"south line", south, kRedSite, 5, {20, 40 + 4096, 312 + 4096}},
        {"opposite signs", eastOpposite, kRedSite, 5, {20, 4096, 312 + 4096}},
        {"green, red row", greenSite, kGreenInRedRow, 8, {0, -199 + 4096, 199 + 4096}},
        {"green, blue row", greenSite, kGreenInBlueRow, 8, {0, 199 + 4096, -199 + 4096}},
    };
    for (const Case& c : cases) {
        const DepurpleCandidate d = depurpleCandidates(c.window.view(), c.type, c.shrink);
        EXPECT_EQ(d.purple, c.expected.purple) << c.name;
        EXPECT_EQ(d.blueMinusGreen, c.expected.blueMinusGreen) << c.name;
        EXPECT_EQ(d.redMinusGreen, c.expected.redMinusGreen) << c.name;
    }
}

// --- sharpener -------------------------------------------------------------------

FiltConfig sharpenConfig() {
    FiltConfig c;  // the [DEMOSAIC] defaults
    c.sharpenSize = 8;
    c.sharpenFactorWhite = 50;
    c.sharpenFactorBlack = 50;
    c.sharpenClipWhite = 1000;
    c.sharpenClipBlack = 1000;
    c.textureT1 = 18;
    c.textureS1 = 3;
    c.textureT3 = 26;
    c.textureS2 = 3;
    c.textureR1 = 0;
    c.textureR2 = 128;
    c.textureR3 = 256;
    c.lineStrength = 8;
    c.line = {24, 3, 0, 256};
    return c;
}

TEST(DemosaicEstimators, TextureCurveInTheOrderWritten) {
    FiltConfig c = sharpenConfig();
    const std::pair<int32_t, int32_t> rows[] = {{0, 0},    {18, 0},    {22, 64},  {25, 112},
                                                {26, 128}, {30, 192},  {33, 240}, {34, 256}, {2047, 256}};
    for (const auto& r : rows) EXPECT_EQ(textureCurve(c, r.first), r.second) << "a " << r.first;
    // t3 inside the first ramp: the first ramp's condition is tested first.
    c.textureT3 = 20;
    EXPECT_EQ(textureCurve(c, 22), 64);
    EXPECT_EQ(textureCurve(c, 26), 128 + ((128 * 6) >> 3));
}

TEST(DemosaicEstimators, Sharpener) {
    struct Case {
        std::string name;
        Window9 window;  // only the central 5x5 is read
        int32_t activity, vMean, hMean;
        std::function<void(FiltConfig&)> tune;
        Sharpening expected;  // value, mean5
    };
    auto none = [](FiltConfig&) {};
    const Window9 impulse = Window9(0).set(0, 0, 1600);
    const Window9 hole = Window9(1600).set(0, 0, 0);
    const Window9 column = Window9::from([](int, int dx) { return dx == 0 ? 1600 : 0; });
    const Window9 brightColumn = Window9::from([](int, int dx) { return dx == 0 ? 4095 : 0; });
    const Case cases[] = {
        // Flat: B3 1000, M5 999, M3 999 -> detail 0.
        {"flat", flat(1000), 100, 0, 0, none, {0, 999}},
        // Impulse 1600: M5 63, M3 177, B3 470, T1 133, T = (8*133 + 8*293) >> 4 = 213.
        {"impulse, a 30", impulse, 30, 0, 0, none, {499, 63}},  // f = 192
        {"impulse, a 10", impulse, 10, 0, 0, none, {0, 63}},     // f = 0
        {"impulse, a 22", impulse, 22, 0, 0, none, {166, 63}},   // f = 64
        {"impulse, a 26", impulse, 26, 0, 0, none, {332, 63}},   // f = 128
        {"impulse, a 100", impulse, 100, 0, 0, none, {665, 63}},  // f = 256
        {"impulse, white clip", impulse, 100, 0, 0, [](FiltConfig& c) { c.sharpenClipWhite = 300; }, {300, 63}},
        {"impulse, size 16", impulse, 100, 0, 0, [](FiltConfig& c) { c.sharpenSize = 16; }, {415, 63}},
        // Hole: M5 1535, M3 1421, B3 1129, T1 -133, T = -3400 >> 4 = -213 -> black side.
        {"hole", hole, 100, 0, 0, [](FiltConfig& c) { c.sharpenFactorBlack = 40; }, {-533, 1535}},
        {"hole, black clip", hole, 100, 0, 0,
         [](FiltConfig& c) {
             c.sharpenFactorBlack = 40;
             c.sharpenClipBlack = 500;
         },
         {-500, 1535}},
        // Line sharpening, vertical line: Ld = 800 >> 3 = 100 -> wl = 256, lambda = Vl = 16000,
        // A = (16000 * 8) >> 9 = 250, f = 256 -> (256 * 50 * 250) >> 12 = 781.
        {"line", column, 100, 0, 800, [](FiltConfig& c) { c.sharpenLineEnable = true; }, {781, 319}},
        // The product 511 * 511 * 327520 needs 64 bits; it clips to +2047, not to a wrapped value.
        {"line, 64-bit product", brightColumn, 2047, 0, 800,
         [](FiltConfig& c) {
             c.sharpenLineEnable = true;
             c.lineStrength = 4095;
             c.sharpenFactorWhite = 511;
             c.textureR3 = 511;
             c.sharpenClipWhite = 2047;
         },
         {2047, 818}},
    };
    for (const Case& c : cases) {
        FiltConfig config = sharpenConfig();
        c.tune(config);
        const Sharpening s = sharpen(c.window.view(), c.activity, c.vMean, c.hMean, config);
        EXPECT_EQ(s.value, c.expected.value) << c.name;
        EXPECT_EQ(s.mean5, c.expected.mean5) << c.name;
    }
}

}  // namespace
