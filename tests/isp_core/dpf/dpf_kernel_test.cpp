// Denoise pre-filter kernels: the noise-level curve, colour positions, spatial kernels, gains,
// strengths and range weights, the filter on small line images with hand-computed means, and
// the same frame for 1, 2, 3 and 8 threads.
#include <gtest/gtest.h>
#include <omp.h>

#include <memory>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "isp_core/dpf/src/default/dpf_kernel.h"

namespace algmod::dpf {
namespace {

struct NllCase {
    const char* name;
    std::vector<std::pair<int, int32_t>> points;  // index, value; the others 0
    bool linear;
    int x;
    int32_t expected;
};

TEST(DpfKernel, NoiseLevelCurveInterpolatesInHalfUnits) {
    const NllCase cases[] = {
        {"segment 0 start", {{0, 0}, {1, 100}}, false, 0, 0},
        {"segment 0 midway", {{0, 0}, {1, 100}}, false, 8, 50},
        {"falling slope", {{0, 100}, {1, 0}}, false, 8, 50},
        // (-10 * 1) >> 2 = -3 and -3 >> 1 = -2 (floor): (20 - 2 + 1) >> 1 = 9.
        {"falling slope floors", {{0, 10}, {1, 0}}, false, 1, 9},
        {"segment 5 starts at 96", {{5, 10}, {6, 74}}, false, 96, 10},
        {"segment 5 end, length 32", {{5, 10}, {6, 74}}, false, 127, 72},
        {"segment 10 ends before 384", {{10, 0}, {11, 64}}, false, 383, 63},
        {"last segment, length 128", {{15, 0}, {16, 1023}}, false, 1023, 1015},
        {"linear segment 0", {{0, 0}, {1, 64}}, true, 32, 32},
        {"linear last segment", {{15, 0}, {16, 1023}}, true, 1023, 1007},
        {"linear ignores the log-like starts", {{1, 0}, {2, 64}}, true, 96, 32},
    };
    for (const NllCase& c : cases) {
        int32_t points[kNllPoints] = {};
        for (const auto& p : c.points) points[p.first] = p.second;
        EXPECT_EQ(nllValue(points, c.linear, c.x), c.expected) << c.name;
    }
    int32_t reset[kNllPoints];
    for (int32_t& p : reset) p = 1023;
    for (int x : {0, 15, 16, 500, 1023}) EXPECT_EQ(nllValue(reset, false, x), 1023) << x;
}

TEST(DpfKernel, ColourPositionsAndRowsByPhase) {
    // Cell per phase, by hand: rows y even / odd, columns x even / odd.
    const int cells[4][2][2] = {
        {{kR, kGR}, {kGB, kB}}, {{kGR, kR}, {kB, kGB}}, {{kGB, kB}, {kR, kGR}}, {{kB, kGB}, {kGR, kR}}};
    const bool redRows[4][2] = {{true, false}, {true, false}, {false, true}, {false, true}};
    for (int phase = 0; phase < 4; ++phase)
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(rowHasRed(phase, y), redRows[phase][y & 1]) << phase << " " << y;
            for (int x = -7; x < 4; ++x)
                EXPECT_EQ(dpfColour(phase, x, y), cells[phase][y & 1][x & 1]) << phase << " " << x << "," << y;
        }
    EXPECT_EQ(dpfColour(0, 0 - 7, 0), kGR) << "the red pixel at (0, 0) takes the gain of GR";
}

TEST(DpfKernel, SpatialKernelsFromTheWeightRegisters) {
    Config c;
    c.isp_dpf_s_weight_g_1_4 = 0xE4E3E2E1;  // w1..w4 = 1..4; bits above the 5-bit fields ignored
    c.isp_dpf_s_weight_g_5_6 = 0xFFFFE6E5;  // w5 = 5, w6 = 6
    c.isp_dpf_s_weight_rb_1_4 = 0x0E0D0C0B;  // 11..14
    c.isp_dpf_s_weight_rb_5_6 = 0x1110;      // 16, 17
    const Kernels k = buildKernels(c);
    struct Entry {
        int r, c;
        uint32_t value;
    };
    const Entry green[] = {{4, 4, 16}, {0, 0, 6}, {0, 2, 5}, {0, 4, 4}, {1, 1, 5}, {1, 3, 3}, {2, 0, 5}, {2, 2, 3},
                           {2, 4, 2}, {3, 3, 1}, {4, 0, 4}, {4, 2, 2}, {5, 5, 1}, {8, 8, 6}, {6, 4, 2}, {0, 1, 0}};
    for (const Entry& e : green) EXPECT_EQ(k.green[e.r][e.c], e.value) << "green " << e.r << "," << e.c;
    const Entry redBlue[] = {{2, 3, 16}, {0, 0, 17}, {0, 1, 16}, {0, 2, 14}, {0, 3, 13}, {1, 2, 12},
                             {1, 3, 11}, {2, 0, 16}, {2, 1, 13}, {2, 2, 11}, {3, 3, 11}, {4, 6, 17}};
    for (const Entry& e : redBlue) EXPECT_EQ(k.redBlue[e.r][e.c], e.value) << "red/blue " << e.r << "," << e.c;
}

TEST(DpfKernel, GainSelection) {
    Config c;
    c.isp_dpf_nf_gain_r = 300, c.isp_dpf_nf_gain_gr = 301, c.isp_dpf_nf_gain_gb = 302, c.isp_dpf_nf_gain_b = 303;
    c.reg_awb_gain_r = 400, c.reg_awb_gain_gr = 401, c.reg_awb_gain_gb = 402, c.reg_awb_gain_b = 403;
    struct Case {
        uint32_t mode;
        int awbEnable;
        uint32_t expectedR;
    };
    for (const Case& t : {Case{kModeNfGains | kModeAwbGains, 1, 300}, Case{kModeAwbGains, 1, 400},
                          Case{kModeAwbGains, 0, 256}, Case{0, 1, 256}}) {
        c.isp_dpf_mode = t.mode;
        c.reg_awb_enable = t.awbEnable;
        const Gains g = selectGains(c);
        EXPECT_EQ(g.byColour[kR], t.expectedR) << t.mode;
        EXPECT_EQ(g.byColour[kB], t.expectedR == 256 ? 256u : t.expectedR + 3) << t.mode;
    }
}

TEST(DpfKernel, StrengthAndRangeWeightsAtTheResetValues) {
    uint32_t lut[kNllLutSize];
    for (uint32_t& v : lut) v = 1023;
    bool zero = true;
    EXPECT_EQ(normaliserOf(256, 256, zero), 256u);
    EXPECT_FALSE(zero);
    const Strength s = pixelStrength(lut, 1000, 64, 256);
    EXPECT_EQ(s.value, 511u) << "S0 = 1023 * 256 >> 7 = 2046";
    EXPECT_EQ(s.shift, 2);
    // C - v from -4 to 3 folds to d = 0 (tap 16 * 64 >> 4 = 64, limited to 63); d = 1 .. 4 give
    // range weights 55, 39, 23, 7; from d = 5 on 0.
    struct Case {
        int difference;
        uint64_t weight;
    };
    const Case cases[] = {{-4, 63}, {0, 63}, {3, 63}, {4, 55}, {-5, 55}, {8, 39},  {12, 23},
                          {16, 7},  {19, 7}, {20, 0}, {-21, 0}, {-17, 7}, {400, 0}};
    for (const Case& c : cases) EXPECT_EQ(tapWeight(16, 1000, 1000 - c.difference, s), c.weight) << c.difference;
    EXPECT_EQ(tapWeight(8, 1000, 1000, s), 32u) << "half a kernel weight";
    EXPECT_EQ(tapWeight(0, 1000, 1000, s), 0u);
}

TEST(DpfKernel, NormaliserAndStrengthFollowTheGains) {
    struct Case {
        uint32_t shading, gain;
        bool zero;
        uint32_t normaliser;
    };
    const Case cases[] = {{256, 128, true, 256}, {512, 256, false, 128}, {300, 256, false, 218}, {256, 255, true, 256},
                          {0, 256, true, 256}};
    for (const Case& c : cases) {
        bool zero = false;
        EXPECT_EQ(normaliserOf(c.shading, c.gain, zero), c.normaliser) << c.shading << " x " << c.gain;
        EXPECT_EQ(zero, c.zero) << c.shading << " x " << c.gain;
    }
    uint32_t lut[kNllLutSize];
    for (int i = 0; i < kNllLutSize; ++i) lut[i] = static_cast<uint32_t>(i);
    // Normaliser 128: index (1000 * 128) >> 10 = 125; (125 * ((64 * 128) >> 6)) >> 7 = 125, no shift.
    const Strength half = pixelStrength(lut, 1000, 64, 128);
    EXPECT_EQ(half.value, 125u);
    EXPECT_EQ(half.shift, 0);
    // Index limited to 1023: (4095 * 256) >> 10 = 1023; S0 = (1023 * 1024) >> 7 = 8184 -> >> 4.
    const Strength strong = pixelStrength(lut, 4095, 256, 256);
    EXPECT_EQ(strong.value, 8184u >> 4);
    EXPECT_EQ(strong.shift, 4);
}

// ---------------------------------------------------------------- the filter on line images

// Line images of a frame of `rows` rows (rows + 2 each) whose every sample is 12-bit `fill`,
// 16 bits deep; the gain image reads 1.0.
struct LineImages {
    std::vector<std::unique_ptr<ImageComponent>> line;
    std::unique_ptr<ImageComponent> gain;
    ImageComponent output;

    LineImages(int width, int rows, int32_t fill) : output(width, rows, 16, 1, 1) {
        for (int i = 0; i < 5; ++i) {
            line.push_back(std::make_unique<ImageComponent>(width, rows + 2, 16, 1, 1));
            line.back()->fill(fill << 4);
        }
        gain = std::make_unique<ImageComponent>(width, rows + 2, 16, 1, 1);
        gain->fill(16384);
    }
    // Row index `row` of line image i, 12-bit values per column.
    void setRow(int i, int row, const std::vector<int32_t>& values) {
        for (size_t x = 0; x < values.size(); ++x) *line[static_cast<size_t>(i)]->getPixel(static_cast<int>(x), row) = values[x] << 4;
    }
    Inputs inputs() const {
        Inputs in;
        in.gain = gain.get();
        for (int i = 0; i < 5; ++i) in.line[i] = line[static_cast<size_t>(i)].get();
        return in;
    }
    int32_t out(int x, int y) const { return *output.getPixel(x, y) >> 4; }
};

Config enabled(uint32_t mode, int phase) {
    Config c;
    c.isp_dpf_mode = mode;
    c.reg_bayer_pat = phase;
    return c;
}

TEST(DpfKernel, GreenPixelOfTheFirstRowFiltersAlongItsRowOnlyOnTheFirstFrame) {
    // Phase 1: (4, 0) is GR. Its row (line image 4, row index 2) holds, at x = 0, 2, 6, 8, the
    // differences 16, -4, 4, 8 from C = 1000: weights 7, 63, 55, 39 and the centre's 64.
    // (227608 + 114) / 228 = 998. Later frames add rows 5 .. 8 (input rows 1 .. 4, all 1000):
    // 18 taps of 63: (1361608 + 681) / 1362 = 1000.
    for (bool firstFrame : {true, false}) {
        LineImages img(9, 5, 1000);
        img.setRow(4, 2, {984, 0, 1004, 0, 1000, 0, 996, 0, 992});
        img.setRow(4, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0});  // rows above the frame take no part
        img.setRow(4, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0});
        const uint64_t zero = filterFrame(enabled(1, 1), img.inputs(), firstFrame, img.output);
        EXPECT_EQ(img.out(4, 0), firstFrame ? 998 : 1000) << (firstFrame ? "first frame" : "later frame");
        EXPECT_EQ(zero, 0u);
    }
}

TEST(DpfKernel, RedBlueColumnsAtTheLeftEdgeAndTheNarrowKernel) {
    // Phase 0, first row (centre row only): red at x = 0 and x = 2. Row: 1000, 992, 984, 1000,
    // 1100, 1100 at x = 0, 2, ... 10 (odd columns are green and take no part).
    //  x = 0 wide: columns x .. x + 6 only: weights 64, 39, 7, 63 -> (172576 + 86) / 173 = 998;
    //  x = 0 narrow: x .. x + 4 -> (109576 + 55) / 110 = 996;
    //  x = 2 wide: x - 2 .. x + 6: 55, 64, 39, 55, 0 -> (211864 + 106) / 213 = 995.
    struct Case {
        uint32_t mode;
        int x;
        int32_t expected;
    };
    const Case cases[] = {{1, 0, 998}, {1 | kModeNarrowRedBlue, 0, 996}, {1, 2, 995}};
    for (const Case& c : cases) {
        LineImages img(12, 1, 0);
        img.setRow(4, 2, {1000, 0, 992, 0, 984, 0, 1000, 0, 1100, 0, 1100, 0});
        filterFrame(enabled(c.mode, 0), img.inputs(), true, img.output);
        EXPECT_EQ(img.out(c.x, 0), c.expected) << "mode " << c.mode << " x " << c.x;
    }
}

// The narrow red/blue kernel leaves out its outer columns (x - 6 and x + 6) for every pixel:
// on a constant 1000 whose columns at +-6 hold 1008, a narrowed red pixel stays 1000 exactly,
// in the interior (whole window) and at x = 4 (left edge); the wide kernel takes them.
TEST(DpfKernel, NarrowKernelNeverTakesTheOuterColumns) {
    struct Case {
        const char* label;
        int x, y;
    };
    const Case pixels[] = {{"interior", 12, 6}, {"left edge", 4, 6}};
    for (const Case& p : pixels)
        for (bool narrow : {false, true}) {
            LineImages img(26, 14, 1000);
            for (int i = 0; i < 5; ++i)
                for (int row = 0; row < 16; ++row)
                    for (int column : {p.x - 6, p.x + 6})
                        if (column >= 0) *img.line[static_cast<size_t>(i)]->getPixel(column, row) = 1008 << 4;
            filterFrame(enabled(1 | (narrow ? kModeNarrowRedBlue : 0u), 0), img.inputs(), false, img.output);
            if (narrow)
                EXPECT_EQ(img.out(p.x, p.y), 1000) << p.label;
            else
                EXPECT_GT(img.out(p.x, p.y), 1000) << p.label << ": the wide kernel should take the outer columns";
        }
}

TEST(DpfKernel, ColourSwitchesKeepTheCentre) {
    // Mode 0x11: red off. Red (0, 0) keeps 1000; blue at (1, 1) is filtered.
    LineImages img(12, 2, 0);
    img.setRow(4, 2, {1000, 0, 992, 0, 984, 0, 1000, 0, 1100, 0, 1100, 0});
    filterFrame(enabled(0x11, 0), img.inputs(), true, img.output);
    EXPECT_EQ(img.out(0, 0), 1000);
    LineImages on(12, 2, 0);
    on.setRow(4, 2, {1000, 0, 992, 0, 984, 0, 1000, 0, 1100, 0, 1100, 0});
    filterFrame(enabled(0x01, 0), on.inputs(), true, on.output);
    EXPECT_EQ(on.out(0, 0), 998);
}

TEST(DpfKernel, ShadingGainsScaleTheNoiseLevel) {
    // Shading 2.0 (32768 in the 16-bit gain image, 512 at 10 bits): normaliser 128, S0 1023,
    // S = 255, shift 2. Weights for d = 4, 0, 1, 2: 39, 63, 63, 55 -> (282936 + 142) / 284 = 996.
    for (bool lscOn : {true, false}) {
        LineImages img(9, 5, 1000);
        img.setRow(4, 2, {984, 0, 1004, 0, 1000, 0, 996, 0, 992});
        img.gain->fill(32768);
        Config c = enabled(1 | kModeShadingGains, 1);
        c.isp_lsc_ctrl = lscOn ? 1 : 0;
        filterFrame(c, img.inputs(), true, img.output);
        EXPECT_EQ(img.out(4, 0), lscOn ? 996 : 998) << "lens shading " << lscOn;
    }
}

TEST(DpfKernel, GainsBelowOneAreCountedAndTreatedAsOne) {
    // White-balance gain GR = 0x80: every red pixel (gain of the colour seven columns left, GR)
    // has q = 128. A 4 x 2 frame of phase 0 holds two red pixels.
    LineImages img(4, 2, 1000);
    Config c = enabled(1 | kModeAwbGains, 0);
    c.reg_awb_enable = 1;
    c.reg_awb_gain_gr = 0x80;
    EXPECT_EQ(filterFrame(c, img.inputs(), true, img.output), 2u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(img.out(x, y), 1000) << x << "," << y;
}

TEST(DpfKernel, PassThroughCutsToTwelveBitsWithoutShift) {
    LineImages img(3, 2, 0);
    for (int r = 0; r < 4; ++r)
        for (int x = 0; x < 3; ++x) *img.line[4]->getPixel(x, r) = 0x1000 * (r + 1) + 0x10 * x + 0xF;
    passThrough(img.inputs(), img.output);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(*img.output.getPixel(x, y), 0x1000 * (y + 3) + 0x10 * x) << x << "," << y;
}

TEST(DpfKernel, RowsInParallelGiveTheSameFrameForAnyNumberOfThreads) {
    struct Case {
        int width, rows;
        uint32_t mode;
    };
    // White-balance gains below 1.0 for one colour (counted), shading gains, the narrow kernel.
    const Case cases[] = {{1, 1, 1 | kModeAwbGains},
                          {3, 2, 1 | kModeShadingGains},
                          {9, 5, 1 | kModeNarrowRedBlue},
                          {37, 23, 1 | kModeAwbGains | kModeShadingGains},
                          {200, 41, 1 | kModeLinearNll | kModeAwbGains}};
    uint32_t state = 4242;
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const Case& c : cases) {
        LineImages img(c.width, c.rows, 0);
        for (int i = 0; i < 5; ++i)
            for (int r = 0; r < c.rows + 2; ++r)
                for (int x = 0; x < c.width; ++x) {
                    state = state * 1664525u + 1013904223u;
                    *img.line[static_cast<size_t>(i)]->getPixel(x, r) = static_cast<int32_t>(
                        (1200 + 20 * x + 9 * r + (state >> 8) % 300) << 4);
                }
        for (int r = 0; r < c.rows + 2; ++r)
            for (int x = 0; x < c.width; ++x) *img.gain->getPixel(x, r) = 16384 + 97 * ((x + r) % 64);
        Config config = enabled(c.mode, c.rows % 4);
        config.reg_awb_enable = 1;
        config.reg_awb_gain_b = 0x90;
        config.isp_lsc_ctrl = 1;
        omp_set_num_threads(1);
        const uint64_t zeroGains = filterFrame(config, img.inputs(), true, img.output);
        const ImageComponent serial(img.output);
        for (int threads : {2, 3, 8}) {
            omp_set_num_threads(threads);
            img.output.fill(0);
            EXPECT_EQ(filterFrame(config, img.inputs(), true, img.output), zeroGains) << c.width << "x" << c.rows;
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.width; ++x)
                    ASSERT_EQ(*img.output.getPixel(x, y), *serial.getPixel(x, y))
                        << c.width << "x" << c.rows << ", " << threads << " threads, at " << x << "," << y;
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
}  // namespace algmod::dpf
