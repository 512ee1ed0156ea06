// Bayer tone mapping, the pieces both builds share: the register words, interpolateCurve,
// the segment interpolation, the block grid, the grey window and the block passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "driver/shared/register_file.h"
#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"
#include "isp_core/drc_bayer/src/shared/bayer_window.h"
#include "isp_core/drc_bayer/src/shared/block_grid.h"
#include "isp_core/drc_bayer/src/shared/block_statistics.h"
#include "isp_core/drc_bayer/src/shared/interpolate_curve.h"
#include "isp_core/drc_bayer/src/shared/segment_lut.h"
#include "isp_core/drc_bayer/src/shared/wdr3_register_words.h"

namespace algmod::drcbayer {
namespace {

// ---------------------------------------------------------------- register words

TEST(Wdr3RegisterWords, LoadsTheBlockWithTheActiveStrengthWords) {
    auto record = makeResetRegisterRecord();
    for (uint32_t a = 0x3500; a <= 0x3610; a += 4) storeRegister(*record, a, static_cast<int32_t>(0xA0000000u | a));
    const Wdr3RegisterWords words = loadWdr3RegisterWords(*record);
    for (int i = 0; i < kWdr3RegisterWordCount; ++i) {
        const uint32_t place = 0x3500u + 4u * static_cast<uint32_t>(i);
        // 0x3514, 0x3518, 0x351C come from 0x3608, 0x360C, 0x3610.
        const uint32_t source = (place >= 0x3514 && place <= 0x351C) ? place + 0xF4 : place;
        EXPECT_EQ(words[i], 0xA0000000u | source) << "word " << i;
    }
    EXPECT_EQ(wdr3WordAddress(65), 0x3604u);
}

TEST(Wdr3RegisterWords, NamesFollowTheAddressOrder) {
    const struct {
        int index;
        const char* name;
    } cases[] = {
        {0, "ISP_WDR3_CTRL"},           {1, "ISP_WDR3_SHFIT"},          {5, "ISP_WDR3_STRENGTH_SHD"},
        {7, "ISP_WDR3_ENTROPY_SLOPE_SHD"}, {8, "ISP_WDR3_SIGMA_WIDTH"}, {13, "ISP_WDR3_FRAME_AVERAGE"},
        {14, "ISP_WDR3_FRAME_STD"},     {15, "ISP_WDR3_HISTOGRAM_0"},   {20, "ISP_WDR3_ENTROPY_0"},
        {50, "ISP_WDR3_INVERT_CURVE_0"}, {57, "ISP_WDR3_INVERT_LINEAR_0"}, {64, "ISP_WDR3_SHIFT_0"},
        {65, "ISP_WDR3_SHIFT_1"},       {66, ""},                       {-1, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(wdr3WordName(c.index), c.name) << c.index;
    // 0x353C + 4 * (index - 15): histogram at 0x353C, invert curve at 0x35C8, shift at 0x3600.
    EXPECT_EQ(wdr3WordAddress(15), 0x353Cu);
    EXPECT_EQ(wdr3WordAddress(50), 0x35C8u);
    EXPECT_EQ(wdr3WordAddress(64), 0x3600u);
}

TEST(Wdr3RegisterWords, StoreWritesTheBlockAndSixtySixLogLines) {
    auto record = makeResetRegisterRecord();
    Wdr3RegisterWords words{};
    for (int i = 0; i < kWdr3RegisterWordCount; ++i) words[i] = 0x1000u + static_cast<uint32_t>(i);
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* log = open_memstream(&buffer, &size);
    ASSERT_NE(log, nullptr);
    storeWdr3RegisterWords(*record, words, log);
    std::fclose(log);
    const std::string text(buffer, size);
    std::free(buffer);
    EXPECT_EQ(text.substr(0, 44), "0 00003500  00001000 \n0 00003504  00001001 \n");
    EXPECT_EQ(text.substr(text.size() - 44), "0 00003600  00001040 \n0 00003604  00001041 \n");
    EXPECT_EQ(text.size(), 66u * 22u);
    EXPECT_EQ(registerBits(*record, 0x3514), 0x1005u);  // the programmed word, not the active copy
    EXPECT_EQ(registerBits(*record, 0x3608), 0u);
    storeWdr3RegisterWords(*record, words, nullptr);  // no log: no line, no crash
}

// ---------------------------------------------------------------- interpolateCurve

TEST(InterpolateCurve, RoundedSegmentsMasksAndClips) {
    const uint32_t xs4[] = {0, 1024, 2048, 4096};
    const uint32_t ys4[] = {0, 1000, 3000, 4095};
    const uint32_t xsDown[] = {0, 100};
    const uint32_t ysDown[] = {4000, 1000};
    const uint32_t xs3[] = {0, 100, 200};
    const uint32_t ys3[] = {0, 100, 200};
    const uint32_t ysSteep[] = {0, 8191};
    const uint32_t ysMasked[] = {0x10005, 0x20};
    const uint32_t xsZero[] = {0, 10, 10};
    const uint32_t xsHigh[] = {100, 200};
    const struct {
        const uint32_t* xs;
        const uint32_t* ys;
        uint32_t x;
        int n;
        int expected;
    } cases[] = {
        {xs4, ys4, 512, 4, 500},    // (0 + ((1000 * 512 * 64 / 1024) >> 5) + 1) >> 1
        {xs4, ys4, 1536, 4, 2000},  // second segment
        {xs4, ys4, 3000, 4, 3509},  // (6000 + (1095 * 952 * 64 / 2048 >> 5) + 1) >> 1
        {xsDown, ysDown, 30, 2, 3100},  // falling: (8000 - 1800 + 1) >> 1
        {xs3, ys3, 300, 3, 300},     // beyond the table: the last segment extrapolates
        {xs3, ysSteep, 100, 2, 4095},  // 8191 has bit 12 set: clipped
        {xs3, ysMasked, 0, 2, 5},    // y0 masked to 12 bits
        {xsZero, ys3, 10, 3, 100},   // a zero-width segment keeps y0
        {xsHigh, ys3, 0, 2, 0},      // below the first point: negative, clipped to 0
        {xs4, ys4, 4096, 4, 4095},
    };
    for (const auto& c : cases)
        EXPECT_EQ(interpolateCurve(c.xs, c.ys, c.x, c.n, 12), c.expected) << "x " << c.x;
    EXPECT_EQ(interpolateCurve(xs3, ys3, 50, 1, 12), 0);  // one point: its y
    EXPECT_EQ(interpolateCurve(xs3, ys3, 50, 0, 12), 0);
}

// ---------------------------------------------------------------- segment interpolation

TEST(SegmentInterpolation, ReadsTheTwentyBitGammaPreTable) {
    const Wdr3Tables& t = wdr3Tables();
    const SegmentScale scale = t.scale20();
    const struct {
        int64_t x;
        int index;
        int32_t value;
    } cases[] = {
        {0, 1, 0},
        {64, 1, 31514},
        {262144, 15, 330303},   // exactly an edge: fraction 1024 of segment 15
        {500000, 17, 557328},   // (442139 x 112 + 571475 x 912) >> 10
        {524288, 17, 581326},   // fraction 1102: segment 17 is wider than 2^17, extrapolates
        {0xFFFFF, 19, 1048342},  // the last segment is 2^18 - 1 wide: fraction 1023
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentIndex(scale, c.x), c.index) << c.x;
        EXPECT_EQ(segmentInterpolate(t.gammaPre.data(), scale, c.x), c.value) << c.x;
    }
    EXPECT_EQ(segmentIndex(scale, 0x200000), 19);  // beyond the last edge: the last segment
}

TEST(SegmentInterpolation, TenBitScaleWithItsRepeatedEdges) {
    const Wdr3Tables& t = wdr3Tables();
    const SegmentScale scale = t.scale10();
    EXPECT_EQ(segmentIndex(scale, 0), 1);  // the first of the equal edges 0
    EXPECT_EQ(segmentIndex(scale, 1), 5);
    EXPECT_EQ(segmentInterpolate(t.entropy.data(), scale, 512), 353);          // (377 x -80 + 355 x 1104) >> 10
    EXPECT_EQ(segmentInterpolate(t.entropy.data(), scale, 1023), 0);
    EXPECT_EQ(segmentInterpolate(t.distanceWeight.data(), scale, 512), 31);   // half a block away
    EXPECT_EQ(segmentInterpolate(t.differenceWeight.data(), scale, 701), 10);
    EXPECT_EQ(segmentInterpolate(t.differenceWeight.data(), scale, 1023), 0);
}

// ---------------------------------------------------------------- block grid

TEST(BlockGrid, WiderFirstColumnsAndUncountedExtraPositions) {
    int32_t flags[kBlocksPerSide] = {1, 1, 1};  // W = 35: three columns one wider
    const BlockAxis axis = makeBlockAxis(35, 1, flags);
    const struct {
        int32_t x, block, start;
        bool counted;
    } cases[] = {
        {0, 0, 0, true}, {1, 0, 0, false}, {2, 1, 2, true}, {5, 2, 4, false},
        {6, 3, 6, true}, {7, 4, 7, true},  {34, 31, 34, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(axis.block[c.x], c.block) << c.x;
        EXPECT_EQ(axis.start[c.x], c.start) << c.x;
        EXPECT_EQ(axis.counted(c.x), c.counted) << c.x;
    }
}

TEST(BlockGrid, PositionsBeyondTheGridStayInTheLastBlockUncounted) {
    int32_t noFlags[kBlocksPerSide] = {};
    const BlockAxis axis = makeBlockAxis(40, 1, noFlags);
    for (int32_t x = 31; x < 40; ++x) {
        EXPECT_EQ(axis.block[x], 31);
        EXPECT_EQ(axis.start[x], 31);
        EXPECT_EQ(axis.counted(x), x == 31) << x;
    }
    EXPECT_EQ(clampedBlockIndex(-1, -1), 0);
    EXPECT_EQ(clampedBlockIndex(32, 5), 31 * 32 + 5);
}

// ---------------------------------------------------------------- grey window

TEST(GreyWindow, SortedWeightedSamplesWhateverThePhase) {
    // The same four colour samples in each of the four Bayer phases give one grey value.
    const int32_t cells[4][4] = {{3, 9, 1, 5}, {9, 3, 5, 1}, {1, 5, 3, 9}, {5, 1, 9, 3}};
    const int32_t weights[4] = {16, 5, 5, 6};
    for (const auto& cell : cells) {
        const int32_t top[2] = {cell[0], cell[1]};
        const int32_t bottom[2] = {cell[2], cell[3]};
        uint32_t s[4];
        sortedWindow({top, bottom}, 0, 2, 20, 20, s);
        EXPECT_EQ(s[0], 9u);
        EXPECT_EQ(s[3], 1u);
        EXPECT_EQ(weightedWindow(s, weights, 0), 190u);  // 16x9 + 5x5 + 5x3 + 6x1
    }
}

TEST(GreyWindow, LastColumnReusesTheWindowOnTheLeftAndSamplesAreAligned) {
    const int32_t top[3] = {0, 4, 8};
    const int32_t bottom[3] = {0, 4, 8};
    uint32_t s[4];
    sortedWindow({top, bottom}, 2, 3, 12, 20, s);  // 12-bit samples brought to 20 bits
    EXPECT_EQ(s[0], 8u << 8);
    EXPECT_EQ(s[3], 4u << 8);
    sortedWindow({top, bottom}, 1, 3, 24, 20, s);  // deeper input: shifted right
    EXPECT_EQ(s[0], 0u);
    EXPECT_EQ(alignSample(-1, 20, 20), 0xFFFFFFFFu);  // unsigned: a negative sample is large
}

// ---------------------------------------------------------------- block passes

TEST(BlockPasses, AverageEntropyAndCumulativeHistogram) {
    auto stats = std::make_unique<BlockStatistics>();
    clearBlockStatistics(*stats);
    const int32_t areaFactor = 0x100000 / 4;  // 2 x 2 blocks
    for (BlockRecord& b : stats->blocks) b.count = 4;
    stats->blocks[0].sum = 400;
    stats->blocks[0].bins[7] = 4;  // one bin: entropy 0
    stats->blocks[2].bins[3] = 2;  // two halves: twice the table at 512
    stats->blocks[2].bins[10] = 2;
    stats->blocks[1].count = 3;
    testing::internal::CaptureStdout();
    summariseBlocks(*stats, 20, areaFactor, 4, wdr3Tables().entropy.data(), wdr3Tables().scale10());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "m0, n1, count3, Wrong block size!\n");
    EXPECT_EQ(stats->blocks[0].average, 100);
    EXPECT_EQ(stats->blocks[0].entropy, 0);
    EXPECT_EQ(stats->blocks[2].entropy, 2 * 353);
    EXPECT_EQ(stats->blocks[0].bins[6], 0);
    EXPECT_EQ(stats->blocks[0].bins[7], 4);
    EXPECT_EQ(stats->blocks[0].bins[19], 4);
    EXPECT_EQ(stats->blocks[2].bins[9], 2);
    EXPECT_EQ(stats->blocks[2].bins[10], 4);
    int32_t normalised[20];
    normaliseCumulative(stats->blocks[2], 20, areaFactor, normalised);
    EXPECT_EQ(normalised[3], 512);
    EXPECT_EQ(normalised[10], 1023);  // 1024, limited
    int32_t smoothed[20];
    smoothInterior(normalised, 20, smoothed);
    EXPECT_EQ(smoothed[2], 128);  // (0 + 0 + 512) >> 2
    EXPECT_EQ(smoothed[3], 384);  // (0 + 1024 + 512) >> 2
    EXPECT_EQ(smoothed[19], 1023);
}

TEST(BlockPasses, NeighbourhoodMergeCountsBorderBlocksAgain) {
    auto stats = std::make_unique<BlockStatistics>();
    clearBlockStatistics(*stats);
    auto normalised = std::make_unique<int32_t[][kMaxHistogramBins]>(kBlockCount);
    for (int b = 0; b < kBlockCount; ++b) {
        for (int k = 0; k < kMaxHistogramBins; ++k) normalised[b][k] = 1023;
        normalised[b][1] = b;
        stats->blocks[b].entropy = 100;
    }
    int32_t large[20], merged[20];
    // Interior block, merge weight 128: the neighbourhood alone.
    int32_t entropy = mergeNeighbourhood(normalised.get(), *stats, 5, 5, 20, 128, large, merged);
    EXPECT_EQ(entropy, 98);          // (900 x 14) >> 7
    EXPECT_EQ(large[0], 1007);       // (9207 x 14) >> 7
    EXPECT_EQ(merged[19], 1007);
    // Corner block (0, 0) counts itself 4 times, (0, 1) and (1, 0) twice, (1, 1) once.
    entropy = mergeNeighbourhood(normalised.get(), *stats, 0, 0, 20, 64, large, merged);
    EXPECT_EQ(large[1], 10);         // (2 + 64 + 33) x 14 >> 7
    EXPECT_EQ(merged[1], 5);         // (0 x 64 + 64 x 10) >> 7
    EXPECT_EQ(merged[0], large[0]);
    EXPECT_EQ(entropy, (64 * 100 + 64 * 98) >> 7);
    EXPECT_EQ(entropyIndex(1000, 500, 716, 204), 602);  // factor 716 - 99
    EXPECT_EQ(entropyIndex(5000, 0, 716, 204), 1023);
    EXPECT_EQ(entropyIndex(-5, 0, 716, 204), 0);
}

}  // namespace
}  // namespace algmod::drcbayer
