// Video-stabilisation measurement (Vsm): projections and the shift search.
#include "isp_core/vsm/src/default/vsm_kernel.h"

#include <algorithm>
#include <cstdlib>

namespace algmod::vsm {
namespace {

constexpr int64_t kStartCost = 0x8000000;

struct Search {
    const int32_t* cur;
    const int32_t* prev;
    int64_t positions;
    int64_t a;
    int64_t end;  // a + n, in 64 bits
    bool counts;
    int64_t bestCost = kStartCost;
    int32_t best = 0;

    // quirk: only a strictly smaller cost wins, so ties go to the earlier shift and stage.
    void tryShift(int64_t j) {
        if (!counts) return;
        // Positions l with both l and l + j inside [a, end) and inside the picture.
        const int64_t lo = std::max<int64_t>({a, a - j, 0});
        const int64_t hi = std::min<int64_t>({end, end - j, positions});
        if (lo >= hi) return;
        int64_t s = 0;
        for (int64_t l = lo; l < hi; ++l) s += std::llabs(int64_t{prev[l + j]} - cur[l]);
        const int64_t cost = (s << 4) / (hi - lo);  // 64 bits: 32 overflow on large frames
        if (cost < bestCost) {
            bestCost = cost;
            best = static_cast<int32_t>(j);
        }
    }
};

}  // namespace

uint32_t measurementLuma(int32_t r, int32_t g, int32_t b) {
    const uint32_t l = ((static_cast<uint32_t>(r) >> 4) + 2u * (static_cast<uint32_t>(g) >> 4) +
                        (static_cast<uint32_t>(b) >> 4)) >> 2;
    return std::min<uint32_t>(l, 4095);
}

int projectionShift(uint32_t n) {
    if (n >= 1024) return 7;
    if (n >= 512) return 6;
    if (n >= 256) return 5;
    if (n >= 128) return 4;
    return 3;
}

int32_t searchShift(const int32_t* cur, const int32_t* prev, int positions, int length, uint32_t a, uint32_t n,
                    uint32_t rangeFactor, bool counts) {
    // prev[l + j] stays inside the history: positions past `length` are not valid.
    const int64_t end = std::min<int64_t>(int64_t{a} + n, length);
    Search search{cur, prev, positions, a, end, counts};
    // Coarse stage: 8g, 8g - 16, ... down to -8g. Shifts at or beyond the window's extent
    // count no position, so the loop starts and stops within it.
    const int64_t g8 = int64_t{rangeFactor} * 8;
    const int64_t extent = std::max<int64_t>(end - int64_t{a}, 0);
    int64_t j = g8;
    if (j >= extent) j -= ((j - extent) / 16 + 1) * 16;
    for (; j >= -g8 && j > -extent; j -= 16) search.tryShift(j);
    // Middle and fine stages around the result of the stage before (m itself is not tried again).
    const int64_t coarse = search.best;
    for (int64_t step : {12, 8, 4, -4, -8, -12}) search.tryShift(coarse + step);
    const int64_t middle = search.best;
    for (int64_t step : {3, 2, 1, -1, -2, -3}) search.tryShift(middle + step);
    return search.best;
}

Shifts calculateVsm(const Config& config, const RgbPlanes& planes, int width, int height, History h) {
    const int kr = projectionShift(config.ww), kc = projectionShift(config.wh);
    std::copy(h.rowSums, h.rowSums + height, h.prevRowSums);
    std::fill(h.rowSums, h.rowSums + height, 0);
    std::copy(h.columnSums, h.columnSums + width, h.prevColumnSums);
    std::fill(h.columnSums, h.columnSums + width, 0);
    // One pass fills both projections; the window compares as unsigned 32-bit values.
    const uint32_t xEnd = config.ox + config.ww, yEnd = config.oy + config.wh;
    for (int y = 0; y < height; ++y) {
        const uint32_t uy = static_cast<uint32_t>(y);
        if (uy < config.oy || uy >= yEnd) continue;
        const int32_t *r = planes.row(0, y), *g = planes.row(1, y), *b = planes.row(2, y);
        int32_t rowSum = 0;
        for (int x = 0; x < width; ++x) {
            const uint32_t ux = static_cast<uint32_t>(x);
            if (ux < config.ox || ux >= xEnd) continue;
            const int32_t l = static_cast<int32_t>(measurementLuma(r[x], g[x], b[x]));
            rowSum += l;
            h.columnSums[x] += l;
        }
        h.rowSums[y] = rowSum;
    }
    for (int y = 0; y < height; ++y) h.rowSums[y] >>= kr;
    for (int x = 0; x < width; ++x) h.columnSums[x] >>= kc;
    Shifts shifts;
    if (!config.search) return shifts;
    shifts.deltaV = searchShift(h.rowSums, h.prevRowSums, height, h.length, config.oy, config.wh, config.sv, config.ww != 0);
    shifts.deltaH =
        searchShift(h.columnSums, h.prevColumnSums, width, h.length, config.ox, config.ww, config.sh, config.wh != 0);
    return shifts;
}

}  // namespace algmod::vsm
