// 2-D block-matching denoise (2DNR): the block filter, a pure function of a row pass's
// inputs that filters kBlockLanes neighbouring blocks at once, one block per vector lane.
//
// A block's 32x32 search window starts 16 pixels before its column and 16 rows above its
// pass (the block lies 12 pixels inside the window on every side). Candidates are the
// 13 x 13 window offsets (dy, dz) = 0, 2, ..., 24; (12, 12) is the block itself. A
// candidate's difference is the sum of the 16 absolute differences of 2x2 cell means of the
// pregamma luma, shifted right by 4; its weight comes from the weight curve. Only the centre
// row (row 4) of the filtered block reaches the frame, so only that row of each candidate is
// summed.
//
// All sums are integers that cannot overflow (see filterBlocks), so summing the blocks side
// by side gives each block exactly its own result.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

namespace algmod::dnr2d {

constexpr int kWindowSize = 32;
constexpr int kWindowCells = kWindowSize / 2;   // 16 x 16 cells at even window offsets
constexpr int kCandidateSteps = 13;             // offsets 0, 2, ..., 24 in each direction
constexpr int kBlockOffsetInWindow = 12;
constexpr int kBlockCentreRow = 4;
constexpr int kRowSamples = kBlockSize * 3;     // one block row, interleaved R, G, B
constexpr int kBlockLanes = 16;                 // blocks filtered side by side
// Lane entries a block's window reads past its own: cells m .. m + 7 (cell columns 2m ..
// 2m + 15) and samples m .. m + 7 of each column phase (columns 4m - 16 .. 4m + 15).
constexpr int kWindowReach = 8;
constexpr int kLargestDifference = (16 * 4095) >> 4;  // 16 cell differences of 12 bits, >> 4

// The weight of every scaled difference, looked up instead of computed per candidate.
struct WeightLookup {
    explicit WeightLookup(const WeightCurve& curve);
    uint16_t byDifference[kLargestDifference + 1];
};

// What the blocks of one row pass read, laid out so that block b's value sits at entry b
// (consecutive blocks in consecutive entries). Block b covers columns 4b - 4 .. 4b + 3.
struct PassInputs {
    // Window cell row i (image rows r - 16 + 2i and the next): the cells with an even and
    // with an odd cell column; entry m of parity q is the cell whose left column is
    // 4m + 2q - 16.
    const uint16_t* cells[kWindowCells][2];
    // The centre rows of the candidate rows ci (image row r - 12 + 2 ci), per channel and
    // column phase p: entry m is the sample of column 4m + p - 16.
    const uint16_t* centreRows[kCandidateSteps][3][4];
};

// Weighted sums of the candidates' centre rows and the sum of their weights, lane l for
// block first + l.
struct FilteredRows {
    uint64_t sums[kRowSamples][kBlockLanes];  // tap j, channel k at 3 j + k
    uint32_t weightSum[kBlockLanes];
};

// Filters blocks first .. first + kBlockLanes - 1 of a pass; every entry up to
// first + kBlockLanes - 1 + kWindowReach of the inputs must be readable. Takes the widest
// vector code the processor runs.
void filterBlocks(const PassInputs& pass, int first, const WeightLookup& weights, FilteredRows& out);

// Every vector code of filterBlocks this processor runs, the widest first: each gives the
// same sums (for the tests).
using BlockFilterKernel = void (*)(const PassInputs&, int, const WeightLookup&, FilteredRows&);
std::vector<BlockFilterKernel> blockFilterKernels();

// Lane l's filtered row as four times the weighted mean (64-bit division, truncating); the
// weight sum is never 0, since the block itself is a candidate of weight 4095.
void normaliseRow(const FilteredRows& rows, int lane, int32_t out[kRowSamples]);

}  // namespace algmod::dnr2d
