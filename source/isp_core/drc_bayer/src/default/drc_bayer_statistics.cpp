// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): statistics pass and block curves.
#include "isp_core/drc_bayer/src/default/drc_bayer_statistics.h"

#include <cstddef>
#include <cstdio>
#include <memory>

#include "isp_core/common/parallel_rows.h"

namespace algmod::drcbayer {
namespace {

constexpr int32_t kFullStrength = 1024;  // strength 1024: the equalised histogram alone

// Block pass 2 for one block: the normalised cumulative histogram, smoothed. A block whose
// histogram rises over more than WDR4_flat_thr bins gets the 1-2-1 filter; a flat block
// keeps more of its own value: (H fs + 4 (left + right)) / (fs + 8).
void smoothBlock(const BlockRecord& block, const Wdr3Frame& frame, int32_t* smoothed) {
    int32_t hs[kCurvePoints];
    normaliseCumulative(block, kCurvePoints, frame.params.m_wdr3_block_area_factor, hs);
    int low = kCurvePoints - 1, high = 0;
    for (int k = kCurvePoints - 1; k >= 0; --k)
        if (hs[k] > 1) low = k;
    for (int k = 0; k < kCurvePoints; ++k)
        if (hs[k] < 1021) high = k + 1;
    if (high - low > frame.tuning.flatThreshold) {
        smoothInterior(hs, kCurvePoints, smoothed);
        return;
    }
    const int32_t fs = frame.tuning.flatStrength;
    const int64_t divisor = int64_t{fs} + 8;
    smoothed[0] = hs[0];
    smoothed[kCurvePoints - 1] = hs[kCurvePoints - 1];
    for (int k = 1; k < kCurvePoints - 1; ++k) {
        const int32_t numerator = wrap32(int64_t{hs[k]} * fs + 4 * (int64_t{hs[k - 1]} + hs[k + 1]));
        // A flat strength of -8 weighs the bins to a sum of 0: the bin is left unsmoothed
        // instead of dividing by zero.
        smoothed[k] = divisor == 0 ? hs[k] : wrap32(numerator / divisor);
    }
}

// The statistics pass over one row: its grey values, and its counted pixels added to the
// blocks of its block row and to the frame sums.
struct RowMeasure {
    const Wdr3Frame& frame;
    const SamplePlane& input;
    SegmentScale scale20;
    int32_t mix;

    void row(int32_t y, int32_t* greyRow, BlockRecord* blockRow, int64_t& frameSum, int64_t& frameSumSquares) const {
        const BlockAxis& columns = frame.grid.columns;
        const WindowRows window = windowRows(input, y);
        const bool rowCounted = frame.grid.rows.counted(y);
        for (int32_t x = 0; x < input.width; ++x) {
            const uint32_t v = greyValue(frame, window, input.width, x);
            greyRow[x] = static_cast<int32_t>(v >> 10);  // the image's declared 10 bits
            if (!rowCounted || !columns.counted(x)) continue;
            const int64_t mixed = mixedValue(v, mix, frame.tables);
            const int32_t a = static_cast<int32_t>(mixed >> 10);  // 10-bit scale
            BlockRecord& block = blockRow[columns.block[static_cast<size_t>(x)]];
            block.sum = wrap32(int64_t{block.sum} + a);
            block.count += 1;
            frameSum += a;
            frameSumSquares += wrap32(int64_t{a} * a);
            block.bins[segmentIndex(scale20, mixed)] += 1;  // bin 0 never counts
        }
    }
};

}  // namespace

uint32_t greyValue(const Wdr3Frame& frame, const WindowRows& rows, int32_t width, int32_t x) {
    uint32_t s[4];
    sortedWindow(rows, x, width, frame.inputBits, frame.workBits, s);
    return weightedWindow(s, frame.params.m_wdr3_value_weight, frame.params.m_wdr3_value_shift);
}

FrameStatistics measureFrame(const Wdr3Frame& frame, const SamplePlane& input, ImageComponent& grey,
                             BlockStatistics& statistics) {
    const RowMeasure measure{frame, input, frame.tables.scale20(), mixStrength(frame.tuning)};
    const BlockAxis& rows = frame.grid.rows;
    const int32_t height = input.height;
    int64_t frameSum = 0, frameSumSquares = 0;
    // The rows of one block row add only to that row's blocks, so the block rows go to the
    // team whole; every sum is an integer one, the same in any order.
    const bool parallel = worthParallel(static_cast<size_t>(input.width) * height, 8);
#pragma omp parallel for if (parallel) schedule(dynamic, 1) reduction(+ : frameSum, frameSumSquares)
    for (int32_t m = 0; m < kBlocksPerSide; ++m) {
        BlockRecord* blockRow = statistics.blocks + kBlocksPerSide * m;
        for (int32_t y = 0; y < height; ++y)
            if (rows.block[static_cast<size_t>(y)] == m)
                measure.row(y, grey.getPixel(0, y), blockRow, frameSum, frameSumSquares);
    }
    statistics.frameSum = frameSum;
    statistics.frameSumSquares = frameSumSquares;
    return {frameSum >> 10, frameSumSquares >> 20};
}

void buildBlockCurves(const Wdr3Frame& frame, BlockStatistics& statistics) {
    const Wdr3Params& p = frame.params;
    const Wdr3Tables& t = frame.tables;
    summariseBlocks(statistics, kCurvePoints, p.m_wdr3_block_area_factor, p.m_wdr3_block_width * p.m_wdr3_block_height,
                    t.entropy.data(), t.scale10());

    auto smoothed = std::make_unique<int32_t[][kMaxHistogramBins]>(kBlockCount);
    for (int b = 0; b < kBlockCount; ++b) smoothBlock(statistics.blocks[b], frame, smoothed[b]);

    // Every block reads its neighbours' pass-2 values: the curves go to separate storage.
    auto curves = std::make_unique<int32_t[][kCurvePoints]>(kBlockCount);
    auto mergedEntropies = std::make_unique<int32_t[]>(kBlockCount);
    for (int m = 0; m < kBlocksPerSide; ++m)
        for (int n = 0; n < kBlocksPerSide; ++n) {
            const int b = kBlocksPerSide * m + n;
            int32_t large[kMaxHistogramBins], merged[kMaxHistogramBins];
            const int32_t mergedEntropy =
                mergeNeighbourhood(smoothed.get(), statistics, m, n, kCurvePoints, p.m_wdr3_merge_weight, large, merged);
            const int32_t e = entropyIndex(mergedEntropy, statistics.blocks[b].average, p.m_wdr3_pixel_base_entropy,
                                           p.m_wdr3_pixel_slope_entropy);
            int32_t strength = wrap32(int64_t{segmentInterpolate(t.gammaDown.data(), t.scale10(), e)} +
                                      frame.tuning.contrast);
            if (strength > kFullStrength) strength = kFullStrength;  // no lower limit
            // Curve on the 20-bit scale: the merged histogram (1024ths) blended with gamma-up.
            for (int k = 0; k < kCurvePoints; ++k)
                curves[b][k] = wrap32(int64_t{shiftLeft32(merged[k], 10)} * strength +
                                      int64_t{kFullStrength - strength} * t.gammaUp[k]) >>
                               10;
            mergedEntropies[b] = mergedEntropy;
        }
    for (int b = 0; b < kBlockCount; ++b) {
        for (int k = 0; k < kCurvePoints; ++k) statistics.blocks[b].bins[k] = curves[b][k];
        statistics.blocks[b].mergedEntropy = mergedEntropies[b];
    }
}

FrameStatistics computeBlockStatistics(const Wdr3Frame& frame, const SamplePlane& input, ImageComponent& grey,
                                       BlockStatistics& statistics) {
    const FrameStatistics result = measureFrame(frame, input, grey, statistics);
    std::printf("avg = %d std = %d\n", static_cast<int32_t>(static_cast<uint32_t>(result.average)),
                static_cast<int32_t>(static_cast<uint32_t>(result.deviation)));
    buildBlockCurves(frame, statistics);
    return result;
}

}  // namespace algmod::drcbayer
