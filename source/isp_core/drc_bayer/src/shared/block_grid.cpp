// Bayer tone mapping (DrcBayer): the 32 x 32 block grid of the WDR3 statistics and gains.
#include "isp_core/drc_bayer/src/shared/block_grid.h"

#include <cstddef>

namespace algmod::drcbayer {

// Resolves block sizes and flags into two per-position lookups, block number and block start, so
// that finding a pixel's block needs no division; a length of zero or less leaves both empty.
BlockAxis makeBlockAxis(int32_t length, int32_t nominal, const int32_t (&flags)[kBlocksPerSide]) {
    BlockAxis axis;
    axis.nominal = nominal;
    if (length <= 0) return axis;
    axis.block.resize(static_cast<std::size_t>(length));
    axis.start.resize(static_cast<std::size_t>(length));
    int32_t block = 0, start = 0;
    int32_t end = nominal + (flags[0] != 0 ? 1 : 0);
    for (int32_t p = 0; p < length; ++p) {
        // With nominal 33 and flags[0] set, position 34 opens block 1 at start 34.
        while (p >= end && block < kBlocksPerSide - 1) {
            ++block;
            start = end;
            end = start + nominal + (flags[block] != 0 ? 1 : 0);
        }
        axis.block[static_cast<std::size_t>(p)] = block;
        axis.start[static_cast<std::size_t>(p)] = start;
    }
    return axis;
}

}  // namespace algmod::drcbayer
