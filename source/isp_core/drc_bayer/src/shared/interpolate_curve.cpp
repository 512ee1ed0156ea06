// Curve lookup of the Bayer dynamic-range stages: rounded piecewise-linear interpolation.
#include "isp_core/drc_bayer/src/shared/interpolate_curve.h"

#include <limits>

namespace algmod {
namespace {

// The low 32 bits as a two's-complement value: what a 32-bit register holds after an
// operation that overflowed.
constexpr int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

int32_t clipToBits(int32_t r, int bits) {
    if (r < 0) return 0;
    // quirk: only bit `bits` is tested; a value with only higher bits set passes unchanged.
    if ((static_cast<uint32_t>(r) >> bits) & 1u) return static_cast<int32_t>((1u << bits) - 1u);
    return r;
}

}  // namespace

int interpolateCurve(const uint32_t* xs, const uint32_t* ys, uint32_t x, int n, int bits) {
    if (n < 1 || xs == nullptr || ys == nullptr) return 0;
    bits = bits < 1 ? 1 : (bits > 30 ? 30 : bits);
    const uint32_t mask = (1u << bits) - 1u;
    if (n == 1) return clipToBits(static_cast<int32_t>(ys[0] & mask), bits);

    int i = 0;
    while (i + 1 < n - 1 && x >= xs[i + 1]) ++i;
    const int32_t y0 = static_cast<int32_t>(ys[i] & mask);
    const int32_t y1 = static_cast<int32_t>(ys[i + 1] & ((mask << 1) | 1u));
    const int32_t d = y1 - y0;
    const int32_t g = d > 0 ? 1 : -1;
    const int32_t dx = wrap32(int64_t{static_cast<int32_t>(x)} - static_cast<int32_t>(xs[i]));
    const int32_t span = wrap32(int64_t{static_cast<int32_t>(xs[i + 1])} - static_cast<int32_t>(xs[i]));
    // 32-bit product, wrapping as the register would.
    const int32_t numerator = static_cast<int32_t>(static_cast<uint32_t>(d) * static_cast<uint32_t>(g) *
                                                   static_cast<uint32_t>(dx) * 64u);
    int32_t step = 0;
    if (span != 0 && !(numerator == std::numeric_limits<int32_t>::min() && span == -1))
        step = (numerator / span) >> 5;
    const int32_t r = wrap32(int64_t{2} * y0 + int64_t{g} * step + 1) >> 1;
    return clipToBits(r, bits);
}

}  // namespace algmod
