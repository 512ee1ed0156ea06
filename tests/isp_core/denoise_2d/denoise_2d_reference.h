// A naive 2-D block-matching denoise for the tests, written straight from the algorithm's
// description: every block copied with clamped coordinates, the luma of every block and
// window pixel through a linear curve search, the full 8x8 filtered block, eight block rows
// of accumulator per pass. Slow and simple; only for small frames.
//
// It builds the sound behaviour at the frame's edges: the last columns of a width that is no
// multiple of 4 get their second block, and every site of an odd-sized frame is written.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace dnr2d_reference {

// The knots rise strictly, so curve() never divides by zero, and the last one lies past 4095, so a
// 12-bit luma stays inside the table.
inline const uint32_t kCurveX[33] = {0,    8,    16,   32,   48,   80,   112,  144,  208,  240,  304,
                                     368,  432,  560,  624,  752,  816,  944,  1072, 1200, 1328, 1584,
                                     1712, 1840, 2096, 2352, 2608, 2864, 3120, 3376, 3632, 3888, 4144};
inline const uint32_t kCurveY[33] = {0,    103,  203,  347,  452,  613,  739,  846,  1023, 1100, 1237,
                                     1358, 1467, 1661, 1747, 1907, 1981, 2119, 2246, 2365, 2477, 2683,
                                     2779, 2870, 3043, 3204, 3355, 3497, 3632, 3761, 3884, 4003, 4095};
// Entry 0 belongs to a mean difference equal to sigmaSqr, and an index of 60 or more weighs 0.
inline const int kWeights[60] = {4095, 3577, 3123, 2727, 2381, 2079, 1816, 1585, 1384, 1209, 1056, 922,
                                 805,  703,  614,  536,  468,  409,  357,  312,  272,  238,  207,  181,
                                 158,  138,  121,  105,  92,   80,   70,   61,   53,   47,   41,   36,
                                 31,   27,   24,   21,   18,   16,   14,   12,   11,   9,    8,    7,
                                 6,    5,    5,    4,    4,    3,    3,    2,    2,    2,    2,    1};

// For x = 12 the segment 8..16 runs from 103 to 203: (100 * 4 * 64) / 8 >> 5 = 100 is twice the
// rise, and (206 + 100 + 1) >> 1 rounds to 153.
inline int curve(uint32_t x) {
    int i = 0;
    while (i + 1 < 32 && x >= kCurveX[i + 1]) ++i;
    const int x0 = static_cast<int>(kCurveX[i]), x1 = static_cast<int>(kCurveX[i + 1]);
    const int y0 = static_cast<int>(kCurveY[i] & 0xFFF), y1 = static_cast<int>(kCurveY[i + 1] & 0x1FFF);
    // The sign is taken out so that the division and the shift work on a magnitude and truncate
    // alike on rising and falling segments.
    const int d = y1 - y0, g = d > 0 ? 1 : -1;
    const int y = (2 * y0 + g * (((d * g * (static_cast<int>(x) - x0) * 64) / (x1 - x0)) >> 5) + 1) >> 1;
    if (y < 0) return 0;
    if (y & 0x1000) return 4095;
    return y;
}

inline int clampTo(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }
// Reflects without repeating the edge sample: -1 goes to 1 and n to n - 2. With n = 1, -1 turns
// into 1 and then back into -1, and the clamp brings it to 0.
inline int mirrorIn(int i, int n) {
    if (i < 0) i = -i;
    if (i >= n) i = 2 * n - 2 - i;
    return clampTo(i, n);
}

struct Frame {
    int width = 0, height = 0, depth = 12;
    std::vector<int32_t> samples;  // row-major
};

// Output samples of the whole stage for one enabled frame.
inline std::vector<int32_t> denoise(const Frame& in, int pattern, int strength, double sigma) {
    const int W = in.width, H = in.height, b = in.depth;
    std::vector<uint32_t> i12(W * H);
    for (int k = 0; k < W * H; ++k) {
        // The filter works in 12 bits: a 16-bit 0x1234 becomes 0x123 and an 8-bit 255 becomes
        // 4080.
        const uint32_t s = static_cast<uint32_t>(in.samples[k]);
        i12[k] = (b > 12 ? s >> (b - 12) : s << (12 - b)) & 0xFFFF;
    }
    // With two or more lines, mirroring keeps the parity of a coordinate, so a neighbour past the
    // edge still has the colour its Bayer position calls for; clamping would mix colours.
    auto at = [&](int x, int y) { return i12[mirrorIn(y, H) * W + mirrorIn(x, W)]; };
    // rgb[y][x][k]
    std::vector<int> rgb(W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Shifts the coordinates so that red falls on yy = xx = 0 in each pattern: for pattern
            // 3, (0,0) becomes (1,1), the blue site.
            const int yy = (y + (pattern >= 2 ? 1 : 0)) % 2, xx = (x + (pattern % 2 == 1 ? 1 : 0)) % 2;
            const int C = at(x, y), N = at(x, y - 1), S = at(x, y + 1), Wn = at(x - 1, y), E = at(x + 1, y);
            const int NW = at(x - 1, y - 1), NE = at(x + 1, y - 1), SW = at(x - 1, y + 1), SE = at(x + 1, y + 1);
            int r, g, bl;
            if (yy == 0 && xx == 0) r = C, g = (N + S + Wn + E) / 4, bl = (NW + NE + SW + SE) / 4;
            else if (yy == 0) r = (Wn + E) / 2, g = C, bl = (N + S) / 2;
            else if (xx == 0) r = (N + S) / 2, g = C, bl = (Wn + E) / 2;
            else r = (NW + NE + SW + SE) / 4, g = (N + S + Wn + E) / 4, bl = C;
            int* p = &rgb[(y * W + x) * 3];
            p[0] = r, p[1] = g, p[2] = bl;
        }
    // After the demosaic each pixel has all three channels, so repeating the edge pixel mixes no
    // colours.
    auto sample = [&](int x, int y, int k) { return rgb[(clampTo(y, H) * W + clampTo(x, W)) * 3 + k]; };
    auto luma = [&](int x, int y) {
        int v = (38 * sample(x, y, 0) + 75 * sample(x, y, 1) + 15 * sample(x, y, 2) + 64) >> 7;
        return curve(static_cast<uint32_t>(v < 4095 ? v : 4095));
    };

    // Sigma 3 gives 18 and, with f = 2.7, a factor of round(7552 / 7.29) = 1036. Sigma must be
    // above zero because the factor divides by f * f.
    const int sigmaSqr = static_cast<int>(2.0 * sigma * sigma);
    const float f = static_cast<float>(sigma * sigma * 0.3);
    const uint32_t factor = static_cast<uint32_t>(static_cast<long long>(std::floor(static_cast<double>(7552.0f / (f * f)) + 0.5)));
    const int taps[8] = {128, 384, 640, 896, 896, 640, 384, 128};

    std::vector<int> denoised(W * H * 3, 0);
    // Blocks start at x - 4 and step by 4, so each column lies in two of them. For W = 10, lastX
    // is 12, and columns 8 and 9 get the blocks that start at 4 and 8.
    const int lastX = 4 * ((W + 3) / 4);
    for (int r = 0; r <= H; ++r) {
        std::vector<int32_t> acc(3 * 8 * W, 0);  // [k][l][c]
        for (int x = 0; x <= lastX; x += 4) {
            // The block's own position in the window is dy = dz = 12. There v is 0 and the weight
            // 4095, so S never falls below 4095.
            const int bx = x - 4, by = r - 4, wx = x - 16, wy = r - 16;
            int C[4][4];
            for (int a = 0; a < 4; ++a)
                for (int e = 0; e < 4; ++e)
                    C[a][e] = (luma(bx + 2 * e, by + 2 * a) + luma(bx + 2 * e + 1, by + 2 * a) +
                               luma(bx + 2 * e, by + 2 * a + 1) + luma(bx + 2 * e + 1, by + 2 * a + 1) + 2) >> 2;
            long long F[3][8][8] = {};
            long long S = 0;
            for (int dy = 0; dy <= 24; dy += 2)
                for (int dz = 0; dz <= 24; dz += 2) {
                    int v = 0;
                    for (int a = 0; a < 4; ++a)
                        for (int e = 0; e < 4; ++e) {
                            const int y = wy + dy + 2 * a, z = wx + dz + 2 * e;
                            const int M = (luma(z, y) + luma(z + 1, y) + luma(z, y + 1) + luma(z + 1, y + 1) + 2) >> 2;
                            v += std::abs(C[a][e] - M);
                        }
                    v >>= 4;
                    int u;
                    if (v < sigmaSqr) {
                        u = 4095;
                    } else {
                        // With sigma 3, v = 20 gives (2 * 1036) >> 10 = 2, the weight 3123.
                        const uint32_t index = (static_cast<uint32_t>(v - sigmaSqr) * factor) >> 10;
                        u = index < 60 ? kWeights[index] : 0;
                    }
                    S += u;
                    for (int k = 0; k < 3; ++k)
                        for (int i = 0; i < 8; ++i)
                            for (int j = 0; j < 8; ++j) F[k][i][j] += u * sample(wx + dz + j, wy + dy + i, k);
                }
            // The factor 4 keeps two fraction bits through the overlap-add.
            for (int k = 0; k < 3; ++k)
                for (int i = 0; i < 8; ++i)
                    for (int j = 0; j < 8; ++j) F[k][i][j] = (F[k][i][j] * 4) / (S > 0 ? S : 1);
            // Block row 4 lies on image row r, so pass r supplies that row. The two taps that meet
            // in a column add up to 1024.
            for (int j = 0; j < 8; ++j) {
                const int c = x - 4 + j;
                if (c < 0 || c >= W) continue;
                for (int k = 0; k < 3; ++k) acc[(k * 8 + 4) * W + c] += static_cast<int32_t>(F[k][4][j]) * taps[j];
            }
        }
        // The shift by 12 takes off the two fraction bits and the ten bits of the taps: a flat
        // 1000 gives 4000 * 1024 >> 12 = 1000.
        for (int l = 0; l < 8; ++l) {
            const int q = r - 4 + l;
            if (q < 0 || q >= H) continue;
            for (int c = 0; c < W; ++c)
                for (int k = 0; k < 3; ++k)
                    denoised[(q * W + c) * 3 + k] =
                        (denoised[(q * W + c) * 3 + k] + static_cast<int>(static_cast<uint32_t>(acc[(k * 8 + l) * W + c]) >> 12)) & 0xFFFF;
        }
    }

    static const int kChannel[4][2][2] = {{{0, 1}, {1, 2}}, {{1, 0}, {2, 1}}, {{1, 2}, {0, 1}}, {{2, 1}, {1, 0}}};
    std::vector<int32_t> out(W * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int d = denoised[(y * W + x) * 3 + kChannel[pattern][y % 2][x % 2]];
            const int o = static_cast<int>(i12[y * W + x]);
            // The weights add up to 128, so strength 0 returns the 12-bit input, and 127 still
            // keeps 1/128 of it.
            int v = (strength * d + (128 - strength) * o) >> 7;
            if (static_cast<uint32_t>(v) > 4095u) v = 4095;
            out[y * W + x] = b > 12 ? v << (b - 12) : v >> (12 - b);
        }
    return out;
}

}  // namespace dnr2d_reference
