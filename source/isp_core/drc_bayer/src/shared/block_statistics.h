// Bayer tone mapping (DrcBayer): the per-block WDR3 statistics record and the block passes
// both builds share (block averages and entropies, cumulative and normalised histograms,
// the 3 x 3 neighbourhood merge). Histograms have up to 20 bins.
#pragma once

#include <cstdint>

#include "isp_core/drc_bayer/src/shared/block_grid.h"
#include "isp_core/drc_bayer/src/shared/segment_lut.h"

namespace algmod::drcbayer {

constexpr int kMaxHistogramBins = 20;
constexpr int32_t kNormalisedMax = 1023;  // a share of the block in 1024ths, limited

struct BlockRecord {
    int32_t count;                     // counted pixels
    int32_t sum;                       // sum of the 10-bit values, 32-bit
    int32_t average;                   // (sum x area factor) >> 20
    int32_t bins[kMaxHistogramBins];   // histogram, then cumulative, then the block's curve
    int32_t entropy;
    int32_t mergedEntropy;
};

// WDR3_info: cleared at the start of every enabled frame.
struct BlockStatistics {
    BlockRecord blocks[kBlockCount];
    int64_t frameSum;
    int64_t frameSumSquares;
};

void clearBlockStatistics(BlockStatistics& statistics);

// Block pass 1, blocks in index order: prints "m%d, n%d, count%d, Wrong block size!\n" to
// standard output for a count other than `expectedCount` (and goes on); average =
// (sum x areaFactor) >> 20; entropy = sum over the bins of the entropy table read on the
// 10-bit scale at the bin's share min(1023, max(0, (bin x areaFactor) >> 10)); then the
// histogram becomes cumulative.
void summariseBlocks(BlockStatistics& statistics, int bins, int32_t areaFactor, int32_t expectedCount,
                     const int32_t* entropyTable, const SegmentScale& scale10);

// The cumulative histogram in 1024ths of the block: min(1023, (bin x areaFactor) >> 10).
void normaliseCumulative(const BlockRecord& block, int bins, int32_t areaFactor, int32_t* normalised);

// (c[k-1] + 2 c[k] + c[k+1]) >> 2 for the interior bins 1..bins-2; the end bins keep
// their values.
void smoothInterior(const int32_t* c, int bins, int32_t* smoothed);

// The neighbourhood of block (m, n): the 3 x 3 blocks around it, each index limited to
// the grid (a border block counts itself or its border neighbours more than once).
// With w = mergeWeight (128 = the neighbourhood alone), per bin
//   large[k] = (sum of the nine normalised[k]) x 14 >> 7 (roughly their mean),
//   merged[k] = (own[k] (128 - w) + w large[k]) >> 7 for k >= 1, merged[0] = large[0];
// returns the merged entropy ((128 - w) own + w ((sum of the nine entropies x 14) >> 7)) >> 7.
// `normalised` holds kMaxHistogramBins values per block.
int32_t mergeNeighbourhood(const int32_t (*normalised)[kMaxHistogramBins], const BlockStatistics& statistics,
                           int m, int n, int bins, int32_t mergeWeight, int32_t* large, int32_t* merged);

// Where the block reads its strength table: ((mergedEntropy x (base - ((average x slope)
// >> 10))) >> 10) limited to 0..1023. Darker blocks get a larger factor.
int32_t entropyIndex(int32_t mergedEntropy, int32_t average, int32_t baseEntropy, int32_t slopeEntropy);

}  // namespace algmod::drcbayer
