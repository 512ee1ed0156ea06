// 3A statistics (3AM, 0x26A0-0x26BC): block measurement.
#include "isp_core/v3am/src/default/v3am_statistics.h"

#include <algorithm>

namespace v3am {
namespace {

// Reduces a Bayer plane to one scaled mean per block and channel, using integer arithmetic only.
// Each picture row is first summed per block column, then scaled and added to its block row; the
// last row of a block row triggers the vertical scaling. Example with 64 x 32 blocks (inverses
// 1024 and 2048) and a flat value of 400: 32 samples give 12800, scaled to 1600; 16 such rows give
// 25600, scaled to 100, which is 400 / 4.
constexpr unsigned kRowScaleShift = 13;     // row sum x hInverse (Q0.16) >> 13: mean x 8
constexpr unsigned kColumnScaleShift = 19;  // block sum x vInverse (Q0.16) >> 19: mean / 8

using RowSums = std::array<uint32_t, kGridSize * kChannels>;

// Adds one measured row into the blocks of its block row: only the two channels the row
// holds (those of columns hOffset and hOffset + 1).
void addRow(const RowSums& row, int y, const BlockWindow& window, int patternCode, int blockRow, BlockSums& sums) {
    const int channels[2] = {channelAt(patternCode, window.hOffset, y), channelAt(patternCode, window.hOffset + 1, y)};
    const uint32_t hInverse = static_cast<uint32_t>(window.hInverse);
    for (int column = 0; column < kGridSize; ++column)
        for (int channel : channels)
            sums.at(blockRow, column, channel) += (row[column * kChannels + channel] * hInverse) >> kRowScaleShift;
}

// Rescales the sums in place, so it must run exactly once per block row, after its last picture
// row has been added.
void closeBlockRow(int blockRow, const BlockWindow& window, BlockSums& sums) {
    const uint32_t vInverse = static_cast<uint32_t>(window.vInverse);
    for (int column = 0; column < kGridSize; ++column)
        for (int channel = 0; channel < kChannels; ++channel) {
            uint32_t& sum = sums.at(blockRow, column, channel);
            sum = (sum * vInverse) >> kColumnScaleShift;
        }
}

}  // namespace

BlockSums measureBlocks(const ImageComponent& plane, int bits, const BlockWindow& window, int patternCode,
                        HexLines* inputSamples, HexLines* measuredSamples) {
    BlockSums sums;
    const int width = plane.getWidth();
    const int height = plane.getHeight();
    bool measuring = true;
    for (int y = 0; y < height; ++y) {
        const int32_t* row = plane.getPixel(0, y);
        if (inputSamples != nullptr)
            for (int x = 0; x < width; ++x) inputSamples->put(static_cast<uint32_t>(toDepth(row[x], bits, kStatisticsBits)));

        // Rows above the window still reach the input stream, which is written before this test.
        if (!measuring || y < window.vOffset) continue;
        const int taken = y - window.vOffset;
        const int blockRow = taken / window.blockHeight;
        if (blockRow >= kGridSize) {
            // Below the 32nd block row nothing more is summed; the loop goes on only while the
            // input stream still needs the remaining rows.
            measuring = false;
            if (inputSamples == nullptr) break;
            continue;
        }
        RowSums rowSums{};
        // Computed in 64 bits so that offset + 32 x block width cannot overflow before it is
        // limited to the picture width.
        const int lastColumn = static_cast<int>(
            std::min<int64_t>(width, int64_t{window.hOffset} + int64_t{kGridSize} * window.blockWidth));
        for (int x = window.hOffset; x < lastColumn; ++x) {
            const uint32_t sample = static_cast<uint32_t>(toDepth(row[x], bits, kStatisticsBits));
            const int column = (x - window.hOffset) / window.blockWidth;
            // The channel follows the picture coordinates, not the window's, so an odd offset does
            // not shift the Bayer pattern.
            rowSums[column * kChannels + channelAt(patternCode, x, y)] += sample;
            if (measuredSamples != nullptr) measuredSamples->put(sample);
        }
        addRow(rowSums, y, window, patternCode, blockRow, sums);
        if ((taken + 1) % window.blockHeight == 0) closeBlockRow(blockRow, window, sums);
    }
    return sums;
}

}  // namespace v3am
