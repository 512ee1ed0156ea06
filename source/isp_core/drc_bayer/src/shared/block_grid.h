// Bayer tone mapping (DrcBayer): the 32 x 32 block grid of the WDR3 statistics and gains.
//
// Block column n is `nominal` samples wide, one more when its flag is set; the columns
// follow each other from x = 0. Only the first `nominal` columns and rows of a block are
// counted in its statistics, so every block counts nominal width x nominal height pixels.
#pragma once

#include <cstdint>
#include <vector>

namespace algmod::drcbayer {

constexpr int kBlocksPerSide = 32;
constexpr int kBlockCount = kBlocksPerSide * kBlocksPerSide;

// One axis of the grid, resolved per sample position.
struct BlockAxis {
    int32_t nominal = 0;         // block width or height
    std::vector<int32_t> block;  // block column (row) of each position, 0..31
    std::vector<int32_t> start;  // first position of that block (colStart, rowStart)

    int32_t length() const { return static_cast<int32_t>(block.size()); }
    bool counted(int32_t position) const { return position - start[position] < nominal; }
};

// Walks `length` positions through the 32 blocks. Positions past the end of block 31
// (flags that do not cover the length) stay in block 31 and are not counted, so no
// position leaves the grid.
BlockAxis makeBlockAxis(int32_t length, int32_t nominal, const int32_t (&flags)[kBlocksPerSide]);

struct BlockGrid {
    BlockAxis columns;
    BlockAxis rows;
};

// Index of the block at block row m, block column n, each limited to the grid.
constexpr int clampedBlockIndex(int m, int n) {
    const int mc = m < 0 ? 0 : (m > kBlocksPerSide - 1 ? kBlocksPerSide - 1 : m);
    const int nc = n < 0 ? 0 : (n > kBlocksPerSide - 1 ? kBlocksPerSide - 1 : n);
    return kBlocksPerSide * mc + nc;
}

}  // namespace algmod::drcbayer
