// A naive 3-D temporal denoise for the tests, written straight from the algorithm's
// description: whole-frame buffers for every step, the six 4x4 sign masks as tables, the
// row and column filters between two buffers, the motion windows summed pixel by pixel.
// Slow and simple; only for small frames. The write-back clips below 0 to 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"

namespace dnr3d_reference {

using algmod::dnr3d::Params;

// Input of the naive filter. The samples use `depth` bits and are brought to 12 bits inside
// filter, which expects width * height of them.
struct Frame {
    int width = 0, height = 0, depth = 12;
    std::vector<int32_t> samples;  // row-major
};

// Repeats the border pixel. The edge masks, the motion windows and the dilation use this one,
// while demosaic mirrors.
inline int clampTo(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
// Reflects about the border pixel without repeating it: -1 becomes 1 and n becomes n - 2. Row and
// column parity is kept, so the neighbour has the right Bayer colour. The final clamp matters for
// n = 1, where -1 becomes 1, then -1 again, and ends at 0.
inline int mirrorIn(int i, int n) {
    if (i < 0) i = -i;
    if (i >= n) i = 2 * n - 2 - i;
    return clampTo(i, n);
}

struct Demosaiced {
    std::vector<long long> rgb;  // [pixel][3]
    // A second green estimate at a quarter of the scale, used for edges and motion and not for the
    // output colours.
    std::vector<long long> green10;
    long long weightedSum = 0;
};

// Bilinear demosaic for Bayer pattern p, 0 to 3. It serves both the current frame and the
// reference, so the two can be compared channel by channel.
inline Demosaiced demosaic(const std::vector<long long>& bayer, int W, int H, int p) {
    Demosaiced d;
    d.rgb.assign(W * H * 3, 0);
    d.green10.assign(W * H, 0);
    auto at = [&](int x, int y) { return bayer[mirrorIn(y, H) * W + mirrorIn(x, W)]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Shifts the coordinates so that (0, 0) stands for a red pixel in each pattern: p = 1
            // shifts columns, 2 shifts rows and 3 shifts both.
            const int yy = (y + (p == 2 || p == 3 ? 1 : 0)) % 2, xx = (x + (p == 1 || p == 3 ? 1 : 0)) % 2;
            const long long C = at(x, y), N = at(x, y - 1), S = at(x, y + 1), Wn = at(x - 1, y), E = at(x + 1, y);
            const long long NW = at(x - 1, y - 1), NE = at(x + 1, y - 1), SW = at(x - 1, y + 1), SE = at(x + 1, y + 1);
            long long r, g, b, green;
            // On red and blue pixels `g` averages four neighbours, but `green` takes only the left
            // and right ones. With 100 above and below and 200 at the sides, g is 150 and green is
            // 200.
            if (yy == 0 && xx == 0) r = C, g = (N + S + Wn + E) / 4, b = (NW + NE + SW + SE) / 4, green = (Wn + E) / 2;
            else if (yy == 0) r = (Wn + E) / 2, g = C, b = (N + S) / 2, green = C;
            else if (xx == 0) r = (N + S) / 2, g = C, b = (Wn + E) / 2, green = C;
            else r = (NW + NE + SW + SE) / 4, g = (N + S + Wn + E) / 4, b = C, green = (Wn + E) / 2;
            long long* o = &d.rgb[(y * W + x) * 3];
            o[0] = r, o[1] = g, o[2] = b;
            d.green10[y * W + x] = green >> 2;
            d.weightedSum += r + 2 * g + b;
        }
    return d;
}

inline long long curveAt(const int32_t* curve, long long v) {
    // The curve has 17 points 64 apart, so v must lie in 0 to 1023 for curve[i + 1] to exist. For
    // v = 100 on the default spatial curve, i = 1 and the result is 3 + (36 * 12 >> 6) = 9.
    const long long i = v >> 6;
    return curve[i] + (static_cast<uint32_t>((v - 64 * i) * (curve[i + 1] - curve[i])) >> 6);
}

// The six masks, row k, column l.
inline int mask(int m, int k, int l) {
    // Each mask has eight +1 and eight -1, so a flat area sums to 0. Masks 0 and 1 split the
    // window in halves, 2 and 3 set the middle against the borders, and 4 and 5 follow the two
    // diagonals.
    switch (m) {
        case 0: return k <= 1 ? 1 : -1;
        case 1: return l <= 1 ? 1 : -1;
        case 2: return (k == 1 || k == 2) ? 1 : -1;
        case 3: return (l == 1 || l == 2) ? 1 : -1;
        case 4: return k == 0 ? 1 : k == 3 ? -1 : (l <= 1 ? 1 : -1);
        default: return k == 0 ? 1 : k == 3 ? -1 : (l <= 1 ? -1 : 1);
    }
}

// One enabled frame. `reference` empty: zeros. Fills the new reference and the frame average.
inline std::vector<int32_t> filter(const Frame& in, int p, const Params& prm, const std::vector<uint16_t>& reference,
                                   std::vector<uint16_t>& newReference, uint32_t& frameAverage) {
    const int W = in.width, H = in.height, b = in.depth;
    std::vector<long long> bayer(W * H);
    for (int i = 0; i < W * H; ++i) {
        const uint32_t s = static_cast<uint32_t>(in.samples[i]);
        // Brings the sample to 12 bits: a 16-bit one loses its low four bits, a 10-bit one is
        // multiplied by 4.
        bayer[i] = (b > 12 ? s >> (b - 12) : s << (12 - b)) & 0xFFFF;
    }
    Demosaiced cur = demosaic(bayer, W, H, p);
    frameAverage = static_cast<uint32_t>(cur.weightedSum >> 16);

    std::vector<long long> gg(W * H);
    for (int i = 0; i < W * H; ++i) {
        // Only the curve lookup needs the capped v; the straight part of the mix uses F itself,
        // and the mix is capped afterwards.
        const long long F = cur.green10[i], v = std::min(F, 1023LL);
        gg[i] = std::min(((128 - prm.spatialCurveBlend) * F + prm.spatialCurveBlend * curveAt(prm.spatialCurve, v)) >> 7, 1023LL);
    }
    std::vector<long long> edge(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            long long e = 0;
            for (int m = 0; m < 6; ++m) {
                long long s = 0;
                // The 4x4 window reaches one pixel up and left but two down and right.
                for (int k = 0; k < 4; ++k)
                    for (int l = 0; l < 4; ++l) s += mask(m, k, l) * gg[clampTo(y - 1 + k, H) * W + clampTo(x - 1 + l, W)];
                e = std::max(e, std::llabs(s));
            }
            // The floor of 1 matters: an edge gain of 1048576 then gives (1048576 * 1) >> 10 =
            // 1024, so even a flat area gets a spatial weight of 0.
            edge[y * W + x] = std::clamp((e * prm.rangeS) >> 10, 1LL, 1023LL);
        }

    std::vector<long long> one = cur.rgb, two(W * H * 3);
    // Weight of the already filtered neighbour, out of 1024. Both the edge and the colour
    // difference lower it from spatialStrength towards 0. With L = 1, an edge gain of 18396, no
    // delta term and strength 900, tE is 17 and the weight is (1007 * 1024 * 900) >> 20 = 885.
    auto weight = [&](long long L, long long D, long long edgeGain, long long deltaInv) {
        const long long tD = std::min<long long>(static_cast<uint32_t>(deltaInv * (D >> 2)), 1024);
        const long long tE = std::min((edgeGain * L) >> 10, 1024LL);
        return ((1024 - tE) * (1024 - tD) * prm.spatialStrength) >> 20;
    };
    // Row filter, one -> two.
    for (int y = 0; y < H; ++y) {
        long long prev[3];
        for (int x = 0; x < W; ++x) {
            const long long* i = &one[(y * W + x) * 3];
            long long* o = &two[(y * W + x) * 3];
            if (x == 0) {
                // The first pixel has no left neighbour, so it passes through and seeds the
                // recursion for its row.
                for (int k = 0; k < 3; ++k) o[k] = prev[k] = i[k];
                continue;
            }
            const long long* left = &one[(y * W + x - 1) * 3];
            long long D = 0;
            // The difference is taken between two input pixels. The column filter below compares
            // with the filtered value instead.
            for (int k = 0; k < 3; ++k) D = std::max(D, std::llabs(i[k] - left[k]));
            const long long c = weight(edge[y * W + x], D, prm.edgeH, prm.deltaInvH);
            for (int k = 0; k < 3; ++k) {
                // The recursion continues from the unclipped value; only the stored output is
                // limited to 12 bits. With c = 885, a previous 1000 and an input of 1040 give
                // 1005.
                prev[k] = (c * prev[k] + (1024 - c) * i[k]) >> 10;
                o[k] = std::clamp(prev[k], 0LL, 4095LL);
            }
        }
    }
    // Column filter, two -> one -> two.
    one = two;
    for (int x = 0; x < W; ++x) {
        long long prev[3];
        for (int y = 0; y < H; ++y) {
            const long long* i = &one[(y * W + x) * 3];
            long long* o = &two[(y * W + x) * 3];
            if (y == 0) {
                for (int k = 0; k < 3; ++k) o[k] = prev[k] = i[k];
                continue;
            }
            long long D = 0;
            // Here prev is the filtered pixel above, so the weight depends on the result so far
            // and the rows must be taken in order.
            for (int k = 0; k < 3; ++k) D = std::max(D, std::llabs(i[k] - prev[k]));
            const long long c = weight(edge[y * W + x], D, prm.edgeV, prm.deltaInvV);
            for (int k = 0; k < 3; ++k) {
                prev[k] = (c * prev[k] + (1024 - c) * i[k]) >> 10;
                o[k] = std::clamp(prev[k], 0LL, 4095LL);
            }
        }
    }
    one = two;

    // Temporal blend on two.
    std::vector<long long> refBayer(W * H, 0);
    // A reference with another number of samples is ignored and the zeros stay.
    if (static_cast<int>(reference.size()) == W * H)
        for (int i = 0; i < W * H; ++i) refBayer[i] = reference[i];
    Demosaiced ref = demosaic(refBayer, W, H, p);
    const int r = std::min(prm.motionRadius, 2);
    auto curved = [&](long long sum) {
        // rangeT scales the window sum back to the 10-bit curve range. A flat green of 400 over 25
        // pixels gives (10000 * 19065) >> 20 = 181.
        const long long v = std::min((sum * prm.rangeT) >> 20, 1023LL);
        const long long y = curveAt(prm.temporalCurve, v);
        return std::min((y * prm.temporalCurveBlend + v * (128 - prm.temporalCurveBlend)) >> 7, 1023LL);
    };
    std::vector<long long> motion(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            long long A = 0, B = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    A += cur.green10[clampTo(y + dy, H) * W + clampTo(x + dx, W)];
                    B += ref.green10[clampTo(y + dy, H) * W + clampTo(x + dx, W)];
                }
            const long long d = curved(A) - curved(B);
            // The squared difference counts as at least 1, so a gain of 1048576 reports full
            // motion even where the frames agree. With gain 2335 a difference of 10 gives 228.
            motion[y * W + x] = std::clamp((std::max(d * d, 1LL) * prm.motionGain) >> 10, 0LL, 1023LL);
        }
    std::vector<long long> dilated(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            long long m = 0;
            // Spreads motion sideways only, taking the largest of 11 pixels in the row.
            for (int dx = -5; dx <= 5; ++dx) m = std::max(m, motion[y * W + clampTo(x + dx, W)]);
            dilated[y * W + x] = m;
        }
    for (int i = 0; i < W * H; ++i) {
        const long long u = dilated[i];
        long long D = 0;
        for (int k = 0; k < 3; ++k) D = std::max(D, std::llabs(ref.rgb[3 * i + k] - two[3 * i + k]));
        const long long tD = std::min<long long>(static_cast<uint32_t>(prm.deltaInvT * (D >> 2)), 1024);
        // Weight of the reference, at most temporalStrength. Full motion, u = 1023, leaves a
        // factor of 1 and the shift brings the weight to 0.
        const long long w = ((1024 - tD) * (1024 - u) * prm.temporalStrength) >> 20;
        for (int k = 0; k < 3; ++k) two[3 * i + k] = (w * ref.rgb[3 * i + k] + (1024 - w) * two[3 * i + k]) >> 10;
    }

    // Indexed by pattern, row parity and column parity; gives the one colour (0 red, 1 green, 2
    // blue) that the pixel keeps in the Bayer output.
    static const int kChannel[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{1, 2}, {0, 1}}, {{2, 1}, {1, 0}}};
    std::vector<int32_t> out(W * H);
    newReference.assign(W * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const long long o = bayer[y * W + x];
            const long long f = two[(y * W + x) * 3 + kChannel[p][y % 2][x % 2]];
            // A strength of 128 takes the filtered value alone. Above that the mix extrapolates,
            // so it can leave the 12-bit range: strength 200 with f = 100 and o = 1500 is negative
            // and becomes 0.
            const long long v = std::clamp((prm.strength * f + (128 - prm.strength) * o) >> 7, 0LL, 4095LL);
            // The next frame's reference is the final 12-bit output, after the strength mix and
            // before the return to the input depth.
            newReference[y * W + x] = static_cast<uint16_t>(v);
            out[y * W + x] = static_cast<int32_t>(b > 12 ? v << (b - 12) : v >> (12 - b));
        }
    return out;
}

// Brightness stability of two averages, as described.
inline int stability(float b, float c) {
    const float q = std::max(b, c) / std::min(b + 1.0f, c + 1.0f);
    double d = (q - 1) * 2048.0;
    d = std::clamp(d, 0.0, 1024.0);
    // The cast truncates: averages 110 and 100 give 841.5 and so 841.
    return static_cast<int>(1024 - d);
}

}  // namespace dnr3d_reference
