// 3-D denoise kernels by hand: the green of the demosaic, the curved green, the edge map
// (and against the six mask tables), the row and column filters, motion and dilation, the
// temporal blend and the site blend with its clip; whole frames against the naive filter for
// 1, 2, 3 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <cstdint>
#include <vector>

#include "denoise_3d_reference.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_filter.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_kernel.h"

namespace algmod::dnr3d {
namespace {

TEST(Denoise3dDemosaic, GreenSampleAndWeightedSumByHand) {
    // 3 x 3 mosaic, R G / G B.
    const std::vector<uint16_t> mosaic = {16, 32, 64, 128, 256, 512, 1024, 2048, 4000};
    uint16_t rgb[9], green[3];
    // Row 0: red (W = E = 32: green 32), green 32, red (W = E = 32).
    uint64_t sum = demosaicRow(mosaic.data(), 3, 3, 0, 0, rgb, green);
    EXPECT_EQ(green[0], 8);
    EXPECT_EQ(green[1], 8);
    EXPECT_EQ(green[2], 8);
    EXPECT_EQ(rgb[0], 16);
    EXPECT_EQ(rgb[1], (128 + 128 + 32 + 32) / 4);
    EXPECT_EQ(rgb[2], 256);
    // R + 2G + B: (16 + 2 * 80 + 256) + ((16 + 64) / 2 + 2 * 32 + 256) + (64 + 2 * 272 + 256)
    EXPECT_EQ(sum, 432u + 360u + 864u);
    // Row 1: green, blue ((W + E) / 2 = (128 + 512) / 2 = 320), green.
    demosaicRow(mosaic.data(), 3, 3, 0, 1, nullptr, green);
    EXPECT_EQ(green[0], 128 / 4);
    EXPECT_EQ(green[1], 320 / 4);
    EXPECT_EQ(green[2], 512 / 4);
    // B G / G R: the centre is red, its green the horizontal mean too.
    demosaicRow(mosaic.data(), 3, 3, 3, 1, rgb, green);
    EXPECT_EQ(rgb[3], 256);
    EXPECT_EQ(green[1], 80);
}

TEST(Denoise3dCurve, CurvedGreenByHand) {
    struct Row {
        int32_t linear, blend, expected;
    };
    // Spatial curve: 100 lies in segment 1 (3..15): 3 + ((36 * 12) >> 6) = 9; 1023 in segment
    // 15: 899 + ((63 * 124) >> 6) = 1021.
    const Row rows[] = {{100, 64, (64 * 100 + 64 * 9) >> 7},
                        {100, 0, 100},
                        {100, 128, 9},
                        {1023, 64, (64 * 1023 + 64 * 1021) >> 7},
                        {2000, 64, 1023},  // the linear term is not limited: clipped at 1023
                        {0, 64, 0}};
    for (const Row& row : rows) EXPECT_EQ(curvedGreen(row.linear, kSpatialCurve, row.blend), row.expected) << row.linear;
}

TEST(Denoise3dEdges, StepEdgeByHandAndMasksAgainstTheTables) {
    // Columns 0-2 at 0, 3-5 at 100, four rows.
    const int W = 6, H = 4;
    std::vector<uint16_t> curved(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) curved[y * W + x] = x >= 3 ? 100 : 0;
    std::vector<uint16_t> edges(W * H);
    edgeMap(curved.data(), W, H, 1024, edges.data());
    EXPECT_EQ(edges[0], 1);        // all zero: at least 1
    EXPECT_EQ(edges[2], 800);      // left/right halves: 0 + 0 - 400 - 400
    EXPECT_EQ(edges[3], 400);      // columns 2..5: 0 + 400 - 400 - 400
    EXPECT_EQ(edges[W + 5], 1);    // all 100
    edgeMap(curved.data(), W, H, 512, edges.data());
    EXPECT_EQ(edges[2], 400);
    edgeMap(curved.data(), W, H, 1 << 19, edges.data());
    EXPECT_EQ(edges[2], 1023);

    // Random curved green against the six mask tables.
    const int RW = 9, RH = 7;
    std::vector<uint16_t> random(RW * RH);
    uint32_t state = 3;
    for (auto& v : random) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<uint16_t>((state >> 16) % 1024);
    }
    edges.assign(RW * RH, 0);
    edgeMap(random.data(), RW, RH, 700, edges.data());
    for (int y = 0; y < RH; ++y)
        for (int x = 0; x < RW; ++x) {
            long long e = 0;
            for (int m = 0; m < 6; ++m) {
                long long s = 0;
                for (int k = 0; k < 4; ++k)
                    for (int l = 0; l < 4; ++l)
                        s += dnr3d_reference::mask(m, k, l) *
                             random[dnr3d_reference::clampTo(y - 1 + k, RH) * RW + dnr3d_reference::clampTo(x - 1 + l, RW)];
                e = std::max(e, s < 0 ? -s : s);
            }
            const long long expected = std::clamp((e * 700) >> 10, 1LL, 1023LL);
            EXPECT_EQ(edges[y * RW + x], expected) << x << "," << y;
        }
}

// Three grey pixels 1000, 2000, 3000 along a row or down a column.
std::vector<uint16_t> greyRamp() {
    std::vector<uint16_t> rgb;
    for (uint16_t v : {1000, 2000, 3000}) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

TEST(Denoise3dRecursiveFilters, RowAndColumnByHand) {
    const std::vector<uint16_t> edges(3, 1);
    struct Case {
        const char* name;
        int32_t edgeGain, deltaInv, strength;
        uint16_t row1, row2, column1, column2;
    };
    const Case cases[] = {
        // No edge or difference term: c = 512, each output the mean of its input and the
        // previous output: 1500, 2250 in both directions.
        {"plain", 0, 0, 512, 1500, 2250, 1500, 2250},
        // Edge gain 1024 x1024: tE = 1024, c = 0: the input.
        {"edge", 1048576, 0, 512, 2000, 3000, 2000, 3000},
        // deltaInv 1: the first step has D = 1000, tD = 250, c = 387: 1622. The row then
        // measures 3000 against the previous input (D = 1000, c = 387): 2479; the column
        // against the previous output 1622 (D = 1378, tD = 344, c = 340): 2542.
        {"difference", 0, 1, 512, 1622, 2479, 1622, 2542},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> row = greyRamp();
        rowFilter(row.data(), edges.data(), 3, 1, c.edgeGain, c.deltaInv, c.strength);
        EXPECT_EQ(row[0], 1000) << c.name;
        EXPECT_EQ(row[3], c.row1) << c.name;
        EXPECT_EQ(row[6], c.row2) << c.name;
        EXPECT_EQ(row[8], c.row2) << c.name;
        std::vector<uint16_t> column = greyRamp();
        columnFilter(column.data(), edges.data(), 1, 3, c.edgeGain, c.deltaInv, c.strength);
        EXPECT_EQ(column[0], 1000) << c.name;
        EXPECT_EQ(column[3], c.column1) << c.name;
        EXPECT_EQ(column[6], c.column2) << c.name;
    }
    // A strength above 1024 would extrapolate without end; the weight stays at most 1024.
    std::vector<uint16_t> row = greyRamp();
    rowFilter(row.data(), edges.data(), 3, 1, 0, 0, 2047);
    EXPECT_EQ(row[3], 1000);
    EXPECT_EQ(row[6], 1000);
}

TEST(Denoise3dMotion, FlatFramesDilationAndTheGain) {
    Params p = driverParams(DriverValues(), Params());
    const int W = 13, H = 3;
    std::vector<uint16_t> current(W * H, 300), reference(W * H, 300);
    std::vector<int32_t> motion(W);
    p.motionGain = 2335;
    MotionMap(current.data(), reference.data(), W, H, p).row(1, motion.data());
    for (int x = 0; x < W; ++x) EXPECT_EQ(motion[x], 2) << x;  // max(0, 1) * 2335 >> 10
    p.motionGain = 1048576;
    MotionMap(current.data(), reference.data(), W, H, p).row(1, motion.data());
    for (int x = 0; x < W; ++x) EXPECT_EQ(motion[x], 1023) << x;

    // One brighter reference column at x = 6, radius 0: motion only there, then spread over
    // x = 1..11 by the dilation.
    p.motionGain = 2335;
    p.motionRadius = 0;
    p.temporalCurveBlend = 0;  // linear: m = min(v * 19065 >> 20, 1023)
    for (int y = 0; y < H; ++y) reference[y * W + 6] = 1000;
    // v: 300 * 19065 >> 20 = 5, 1000 * 19065 >> 20 = 18; (13^2 * 2335) >> 10 = 385.
    p.dilationEnable = 0;
    MotionMap(current.data(), reference.data(), W, H, p).row(1, motion.data());
    for (int x = 0; x < W; ++x) EXPECT_EQ(motion[x], x == 6 ? 385 : 2) << x;
    p.dilationEnable = 1;
    MotionMap(current.data(), reference.data(), W, H, p).row(1, motion.data());
    for (int x = 0; x < W; ++x) EXPECT_EQ(motion[x], x >= 1 && x <= 11 ? 385 : 2) << x;
    // A radius above 2 counts as 2: at x = 3 the window reaches x = 5 only.
    p.motionRadius = 31;
    p.dilationEnable = 0;
    MotionMap(current.data(), reference.data(), W, H, p).row(1, motion.data());
    EXPECT_EQ(motion[3], 2);
    EXPECT_GT(motion[4], 2);
}

TEST(Denoise3dTemporal, BlendByHand) {
    Params p = driverParams(DriverValues(), Params());
    p.deltaInvT = 0;
    std::vector<uint16_t> current = {1000, 1000, 1000, 1000, 1000, 1000};
    const std::vector<uint16_t> reference = {2000, 2000, 2000, 2000, 2000, 2000};
    const int32_t motion[2] = {0, 1023};
    temporalBlendRow(current.data(), reference.data(), motion, 2, p);
    EXPECT_EQ(current[0], (900 * 2000 + 124 * 1000) >> 10);  // w = 900
    EXPECT_EQ(current[3], 1000);                            // w = (1024 * 1 * 900) >> 20 = 0
    // deltaInvT 9: D = 1000, tD = min(9 * 250, 1024) = 1024: no blend.
    p.deltaInvT = 9;
    std::vector<uint16_t> again = {1000, 1000, 1000};
    temporalBlendRow(again.data(), reference.data(), motion, 1, p);
    EXPECT_EQ(again[0], 1000);
}

TEST(Denoise3dWriteBack, SiteBlendLimitsTo4095) {
    EXPECT_EQ(blendSite(0, 4095, 17), 17u);
    EXPECT_EQ(blendSite(100, 1000, 2000), 1218u);   // (100000 + 56000) >> 7
    EXPECT_EQ(blendSite(128, 4000, 0), 4000u);
    EXPECT_EQ(blendSite(200, 4000, 2000), 4095u);   // 656000 >> 7 = 5125
    // A strength above 128 gives the unfiltered sample a negative weight. A sum of 0 stays 0;
    // a negative sum, shifted as an unsigned word, is far above 4095 and becomes 4095:
    // 200 * 100 - 72 * 4095 = -274840; 129 * 0 - 1 * 1 = -1.
    EXPECT_EQ(blendSite(200, 36, 100), 0u);  // 7200 - 7200
    EXPECT_EQ(blendSite(200, 100, 4095), 4095u);
    EXPECT_EQ(blendSite(129, 0, 1), 4095u);
    const int expected[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(siteChannel(p, 0, 0), expected[p][0]) << p;
        EXPECT_EQ(siteChannel(p, 1, 0), expected[p][1]) << p;
        EXPECT_EQ(siteChannel(p, 0, 1), expected[p][2]) << p;
        EXPECT_EQ(siteChannel(p, 1, 1), expected[p][3]) << p;
    }
}

TEST(Denoise3dFrame, RandomFramesMatchTheNaiveFilterForAnyNumberOfThreads) {
    struct Case {
        int width, height, depth, pattern;
        bool withReference;
    };
    // Widths past 64 columns cut the column filter into several bands.
    const Case cases[] = {{1, 1, 12, 0, false}, {2, 3, 16, 1, true},  {7, 5, 10, 2, true},
                          {65, 9, 12, 3, true}, {150, 31, 16, 0, true}, {203, 17, 20, 1, false}};
    uint32_t state = 5;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    DriverValues values;
    values.thrEdgeInvFactor = 8;
    values.frameNumber = 3;
    Params asRead;
    asRead.enable = 1;
    const Params params = driverParams(values, asRead);
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& c : cases) {
        dnr3d_reference::Frame frame;
        frame.width = c.width, frame.height = c.height, frame.depth = c.depth;
        std::vector<uint16_t> reference;
        for (int i = 0; i < c.width * c.height; ++i) {
            const int v12 = 1200 + 13 * (i % c.width) + 7 * (i / c.width) + static_cast<int>(next() % 200);
            frame.samples.push_back(c.depth >= 12 ? v12 << (c.depth - 12) : v12 >> (12 - c.depth));
            if (c.withReference) reference.push_back(static_cast<uint16_t>(v12 + static_cast<int>(next() % 50) - 25));
        }
        std::vector<uint16_t> expectedReference;
        uint32_t expectedAverage = 0;
        const std::vector<int32_t> expected =
            dnr3d_reference::filter(frame, c.pattern, params, reference, expectedReference, expectedAverage);
        ImageComponent input(c.width, c.height, c.depth, 1, 1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) *input.getPixel(x, y) = frame.samples[static_cast<size_t>(y) * c.width + x];
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            ImageComponent output(c.width, c.height, c.depth, 1, 1);
            std::vector<uint16_t> newReference;
            FrameSettings settings;
            settings.pattern = c.pattern;
            settings.depth = c.depth;
            EXPECT_EQ(filterFrame(input, output, params, settings, reference, newReference), expectedAverage);
            EXPECT_EQ(newReference, expectedReference) << c.width << "x" << c.height << ", " << threads << " threads";
            int differences = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    if (*output.getPixel(x, y) != expected[static_cast<size_t>(y) * c.width + x] && differences++ == 0)
                        ADD_FAILURE() << c.width << "x" << c.height << ", " << threads << " threads: first at " << x
                                      << "," << y;
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
}  // namespace algmod::dnr3d
