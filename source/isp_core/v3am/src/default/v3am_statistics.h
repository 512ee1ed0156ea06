// 3A statistics (3AM, 0x26A0-0x26BC): block means of the four Bayer channels over a grid
// of 32 x 32 blocks, and the two sample streams the measurement writes.
#pragma once

#include <array>
#include <cstdint>

#include "vpp_core/hex_lines.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/image_component.h"

namespace v3am {

constexpr int kGridSize = 32;  // block rows and block columns
constexpr int kChannels = 4;   // 0 R, 1 Gr, 2 B, 3 Gb
constexpr int kStatisticsBits = 10;

// The measurement window (ISP_EXPV2_CTRL bit 0, ISP_EXPV2_OFFS_SHD, _BLOCK_SIZE_SHD,
// _PARAM_SHD). The inverses are 1/size in Q0.16 (65536 = 1.0).
struct BlockWindow {
    int32_t enable = 0;
    int32_t hOffset = 0;
    int32_t vOffset = 0;
    int32_t blockWidth = 0;
    int32_t blockHeight = 0;
    int32_t hInverse = 0;
    int32_t vInverse = 0;
};

// Per block row, block column and channel: about the block's channel mean of the 10-bit
// samples divided by 4 (an 8-bit scale).
struct BlockSums {
    std::array<uint32_t, kGridSize * kGridSize * kChannels> values{};
    uint32_t& at(int row, int column, int channel) { return values[(row * kGridSize + column) * kChannels + channel]; }
    uint32_t at(int row, int column, int channel) const {
        return values[(row * kGridSize + column) * kChannels + channel];
    }
};

// Channel (0 R, 1 Gr, 2 B, 3 Gb) of sample (x, y) for a Bayer pattern code.
constexpr int channelAt(int patternCode, int x, int y) {
    constexpr int kChannelOfPosition[4] = {0, 1, 3, 2};  // R, green of red rows, green of blue rows, B
    return kChannelOfPosition[(patternCode ^ (((y & 1) << 1) | (x & 1))) & 3];
}

// A sample of `bits` bits brought to `targetBits` by a shift (right when wider, left when
// narrower; the left shift is done in unsigned arithmetic).
constexpr int32_t toDepth(int32_t sample, int bits, int targetBits) {
    if (bits > targetBits) return sample >> (bits - targetBits);
    return fixp::shiftLeft(sample, static_cast<unsigned>(targetBits - bits));
}

// Whether the window can be measured: both block sizes at least 1 (a size of 0 would
// divide by zero).
inline bool measurable(const BlockWindow& window) { return window.blockWidth > 0 && window.blockHeight > 0; }

// Measures `plane` (samples of `bits` bits) through `window` (which must be measurable).
// Every sample, normalised to 10 bits, goes to `inputSamples` in raster order; every
// sample that is summed goes to `measuredSamples`. Either stream may be null.
//
// Per row, the samples of each block column are summed per channel (unsigned 32-bit);
// each row sum, scaled by the horizontal inverse ((sum * hInverse) >> 13, a wrapping
// 32-bit product), adds into its block; after the last row of a block row every block
// becomes (sum * vInverse) >> 19, again a wrapping 32-bit product.
// quirk: only 32 block columns and 32 block rows are measured; the rest is dropped.
BlockSums measureBlocks(const ImageComponent& plane, int bits, const BlockWindow& window, int patternCode,
                        HexLines* inputSamples, HexLines* measuredSamples);

}  // namespace v3am
