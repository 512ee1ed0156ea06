// 4:2:2 conversion (Conv422, ISP_ACQ_PROP 0x0404 bits 5-7): chroma filters at 10 bits.
#include "isp_core/conv422/src/default/conv422_kernel.h"

#include <cstddef>
#include <vector>

#include "vpp_core/fixed_point.h"

namespace algmod::conv422 {
namespace {

constexpr int kWorkBits = 10;
constexpr int32_t kWorkMask = 0x3FF;

// A 10-bit result at the output depth; only its low 10 bits leave the filter.
inline int32_t toOutputDepth(int64_t value, int depth) {
    return static_cast<int32_t>(fixp::changeDepth(static_cast<uint32_t>(value) & kWorkMask, kWorkBits, depth));
}

// One output chroma plane's filter: which input plane feeds it, 3 or 2 taps, and the
// first tap's column relative to 2k.
struct Filter {
    bool fromCr;
    int taps;
    int firstColumn;
};

// [swap][method] -> {output Cb filter, output Cr filter}; method 3 repeats method 0.
constexpr Filter kFilters[2][4][2] = {
    {{{false, 3, -1}, {true, 3, -1}},
     {{false, 3, -1}, {true, 3, 0}},
     {{false, 2, 0}, {true, 2, 0}},
     {{false, 3, -1}, {true, 3, -1}}},
    {{{true, 3, -2}, {false, 3, 0}},
     {{true, 3, -1}, {false, 3, 0}},
     {{true, 2, -1}, {false, 2, 1}},
     {{true, 3, -2}, {false, 3, 0}}},
};

// Guard columns on each side of a widened row: the filters reach from 2k - 2 to 2k + 3.
constexpr int kGuard = 4;

// The row at 10 bits with its first and last sample repeated into the guard columns.
void widenRow(const int32_t* in, int width, int depth, std::vector<int64_t>& row) {
    row.assign(static_cast<size_t>(width) + 2 * kGuard, 0);
    for (int x = 0; x < width; ++x) row[x + kGuard] = fixp::changeDepth(in[x], depth, kWorkBits);
    for (int g = 0; g < kGuard; ++g) {
        row[g] = row[kGuard];
        row[width + kGuard + g] = row[width + kGuard - 1];
    }
}

void filterPlane(const Filter& filter, const std::vector<int64_t>& source, int width, int depth, int32_t* out,
                 int chromaWidth) {
    const int64_t* t = source.data() + kGuard;
    for (int k = 0; k < chromaWidth; ++k) {
        // Only a chromaWidth above (width + 1) / 2 reaches past the right guard; every
        // tap there reads the last column, as a start of width + 1 does.
        int a = 2 * k + filter.firstColumn;
        if (a > width + kGuard - 3) a = width + kGuard - 3;
        // 3 taps [2 4 2] / 8 or 2 taps [4 4] / 8, rounded.
        const int64_t v = fixp::roundShift64(filter.taps == 3 ? 2 * t[a] + 4 * t[a + 1] + 2 * t[a + 2]
                                                              : 4 * t[a] + 4 * t[a + 1],
                                             3);
        out[k] = toOutputDepth(v, depth);
    }
}

}  // namespace

void convertRow(const Config& config, int depth, const int32_t* inY, const int32_t* inCb, const int32_t* inCr,
                int width, int32_t* outY, int32_t* outCb, int32_t* outCr, int chromaWidth) {
    if (width <= 0) return;
    for (int x = 0; x < width; ++x) outY[x] = toOutputDepth(fixp::changeDepth(inY[x], depth, kWorkBits), depth);

    thread_local std::vector<int64_t> cb;
    thread_local std::vector<int64_t> cr;
    widenRow(inCb, width, depth, cb);
    widenRow(inCr, width, depth, cr);
    const Filter* filters = kFilters[config.conv_422_cb_cr_swap ? 1 : 0][config.conv_422_regs_method & 3];
    filterPlane(filters[0], filters[0].fromCr ? cr : cb, width, depth, outCb, chromaWidth);
    filterPlane(filters[1], filters[1].fromCr ? cr : cb, width, depth, outCr, chromaWidth);
}

}  // namespace algmod::conv422
