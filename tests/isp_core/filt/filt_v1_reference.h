// Naive form of the earlier build's eleven-step filter, written step by step from its
// description: every plane a full-frame array, every window fetched sample by sample.
// Slow and plain; the stage's filter is compared against it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "isp_core/filt/src/v2/chromatic_aberration.h"

namespace filt_v1_reference {

// Turns a raw Bayer frame into three colour planes of 12-bit values shifted up by 4, the expected
// result for the filter under test. Params carries the mode word, thresholds and factors, and
// referenceFilter runs its steps strictly in order, since later steps read whole planes left by
// earlier ones. Direction flags steer both green interpolations; texture classes steer sharpening
// and chroma smoothing. Green is interpolated, blurred and sharpened, while red and blue travel as
// differences from green offset by 4096, until step 11 adds green back. Nothing is kept between
// calls.
struct Params {
    // The pattern must be 0 to 3 because it indexes a table unchecked. The depth must be at least
    // 8, since step 3 shifts right by depth - 8.
    int pattern = 0, depth = 16;
    // Direction threshold on 8-bit green differences; 255 or more turns both direction flags off,
    // so green is then averaged over both directions.
    int32_t th = 4;
    // Bit 0 enables the filter, bit 1 the factors by class, bits 4-5 the vertical mode, 6-7 the
    // horizontal mode, 8-11 the green kernel. Bit 12 enables false-colour removal, with its
    // detection threshold in bits 13-18, floor in 19-24 and level in 25-28.
    uint32_t mode = 0;
    // Class limits compared with the weighted edge strength; the tests in step 3 need bl1 <= bl0
    // <= sh0 <= sh1 for all five classes to be reachable.
    int32_t bl0 = 0, bl1 = 0, sh0 = 0, sh1 = 0;
    // Low byte: smallest luminance weight. Next byte: brightness subtracted first. Bits 16-18:
    // gain code.
    uint32_t lw = 0;
    int32_t fSh1 = 0, fSh0 = 0, fMid = 0, fBl0 = 0, fBl1 = 0;
    // Sharpening multipliers in sixteenths, white for a positive high-pass and black otherwise; 16
    // leaves the class factor unchanged.
    int32_t white = 16, black = 16;
    dmsc::CacConfig cac;
};

struct Rgb {
    std::vector<int32_t> r, g, b;
};

inline Rgb referenceFilter(const Params& p, const std::vector<int32_t>& in, int W, int H) {
    using P = std::vector<int32_t>;
    // One's complement magnitude: a negative value gives one less than its absolute value, so -5
    // becomes 4 and -1 becomes 0. Thresholds close to the limit depend on this.
    const auto A = [](int32_t v) { return v >= 0 ? v : -v - 1; };
    const auto code = [&p](int x, int y) {
        // pattern 0: even row R Gr, odd row Gb B; 1: G R / B G; 2: G B / R G; 3: B G / G R
        static const int table[4][2][2] = {{{0, 1}, {3, 2}}, {{1, 0}, {2, 3}}, {{3, 2}, {0, 1}}, {{2, 3}, {1, 0}}};
        return table[p.pattern][y & 1][x & 1];
    };
    const auto green = [](int c) { return c == 1 || c == 3; };
    // Reflects a coordinate onto the two border samples so that its parity, and with it the Bayer
    // colour, is kept: -1 goes to 1, -2 to 0, and n to n - 2. With n = 1 the odd cases land at 1
    // or -1, outside the frame, which is why the fetch below checks again.
    const auto map = [](int c, int n) {
        if (c < 0) c = (c % 2 == 0) ? 0 : 1;
        else if (c > n - 1) c = ((c - (n - 1)) % 2 == 0) ? n - 1 : n - 2;
        return c;
    };
    // Parity-preserving fetch; outside the frame after mapping: 0.
    const auto pf = [&](const P& plane, int x, int y) {
        const int mx = map(x, W), my = map(y, H);
        if (mx < 0 || mx >= W || my < 0 || my >= H) return 0;
        return plane[my * W + mx];
    };
    // Only the column is clamped, so y must already be inside the frame. Used for planes that hold
    // a value at every pixel, where parity does not matter.
    const auto cf = [&](const P& plane, int x, int y) { return plane[y * W + std::clamp(x, 0, W - 1)]; };
    const int N = W * H;
    const bool fe = p.mode & 1;

    // 1
    P SR(N, 0), SG(N, 0), SB(N, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int32_t raw = in[y * W + x];
            // Brings every depth to 12 bits: a 16-bit 16000 becomes 1000, and an 8-bit 200 becomes
            // 3200.
            int32_t v = p.depth >= 12 ? raw >> (p.depth - 12) : raw << (12 - p.depth);
            v = std::clamp(v, 0, 4095);
            const int c = code(x, y);
            if (c == 0) SR[y * W + x] = v;
            if (c == 1 || c == 3) SG[y * W + x] = v;
            if (c == 2) SB[y * W + x] = v;
        }
    // 2: Vf[i], Hf[i] per pixel
    std::vector<int> Vf(3 * N, 0), Hf(3 * N, 0);
    // Entries 0, 1 and 2 of a pixel judge rows y - 1, y and y + 1 of its column. Each sum weighs
    // three whole differences between green samples two apart, halves counted as halves, so
    // horizontal and vertical sums compare without scaling.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto w = [&](int r, int c) { return pf(SG, x + c, y + r) >> 4; };
            const auto a = [&](int r, int c1, int c2) { return A(w(r, c1) - w(r, c2)); };
            const auto b = [&](int c, int r1, int r2) { return A(w(r2, c) - w(r1, c)); };
            int32_t Hs[3], Vs[3];
            if (code(x, y) == 0 || code(x, y) == 2) {
                Hs[0] = a(-2, -1, 1) + a(-1, -2, 0) / 2 + a(-1, 0, 2) / 2 + a(0, -1, 1);
                Hs[1] = a(-1, -2, 0) / 2 + a(-1, 0, 2) / 2 + a(0, -1, 1) + a(1, -2, 0) / 2 + a(1, 0, 2) / 2;
                Hs[2] = a(0, -1, 1) + a(1, -2, 0) / 2 + a(1, 0, 2) / 2 + a(2, -1, 1);
                Vs[0] = b(-1, -2, 0) + b(0, -1, 1) + b(1, -2, 0);
                Vs[1] = b(-1, -2, 0) / 2 + b(1, -2, 0) / 2 + b(0, -1, 1) + b(-1, 0, 2) / 2 + b(1, 0, 2) / 2;
                Vs[2] = b(-1, 0, 2) + b(0, -1, 1) + b(1, 0, 2);
            } else {
                Hs[0] = a(-2, -2, 0) / 2 + a(-2, 0, 2) / 2 + a(-1, -1, 1) + a(0, -2, 0) / 2 + a(0, 0, 2) / 2;
                Hs[1] = a(-1, -1, 1) + a(0, -2, 0) / 2 + a(0, 0, 2) / 2 + a(1, -1, 1);
                Hs[2] = a(0, -2, 0) / 2 + a(0, 0, 2) / 2 + a(1, -1, 1) + a(2, -2, 0) / 2 + a(2, 0, 2) / 2;
                Vs[0] = b(-1, -1, 1) + b(0, -2, 0) + b(1, -1, 1);
                Vs[1] = b(-1, -1, 1) + b(0, -2, 0) / 2 + b(0, 0, 2) / 2 + b(1, -1, 1);
                Vs[2] = b(-1, -1, 1) + b(0, 0, 2) + b(1, -1, 1);
            }
            for (int i = 0; i < 3; ++i) {
                // A vertical flag means the horizontal change is clearly larger, so interpolation
                // should run vertically. With th = 4 the lead must be at least 9. For th >= 0 both
                // flags cannot be set together.
                Vf[3 * (y * W + x) + i] = p.th < 255 && 2 * p.th < Hs[i] - Vs[i];
                Hf[3 * (y * W + x) + i] = p.th < 255 && 2 * p.th < Vs[i] - Hs[i];
            }
        }
    // 3
    P X(N), Y(N), Z(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto w = [&](int r, int c) { return pf(in, x + c, y + r) >> (p.depth - 8); };
            int32_t R[5], C[5];
            for (int k = -2; k <= 2; ++k) {
                // Weights 1/2, 1, 1, 1, 1/2 count both mosaic phases equally, two samples' worth
                // each, so a flat colour gives no gradient although its neighbouring samples
                // differ.
                R[k + 2] = w(k, -2) / 2 + w(k, -1) + w(k, 0) + w(k, 1) + w(k, 2) / 2;
                C[k + 2] = w(-2, k) / 2 + w(-1, k) + w(0, k) + w(1, k) + w(2, k) / 2;
            }
            const int32_t gh = A(C[0] + C[1] - C[2] - C[3]) + A(C[1] + C[2] - C[3] - C[4]);
            const int32_t gv = A(R[2] + R[3] - R[0] - R[1]) + A(R[3] + R[4] - R[1] - R[2]);
            // The column sums weigh four samples each, so m is four times the mean brightness and
            // m / 4 is an 8-bit mean.
            const int32_t m = C[0] / 8 + C[1] / 4 + C[2] / 4 + C[3] / 4 + C[4] / 8;
            const int32_t L = m / 4 - static_cast<int32_t>((p.lw >> 8) & 0xFF);
            int32_t s = 0;
            switch ((p.lw >> 16) & 7) {
                case 0: s = L / 2; break;
                case 1: s = L; break;
                case 2: s = (3 * L) / 2; break;
                case 3: s = 2 * L; break;
                case 4: s = 3 * L; break;
                case 5: s = 4 * L; break;
                default: s = 6 * L;
            }
            // The weight grows with brightness and saturates once s reaches 128. For lw = 0x32040
            // a mean of 60 gives L = 28, s = 56, u = 112 and LW = 176; a mean of 100 gives s = 136
            // and the full 255.
            const int32_t u = L < 0 ? 0 : (s < 128 ? 2 * s : 255);
            const int32_t LW = std::clamp(u + static_cast<int32_t>(p.lw & 0xFF), 0, 255);
            const int32_t E = ((LW / 2) * (gv + gh)) / 128;
            X[y * W + x] = gh < gv;
            // Classes run from 0, flattest, to 4, sharpest, and the outer limits are tested before
            // the inner ones. With limits 5, 13, 26 and 44, E = 30 is class 3 and E = 5 is class
            // 1, as the comparisons are strict.
            Y[y * W + x] = E > p.sh1 ? 4 : E > p.sh0 ? 3 : E < p.bl1 ? 0 : E < p.bl0 ? 1 : 2;
            int32_t z = 0;
            if (p.mode & (1u << 12)) {
                int32_t mm;
                // Both site kinds combine green samples only, with weights that cancel on flat
                // green, so the measure reacts to fine detail and not to the colour itself.
                if (green(code(x, y))) {
                    mm = std::max(A(4 * w(0, 0) - w(-1, -1) - w(-1, 1) - w(1, -1) - w(1, 1)),
                                  A(w(-1, -1) + w(-1, 1) + w(1, -1) + w(1, 1) -
                                    (w(-2, -2) + w(-2, 0) + w(-2, 2) + w(0, -2) + w(0, 2) + w(2, -2) + w(2, 0) + w(2, 2)) / 2));
                } else {
                    mm = A(w(0, -1) + w(0, 1) + w(-1, 0) + w(1, 0) -
                           (w(-2, -1) + w(-2, 1) + w(-1, -2) + w(-1, 2) + w(1, -2) + w(1, 2) + w(2, -1) + w(2, 1)) / 2);
                }
                const int32_t T = 16 * static_cast<int32_t>((p.mode >> 13) & 63);
                // For a field of 5, T is 80: the pixel is marked from a detail measure of 81 or a
                // larger gradient of 162.
                z = (T < mm || T < (std::max(gh, gv) >> 1)) ? 1 : 0;
            }
            Z[y * W + x] = z;
        }
    // 4
    std::vector<P> G(5, P(N));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const auto q = [&](int r, int c) { return pf(SG, x + c, y + r); };
            const auto hv = [&](int r) { return (q(r, -1) + q(r, 1) + 1) / 2; };
            const auto vv = [&](int r) { return (q(r - 1, 0) + q(r + 1, 0) + 1) / 2; };
            const int i = y * W + x;
            // The three inner rows use their own flags, horizontal tested first; without a flag
            // the two pair means are averaged with rounding up.
            for (int r = -1; r <= 1; ++r) {
                int32_t v;
                if (green(code(x, y + r))) v = q(r, 0);
                else if (Hf[3 * i + r + 1]) v = hv(r);
                else if (Vf[3 * i + r + 1]) v = vv(r);
                else v = (vv(r) + hv(r) + 1) / 2;
                G[r + 2][i] = v;
            }
            // The outermost rows have no flags of their own and borrow those of the row next to
            // them. In the vertical case they take the inner neighbour alone, since the other lies
            // outside the five-row window.
            G[0][i] = green(code(x, y - 2)) ? q(-2, 0) : (Vf[3 * i] ? q(-1, 0) : hv(-2));
            G[4][i] = green(code(x, y + 2)) ? q(2, 0) : (Vf[3 * i + 2] ? q(1, 0) : hv(2));
        }
    const int sel = fe ? static_cast<int>((p.mode >> 8) & 15) : 8;
    // For every index four corners, four edges and the centre add up to 64. Index 8 has only the
    // centre, which passes green through unchanged; larger selections are limited to it.
    static const int corners[9] = {6, 5, 4, 5, 4, 3, 3, 2, 0}, edges[9] = {8, 8, 8, 6, 6, 5, 4, 3, 0},
                     centres[9] = {8, 12, 16, 20, 24, 32, 36, 44, 64};
    const int ks = std::min(sel, 8);
    const int K1[3][3] = {{corners[ks], edges[ks], corners[ks]}, {edges[ks], centres[ks], edges[ks]},
                          {corners[ks], edges[ks], corners[ks]}};
    // 5
    P Q(N), U(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int32_t sk[3];
            for (int k = 0; k < 3; ++k) {
                sk[k] = 0;
                for (int i = 0; i < 3; ++i)
                    for (int c = -1; c <= 1; ++c) sk[k] += K1[i][c + 1] * cf(G[k + i], x + c, y);
            }
            // Q is four times the 12-bit green for one row; U is the sum of two such rows and so
            // eight times green.
            Q[y * W + x] = sk[1] >> 4;
            U[y * W + x] = (sk[0] + sk[2]) >> 4;
        }
    // 6
    P OG(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The low-pass has the scale of Q: for flat green g, U adds 10 * 8g and Q adds 12 *
            // 4g, and 128g / 32 = 4g. The high-pass is therefore 0 on flat areas.
            const int32_t LP = (3 * cf(U, x - 1, y) + 4 * cf(U, x, y) + 3 * cf(U, x + 1, y) + 4 * cf(Q, x - 1, y) +
                                4 * cf(Q, x, y) + 4 * cf(Q, x + 1, y) + 16) / 32;
            const int32_t HP = Q[y * W + x] - LP;
            int64_t factor = p.fMid;
            if (p.mode & 2) {
                const int32_t byClass[5] = {p.fBl1, p.fBl0, p.fMid, p.fSh0, p.fSh1};
                factor = byClass[Y[y * W + x]];
            }
            // The product is formed in 64 bits because large edge factors leave 32 bits. Factor 16
            // with class factor 10 adds 2.5 times the high-pass.
            const int64_t ef = HP >= 1 ? p.white : p.black;
            const int64_t sharp = (((ef * factor) / 16) * HP) >> 2;
            // 16386 is 4 * 4096 plus 2 for rounding, so undershoot stays representable until step
            // 11. Flat green 1000 gives (4000 + 16386) >> 2 = 5096, that is 4096 + 1000.
            OG[y * W + x] = static_cast<int32_t>(std::clamp<int64_t>(LP + 16386 + sharp, 0, 65535) >> 2);
        }
    // 7
    const int vsel = fe ? static_cast<int>((p.mode >> 4) & 3) : 0;
    P FR(N), FB(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int32_t gR[3], gB[3];
            for (int l = -1; l <= 1; ++l) {
                const auto o = [&](int r, int c) { return pf(SG, x + c, y + l + r); };
                const int32_t h = (o(0, -1) + o(0, 1) + 1) / 2, v = (o(-1, 0) + o(1, 0) + 1) / 2;
                const int32_t both = (v + h + 1) / 2;
                const int32_t diag = (o(-1, -1) + o(-1, 1) + o(1, -1) + o(1, 1) + 2) / 4, ctr = o(0, 0);
                const bool hf = Hf[3 * (y * W + x) + l + 1], vf = Vf[3 * (y * W + x) + l + 1];
                int32_t r = 0, b = 0;
                // The green subtracted from red follows the flagged direction at red sites and the
                // crossing one at blue sites, and the reverse holds for blue. At green sites the
                // centre is used for one colour and the diagonal mean for the other.
                switch (code(x, y + l)) {
                    case 0: r = hf ? h : vf ? v : both; b = hf ? v : vf ? h : both; break;
                    case 2: r = hf ? v : vf ? h : both; b = hf ? h : vf ? v : both; break;
                    case 1: r = hf ? ctr : vf ? diag : diag; b = hf ? diag : vf ? ctr : diag; break;
                    default: r = hf ? diag : vf ? ctr : diag; b = hf ? ctr : vf ? diag : diag; break;
                }
                gR[l + 1] = r;
                gB[l + 1] = b;
            }
            // Every mode gives twice green on a flat area; higher modes put more weight on the
            // outer rows. Step 8 blends its samples by the same mode.
            const auto mix = [vsel](const int32_t* g) {
                switch (vsel) {
                    case 0: return 2 * g[1];
                    case 1: return ((g[0] + 2 * g[1] + g[2]) * 4) / 8;
                    case 2: return (5 * (g[0] + g[2]) + 6 * g[1]) / 8;
                    default: return (4 * g[1] + 6 * (g[0] + g[2])) / 8;
                }
            };
            FR[y * W + x] = mix(gR);
            FB[y * W + x] = mix(gB);
        }
    // 8
    const int cm = static_cast<int>((p.cac.verticalLimitMode) & 3);
    P VR(N, 0), VB(N, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int c = code(x, y);
            // Red is found in columns of codes 0 and 3, blue in the others. Each of VR and VB is
            // filled in its own columns only and stays 0 elsewhere.
            const bool isR = c == 0 || c == 3;
            const P& Sp = isR ? SR : SB;
            const int32_t g = green(c) ? 1 : 0;
            const int32_t s0 = dmsc::cacShift(p.cac, x, y, isR ? dmsc::CacColour::kRed : dmsc::CacColour::kBlue,
                                              dmsc::CacAxis::kVertical);
            int32_t lo, hi, flo, fhi;
            // Shifts are centred on 128 with 16 units to a row, so the ranges allow 2, 3 or 4 rows
            // each way. Same-colour samples are two rows apart, hence the 32-unit fraction.
            if (cm == 0) lo = 96, hi = 160, flo = 96, fhi = 160;
            else if (cm == 1 || g) lo = 80, hi = 176, flo = 96, fhi = 160;
            else lo = 64, hi = 192, flo = 80, fhi = 176;
            int32_t s = std::clamp(s0, lo, hi);
            // Tested on the unclamped shift: beyond the inner range the blend is dropped for plain
            // linear interpolation.
            const bool fallback = (cm == 2 || (cm == 1 && g)) && (s0 > fhi || s0 < flo);
            // Green sites lie between two samples of the colour. At shift 128 they get s = 112 and
            // f = 16, the mean of rows y - 1 and y + 1; a native site gets f = 0 and its own
            // sample.
            if (g) s -= 16;
            int32_t t[9];
            for (int k = 0; k < 9; ++k) t[k] = pf(Sp, x, y - 4 + k);
            const int32_t f = s & 31, n = s / 16;
            const int32_t jA = -g - 2 * ((n - 1) / 2), jC = -g - 2 * (s / 32), jE = -g - 2 * ((n + 1) / 2);
            const auto cl = [](int32_t i) { return std::clamp(i, 0, 8); };
            const int32_t iA = cl(jA + 12), iB = cl(jA + 10), iC = cl(jC + 12), iD = cl(jC + 10), iE = cl(jE + 12),
                          iF = cl(jE + 10);
            const int32_t lin = (t[iD] * f + 16 + t[iC] * (32 - f)) >> 5;
            const int32_t Aa = t[iA] + t[iE] + 1, Bb = t[iB] + t[iF] + 1;
            // The result has twice the sample scale, so the blends below halve its share. At shift
            // 128 on a native site it is (t[2] + 2 * t[4] + t[6] + 2) / 2.
            const int32_t cub = ((16 - f) * Aa + (16 + f) * Bb + (f >= 16 ? 32 * (Aa - Bb) : 0)) >> 5;
            int32_t val;
            if (vsel == 0 || fallback) val = lin;
            else if (vsel == 1) val = ((cub + 2 * lin + 2) * 8) / 32;
            else if (vsel == 2) val = (12 * lin + 10 * cub + 16) / 32;
            else val = (12 * cub + 8 * lin + 16) / 32;
            (isR ? VR : VB)[y * W + x] = val;
        }
    // 9
    P HR(N), HB(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int pl = 0; pl < 2; ++pl) {
                const int c = code(x, y);
                const bool native = pl == 0 ? (c == 0 || c == 3) : (c == 1 || c == 2);
                const dmsc::CacColour colour = pl == 0 ? dmsc::CacColour::kRed : dmsc::CacColour::kBlue;
                const auto shift = [&](int xx) { return dmsc::cacShift(p.cac, xx, y, colour, dmsc::CacAxis::kHorizontal); };
                int32_t s0;
                // A column without this colour averages its neighbours' shifts; at the frame edge
                // it takes the inner one.
                if (native) s0 = shift(x);
                else if (x == 0) s0 = shift(1);
                else if (x == W - 1) s0 = shift(W - 2);
                else s0 = (shift(x - 1) + shift(x + 1)) / 2;
                const bool wide = p.cac.horizontalWide;
                const int32_t lo = (wide && !native) ? 48 : 64, hi = (wide && !native) ? 208 : 192;
                int32_t s = std::clamp(s0, lo, hi);
                // The half step to the middle between two columns applies only to shifts that were
                // not clamped.
                if (!native && s0 >= lo && s0 <= hi) s -= 16;
                // The added 1 keeps taps on columns where the plane was filled. At shift 128 a
                // native column reads t[5], itself, and another reads t[6] and t[4], its two
                // neighbours.
                const int32_t k = 2 * (s / 32) + (native ? 0 : 1);
                const P& V = pl == 0 ? VR : VB;
                int32_t t[11];
                for (int i = 0; i < 11; ++i) t[i] = pf(V, x - 5 + i, y);
                const int32_t i1 = std::clamp(13 - k, 0, 10), i2 = std::clamp(11 - k, 0, 10), f = s & 31;
                // F is twice green, so the result is colour minus green plus 4096: red 1000 on
                // green 2500 gives 2596.
                const int32_t F = (pl == 0 ? FR : FB)[y * W + x];
                (pl == 0 ? HR : HB)[y * W + x] = (t[i1] * (32 - f) + 16 * (8192 - F) + t[i2] * f) / 32;
            }
    // 10
    static const int32_t kern[5][7] = {{0, 0, 0, 32, 0, 0, 0}, {0, 0, 8, 16, 8, 0, 0}, {0, 0, 10, 12, 10, 0, 0},
                                       {0, 4, 8, 8, 8, 4, 0},  {4, 5, 5, 4, 5, 5, 4}};
    // Each kernel above sums to 32, so flat chroma passes unchanged. Mode 0 bypasses both the
    // kernel and the false-colour result, 1 uses one fixed kernel, and 2 and 3 choose by texture,
    // 3 more strongly.
    const int hm = static_cast<int>((p.mode >> 6) & 3);
    P CR(N), CB(N);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            int kk;
            if (hm == 0) kk = 0;
            else if (hm == 1) kk = 2;
            else {
                const int cls = Y[y * W + x];
                if (cls == 0) kk = 4;
                else if (cls == 1) kk = hm == 2 ? 3 : 4;
                else {
                    // Counts neighbours whose vertical change dominates. Three mean structure
                    // along the row, where a wide kernel crosses no edge; none means edges across
                    // it, so the narrowest smoothing kernel is used.
                    const int n = cf(X, x - 1, y) + X[y * W + x] + cf(X, x + 1, y);
                    kk = n == 0 ? 1 : n == 3 ? (hm == 2 ? 3 : 4) : (hm == 2 ? 2 : 3);
                }
            }
            for (int pl = 0; pl < 2; ++pl) {
                const P& Hp = pl == 0 ? HR : HB;
                int32_t h[7];
                for (int t = 0; t < 7; ++t) h[t] = cf(Hp, x - 3 + t, y);
                int32_t acc;
                if (!(p.mode & (1u << 12)) || Z[y * W + x] == 0) {
                    acc = 16;
                    for (int t = 0; t < 7; ++t) acc += kern[kk][t] * h[t];
                } else {
                    const int32_t ctr = h[3];
                    int32_t best = ctr, bd = A(ctr - 4095);
                    // Looks for the chroma nearest to neutral among samples on the positive side;
                    // an equal distance keeps the earlier choice. A centre of 4094 or less finds
                    // no replacement.
                    for (int t = 0; t < 7; ++t)
                        if (A(h[t] - 4095) < bd && ctr > 4094 && h[t] > 4094) best = h[t], bd = A(h[t] - 4095);
                    const int32_t Pt = 16 * static_cast<int32_t>((p.mode >> 19) & 63);
                    const int32_t gl = std::min(4 * static_cast<int32_t>((p.mode >> 25) & 15), 32);
                    // Pulls excess chroma towards best by gl / 32, but not below the floor. With
                    // Pt = 80, centre 4500 and best 4200, level 8 gives 4200 and level 4 gives
                    // 4350; a centre up to 4175 is kept.
                    acc = ctr > Pt + 4095 ? std::max(32 * (Pt + 4095), (best - ctr) * gl + 32 * ctr) : 32 * ctr;
                }
                (pl == 0 ? CR : CB)[y * W + x] = hm == 0 ? h[3] : acc / 32;
            }
        }
    // 11
    Rgb out{P(N), P(N), P(N)};
    for (int i = 0; i < N; ++i) {
        // Green stays unclipped here, so sharpening overshoot also reaches red and blue before
        // each plane is clipped on its own. With the filter off, unblurred green and unsmoothed
        // differences are used.
        const int32_t g = fe ? OG[i] - 4096 : G[2][i];
        const int32_t dR = fe ? CR[i] : HR[i], dB = fe ? CB[i] : HB[i];
        out.r[i] = std::clamp(g + dR - 4096, 0, 4095) << 4;
        out.g[i] = std::clamp(g, 0, 4095) << 4;
        out.b[i] = std::clamp(g + dB - 4096, 0, 4095) << 4;
    }
    return out;
}

}  // namespace filt_v1_reference
