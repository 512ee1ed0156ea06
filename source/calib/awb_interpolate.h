// White-balance firmware: piecewise-linear curve lookup over the calibration curves.
#pragma once

#include <cstdint>

// Looks `x` up on the curve (xs, ys) of `count` points with ascending abscissas:
//  - below xs[0]: ys[0] and status 6; above xs[count-1]: ys[count-1] and status 6;
//  - otherwise the segment k with xs[k] <= x < xs[k+1] (the last one when x is the last
//    abscissa) gives (ys[k+1] - ys[k]) / (xs[k+1] - xs[k]) * (x - xs[k]) + ys[k], status 0.
// A single point, and a segment of zero width at the last point, give the point's ordinate.
// A curve of no points (or null arrays) gives 13 and leaves *y alone.
int awbInterpolate(float x, const float* xs, const float* ys, uint16_t count, float* y);
