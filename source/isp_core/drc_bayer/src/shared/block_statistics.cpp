// Bayer tone mapping (DrcBayer): the block passes both builds share.
#include "isp_core/drc_bayer/src/shared/block_statistics.h"

#include <cstdio>
#include <cstring>

#include "isp_core/drc_bayer/src/shared/wdr3_arith.h"

namespace algmod::drcbayer {
namespace {

// Turns each block's pixel sum and histogram into an average, an entropy and a cumulative
// histogram merged with the surrounding blocks. summariseBlocks comes first and runs once per
// measured frame, because it overwrites the bin counts with running sums. normaliseCumulative
// scales those sums, and mergeNeighbourhood combines the smoothed results with the stored
// entropies.
constexpr int32_t limitTo(int32_t value, int32_t lo, int32_t hi) { return value < lo ? lo : (value > hi ? hi : value); }

// Weights of the neighbourhood merge: 14 / 128 is roughly one ninth.
constexpr int32_t kNeighbourhoodScale = 14;
constexpr int kMergeShift = 7;  // merge weights are 128 = 1.0

}  // namespace

// The statistics pass adds to what the records hold, so without clearing, an earlier frame's sums
// would carry over.
void clearBlockStatistics(BlockStatistics& statistics) { std::memset(&statistics, 0, sizeof statistics); }

void summariseBlocks(BlockStatistics& statistics, int bins, int32_t areaFactor, int32_t expectedCount,
                     const int32_t* entropyTable, const SegmentScale& scale10) {
    for (int b = 0; b < kBlockCount; ++b) {
        BlockRecord& block = statistics.blocks[b];
        // A mismatch is only reported; the block is still scaled by the area factor passed in.
        if (block.count != expectedCount)
            std::printf("m%d, n%d, count%d, Wrong block size!\n", b / kBlocksPerSide, b % kBlocksPerSide,
                        block.count);
        // Mean of the 10-bit values: area factor is 2^20 / pixels.
        block.average = wrap32(int64_t{block.sum} * areaFactor) >> 20;
        int32_t entropy = 0;
        for (int k = 0; k < bins; ++k) {
            // The bin's share of the block in 1024ths: 990 of 1980 pixels with factor 529 give
            // 523710 >> 10 = 511.
            const int32_t share = limitTo(wrap32(int64_t{block.bins[k]} * areaFactor) >> 10, 0, kNormalisedMax);
            entropy = wrap32(int64_t{entropy} + segmentInterpolate(entropyTable, scale10, share));
        }
        block.entropy = entropy;
        // Must follow the entropy loop, which needs separate counts: 3, 5, 2 become 3, 8, 10.
        for (int k = 1; k < bins; ++k) block.bins[k] = wrap32(int64_t{block.bins[k]} + block.bins[k - 1]);
    }
}

// Needs the running sums of summariseBlocks. As the area factor is rounded down, a full block can
// end just short of 1024: 1980 x 529 >> 10 = 1022.
void normaliseCumulative(const BlockRecord& block, int bins, int32_t areaFactor, int32_t* normalised) {
    for (int k = 0; k < bins; ++k) {
        const int32_t share = wrap32(int64_t{block.bins[k]} * areaFactor) >> 10;
        normalised[k] = share < kNormalisedMax ? share : kNormalisedMax;
    }
}

// The buffers must differ, since c[k - 1] is read after smoothed[k - 1] is written. Values 100,
// 200, 400 give 900 >> 2 = 225 in the middle.
void smoothInterior(const int32_t* c, int bins, int32_t* smoothed) {
    smoothed[0] = c[0];
    for (int k = 1; k < bins - 1; ++k) smoothed[k] = (c[k - 1] + 2 * c[k] + c[k + 1]) >> 2;
    smoothed[bins - 1] = c[bins - 1];
}

int32_t mergeNeighbourhood(const int32_t (*normalised)[kMaxHistogramBins], const BlockStatistics& statistics,
                           int m, int n, int bins, int32_t mergeWeight, int32_t* large, int32_t* merged) {
    int32_t sums[kMaxHistogramBins] = {};
    int32_t entropySum = 0;
    for (int mm = m - 1; mm <= m + 1; ++mm)
        for (int nn = n - 1; nn <= n + 1; ++nn) {
            // Limiting the index keeps nine terms at the border: the corner block enters its own
            // sum four times.
            const int idx = clampedBlockIndex(mm, nn);
            for (int k = 0; k < bins; ++k) sums[k] += normalised[idx][k];
            entropySum = wrap32(int64_t{entropySum} + statistics.blocks[idx].entropy);
        }
    const int own = kBlocksPerSide * m + n;
    const int32_t keep = (1 << kMergeShift) - mergeWeight;
    // Nine equal values of 1000 give 9000 x 14 >> 7 = 984, slightly under their mean.
    for (int k = 0; k < bins; ++k) large[k] = (sums[k] * kNeighbourhoodScale) >> kMergeShift;
    merged[0] = large[0];
    for (int k = 1; k < bins; ++k)
        merged[k] = wrap32(int64_t{normalised[own][k]} * keep + int64_t{mergeWeight} * large[k]) >> kMergeShift;
    const int32_t neighbourhoodEntropy = wrap32(int64_t{entropySum} * kNeighbourhoodScale) >> kMergeShift;
    return wrap32(int64_t{keep} * statistics.blocks[own].entropy + int64_t{mergeWeight} * neighbourhoodEntropy) >>
           kMergeShift;
}

// Brighter blocks get a smaller factor, hence a lower index. With base 716, slope 204 and average
// 512 the factor is 716 - 102 = 614, and a merged entropy of 800 gives 479.
int32_t entropyIndex(int32_t mergedEntropy, int32_t average, int32_t baseEntropy, int32_t slopeEntropy) {
    const int32_t factor = wrap32(int64_t{baseEntropy} - (wrap32(int64_t{average} * slopeEntropy) >> 10));
    return limitTo(wrap32(int64_t{mergedEntropy} * factor) >> 10, 0, kNormalisedMax);
}

}  // namespace algmod::drcbayer
