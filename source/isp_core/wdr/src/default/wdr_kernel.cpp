// Tone-curve wide dynamic range (Wdr, 0x2A00-0x2A94): curve tables and per-pixel gain.
#include "isp_core/wdr/src/default/wdr_kernel.h"

#include "vpp_core/fixed_point.h"

namespace algmod::wdr {
namespace {

constexpr int32_t kCurveMax = 0x3FFF;        // 14-bit curve output
constexpr int32_t kGainMax = 0x3FFFF;        // Q14 gain limit (just under 16.0)
constexpr int64_t kZeroLevelDivisor = 0x7FFF;
constexpr int32_t kChannelMax = 0xFFF;

}  // namespace

Tables makeTables(const Config& config) {
    Tables t{};
    for (int k = 0; k < kSegmentCount; ++k)
        t.dy[k] = static_cast<int32_t>(fixp::field(config.dyWords[k / 8], 4u * static_cast<unsigned>(k % 8), 3));
    t.width_x[0] = 0;
    for (int k = 1; k < kCurvePointCount; ++k) t.width_x[k] = t.width_x[k - 1] + (1 << t.dy[k - 1]);
    for (int k = 0; k < kCurvePointCount; ++k) t.y_offs[k] = config.ym[k] & 0x1FFF;
    return t;
}

int64_t referenceLevel(int32_t r, int32_t g, int32_t b) {
    // 21845 / 16384 ~ 4/3, rounded with 0x3000 (3/4 of an output step).
    return ((int64_t{r} + g + b) * 21845 + 0x3000) >> 14;
}

int segmentOf(const Tables& tables, int64_t v) {
    int segment = 0;
    for (int k = 1; k < kCurvePointCount && int64_t{tables.width_x[k]} * 32 <= v; ++k) segment = k;
    return segment < kSegmentCount ? segment : kSegmentCount - 1;
}

int32_t curveValue(const Tables& tables, int64_t v) {
    const int i = segmentOf(tables, v);
    // quirk: the offset inside the segment is taken modulo 4096, also beyond the last segment.
    const int64_t offset = (v - 32 * int64_t{tables.width_x[i]}) & 0xFFF;
    const int64_t rise = tables.y_offs[i + 1] - tables.y_offs[i];
    // Interpolation on the doubled 15-bit scale (8 x curve units), halved at the end.
    const int64_t slope = fixp::floorShift64(fixp::floorShift64(fixp::floorShift64(offset * rise, 1),
                                                                static_cast<unsigned>(tables.dy[i])),
                                             1);
    const int64_t e = 8 * int64_t{tables.y_offs[i]} + 1 + slope;
    if (e < 0) return 0;
    if (e >= 0x8000) return kCurveMax;
    return static_cast<int32_t>(e >> 1);
}

int32_t gainOf(const Tables& tables, int64_t v) {
    const int64_t divisor = v == 0 ? kZeroLevelDivisor : v;
    const int64_t gain = (int64_t{curveValue(tables, v)} << 14) / divisor;
    // Compared unsigned: a negative quotient (a negative level) also takes the limit.
    return static_cast<uint64_t>(gain) >= 0x40000u ? kGainMax : static_cast<int32_t>(gain);
}

void toneMapRow(const Tables& tables, const int32_t* const in[3], int32_t* const out[3], int width) {
    for (int x = 0; x < width; ++x) {
        const int32_t rgb[3] = {in[0][x] >> 4, in[1][x] >> 4, in[2][x] >> 4};
        const int64_t gain = gainOf(tables, referenceLevel(rgb[0], rgb[1], rgb[2]));
        for (int c = 0; c < 3; ++c) {
            const int64_t value = (rgb[c] * gain + 0x2000) >> 14;  // Q14 gain, rounded
            out[c][x] = static_cast<int32_t>(fixp::clip<int64_t>(value, 0, kChannelMax)) << 4;
        }
    }
}

}  // namespace algmod::wdr
