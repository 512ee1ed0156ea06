// 3A statistics: flat mosaics in every Bayer pattern and depth against the hand-computed
// block values, the sample streams, and windows with offsets, odd phases and wrapping
// products against a naive block-by-block reference.
#include "isp_core/v3am/src/default/v3am_statistics.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "isp_core/v3am/src/default/v3am_firmware.h"
#include "vpp_core/image_component.h"

namespace v3am {
namespace {

std::unique_ptr<ImageComponent> mosaic(int width, int height, int bits,
                                       const std::function<int32_t(int, int)>& sample) {
    auto plane = std::make_unique<ImageComponent>(width, height, bits, 1, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) *plane->getPixel(x, y) = sample(x, y);
    return plane;
}

TEST(V3amStatistics, ChannelNumberingFollowsThePattern) {
    // Rows: pattern; columns: (even, even), (odd, even), (even, odd), (odd, odd).
    const int expected[4][4] = {{0, 1, 3, 2}, {1, 0, 2, 3}, {3, 2, 0, 1}, {2, 3, 1, 0}};
    for (int pattern = 0; pattern < 4; ++pattern)
        for (int parity = 0; parity < 4; ++parity)
            EXPECT_EQ(channelAt(pattern, 6 + (parity & 1), 10 + (parity >> 1)), expected[pattern][parity])
                << "pattern " << pattern << " parity " << parity;
}

TEST(V3amStatistics, FlatMosaicGivesTheHandComputedMeanInEveryBlock) {
    // 10-bit channel values R 400, Gr 600, B 200, Gb 800 on 1920 x 1080: blocks of 60 x 32,
    // inverses 1092 and 2048. R: per row 30 x 400 = 12000, (12000 x 1092) >> 13 = 1599;
    // 16 rows give 25584, (25584 x 2048) >> 19 = 99. Likewise 149, 49, 199.
    const int32_t values[kChannels] = {400, 600, 200, 800};
    const uint32_t expected[kChannels] = {99, 149, 49, 199};
    const BlockWindow window = initialWindow(1920, 1080);
    ASSERT_EQ(window.blockWidth, 60);
    ASSERT_EQ(window.blockHeight, 32);
    ASSERT_EQ(window.hInverse, 1092);
    ASSERT_EQ(window.vInverse, 2048);
    for (int bits : {10, 20})
        for (int pattern = 0; pattern < 4; ++pattern) {
            const auto plane = mosaic(1920, 1080, bits, [&](int x, int y) {
                return toDepth(values[channelAt(pattern, x, y)], 10, bits);
            });
            HexLines input(nullptr), measured(nullptr);
            const BlockSums sums = measureBlocks(*plane, bits, window, pattern, &input, &measured);
            int wrong = 0;
            for (int row = 0; row < kGridSize; ++row)
                for (int column = 0; column < kGridSize; ++column)
                    for (int channel = 0; channel < kChannels; ++channel)
                        if (sums.at(row, column, channel) != expected[channel] && wrong++ == 0)
                            ADD_FAILURE() << "bits " << bits << " pattern " << pattern << " block (" << column << ", "
                                          << row << ") channel " << channel << ": " << sums.at(row, column, channel);
            EXPECT_EQ(wrong, 0);
            EXPECT_EQ(input.lines(), 1920u * 1080u);
            EXPECT_EQ(measured.lines(), 1920u * 1024u) << "only 32 block rows of 32 rows are measured";
        }
}

// Block sums by definition, block by block: each row's per-channel sum of the block's
// columns, scaled by hInverse >> 13, added up; then the block scaled by vInverse >> 19.
BlockSums naiveBlocks(const ImageComponent& plane, int bits, const BlockWindow& w, int pattern) {
    BlockSums sums;
    for (int row = 0; row < kGridSize; ++row)
        for (int column = 0; column < kGridSize; ++column) {
            const int top = w.vOffset + row * w.blockHeight;
            const int left = w.hOffset + column * w.blockWidth;
            if (top + w.blockHeight > plane.getHeight()) continue;  // block row never completed
            for (int channel = 0; channel < kChannels; ++channel) {
                uint32_t blockSum = 0;
                for (int y = top; y < top + w.blockHeight; ++y) {
                    if (channelAt(pattern, w.hOffset, y) != channel && channelAt(pattern, w.hOffset + 1, y) != channel)
                        continue;
                    uint32_t rowSum = 0;
                    for (int x = left; x < left + w.blockWidth && x < plane.getWidth(); ++x)
                        if (channelAt(pattern, x, y) == channel)
                            rowSum += static_cast<uint32_t>(toDepth(*plane.getPixel(x, y), bits, 10));
                    blockSum += static_cast<uint32_t>(rowSum * static_cast<uint32_t>(w.hInverse)) >> 13;
                }
                sums.at(row, column, channel) = static_cast<uint32_t>(blockSum * static_cast<uint32_t>(w.vInverse)) >> 19;
            }
        }
    return sums;
}

TEST(V3amStatistics, WindowsMatchTheBlockByBlockReference) {
    struct Case {
        int width, height, bits, pattern;
        BlockWindow window;
        uint64_t measuredLines;
    } cases[] = {
        // odd offsets shift the channels of each row; blocks beyond the picture stay 0
        {70, 41, 12, 1, {1, 3, 1, 2, 2, 32768, 32768}, 64u * 40u},
        // the last block column is cut by the picture's edge
        {67, 66, 10, 2, {1, 0, 2, 4, 2, 16384, 32768}, 67u * 64u},
        // inverses of 0xFFFF and blocks of 300 columns: both products wrap at 32 bits
        {600, 40, 16, 3, {1, 1, 0, 300, 20, 0xFFFF, 0xFFFF}, 599u * 40u},
        // odd block height: a block row ends on an odd row count
        {64, 33, 10, 0, {1, 0, 0, 2, 3, 32768, 21845}, 64u * 33u},
    };
    for (const Case& c : cases) {
        const auto plane = mosaic(c.width, c.height, c.bits, [&](int x, int y) {
            return static_cast<int32_t>((x * 37 + y * 101 + x * y) % (1 << c.bits));
        });
        HexLines measured(nullptr);
        const BlockSums sums = measureBlocks(*plane, c.bits, c.window, c.pattern, nullptr, &measured);
        const BlockSums expected = naiveBlocks(*plane, c.bits, c.window, c.pattern);
        for (size_t i = 0; i < sums.values.size(); ++i)
            ASSERT_EQ(sums.values[i], expected.values[i]) << c.width << "x" << c.height << " block " << i / 4
                                                          << " channel " << i % 4;
        EXPECT_EQ(measured.lines(), c.measuredLines) << c.width << "x" << c.height;
    }
}

TEST(V3amStatistics, StreamsHoldTheTenBitSamplesInRasterOrder) {
    // 64 x 2, 12 bits: samples >> 2; the measured stream leaves out the offset column.
    const auto plane = mosaic(64, 2, 12, [](int x, int y) { return x + 64 * y; });
    std::string in, kept;
    {
        HexLines input([&](const char* t, size_t n) { in.append(t, n); });
        HexLines measured([&](const char* t, size_t n) { kept.append(t, n); });
        measureBlocks(*plane, 12, {1, 1, 0, 2, 2, 32768, 32768}, 0, &input, &measured);
    }
    std::string expectedIn, expectedKept;
    char line[16];
    for (int i = 0; i < 128; ++i) {
        std::snprintf(line, sizeof line, "%08x\n", i >> 2);
        expectedIn += line;
        if (i % 64 != 0) expectedKept += line;
    }
    EXPECT_EQ(in, expectedIn);
    EXPECT_EQ(kept, expectedKept);
}

}  // namespace
}  // namespace v3am
