// Lens-shading tests: a direct (non-incremental) form of the sector interpolation, written
// from the sector rules, for comparison with the stage's line-based interpolator.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "isp_core/lsc/src/default/lsc_kernel.h"

namespace lsc_test {

using algmod::lsc::kGridPoints;
using algmod::lsc::kSectors;

// Sector of a position and the distance from the sector's first position: the boundaries are
// the running sums of the sizes, and past sector 15 every boundary reached again restarts 15.
struct SectorPosition {
    int sector;
    int64_t offset;
};

inline SectorPosition locate(const int32_t (&sizes)[kSectors], int position) {
    int sector = 0;
    int64_t start = 0, next = sizes[0];
    for (int p = 1; p <= position; ++p)
        if (p == next) {
            sector = std::min(sector + 1, kSectors - 1);
            start = p;
            next += sizes[sector];
        }
    return {sector, position - start};
}

// Support value of grid column i at `line` lines into Y sector s (gain x 4, 14 bits).
inline int64_t columnValue(const algmod::lsc::GainGrids& g, const algmod::lsc::Sectors& s, int colour, int sector,
                           int64_t line, int i) {
    const int64_t top = g[colour][sector][i], bottom = g[colour][sector + 1][i];
    if (line == 0) return top * 4;
    const int64_t increment = (std::llabs(bottom - top) * s.yGrad[sector] + 4) / 8;
    const int64_t sign = top < bottom ? 1 : -1;
    return static_cast<int64_t>(static_cast<uint64_t>(sign * ((increment * line + 512) / 1024) + top * 4) & 0x3FFF);
}

// Gain of sample (x, y), 12 fractional bits.
inline int64_t referenceGain(const algmod::lsc::GainGrids& g, const algmod::lsc::Sectors& s, int pattern, int x, int y) {
    const int colour = algmod::lsc::bayerColour(pattern, x, y);
    const SectorPosition sy = locate(s.ySize, y);
    const SectorPosition sx = locate(s.xSize, x);
    const int64_t left = columnValue(g, s, colour, sy.sector, sy.offset, sx.sector);
    const int64_t right = columnValue(g, s, colour, sy.sector, sy.offset, sx.sector + 1);
    const int64_t increment = (std::llabs(right - left) * s.xGrad[sx.sector] + 16) / 32;
    const int64_t sign = left < right ? 1 : -1;
    return ((left << 10) + sx.offset * increment * sign + 512) / 1024;
}

}  // namespace lsc_test
