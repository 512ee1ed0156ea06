// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): combine kernels.
#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "isp_core/stitching/src/default/hdr_arith.h"

namespace algmod {

using hdr::maxOfBits;
using hdr::mul32;
using hdr::shiftSigned;
using hdr::wrap32;

namespace {

constexpr int32_t kWeightOne = 1024;  // weights in 1/1024
constexpr int32_t kOutputMax = 0xFFFFF;

// Debug pixels of hdrCombineLinear, in the order the column-wise walk reaches them.
constexpr int kDebugPixels[4][2] = {{896, 424}, {896, 425}, {897, 424}, {897, 425}};

template <bool kWrapProduct>
int32_t weightOf(int32_t g, int32_t start, int32_t mul, int d) {
    // Start moved from 1/1024 of white to d-bit samples; the product wraps at 32 bits.
    const int32_t s = mul32(int32_t{1} << d, start) >> 10;
    const int64_t white = maxOfBits(d);
    int64_t t = static_cast<int64_t>(g) - s;
    if (t <= 0)
        t = 0;
    else if (t >= white)
        t = white;
    const int64_t r = kWrapProduct ? (mul32(static_cast<int32_t>(t), mul) >> d) : ((t * mul) >> d);
    return static_cast<int32_t>(std::clamp<int64_t>(r, 0, kWeightOne));
}

// One pixel of hdrCombineLinear with the values its debug lines show.
struct LinearPixel {
    int32_t e, b, gB, gO, wA, wB, se, sb, v;
};

LinearPixel linearPixel(const HdrBlendScale& k, const HdrBlendParams& p, int32_t base, int32_t other,
                        int32_t greyBase, int32_t greyOther) {
    LinearPixel px;
    px.e = fixp::shiftLeft(other, k.alignOther);
    px.b = fixp::shiftLeft(base, k.alignBase);
    px.gB = fixp::shiftLeft(greyBase, k.alignBase);
    px.gO = fixp::shiftLeft(greyOther, k.alignOther);
    px.wA = weightOf<false>(px.gB, p.a.start, p.a.mul, k.d);
    px.wB = weightOf<false>(px.gO, p.b.start, p.b.mul, k.d);
    int64_t w = std::clamp<int64_t>((static_cast<int64_t>(px.wA) * px.wB) >> 10, 0, kWeightOne);
    if (p.invert == 1) w = kWeightOne - w;
    px.se = k.scaledOther(px.e, p.ratio);
    px.sb = k.scaledBase(px.b);
    int64_t v = (kWeightOne - w) * px.se + w * px.sb;
    v = std::clamp(v, -k.max30, k.max30) >> k.finalShift;
    px.v = static_cast<int32_t>(std::min(v, k.outMax));  // no lower clip
    return px;
}

// Motion measure: |a - b| of each position, summed over a window of six columns and six
// rows (x - 2 .. x + 3, y - 2 .. y + 3) with coordinates clamped into the frame. Clamping
// works per axis, so the window sum is a sum of row sums; the six rows a window touches
// are consecutive, so six row buffers are enough.
template <typename Difference>
class WindowSums {
public:
    WindowSums(HdrFrameSize size, Difference difference)
        : size_(size), width_(static_cast<size_t>(size.width)), difference_(difference), diff_(width_),
          rows_(kRows * width_) {
        rowOf_.fill(-1);
    }

    // The window sums of row y, into `out` (width entries).
    void sumsOfRow(int32_t y, int64_t* out) {
        std::fill(out, out + width_, 0);
        for (int dy = -2; dy <= 3; ++dy) {
            const int64_t* row = rowSums(std::clamp(y + dy, 0, size_.height - 1));
            for (size_t x = 0; x < width_; ++x) out[x] += row[x];
        }
    }

private:
    static constexpr int kRows = 6;

    // Sums of six columns of row y, computed once while the window passes over the row.
    const int64_t* rowSums(int32_t y) {
        const size_t slot = static_cast<size_t>(y % kRows);
        int64_t* row = rows_.data() + slot * width_;
        if (rowOf_[slot] == y) return row;
        rowOf_[slot] = y;
        for (int32_t x = 0; x < size_.width; ++x) diff_[static_cast<size_t>(x)] = difference_(x, y);
        for (int32_t x = 0; x < size_.width; ++x) {
            int64_t sum = 0;
            for (int dx = -2; dx <= 3; ++dx) sum += diff_[static_cast<size_t>(std::clamp(x + dx, 0, size_.width - 1))];
            row[x] = sum;
        }
        return row;
    }

    HdrFrameSize size_;
    size_t width_;
    Difference difference_;
    std::vector<int64_t> diff_;
    std::vector<int64_t> rows_;
    std::array<int32_t, kRows> rowOf_;
};

}  // namespace

int32_t transitionWeight(int32_t g, int32_t start, int32_t mul, int d) { return weightOf<false>(g, start, mul, d); }

int32_t transitionWeightWrapped(int32_t g, int32_t start, int32_t mul, int d) {
    return weightOf<true>(g, start, mul, d);
}

void hdrCombineLinear(const HdrBlendInputs& in, int32_t* out, HdrFrameSize size, const HdrBlendParams& p) {
    const HdrBlendScale k(p);
    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    for (size_t i = 0; i < count; ++i)
        out[i] = linearPixel(k, p, in.base[i], in.other[i], in.greyBase[i], in.greyOther[i]).v;

    // Every pixel is independent, so the debug lines of the column-wise walk are printed
    // after the row-major pass, in the walk's order.
    for (const auto& xy : kDebugPixels) {
        if (xy[0] >= size.width || xy[1] >= size.height) continue;
        const size_t i = static_cast<size_t>(xy[1]) * static_cast<size_t>(size.width) + static_cast<size_t>(xy[0]);
        const LinearPixel px = linearPixel(k, p, in.base[i], in.other[i], in.greyBase[i], in.greyOther[i]);
        std::printf("\n\n hdrCombineLinear: valE %d valB %d val gray %d %d weight %d %d", px.e, px.b, px.gB, px.gO,
                    px.wA, px.wB);
        std::printf("scaledE %d scaledB %d valOut %d\n\n", px.se, px.sb, px.v);
    }
}

void hdrCombineMotion(const HdrBlendInputs& in, int32_t* out, HdrFrameSize size, const HdrBlendParams& p,
                      const HdrMotionTuning& tuning) {
    const HdrBlendScale k(p);
    const int32_t width = size.width;
    const int32_t height = size.height;
    const bool inverted = p.invert == 1;
    // S/L ratio turned into L/S with 12 fractional bits (as the hardware model's double).
    const int32_t invRatio = inverted ? 0 : hdr::truncToInt32(4095 * 1.0 / (p.ratio / 4095.0));

    // The two greys of the motion measure, on a common scale (grey values unaligned).
    WindowSums window(size, [&in, &p, &k, inverted, invRatio, width](int32_t x, int32_t y) {
        const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
        int64_t a, b;
        if (!inverted) {
            a = in.greyOther[i];
            b = std::min<int32_t>(4095, mul32(in.greyBase[i], invRatio) >> p.ratioFrac);
        } else {
            a = in.greyBase[i];
            b = std::min<int32_t>(65535, fixp::shiftLeft(mul32(in.greyOther[i], p.ratio) >> p.ratioFrac,
                                                         k.alignOther));
        }
        return a > b ? a - b : b - a;
    });
    std::vector<int64_t> sums(static_cast<size_t>(width));

    for (int32_t y = 0; y < height; ++y) {
        window.sumsOfRow(y, sums.data());
        // The reference grey: the last window position visited, clamped into the frame.
        const size_t refRow = static_cast<size_t>(std::min(y + 3, height - 1)) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            const size_t ref = refRow + static_cast<size_t>(std::min(x + 3, width - 1));
            const int64_t sad = sums[static_cast<size_t>(x)] / 25;

            const int32_t e = fixp::shiftLeft(in.other[i], k.alignOther);
            const int32_t b = fixp::shiftLeft(in.base[i], k.alignBase);
            const int32_t gB = fixp::shiftLeft(in.greyBase[i], k.alignBase);
            const int32_t gO = fixp::shiftLeft(in.greyOther[i], k.alignOther);
            const int32_t wA = weightOf<true>(gB, p.a.start, p.a.mul, k.d);
            const int32_t wB = weightOf<true>(gO, p.b.start, p.b.mul, k.d);
            int64_t w = std::clamp<int64_t>((static_cast<int64_t>(wA) * wB) >> 10, 0, kWeightOne);
            if (!inverted) {
                if (in.greyOther[ref] / 10 < sad) w = kWeightOne;
            } else {
                w = kWeightOne - w;
                if (static_cast<int64_t>(in.greyBase[ref] / 16) * tuning.motionThr < sad) {
                    const int32_t vsGamma =
                        hdr::truncToInt32(4096 * std::pow(in.greyOther[i] / 4096.0, 0.45454545454545453));
                    w = (wA > 256 && vsGamma < tuning.vsDarkThr) ? kWeightOne : 0;
                }
            }
            int64_t v = (kWeightOne - w) * k.scaledOther(e, p.ratio) + w * k.scaledBase(b);
            v = std::min(v, k.max30) >> k.finalShift;  // no lower clamp here
            out[i] = static_cast<int32_t>(std::min(v, k.outMax));
        }
    }
}

VsCurveLut buildVsCurveLut(const HdrCurvePoints& points, uint32_t offset) {
    static constexpr uint32_t kX[kHdrCurvePointCount] = {0,   0,   4,   8,   16,  24,  32,  64,
                                                         96,  128, 192, 256, 384, 512, 768, 1024};
    uint32_t x[kHdrCurvePointCount];
    x[0] = kX[0];
    for (int k = 1; k < kHdrCurvePointCount; ++k) x[k] = kX[k] + offset;

    VsCurveLut lut{};
    for (uint32_t i = 0; i + 1 < kVsCurveLutSize; ++i) {
        if (i < offset) {
            lut[i] = 1023;
            continue;
        }
        // i >= offset, so segment 0 (from 0 to the offset) is never chosen and no segment
        // has zero width.
        int u = 14;
        for (int k = 1; k <= 14; ++k) {
            if (i < x[k]) {
                u = k - 1;
                break;
            }
        }
        const int32_t c = points[u] & 0x3FF;
        const int32_t delta = (points[u + 1] & 0x7FF) - c;
        const int32_t sign = delta > 0 ? 1 : -1;
        const int32_t dx = static_cast<int32_t>(i - x[u]);
        const int32_t span = static_cast<int32_t>(x[u + 1] - x[u]);
        int32_t q = mul32(mul32(mul32(dx, sign), delta), 64) / span;
        q = (q >> 5) * sign;
        const int32_t v = (2 * c + q + 1) >> 1;
        // v stays below 2048, so bit 10 marks every value above the 10-bit range.
        lut[i] = v < 0 ? 0 : ((v & 0x400) ? 1023 : v);
    }
    lut[kVsCurveLutSize - 1] = points[kHdrCurvePointCount - 1];
    return lut;
}

void combineVsIntoLs(const int32_t* ls, const int32_t* vs, const int32_t* greyLs, const int32_t* greyVs,
                     int32_t* out, const VsCurveLut& lut, HdrFrameSize size, const VsCombineParams& p) {
    const int d = std::max(p.depthLS, p.depthVS);
    const int alignLS = d - p.depthLS;
    const int alignVS = d - p.depthVS;
    // The 12-bit thresholds moved to the working depth. quirk: below 12 bits the shift
    // count is taken modulo 32.
    const int k = d - 12;
    const auto scaled = [k](int32_t value) {
        return k > 0 ? fixp::shiftLeft(value, static_cast<unsigned>(k)) : value >> (static_cast<unsigned>(k) & 31u);
    };
    const int32_t longSat = scaled(p.longSatThresh);
    const int32_t vsValid = scaled(p.vsValidThresh);
    const int32_t vsOffset = scaled(p.vsOffset);
    const int64_t max20 = maxOfBits(p.ext + 20);
    const int64_t max30 = maxOfBits(p.ext + 30);
    const int64_t white = maxOfBits(d);
    const int rs = d - 16;
    const int lsShift = d - 20 + p.ext;

    const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
    for (size_t i = 0; i < count; ++i) {
        const int32_t l = fixp::shiftLeft(ls[i], alignLS);
        const int32_t v = fixp::shiftLeft(vs[i], alignVS);
        const int32_t gl = fixp::shiftLeft(greyLs[i], alignLS);
        const int32_t gv = fixp::shiftLeft(greyVs[i], alignVS);
        int64_t result;
        if (gv > vsValid && gl > longSat) {
            const int32_t dv = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(v) - vsOffset, 0, white));
            const int32_t idx = std::clamp(shiftSigned(gv, d - 10), 0, kVsCurveLutSize - 1);
            const int32_t vsTerm = shiftSigned(mul32(mul32(lut[idx], dv) >> 10, p.ratio), rs);
            const int32_t lsTerm = mul32(shiftSigned(l, lsShift), p.lsGain) >> 8;
            result = wrap32(static_cast<int64_t>(vsTerm) + lsTerm);
        } else if (p.linearEnable == 0) {
            result = shiftSigned(l, lsShift);
        } else {
            const int64_t wA = weightOf<true>(gl, p.transition.start, p.transition.mul, d);
            const int64_t se = std::clamp<int64_t>(shiftSigned(mul32(v, p.ratio), rs), -max20, max20);
            const int64_t sl = std::clamp<int64_t>(fixp::shiftLeft(l, 20 - d), -max20, max20);
            result = std::min((kWeightOne - wA) * sl + wA * se, max30) >> (p.ext + 10);
        }
        out[i] = static_cast<int32_t>(std::min<int64_t>(result, kOutputMax));  // no lower clip
    }
}

}  // namespace algmod
