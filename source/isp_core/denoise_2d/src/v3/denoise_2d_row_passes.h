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

#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

namespace algmod::dnr2d {

// Filters the interleaved 12-bit RGB frame `rgb` (width x height) into `denoised` (same
// layout): every sample becomes (row accumulator >> 12) with the accumulator holding 4096
// times the overlap-added filtered value.
void runRowPasses(const uint16_t* rgb, int width, int height, const WeightCurve& curve, uint16_t* denoised);

// Block columns of a frame `width` wide: x = 0, 4, ..., up to the first multiple of 4 at or
// past the width, so the last columns of a width that is no multiple of 4 get both blocks.
inline int blockColumns(int width) { return (width + 3) / 4 + 1; }

}  // namespace algmod::dnr2d
