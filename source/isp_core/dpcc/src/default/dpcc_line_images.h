// Defect-pixel cluster correction (Dpcc, 0x2900-0x2960): the five line images - the frame at
// five row delays, as the hardware's line buffers hand it to the denoise pre-filter - and the
// row-advanced lens-shading gain image.
//
// For 0 <= y <= h - 5, row y + 2 of line images 0 .. 4 holds input rows y + 4 .. y; row y + 2
// of line image 4 is input row y for every y. Rows taken from the input keep the top 12 of 16
// bits (sample AND 0xFFF0).
#pragma once

#include "isp_core/dpcc/src/default/dpcc_frame.h"
#include "vpp_core/image_component.h"

namespace algmod::dpcc {

// Line image 0: input rows 2, 3, ... h - 1, then the last two rows repeated by parity.
// Line image 1: input row 1, then line image 0 one row later.
void fillLeadingLineImages(const ImageComponent& input, int frameHeight, ImageComponent& line0,
                           ImageComponent& line1);

// Line image 2 with processing on: the corrected frame, (12-bit value) << 4, all padded rows.
void fillCorrectedLineImage(const WorkPlanes& planes, ImageComponent& line2);

// Line image 2 with processing off: input row 0, then line image 1 one row later.
void fillUncorrectedLineImage(const ImageComponent& input, int frameHeight, const ImageComponent& line1,
                              ImageComponent& line2);

// Line image 3: input row 1, then line image 2 one row later; line image 4: input row 0,
// then line image 3 one row later.
void fillTrailingLineImages(const ImageComponent& input, int frameHeight, const ImageComponent& line2,
                            ImageComponent& line3, ImageComponent& line4);

// The gain image two rows ahead: every output sample (border included) starts at 1.0, that is
// 1 << (depth - 2), then output row k - 2 = input row k for k = 2 .. input rows - 1. Rows or
// columns that the output does not have are left out.
void forwardGainRows(const ImageComponent& gainInput, ImageComponent& gainOutput);

}  // namespace algmod::dpcc
