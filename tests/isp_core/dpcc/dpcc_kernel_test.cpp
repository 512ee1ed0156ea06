// Defect-pixel detection and replacement of one pixel: ranks, the five tests of a method set
// and the fixed set, the replacement value and the classification, on hand-made windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "dpcc_test_support.h"
#include "isp_core/dpcc/src/default/dpcc_kernel.h"
#include "isp_core/dpcc/src/default/dpcc_registers.h"

namespace algmod::dpcc {
namespace {

using dpcc_test::windowOf;

Settings driverSettings() {
    auto record = makeResetRegisterRecord();
    dpcc_test::programDriverValues(*record);
    Config config;
    dpcc::decodeRegisters(*record, 0, config);
    return deriveSettings(config);
}

// Stage 1 with only method set 1 in use, holding `set` for the pixel's colour class.
Settings onlySet1(PixelClass c, const MethodSet& set) {
    Settings s;
    s.stage1Enable = true;
    s.stage1UseSet[0] = true;
    s.sets[c == PixelClass::RedBlue ? 1 : 0][0] = set;
    return s;
}

PixelVerdict judge(const Settings& s, PixelClass c, const Window& w, bool tableHit = false) {
    return judgePixel(s, c, w, tableHit, {2, 2, c == PixelClass::RedBlue ? 0 : 1}, nullptr);
}

TEST(DpccKernel, RanksBreakTiesByIndexAndFindReadsRanksModuloEight) {
    const int32_t flat[9] = {10, 10, 10, 10, 200, 10, 10, 10, 10};
    const Ranks hot = rankValues(flat);
    const int expected[9] = {0, 1, 2, 3, 8, 4, 5, 6, 7};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(hot.full[i], expected[i]) << "N" << i;
    EXPECT_EQ(hot.find(4), 5);
    EXPECT_EQ(hot.find(0), 0);
    EXPECT_EQ(hot.find(8), 4) << "no neighbour reads 8: the centre";

    // A neighbour below the centre takes rank 0 and lifts the centre to 1.
    const int32_t low[9] = {50, 60, 70, 80, 5, 90, 100, 110, 1};
    const Ranks r = rankValues(low);
    EXPECT_EQ(r.full[8], 0);
    EXPECT_EQ(r.full[4], 1);
    // The largest neighbour has rank 8, which find reads as 0.
    const int32_t cold[9] = {50, 60, 70, 80, 5, 90, 100, 110, 120};
    EXPECT_EQ(rankValues(cold).full[8], 8);
    EXPECT_EQ(rankValues(cold).find(0), 8) << "rank 8 reads as 0";
}

// Ranks counted pair by pair, and find(t) as a walk over the neighbours in their order.
Ranks countedRanks(const int32_t n[9]) {
    Ranks ranks;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) ranks.full[i] += n[j] < n[i] || (n[j] == n[i] && j < i);
    for (int t = 0; t < 8; ++t) {
        ranks.firstWithRank[t] = 4;
        for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
            if (ranks.full[i] % 8 == t) {
                ranks.firstWithRank[t] = i;
                break;
            }
    }
    return ranks;
}

TEST(DpccKernel, RanksMatchPairwiseCountingOnEveryOrderOfTies) {
    // Every window of values 0..2 (all patterns of ties, 3^9), then random windows over the
    // full range of detection values and over few distinct ones.
    std::vector<std::array<int32_t, 9>> windows;
    for (int code = 0; code < 19683; ++code) {
        std::array<int32_t, 9> n{};
        for (int i = 0, c = code; i < 9; ++i, c /= 3) n[i] = c % 3;
        windows.push_back(n);
    }
    uint32_t state = 5;
    for (int k = 0; k < 20000; ++k) {
        std::array<int32_t, 9> n{};
        for (int32_t& v : n) {
            state = state * 1664525u + 1013904223u;
            v = static_cast<int32_t>(k % 2 == 0 ? (state >> 8) & 0xFFFFFF : (state >> 28) + 250);
        }
        windows.push_back(n);
    }
    for (const auto& n : windows) {
        const Ranks got = rankValues(n.data()), expected = countedRanks(n.data());
        for (int i = 0; i < 9; ++i) ASSERT_EQ(got.full[i], expected.full[i]) << "N" << i << " of " << ::testing::PrintToString(n);
        for (int t = 0; t < 8; ++t) ASSERT_EQ(got.find(t), expected.find(t)) << "find(" << t << ") of " << ::testing::PrintToString(n);
    }
}

TEST(DpccKernel, WorkedHotGreenPixelWithTheDriverValues) {
    // Every same-colour neighbour reads 10 (8 bits), the pixel 200; 12-bit low nibbles differ
    // per position so the replacement's source is visible.
    Window w;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) w.at(dx, dy) = (10 << 4) | ((dx + 2 + 5 * (dy + 2)) % 16);
    w.at(0, 0) = 200 << 4;
    const PixelVerdict v = judge(driverSettings(), PixelClass::Green, w);
    EXPECT_TRUE(v.tests.pg[0] && v.tests.ro[0] && v.tests.rnd[0] && v.tests.rg[0]);
    EXPECT_TRUE(v.tests.set[0]);
    EXPECT_TRUE(v.tests.lcA && v.tests.lcB && v.tests.roA && v.tests.roB && v.tests.pgA && v.tests.pgB);
    EXPECT_TRUE(v.tests.fixed);
    EXPECT_TRUE(v.stage1);
    EXPECT_EQ(v.value, w.at(1, -1)) << "N6 has subset rank 2 among N0, N2, N6, N8 and the centre";
}

TEST(DpccKernel, FlatNeighbourhoodIsNoDefect) {
    const int32_t n[9] = {77, 77, 77, 77, 77, 77, 77, 77, 77};
    for (PixelClass c : {PixelClass::Green, PixelClass::RedBlue, PixelClass::Grayscale}) {
        const PixelVerdict v = judge(driverSettings(), c, windowOf(c, n, 77));
        for (int k = 0; k < 3; ++k) EXPECT_FALSE(v.tests.lc[k]) << "set " << k + 1;
        EXPECT_FALSE(v.tests.lcA || v.tests.lcB);
        EXPECT_FALSE(v.stage1);
    }
}

// One method of set 1 on a hand-made neighbourhood: which method, its parameters, the
// expected outcome of set 1 (the only enabled test decides it).
enum class Method { LC, RO, RND, RG, PG };

struct MethodCase {
    const char* name;
    PixelClass pixelClass;
    int32_t n[9];
    Method method;
    int32_t parameter;  // threshold or factor or limit of the method
    int32_t second;     // LC: MAD factor; RND: offset
    bool expected;
    std::vector<std::array<int32_t, 3>> extra = {};  // further window positions {dx, dy, 8-bit value}
};

MethodSet enableOnly(Method m, int32_t parameter, int32_t second) {
    MethodSet s;
    switch (m) {
        case Method::LC: s.lc = true, s.lineThr = parameter, s.lineMadFac = second; break;
        case Method::RO: s.ro = true, s.roLimit = parameter; break;
        case Method::RND: s.rnd = true, s.rndThr = parameter, s.rndOffs = second; break;
        case Method::RG: s.rg = true, s.rgFac = parameter; break;
        case Method::PG: s.pg = true, s.pgFac = parameter; break;
    }
    return s;
}

TEST(DpccKernel, EachMethodOnHandComputedNeighbourhoods) {
    using P = PixelClass;
    const std::vector<std::array<int32_t, 3>> greenRing = {{2, 2, 20}, {-2, 2, 22}, {2, -2, 24}, {-2, -2, 26}};
    // Red/blue: Dg direct neighbours 60..66, knight ring 10..80.
    const std::vector<std::array<int32_t, 3>> greenAroundRb = {
        {0, 1, 60},  {1, 0, 62},  {-1, 0, 64}, {0, -1, 66}, {1, 2, 10},  {-1, 2, 20},
        {2, 1, 30},  {-2, 1, 40}, {2, -1, 50}, {-2, -1, 60}, {1, -2, 70}, {-1, -2, 80}};
    const std::vector<std::array<int32_t, 3>> knightRing = {{1, 2, 10},  {-1, 2, 20}, {2, 1, 30},  {-2, 1, 40},
                                                            {2, -1, 50}, {-2, -1, 60}, {1, -2, 70}, {-1, -2, 80}};
    const MethodCase cases[] = {
        // LC: mad = (4+10+10+10+2+4) >> 2 = 10, diff = 66 >> 1 = 33 for every pair.
        {"LC mad 10 diff 33, limit 2 + 8", P::Green, {20, 22, 24, 26, 60, 28, 30, 32, 34}, Method::LC, 8, 4, true},
        {"LC limit 10 + 23 = 33 is not exceeded", P::Green, {20, 22, 24, 26, 60, 28, 30, 32, 34}, Method::LC, 23, 16,
         false},
        {"LC limit 10 + 22", P::Green, {20, 22, 24, 26, 60, 28, 30, 32, 34}, Method::LC, 22, 16, true},
        // Four differences of -5 fold to 4 each: mad 16 >> 2 = 4 (5 unfolded); diff 35 >> 1 = 17.
        {"LC folds negative differences", P::Green, {5, 5, 0, 5, 20, 0, 0, 0, 0}, Method::LC, 12, 16, true},
        // 2 * 0 - 80 = -80 folds to 79, >> 1 = 39.
        {"LC folds a pixel below its pairs", P::Green, {40, 40, 40, 40, 0, 40, 40, 40, 40}, Method::LC, 39, 0, false},
        {"LC below, limit 38", P::Green, {40, 40, 40, 40, 0, 40, 40, 40, 40}, Method::LC, 38, 0, true},
        // RO on the centre's rank mod 8.
        {"RO rank 8 reads 0, limit 1", P::Green, {1, 2, 3, 4, 9, 5, 6, 7, 8}, Method::RO, 1, 0, true},
        {"RO limit 0 never holds", P::Green, {1, 2, 3, 4, 9, 5, 6, 7, 8}, Method::RO, 0, 0, false},
        {"RO rank 7 above 8 - 2", P::Green, {1, 2, 3, 4, 8, 5, 6, 7, 9}, Method::RO, 2, 0, true},
        {"RO rank 7, limit 1", P::Green, {1, 2, 3, 4, 8, 5, 6, 7, 9}, Method::RO, 1, 0, false},
        {"RO rank 4 is inside every limit", P::Green, {1, 2, 3, 4, 5, 6, 7, 8, 9}, Method::RO, 3, 0, false},
        {"RO rank 0 below limit 1", P::RedBlue, {2, 3, 4, 5, 1, 6, 7, 8, 9}, Method::RO, 1, 0, true},
        // RND, centre above: target 8 - 1 = 7 is N8 = 80, d = 20; M = N5 = 50 scales by 3/8.
        {"RND dark: 53 * 3 >> 3 = 19", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RND, 53, 1, true},
        {"RND dark: 56 * 3 >> 3 = 21", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RND, 56, 1, false},
        {"RND M 110 halves: 39 -> 19", P::Green, {70, 80, 90, 100, 160, 110, 120, 130, 140}, Method::RND, 39, 1, true},
        {"RND M 110 halves: 40 -> 20", P::Green, {70, 80, 90, 100, 160, 110, 120, 130, 140}, Method::RND, 40, 1, false},
        {"RND M 140 by 3/4: 26 -> 19", P::Green, {100, 110, 120, 130, 190, 140, 150, 160, 170}, Method::RND, 26, 1, true},
        {"RND M 140 by 3/4: 27 -> 20", P::Green, {100, 110, 120, 130, 190, 140, 150, 160, 170}, Method::RND, 27, 1,
         false},
        {"RND M 200 unscaled: 19", P::Green, {160, 170, 180, 190, 250, 200, 210, 220, 230}, Method::RND, 19, 1, true},
        {"RND M 200 unscaled: 20", P::Green, {160, 170, 180, 190, 250, 200, 210, 220, 230}, Method::RND, 20, 1, false},
        // Centre below: target 1 is N0 = 50, d = 45; M = N3 = 80: 119 -> 44, 120 -> 45.
        {"RND centre below, 119", P::Green, {50, 60, 70, 80, 5, 90, 100, 110, 120}, Method::RND, 119, 1, true},
        {"RND centre below, 120", P::Green, {50, 60, 70, 80, 5, 90, 100, 110, 120}, Method::RND, 120, 1, false},
        // Offset 0: below, the first neighbour of rank 0 or 8 is N8 = 120 (d = 115 > 95);
        // above, target 8 is never found, d = 0.
        {"RND offset 0 below takes rank 8", P::Green, {50, 60, 70, 80, 5, 90, 100, 110, 120}, Method::RND, 255, 0,
         true},
        {"RND offset 0 above never holds", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RND, 0, 0, false},
        // RG above: V = N6, N2, N7, N1 = 60, 30, 70, 20; D1 40, D3 30, G12 30, G34 50 (half 25).
        {"RG factor 2: 40 > 30", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RG, 2, 0, true},
        {"RG factor 3: 30 > (33 >> 3) * 25 / 4 = 25", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RG, 3,
         0, true},
        {"RG factor 4: neither", P::Green, {10, 20, 30, 40, 100, 50, 60, 70, 80}, Method::RG, 4, 0, false},
        // RG below: V = N2, N6, N1, N7 = 70, 100, 60, 110; D1 65, D3 55, G12 30, half G34 25.
        {"RG below, factor 6: 55 > 8 * 25 / 4", P::Green, {50, 60, 70, 80, 5, 90, 100, 110, 120}, Method::RG, 6, 0,
         true},
        {"RG below, factor 7: 55 > 9 * 25 / 4 = 56 fails", P::Green, {50, 60, 70, 80, 5, 90, 100, 110, 120},
         Method::RG, 7, 0, false},
        // PG green: DM = 43, OM = (26 + 30) >> 1 = 28; above both: E = 15, L = 57.
        {"PG green factor 3", P::Green, {40, 30, 42, 32, 100, 34, 44, 36, 46}, Method::PG, 3, 0, true, greenRing},
        {"PG green factor 4", P::Green, {40, 30, 42, 32, 100, 34, 44, 36, 46}, Method::PG, 4, 0, false, greenRing},
        {"PG green between the estimates", P::Green, {40, 30, 42, 32, 35, 34, 44, 36, 46}, Method::PG, 0, 0, false,
         greenRing},
        // Below both: E = 28 - 43 = -15, L = 43 - 5 = 38.
        {"PG green below both", P::Green, {40, 30, 42, 32, 5, 34, 44, 36, 46}, Method::PG, 3, 0, true, greenRing},
        // PG red/blue: CO 43, AX 53, G4 63, G8 (40 + 50) >> 1 = 45; I 58, O 44, E 14, L 147.
        {"PG red/blue factor 10", P::RedBlue, {40, 50, 42, 52, 200, 54, 44, 56, 46}, Method::PG, 10, 0, true,
         greenAroundRb},
        {"PG red/blue factor 11", P::RedBlue, {40, 50, 42, 52, 200, 54, 44, 56, 46}, Method::PG, 11, 0, false,
         greenAroundRb},
        // PG grayscale: AX 53, K8 45; E 8, L 147.
        {"PG grayscale factor 18", P::Grayscale, {0, 50, 0, 52, 200, 54, 0, 56, 0}, Method::PG, 18, 0, true,
         knightRing},
        {"PG grayscale factor 19", P::Grayscale, {0, 50, 0, 52, 200, 54, 0, 56, 0}, Method::PG, 19, 0, false,
         knightRing},
    };
    for (const MethodCase& c : cases) {
        Window w = windowOf(c.pixelClass, c.n);
        for (const auto& e : c.extra) w.at(e[0], e[1]) = e[2] << 4;
        const PixelVerdict v = judge(onlySet1(c.pixelClass, enableOnly(c.method, c.parameter, c.second)), c.pixelClass, w);
        EXPECT_EQ(v.tests.set[0], c.expected) << c.name;
        EXPECT_EQ(v.stage1, c.expected) << c.name;
    }
}

TEST(DpccKernel, FixedSetOnHandComputedNeighbourhoods) {
    // mad 10, diff 33: LC_A (33 > 15 + 8) holds, LC_B (33 > 1 + 32) does not.
    const int32_t line[9] = {20, 22, 24, 26, 60, 28, 30, 32, 34};
    const TestResults t = judge(Settings{}, PixelClass::Green, windowOf(PixelClass::Green, line)).tests;
    EXPECT_TRUE(t.lcA);
    EXPECT_FALSE(t.lcB);
    // Centre rank 7: RO_A holds, RO_B does not.
    const int32_t rank7[9] = {1, 2, 3, 4, 8, 5, 6, 7, 9};
    const TestResults r = judge(Settings{}, PixelClass::Green, windowOf(PixelClass::Green, rank7)).tests;
    EXPECT_TRUE(r.roA);
    EXPECT_FALSE(r.roB);
    // PG red/blue with E 14, L 147: 147 > 112 but not > 336.
    Window rb = windowOf(PixelClass::RedBlue, {40, 50, 42, 52, 200, 54, 44, 56, 46});
    const int32_t g[12][3] = {{0, 1, 60},  {1, 0, 62},  {-1, 0, 64}, {0, -1, 66}, {1, 2, 10},  {-1, 2, 20},
                              {2, 1, 30},  {-2, 1, 40}, {2, -1, 50}, {-2, -1, 60}, {1, -2, 70}, {-1, -2, 80}};
    for (const auto& e : g) rb.at(e[0], e[1]) = e[2] << 4;
    const TestResults p = judge(Settings{}, PixelClass::RedBlue, rb).tests;
    EXPECT_TRUE(p.pgA);
    EXPECT_FALSE(p.pgB);
}

struct ValueCase {
    const char* name;
    PixelClass pixelClass;
    int32_t n[9];
    Settings settings;
    bool tableHit;
    int expectedA, expectedB;  // V = N'a, or (N'a + N'b) >> 1 when b >= 0
};

Settings with(void (*set)(Settings&)) {
    Settings s;
    set(s);
    return s;
}

TEST(DpccKernel, ReplacementValue) {
    using P = PixelClass;
    const ValueCase cases[] = {
        {"green median of candidates and centre", P::Green, {10, 10, 10, 10, 200, 10, 10, 10, 10},
         with([](Settings& s) { s.stage1IncludeCentre[0] = true; }), false, 6, -1},
        // N2 10, N6 20, N0 30, N8 40: ranks 1 and 2 are N6 and N0.
        {"green mean of the middle candidates", P::Green, {30, 0, 10, 0, 99, 0, 20, 0, 40}, Settings{}, false, 6, 0},
        {"green 3x3 median", P::Green, {1, 2, 3, 4, 9, 5, 6, 7, 8},
         with([](Settings& s) { s.stage1Median3x3[0] = true; }), false, 5, -1},
        {"green 3x3: the centre is the median", P::Green, {1, 2, 3, 4, 5, 6, 7, 8, 9},
         with([](Settings& s) { s.stage1Median3x3[0] = true; }), false, 4, -1},
        {"listed red/blue that is its own median takes (+2, +2)", P::RedBlue, {1, 2, 3, 4, 5, 6, 7, 8, 9},
         with([](Settings& s) { s.tableMedian3x3[1] = true; }), true, 0, -1},
        {"unlisted red/blue that is its own median keeps itself", P::RedBlue, {1, 2, 3, 4, 5, 6, 7, 8, 9},
         with([](Settings& s) { s.stage1Median3x3[1] = true; }), false, 4, -1},
        // N3 10, N7 20, N5 30, N1 40.
        {"red/blue mean of the middle axial candidates", P::RedBlue, {0, 40, 0, 10, 99, 30, 0, 20, 0}, Settings{},
         false, 7, 5},
        {"grayscale 3x3 median selected by the red/blue switch", P::Grayscale, {1, 2, 3, 4, 9, 5, 6, 7, 8},
         with([](Settings& s) { s.stage1Median3x3[1] = true; }), false, 5, -1},
        // N3 10, N7 20, N5 30, N4 35, N1 40: rank 2 is N5.
        {"grayscale median with the centre", P::Grayscale, {0, 40, 0, 10, 35, 30, 0, 20, 0},
         with([](Settings& s) { s.stage1IncludeCentre[0] = true; }), false, 5, -1},
        {"a table hit takes the table's centre switch", P::Green, {10, 10, 10, 10, 200, 10, 10, 10, 10},
         with([](Settings& s) { s.tableIncludeCentre[0] = true; }), true, 6, -1},
        {"without a hit the table's switch does not count", P::Green, {30, 0, 10, 0, 99, 0, 20, 0, 40},
         with([](Settings& s) { s.tableIncludeCentre[0] = true; }), false, 6, 0},
    };
    for (const ValueCase& c : cases) {
        Window w;
        const dpcc_test::Offset* off = dpcc_test::neighbours(c.pixelClass);
        int32_t n12[9];
        for (int i = 0; i < 9; ++i) {
            n12[i] = (c.n[i] << 4) | (i + 3);  // distinct 12-bit values behind equal 8-bit ones
            w.at(off[i].dx, off[i].dy) = n12[i];
        }
        const int32_t expected = c.expectedB < 0 ? n12[c.expectedA] : (n12[c.expectedA] + n12[c.expectedB]) >> 1;
        EXPECT_EQ(judge(c.settings, c.pixelClass, w, c.tableHit).value, expected) << c.name;
    }
}

TEST(DpccKernel, CandidateReplacementMatchesASortOfTheCandidates) {
    // Random windows with many ties: the mean of the middle pair of the four candidates, or
    // the middle of five with the centre, ordered by the 8-bit value and then by index.
    uint32_t state = 11;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (PixelClass c : {PixelClass::Green, PixelClass::RedBlue, PixelClass::Grayscale})
        for (bool includeCentre : {false, true})
            for (int k = 0; k < 3000; ++k) {
                Settings s;
                s.stage1IncludeCentre[0] = s.stage1IncludeCentre[1] = includeCentre;
                Window w;
                const dpcc_test::Offset* off = dpcc_test::neighbours(c);
                int32_t n12[9];
                for (int i = 0; i < 9; ++i) {
                    n12[i] = static_cast<int32_t>(k % 2 == 0 ? next() % 4096 : (next() % 3) * 16 + next() % 16);
                    w.at(off[i].dx, off[i].dy) = n12[i];
                }
                std::vector<int> members = c == PixelClass::Green ? std::vector<int>{0, 2, 6, 8} : std::vector<int>{1, 3, 5, 7};
                if (includeCentre) members.push_back(4);
                std::sort(members.begin(), members.end(), [&](int a, int b) {
                    return (n12[a] >> 4) != (n12[b] >> 4) ? (n12[a] >> 4) < (n12[b] >> 4) : a < b;
                });
                const int32_t expected = includeCentre ? n12[members[2]] : (n12[members[1]] + n12[members[2]]) >> 1;
                ASSERT_EQ(judge(s, c, w).value, expected)
                    << "class " << static_cast<int>(c) << (includeCentre ? ", with the centre" : "") << ", window " << k;
            }
}

TEST(DpccKernel, ClassificationHonoursTheSelectionSwitches) {
    const int32_t hot[9] = {10, 10, 10, 10, 200, 10, 10, 10, 10};
    const Window w = windowOf(PixelClass::Green, hot, 10);
    Settings fixedOnly;
    fixedOnly.stage1Enable = true;
    fixedOnly.stage1UseFixSet = true;
    EXPECT_TRUE(judge(fixedOnly, PixelClass::Green, w).stage1);
    fixedOnly.stage1Enable = false;
    EXPECT_FALSE(judge(fixedOnly, PixelClass::Green, w).stage1) << "stage 1 off";

    // An empty set (no method enabled) passes every pixel; unused it decides nothing.
    Settings emptySet;
    emptySet.stage1Enable = true;
    emptySet.stage1UseSet[1] = true;
    const int32_t flat[9] = {10, 10, 10, 10, 10, 10, 10, 10, 10};
    EXPECT_TRUE(judge(emptySet, PixelClass::Green, windowOf(PixelClass::Green, flat, 10)).stage1);
    emptySet.stage1UseSet[1] = false;
    EXPECT_FALSE(judge(emptySet, PixelClass::Green, windowOf(PixelClass::Green, flat, 10)).stage1);

    // Detection follows the table-detection selections, independent of stage 1.
    Settings detection;
    detection.tableUseFixSet = true;
    const PixelVerdict v = judge(detection, PixelClass::Green, w);
    EXPECT_TRUE(v.detected);
    EXPECT_FALSE(v.stage1);
}

}  // namespace
}  // namespace algmod::dpcc
