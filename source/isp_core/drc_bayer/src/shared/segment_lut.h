// Bayer tone mapping (DrcBayer): the segment interpolation through which every WDR3 table
// is read, for tables of any number of points (20 in the current build, 14 in the earlier).
#pragma once

#include <cstdint>

#include "isp_core/drc_bayer/src/shared/wdr3_arith.h"

namespace algmod::drcbayer {

constexpr int32_t kWdr3Normalize = 1024;  // WDR3_NORMALIZE: 1.0 of a segment fraction
constexpr int kWdr3NormalizeShift = 10;    // WDR3_NORMALIZE_SHIFT

// The edges of a table and the shift of each segment (log2 of its nominal width).
struct SegmentScale {
    const int32_t* edges;
    const int32_t* shifts;
    int points;
};

// Segment of x: the smallest i in 1..points-1 with x <= edges[i] (edges ascending, equal
// edges allowed). An x beyond the last edge, which in-range inputs never reach, takes the
// last segment rather than reading past the table.
inline int segmentIndex(const SegmentScale& scale, int64_t x) {
    int lo = 1, hi = scale.points - 1;
    while (lo < hi) {
        const int mid = (lo + hi) >> 1;
        if (x <= scale.edges[mid]) hi = mid; else lo = mid + 1;
    }
    return lo;
}

// Fraction of x in segment i, 1024 = the nominal width: ((x - edges[i-1]) << 10) >> shifts[i]
// in 32 bits. quirk: not limited; in a segment wider than 2^shift it exceeds 1024 near the
// upper edge and the interpolation extrapolates.
inline int32_t segmentFraction(const SegmentScale& scale, int i, int64_t x) {
    return shiftLeft32(x - scale.edges[i - 1], kWdr3NormalizeShift) >> scale.shifts[i];
}

// (T[i-1] (1024 - f) + T[i] f) >> 10 in 32 bits.
inline int32_t blendSegment(const int32_t* table, int i, int32_t f) {
    return wrap32(int64_t{table[i - 1]} * (kWdr3Normalize - f) + int64_t{table[i]} * f) >> kWdr3NormalizeShift;
}

// Table T read at x over the scale: blendSegment at x's segment and fraction.
inline int32_t segmentInterpolate(const int32_t* table, const SegmentScale& scale, int64_t x) {
    const int i = segmentIndex(scale, x);
    return blendSegment(table, i, segmentFraction(scale, i, x));
}

}  // namespace algmod::drcbayer
