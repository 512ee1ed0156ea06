// Dynamic-range compression (Drc, no registers): block selection, block weights and fusion.
#include "isp_core/drc/src/default/drc_fusion.h"

#include <algorithm>
#include <cstdlib>

namespace algmod::drc {
namespace {

// Compresses dynamic range by splitting each sample into several exposures and blending them by
// block on a 64 x 32 grid. Block selection histograms the exposures and keeps the index of the
// flattest one per block, weight building spreads those choices over the other blocks, and fusion
// splits each sample again, interpolates between the codes that neighbouring blocks' weights give
// and maps the result back to 20 bits. The three steps run in that order and need the same grid,
// plan and tables; no state is kept between calls.
constexpr int kKernelRows = 8;     // |dy| 0..7
constexpr int kKernelColumns = 9;  // |dx| 0..8
constexpr int32_t kWeightKernel[kKernelRows][kKernelColumns] = {
    {128, 73, 42, 24, 13, 8, 4, 2, 1}, {73, 58, 37, 22, 13, 7, 4, 2, 1}, {42, 37, 26, 17, 10, 6, 3, 2, 1},
    {24, 22, 17, 12, 8, 5, 3, 1, 1},   {13, 13, 10, 8, 5, 3, 2, 1, 1},   {8, 7, 6, 5, 3, 2, 1, 1, 1},
    {4, 4, 3, 3, 2, 1, 1, 1, 1},       {2, 2, 2, 1, 1, 1, 1, 1, 1},
};

constexpr int kBinShift = 7;      // 4096 codes into 32 bins, rounded
constexpr int kFinalShift = 8;    // 12-bit result back to 20 bits
// With an absurd (negative) bri the fused value may leave any sensible range; limiting it
// keeps the interpolation products inside 64 bits.
constexpr int64_t kFusedLimit = int64_t{1} << 32;

// Fused code of one block's weights for one sample's exposures. A block whose weights sum to
// 0 (bri 0 and only exposures 0 and 1 selected nearby) takes exposure 0.
int64_t fused(const BlockWeights& b, const int32_t (&e)[kExposures]) {
    if (b.sum == 0) return e[0];
    // With non-negative weights this is a weighted mean, so it stays between the smallest and
    // largest exposure and the limit below has no effect.
    const int64_t numerator = e[0] * b.w[0] + e[1] * b.w[1] + e[2] * b.w[2] + e[3] * b.w[3];
    return std::clamp(numerator / b.sum, -kFusedLimit, kFusedLimit);
}

}  // namespace

// The lowest score wins and a tie goes to the higher index: scores 5, 3, 3, 9 select exposure 2.
int selectExposure(const int64_t (&scores)[kExposures]) {
    int best = 0;
    for (int k = 1; k < kExposures; ++k)
        if (scores[k] <= scores[best]) best = k;
    return best;
}

// Mean absolute deviation from the target over the 32 bins, rounded half up; 0 is a perfectly flat
// histogram.
int64_t histogramScore(const int64_t (&bins)[kHistogramBins], int64_t target) {
    int64_t sum = 0;
    for (int64_t count : bins) sum += std::llabs(count - target);
    return (sum + 16) / 32;
}

// Distances beyond the table reuse its last row or column, whose entries reach 1 but not 0, so
// every block adds to the sums of every other block however far apart they are.
int32_t weightKernel(int dy, int dx) {
    return kWeightKernel[std::min(std::abs(dy), kKernelRows - 1)][std::min(std::abs(dx), kKernelColumns - 1)];
}

// Division drops the remainder: 1920 x 1080 gives 30 x 33 blocks and leaves 24 rows below the
// grid. A frame too small gives a size of 0, which fusion would divide by, so usable() must be
// checked first.
BlockGrid blockGrid(int frameWidth, int frameHeight) { return {frameWidth / kBlockColumns, frameHeight / kBlockRows}; }

std::vector<int> selectBlockExposures(const ImageComponent& input, const BlockGrid& grid, const ExposurePlan& plan,
                                      const CurveTables& tables) {
    std::vector<int> selection(kBlockRows * kBlockColumns);
    // Only every second row is counted, so an even spread over 32 bins is about area / 64 per bin;
    // a 30 x 33 block gives (990 + 128) >> 6 = 17.
    const int64_t target = (grid.area() + 128) >> 6;
    for (int bi = 0; bi < kBlockRows; ++bi)
        for (int bj = 0; bj < kBlockColumns; ++bj) {
            int64_t bins[kExposures][kHistogramBins] = {};
            const int firstRow = bi * grid.height, firstColumn = bj * grid.width;
            for (int y = firstRow; y < firstRow + grid.height; y += 2) {
                const int32_t* row = input.getPixel(firstColumn, y);
                for (int x = 0; x < grid.width; ++x) {
                    int32_t e[kExposures];
                    exposures(plan, tables, row[x], e);
                    // Rounding sends codes from 4032 up to bin 32, which the limit folds into bin
                    // 31.
                    for (int k = 0; k < kExposures; ++k) ++bins[k][std::min((e[k] + 64) >> kBinShift, kHistogramBins - 1)];
                }
            }
            int64_t scores[kExposures];
            for (int k = 0; k < kExposures; ++k) scores[k] = histogramScore(bins[k], target);
            selection[bi * kBlockColumns + bj] = selectExposure(scores);
        }
    return selection;
}

std::vector<BlockWeights> buildBlockWeights(const std::vector<int>& selection, int bri) {
    // A bri of 3 gives factors 3, 2, 1, 1; a bri of 0 removes exposures 0 and 1 from the sums.
    const int64_t factor[kExposures] = {bri, (int64_t{bri} + 1) >> 1, 1, 1};
    std::vector<BlockWeights> weights(kBlockRows * kBlockColumns);
    for (int i = 0; i < kBlockRows; ++i)
        for (int j = 0; j < kBlockColumns; ++j) {
            // Kernel sums per selected exposure, then the exposure's factor once.
            int64_t kernelSum[kExposures] = {};
            for (int bi = 0; bi < kBlockRows; ++bi)
                for (int bj = 0; bj < kBlockColumns; ++bj)
                    kernelSum[selection[bi * kBlockColumns + bj]] += weightKernel(i - bi, j - bj);
            BlockWeights& b = weights[i * kBlockColumns + j];
            b.sum = 0;
            for (int k = 0; k < kExposures; ++k) {
                b.w[k] = kernelSum[k] * factor[k];
                b.sum += b.w[k];
            }
        }
    return weights;
}

void fuseExposures(const ImageComponent& input, ImageComponent& output, const BlockGrid& grid,
                   const ExposurePlan& plan, const CurveTables& tables, const std::vector<BlockWeights>& weights) {
    const int64_t bw = grid.width, bh = grid.height, area = grid.area();
    auto block = [&](int row, int column) -> const BlockWeights& { return weights[row * kBlockColumns + column]; };
    for (int y = 0; y < input.getHeight(); ++y) {
        const int32_t* in = input.getPixel(0, y);
        int32_t* out = output.getPixel(0, y);
        const int by = std::min(y / grid.height, kBlockRows - 1);
        // Offsets from the block's two edges, adding up to its height. In leftover rows dy1 can go
        // negative, but those rows fall in the last block row, whose branch uses neither; columns
        // work alike.
        const int64_t dy0 = y - by * bh, dy1 = (by + 1) * bh - y;
        for (int x = 0; x < input.getWidth(); ++x) {
            int32_t e[kExposures];
            exposures(plan, tables, in[x], e);
            const int bx = std::min(x / grid.width, kBlockColumns - 1);
            const int64_t dx0 = x - bx * bw, dx1 = (bx + 1) * bw - x;
            const bool edgeColumn = bx == 0 || bx == kBlockColumns - 1;
            // Column 62 serves the right edge because interpolation in block 62 ends on its own
            // weights, so the two meet without a step.
            const int column = bx == 0 ? 0 : kBlockColumns - 2;  // block column 63 is never used
            int64_t r;
            if (by == 0 || by == kBlockRows - 1) {
                const int row = by == 0 ? 0 : kBlockRows - 2;  // block row 31 is never used
                if (edgeColumn)
                    r = fused(block(row, column), e);
                else
                    r = (fused(block(row, bx - 1), e) * dx1 * bh + fused(block(row, bx), e) * dx0 * bh + area / 2) / area;
            } else if (edgeColumn) {
                r = (fused(block(by - 1, column), e) * dy1 * bw + fused(block(by, column), e) * dy0 * bw + area / 2) / area;
            } else {
                // At a block's top left corner the result is wholly the block up and left,
                // shifting to the block itself towards the opposite corner. With width 30, x = 70
                // has dx0 = 10 and dx1 = 20: two thirds block column 1, one third column 2.
                r = (fused(block(by - 1, bx - 1), e) * dy1 * dx1 + fused(block(by - 1, bx), e) * dy1 * dx0 +
                     fused(block(by, bx - 1), e) * dy0 * dx1 + fused(block(by, bx), e) * dy0 * dx0 + area / 2) /
                    area;
            }
            // Keeps the table index valid even when a negative bri pushes the blend out of range.
            const int32_t code = static_cast<int32_t>(std::clamp<int64_t>(r, 0, kCodeMax));
            out[x] = std::min(tables.inverse[code] << kFinalShift, kSampleMax);
        }
    }
}

}  // namespace algmod::drc
