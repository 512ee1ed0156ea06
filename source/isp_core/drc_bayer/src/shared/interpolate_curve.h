// Curve lookup of the Bayer dynamic-range stages (used by the 2-D denoise of both builds):
// piecewise-linear interpolation in an n-point curve with rounding and a clip to `bits` bits.
#pragma once

#include <cstdint>

namespace algmod {

// Segment i is the first with x < xs[i + 1] (unsigned comparison), at most n - 2, so an x
// at or beyond xs[n - 2] uses the last segment. In signed 32-bit arithmetic, with
// y0 = ys[i] masked to `bits` bits, y1 = ys[i + 1] masked to bits + 1 bits, d = y1 - y0 and
// g = +1 when d > 0, else -1:
//   r = (2 y0 + g (((d g (x - xs[i]) 64) / (xs[i + 1] - xs[i])) >> 5) + 1) >> 1
// (division truncating toward zero, arithmetic shifts). The result is 0 for r < 0,
// 2^bits - 1 when r has bit `bits` set, else r.
// A segment of zero width contributes no slope (r = y0); a curve of one point gives its
// y0, of none 0. `bits` is taken within 1..30.
int interpolateCurve(const uint32_t* xs, const uint32_t* ys, uint32_t x, int n, int bits);

}  // namespace algmod
