// 2-D block-matching denoise (2DNR): the row passes, one parallel loop per frame.
//
// Pass r filters the blocks whose centre row is image row r: block x (x = 0, 4, 8, ...)
// covers columns x-4 .. x+3 with the overlap-add taps 128 ... 896, so every column
// receives the two blocks 4*floor(c/4) and 4*floor(c/4)+4 whose taps add up to 1024.
// A pass writes only its own output row, so the passes run in one parallel loop over rows,
// each thread with its own row accumulator and block buffers and no lock: the result is
// the same for any number of threads.
#pragma once

#include <cstdint>

#include "isp_core/denoise_2d/src/v3/denoise_2d_block_filter.h"
#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"
#include "vpp_core/unwritten_growth.h"

namespace algmod::dnr2d {

// Filters the interleaved 12-bit RGB frame `rgb` (width x height) into `denoised` (same
// layout): every sample becomes (row accumulator >> 12) with the accumulator holding 4096
// times the overlap-added filtered value, kept to 16 bits. Every sample of `denoised` is
// written, so it needs no clearing beforehand.
void runRowPasses(const uint16_t* rgb, int width, int height, const WeightCurve& curve, uint16_t* denoised);

// The block filter's inputs of every pass of one frame, computed once: the pregamma luma cell
// means, split by cell column parity, and the RGB samples, split by channel and column phase,
// each for every block column (padded to whole groups of kBlockLanes) with coordinates
// clamped into the frame.
class PassPlanes {
public:
    PassPlanes(const uint16_t* rgb, int width, int height);
    PassInputs inputsOf(int r) const;
    int blocks() const { return blocks_; }

private:
    int width_, height_, blocks_;
    int stride_;  // entries of one plane row
    // Filled whole by the constructor, so taken without clearing.
    UnwrittenVector<uint16_t> cells_;    // cell row (image row - 16) x parity
    UnwrittenVector<uint16_t> samples_;  // image row x channel x column phase
};

// Block columns of a frame `width` wide: x = 0, 4, ..., up to the first multiple of 4 at or
// past the width, so the last columns of a width that is no multiple of 4 get both blocks.
inline int blockColumns(int width) { return (width + 3) / 4 + 1; }

}  // namespace algmod::dnr2d
