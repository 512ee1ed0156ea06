// White-balance firmware: piecewise-linear curve lookup.
#include "calib/awb_interpolate.h"

#include "calib/calib_db_store.h"

int awbInterpolate(float x, const float* xs, const float* ys, uint16_t count, float* y) {
    if (count == 0 || xs == nullptr || ys == nullptr || y == nullptr) return kCalibDbInvalidArgument;
    const int last = count - 1;
    if (x < xs[0]) {
        *y = ys[0];
        return kCalibDbOutOfRange;
    }
    if (x > xs[last]) {
        *y = ys[last];
        return kCalibDbOutOfRange;
    }
    // Here xs[0] <= x <= xs[last]; at the last abscissa the last segment is used. One point,
    // or a last segment of zero width, gives the last ordinate: nothing is divided by zero
    // and no point before the first is read.
    if (x == xs[last] && (last == 0 || xs[last] - xs[last - 1] == 0.0f)) {
        *y = ys[last];
        return kCalibDbOk;
    }
    int k = 0;
    while (k + 1 < last && !(x < xs[k + 1])) ++k;
    *y = (ys[k + 1] - ys[k]) / (xs[k + 1] - xs[k]) * (x - xs[k]) + ys[k];
    return kCalibDbOk;
}
