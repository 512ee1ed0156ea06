// Bayer block tone mapping kernels: the statistics pass, the block curves and the apply
// step, bit-exact against the plain reference on a table of frames, and the worked cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <omp.h>

#include "drc_bayer_reference.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_apply.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_statistics.h"

namespace algmod::drcbayer {
namespace {

namespace ref = drcbayer_reference;

enum class Fill { Flat, Ramp, MaxCode, HotPixel, Noise, Scene };

// A Bayer scene with a dark left and a bright right half, the colours of the phase
// weighted differently, plus some texture.
int32_t sceneSample(int x, int y, int width, int bits) {
    const int64_t top = (int64_t{1} << bits) - 1;
    const int64_t base = x < width / 2 ? top / 200 + (top / 400) * (y % 7) : top / 2 + (top / 16) * ((x * y) % 5);
    const int colour = ((y & 1) << 1) | (x & 1);
    const int64_t value = base * (4 - colour) / 4 + (x * 13 + y * 7) % 31;
    return static_cast<int32_t>(value > top ? top : value);
}

ref::Frame makeFrame(int width, int height, int bits, Fill fill, int32_t flatValue = 0) {
    ref::Frame f;
    f.width = width;
    f.height = height;
    f.bits = bits;
    f.samples.resize(static_cast<size_t>(width) * height);
    const int64_t top = (int64_t{1} << bits) - 1;
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int64_t v = 0;
            switch (fill) {
                case Fill::Flat: v = flatValue; break;
                case Fill::Ramp: v = (int64_t{x} * 37 + int64_t{y} * 91) * 997 % (top + 1); break;
                case Fill::MaxCode: v = top; break;
                case Fill::HotPixel: v = (x == width / 3 && y == height / 2) ? top : top / 50; break;
                case Fill::Noise:
                    seed = seed * 1103515245u + 12345u;
                    v = (seed >> 8) & static_cast<uint32_t>(top);
                    break;
                case Fill::Scene: v = sceneSample(x, y, width, bits); break;
            }
            f.samples[static_cast<size_t>(y) * width + x] = static_cast<int32_t>(v);
        }
    return f;
}

std::unique_ptr<ImageComponent> planeOf(const ref::Frame& f) {
    auto plane = std::make_unique<ImageComponent>(f.width, f.height, f.bits, 1, 1);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) *plane->getPixel(x, y) = f.at(x, y);
    return plane;
}

// The kernels run on one frame as the stage runs them.
struct KernelRun {
    Wdr3Params params;
    BlockGrid grid;
    Wdr4Tuning tuning;
    std::unique_ptr<ImageComponent> input;
    std::unique_ptr<ImageComponent> grey;
    std::unique_ptr<BlockStatistics> stats = std::make_unique<BlockStatistics>();
    FrameStatistics result{};
    std::string console;

    KernelRun(const ref::Frame& f, const Wdr4Tuning& t) : tuning(t), input(planeOf(f)) {
        EXPECT_TRUE(setupParameters(f.width, f.height, 20, 12, t.globalStrength, params));
        grid = makeBlockGrid(params, f.width, f.height);
        grey = std::make_unique<ImageComponent>(f.width, f.height, 10, 1, 1);
        clearBlockStatistics(*stats);
        testing::internal::CaptureStdout();
        result = computeBlockStatistics(frame(), samplePlane(*input), *grey, *stats);
        console = testing::internal::GetCapturedStdout();
    }
    Wdr3Frame frame() const { return {params, wdr3Tables(), grid, tuning, input->getBits(), 20, 12}; }

    std::unique_ptr<ImageComponent> apply(bool firstFrame, const int* average, const int (*curve)[kCurvePoints]) const {
        auto out = std::make_unique<ImageComponent>(input->getWidth(), input->getHeight(), 16, 1, 1);
        applyToneMapping(frame(), samplePlane(*input), firstFrame, {average, curve}, *out);
        return out;
    }
};

// First difference, its coordinates and the largest difference, or "" when equal.
std::string comparePlane(const ImageComponent& got, const std::vector<int64_t>& expected, int width, int height) {
    int64_t largest = 0;
    int firstX = -1, firstY = -1, count = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int64_t d = *got.getPixel(x, y) - expected[static_cast<size_t>(y) * width + x];
            if (d == 0) continue;
            if (count++ == 0) firstX = x, firstY = y;
            largest = std::max(largest, d < 0 ? -d : d);
        }
    if (count == 0) return "";
    std::ostringstream s;
    s << count << " samples differ, first at (" << firstX << "," << firstY << "): got " << *got.getPixel(firstX, firstY)
      << " expected " << expected[static_cast<size_t>(firstY) * width + firstX] << ", largest difference " << largest;
    return s.str();
}

Wdr4Tuning stitchingTuning() {
    Wdr4Tuning t;
    t.lowStrength = 90;
    t.linearLowStrength = 0;
    t.exposureRatio = 4;
    t.ratioLsvs = 16;
    t.strength = 100;
    t.highStrength = 40;
    return t;
}

Wdr4Tuning noGlobalTuning() {
    Wdr4Tuning t;
    t.globalStrength = 0;  // defog: the global factor is exactly 1.0
    t.contrast = 0;
    return t;
}

// Stitching values with a strength above 128: the linear path's share is negative.
Wdr4Tuning strongStitchingTuning() {
    Wdr4Tuning t = stitchingTuning();
    t.strength = 200;
    return t;
}

Wdr4Tuning flatTuning() {
    Wdr4Tuning t;
    t.flatThreshold = 30;  // every block counts as flat
    t.flatStrength = 3;
    t.highStrength = 0;
    return t;
}

struct FrameCase {
    const char* name;
    int width, height, bits;
    Fill fill;
    Wdr4Tuning tuning;
};

const FrameCase kFrameCases[] = {
    {"smallest frame, ramp", 32, 32, 20, Fill::Ramp, Wdr4Tuning{}},
    {"odd size, scene", 35, 33, 20, Fill::Scene, Wdr4Tuning{}},
    {"flat blocks, scene", 67, 45, 20, Fill::Scene, flatTuning()},
    {"stitching values, scene", 64, 40, 20, Fill::Scene, stitchingTuning()},
    {"strength 200, scene", 64, 40, 20, Fill::Scene, strongStitchingTuning()},
    {"no global gain, noise", 97, 70, 20, Fill::Noise, noGlobalTuning()},
    {"12-bit input, scene", 66, 34, 12, Fill::Scene, Wdr4Tuning{}},
    {"16-bit input, ramp", 40, 64, 16, Fill::Ramp, Wdr4Tuning{}},
    {"8-bit input, noise", 33, 37, 8, Fill::Noise, stitchingTuning()},
    {"maximum code", 36, 32, 20, Fill::MaxCode, Wdr4Tuning{}},
    {"hot pixel", 48, 48, 20, Fill::HotPixel, Wdr4Tuning{}},
};

// On the calling thread and on teams of several threads (small frames included): the
// statistics pass shares the block rows out, the apply step the rows.
TEST(DrcBayerKernels, StatisticsCurvesAndApplyMatchTheReferenceOnAnyTeam) {
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;
    for (const FrameCase& c : kFrameCases) {
        // Curves measured on one frame are applied to the next, a different one.
        const ref::Frame first = makeFrame(c.width, c.height, c.bits, Fill::Scene);
        const ref::Frame second = makeFrame(c.width, c.height, c.bits, c.fill);
        const ref::Statistics expectedFirst = ref::statistics(first, c.tuning);
        const ref::Statistics expectedSecond = ref::statistics(second, c.tuning);
        for (int threads : {1, 3, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
            omp_set_num_threads(threads);

            KernelRun runFirst(first, c.tuning);
            KernelRun runSecond(second, c.tuning);
            for (const auto* pair : {&runFirst, &runSecond}) {
                const ref::Statistics& expected = pair == &runFirst ? expectedFirst : expectedSecond;
                EXPECT_EQ(comparePlane(*pair->grey, expected.grey, c.width, c.height), "") << "grey image";
                EXPECT_EQ(pair->result.average, expected.average);
                EXPECT_EQ(pair->result.deviation, expected.deviation);
                char line[64];
                std::snprintf(line, sizeof line, "avg = %d std = %d\n", static_cast<int>(expected.average),
                              static_cast<int>(expected.deviation));
                EXPECT_EQ(pair->console, line);
                for (int b = 0; b < kBlockCount; ++b) {
                    ASSERT_EQ(pair->stats->blocks[b].average, expected.blockAverage[b]) << "block " << b;
                    for (int k = 0; k < kCurvePoints; ++k)
                        ASSERT_EQ(pair->stats->blocks[b].bins[k], expected.curve[b][k])
                            << "block " << b << " point " << k;
                }
            }

            int lastAverage[kBlockCount];
            int lastCurve[kBlockCount][kCurvePoints];
            int64_t refAverage[kBlockCount];
            int64_t refCurve[kBlockCount][kCurvePoints];
            for (int b = 0; b < kBlockCount; ++b) {
                lastAverage[b] = runFirst.stats->blocks[b].average;
                refAverage[b] = expectedFirst.blockAverage[b];
                for (int k = 0; k < kCurvePoints; ++k) {
                    lastCurve[b][k] = runFirst.stats->blocks[b].bins[k];
                    refCurve[b][k] = expectedFirst.curve[b][k];
                }
            }
            const auto mapped = runSecond.apply(false, lastAverage, lastCurve);
            const std::vector<int64_t> expectedMapped = ref::apply(second, c.tuning, false, refAverage, refCurve);
            EXPECT_EQ(comparePlane(*mapped, expectedMapped, c.width, c.height), "") << "tone-mapped output";
            const auto reduced = runSecond.apply(true, lastAverage, lastCurve);
            const std::vector<int64_t> expectedReduced = ref::apply(second, c.tuning, true, refAverage, refCurve);
            EXPECT_EQ(comparePlane(*reduced, expectedReduced, c.width, c.height), "") << "first-frame output";
        }
    }
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

// Worked by hand: a flat 20-bit frame at 262144 (an edge of the bins).
TEST(DrcBayerKernels, FlatFrameStatisticsWorkedByHand) {
    const ref::Frame flat = makeFrame(32, 32, 20, Fill::Flat, 262144);
    KernelRun run(flat, Wdr4Tuning{});
    // v = 262144, gamma-pre 330303, a = 322 at every pixel; 1024 pixels.
    EXPECT_EQ(run.console, "avg = 322 std = 101\n");  // 1024 x 322 >> 10, 1024 x 322^2 >> 20
    EXPECT_EQ(*run.grey->getPixel(31, 31), 256);  // 262144 >> 10: the image holds 10 bits
    const BlockRecord& block = run.stats->blocks[5 * 32 + 7];
    EXPECT_EQ(block.count, 1);
    EXPECT_EQ(block.average, 322);
    EXPECT_EQ(block.entropy, 0);  // one bin: its share is 1023, where the entropy table is 0
    // The cumulative histogram jumps at bin 16 (a flat block); smoothing gives 454, 568 at
    // bins 15, 16; the neighbourhood mean 446, 559, 1007; strength 0 + 128 (contrast).
    EXPECT_EQ(block.bins[0], 0);
    EXPECT_EQ(block.bins[5], 412965);    // 896 x gammaUp[5] >> 10
    EXPECT_EQ(block.bins[15], 823216);   // (446 << 10) x 128 + 896 x 875575, >> 10
    EXPECT_EQ(block.bins[16], 870890);
    EXPECT_EQ(block.bins[19], 1046399);
}

TEST(DrcBayerKernels, AllWeightsZeroFollowTheOwnBlockCurve) {
    // Previous curves are the identity (the bin edges) and every previous average is far
    // from the pixel, so each of the nine weights is 0 and the gain is the own block's.
    const ref::Frame flat = makeFrame(64, 64, 20, Fill::Flat, 262144);
    KernelRun run(flat, Wdr4Tuning{});
    int average[kBlockCount];
    int curve[kBlockCount][kCurvePoints];
    for (int b = 0; b < kBlockCount; ++b) {
        average[b] = -1000;
        for (int k = 0; k < kCurvePoints; ++k) curve[b][k] = wdr3Tables().histogram[k];
    }
    const auto out = run.apply(false, average, curve);
    // y_m 330303 in bin 16, fraction 532; mapped 317; local gain 1056, global 1778;
    // final gain 180 (1/128); blend with high strength 60: 318720 >> 8 = 1245; << 4.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(*out->getPixel(x, y), 19920) << x << "," << y;
}

// The blend of the tone-mapped sample with the linear path, worked by hand at a 20-bit
// sample p = 261888 with pow2ratio 2: lin = 2046, lin << 8 = 523776, and a tone-mapped
// t = 695296. Above a strength of 128 the linear share is negative: strength 129 gives
// (129 t - 523776) >> 7 = 696636 (12-bit 2721), not the white of a zero-extended share.
TEST(DrcBayerKernels, LinearPathBlendOverTheStrengthRange) {
    constexpr uint32_t kMaxWork = 0xFFFFF;
    const struct {
        uint32_t toned, lin;
        int32_t strength;
        uint32_t expected;
    } cases[] = {
        {695296, 2046, 0, 523776},    // the linear path alone
        {695296, 2046, 128, 695296},  // the tone-mapped sample alone
        {695296, 2046, 129, 696636},  // (89693184 - 523776) >> 7
        {695296, 2046, 200, 791776},  // (139059200 - 37711872) >> 7
        {695296, 2046, 255, 865476},  // (177300480 - 66519552) >> 7
        {0xFFFFF, 2046, 255, kMaxWork},  // 1569273 limited to 20 bits
        {1000, 2046, 255, kMaxWork},     // a negative blend taken unsigned: saturates
        {0, 4095, 0, 1048320},           // the largest linear path
    };
    for (const auto& c : cases)
        EXPECT_EQ(blendWithLinearPath(c.toned, c.lin, c.strength, kMaxWork), c.expected)
            << "t " << c.toned << ", lin " << c.lin << ", strength " << c.strength;
}

TEST(DrcBayerKernels, FirstFrameOnlyReducesTheDepth) {
    const struct {
        int bits;
        int32_t sample;
        int32_t expected;
    } cases[] = {
        {20, 0xFFFFF, 4095 << 4}, {20, 0x12345, (0x12345 >> 8) << 4}, {20, 255, 0},
        {12, 0xABC, 0xABC << 4},  // 12 bits to 20 and back to 12
        {8, 0x80, 0x800 << 4},    {16, 0xFFFF, 0xFFF << 4},
        {20, 0x200000, 4095 << 4},  // beyond 20 bits: limited to 12 bits
    };
    for (const auto& c : cases) {
        const ref::Frame f = makeFrame(32, 32, c.bits, Fill::Flat, c.sample);
        auto input = planeOf(f);
        ImageComponent out(32, 32, 16, 1, 1);
        reduceToOutputBits(samplePlane(*input), c.bits, 20, 12, out);
        EXPECT_EQ(*out.getPixel(13, 7), c.expected) << c.bits << " bits, sample " << c.sample;
    }
}

TEST(DrcBayerKernels, DisabledCopyChangesOnlyTheDepth) {
    const struct {
        int bits, depth;
        int32_t sample, expected;
    } cases[] = {
        {20, 16, 0xFFFFF, 0xFFFF}, {20, 16, 0x10, 1}, {12, 16, 0xABC, 0xABC0}, {16, 16, 1234, 1234}, {8, 16, 0xFF, 0xFF00},
    };
    for (const auto& c : cases) {
        const ref::Frame f = makeFrame(3, 2, c.bits, Fill::Flat, c.sample);
        auto input = planeOf(f);
        ImageComponent out(3, 2, c.depth, 1, 1);
        copyToDepth(samplePlane(*input), c.bits, out);
        EXPECT_EQ(*out.getPixel(2, 1), c.expected) << c.bits;
    }
}

TEST(DrcBayerKernels, LastColumnAndRowShareTheWindowBeforeThem) {
    const ref::Frame noise = makeFrame(35, 33, 20, Fill::Noise);
    KernelRun run(noise, Wdr4Tuning{});
    for (int y = 0; y < 33; ++y) EXPECT_EQ(*run.grey->getPixel(34, y), *run.grey->getPixel(33, y)) << y;
    for (int x = 0; x < 35; ++x) EXPECT_EQ(*run.grey->getPixel(x, 32), *run.grey->getPixel(x, 31)) << x;
}

TEST(DrcBayerKernels, GreyValueDoesNotDependOnTheBayerPhase) {
    // The same scene shifted by one column or row changes the phase at every window; the
    // sorted windows of the shifted frame equal those of the original one position over.
    const ref::Frame scene = makeFrame(40, 40, 20, Fill::Scene);
    for (int dx = 0; dx < 2; ++dx)
        for (int dy = 0; dy < 2; ++dy) {
            ref::Frame shifted = scene;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    shifted.samples[static_cast<size_t>(y) * 40 + x] = scene.at(std::min(x + dx, 39), std::min(y + dy, 39));
            KernelRun original(scene, Wdr4Tuning{}), moved(shifted, Wdr4Tuning{});
            for (int y = 0; y + dy < 38; ++y)
                for (int x = 0; x + dx < 38; ++x)
                    ASSERT_EQ(*moved.grey->getPixel(x, y), *original.grey->getPixel(x + dx, y + dy))
                        << dx << dy << " at " << x << "," << y;
        }
}

TEST(DrcBayerKernels, ExtraColumnsAreInTheGreyImageButNotInTheSums) {
    // W = 35: block columns 0-2 are two wide; their second column is left out of the sums.
    ref::Frame f = makeFrame(35, 32, 20, Fill::Flat, 4096);
    for (int y = 0; y < 32; ++y) f.samples[static_cast<size_t>(y) * 35 + 1] = 0xFFFFF;  // the extra column of block 0
    KernelRun run(f, Wdr4Tuning{});
    // Column 1 is bright in the grey image (windows at x = 0 and 1 include it) ...
    EXPECT_GT(*run.grey->getPixel(1, 5), *run.grey->getPixel(10, 5));
    // ... and every block counts exactly one pixel; block 0's pixel (x = 0) sees column 1
    // through its window, block 1's pixel (x = 2) does not.
    for (int b = 0; b < kBlockCount; ++b) EXPECT_EQ(run.stats->blocks[b].count, 1) << b;
    EXPECT_GT(run.stats->blocks[0].average, run.stats->blocks[1].average);
    EXPECT_EQ(run.stats->blocks[1].average, run.stats->blocks[2].average);
}

}  // namespace
}  // namespace algmod::drcbayer
