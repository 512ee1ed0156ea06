// 2-D block-matching denoise (2DNR): the block filter, a pure function of one 8x8 block and
// its 32x32 search window (the block lies 12 pixels inside the window on every side).
//
// Candidates are the 13 x 13 window offsets (dy, dz) = 0, 2, ..., 24; (12, 12) is the block
// itself. A candidate's difference is the sum of the 16 absolute differences of 2x2 cell
// means of the pregamma luma, shifted right by 4; its weight comes from the weight curve.
// Only the centre row (row 4) of the filtered block reaches the frame, so only that row of
// each candidate is summed.
#pragma once

#include <cstdint>

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

namespace algmod::dnr2d {

constexpr int kWindowSize = 32;
constexpr int kWindowCells = kWindowSize / 2;   // 16 x 16 cells at even window offsets
constexpr int kCandidateSteps = 13;             // offsets 0, 2, ..., 24 in each direction
constexpr int kBlockOffsetInWindow = 12;
constexpr int kBlockCentreRow = 4;
constexpr int kRowSamples = kBlockSize * 3;     // one block row, interleaved R, G, B
// The differences of one candidate row are computed 16 side by side (13 real ones), so a
// cell row carries 4 entries of padding past its 16 cells.
constexpr int kCandidateLanes = 16;
constexpr int kCellRowLength = kWindowCells + 4;

// What one block sees of its window (the block's private copy).
struct BlockWindow {
    // Pregamma luma 2x2 cell mean (12 bits) whose top-left corner is window pixel (2i, 2j);
    // entries 16..19 of a row are padding, zero.
    uint16_t cells[kWindowCells][kCellRowLength];
    // Window rows 4, 6, ..., 28 (the centre rows of the candidates), interleaved R, G, B.
    uint16_t centreRows[kCandidateSteps][kWindowSize * 3];
};

// Weighted sums of the candidates' centre rows and the sum of their weights.
struct FilteredRow {
    uint64_t sums[kRowSamples];  // tap j, channel k at 3 j + k
    uint64_t weightSum;
};

FilteredRow filterBlock(const BlockWindow& window, const WeightCurve& curve);

// The filtered row as four times the weighted mean (64-bit division, truncating); the
// weight sum is never 0, since the block itself is a candidate of weight 4095.
void normaliseRow(const FilteredRow& row, int32_t out[kRowSamples]);

}  // namespace algmod::dnr2d
