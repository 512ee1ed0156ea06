// White-balance gain (Awb_gain): green equilibration, which moves each green sample halfway
// towards the other green population's estimate in flat areas where the two disagree.
#pragma once

#include <cstdint>
#include <vector>

#include "vpp_core/image_component.h"

namespace algmod::awbgain {

constexpr int kGreenBorder = 4;  // samples added on every side of the plane

// The plane extended by 4 samples on every side, (width + 8) x (height + 8) row-major:
// border rows 0-3 repeat image rows 0, 1, 0, 1 and the rows below the image repeat rows
// height - 2, height - 1; columns alike. This keeps the Bayer phase for even sizes.
std::vector<int32_t> extendPlane(const ImageComponent& plane);

// The image row (or column) that extended row i holds, for an image of `size` rows.
int extendedSource(int i, int size);

// Green equilibration of an extended buffer of columns x rows samples of `bits` bits:
// destination := source, then each green in rows 4 .. rows - 5 and columns 4 .. columns - 7
// whose area is flat while the greens disagree (threshold `threshold`) becomes the halfway
// value between it and the other green's estimate. Single-precision throughout.
void greenEquilibrate(const int32_t* source, int32_t* destination, int columns, int rows, int bits, int pattern,
                      float threshold);

}  // namespace algmod::awbgain
