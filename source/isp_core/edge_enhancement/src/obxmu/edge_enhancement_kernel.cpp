// Edge enhancement (EDGE_ENHANCEMENT, 0x3900-0x3914): 10-bit YCbCr arithmetic, curves,
// edge measure and detail boost, rows in parallel over the frame's curved luma.
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "vpp_core/fixed_point.h"

namespace algmod::ee {
namespace {

constexpr int kKernelCount = 5;
constexpr int32_t kKernels[kKernelCount][3][5] = {
    {{1, 1, 1, 1, 1}, {0, 1, 0, -1, 0}, {-1, -1, -1, -1, -1}},
    {{1, 1, 0, -1, -1}, {1, 1, 0, -1, -1}, {1, 1, 0, -1, -1}},
    {{1, 0, -1, -1, -1}, {1, 1, 0, -1, -1}, {1, 1, 1, 0, -1}},
    {{1, 1, 1, 0, -1}, {1, 1, 0, -1, -1}, {1, 0, -1, -1, -1}},
    {{-1, 1, 0, 1, -1}, {-1, 1, 0, 1, -1}, {-1, 1, 0, 1, -1}},
};
constexpr int32_t kSmoothing[3][5] = {{1, 2, 2, 2, 1}, {1, 2, 4, 2, 1}, {1, 2, 2, 2, 1}};

constexpr int32_t kKnotSpacing = 16;
constexpr int32_t kKnotShift = 4;  // log2 of the knot spacing
constexpr int32_t kUnit = 1024;    // 1.0 of factors and interpolation weights (Q10)

// Truncation of a double to int as the curves take it; NaN and values beyond int32
// (absurd configuration values) saturate instead of being undefined.
int32_t truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The packed 10-bit value of a 16-bit sample: its top ten bits, stored in 16 bits.
inline int32_t packed10(int32_t sample) { return static_cast<uint16_t>(sample >> 6); }

inline int32_t clip10(int64_t v) { return static_cast<int32_t>(fixp::clip<int64_t>(v, 0, kMax10)); }

// Chroma offset form: below -511 gives 0, up to 510 the value + 512, above 1023.
inline int32_t offsetChroma(int32_t c) {
    if (c < -511) return 0;
    if (c < 511) return c + 512;
    return kMax10;
}

// Scales chroma (offset 512) about the neutral point by the Q10 factor `s`.
inline int32_t scaleChroma(int32_t c, int32_t s) {
    const int64_t scaled = c < 512 ? 512 - ((int64_t{512 - c} * s) >> 10) : ((int64_t{c - 512} * s) >> 10) + 512;
    return clip10(scaled);
}

}  // namespace

Curve contrastCurve(float contrast) {
    Curve c{};
    if (!(contrast > 0.0001)) {
        c.fill(512);
        return c;
    }
    const double gamma = contrast;
    for (int b = 0; b < kCurvePointCount; ++b) {
        c[b] = b < 32 ? truncToInt(512.0 * std::pow(b / 32.0, gamma))
                      : truncToInt(512.0 * std::pow((b - 32) / 32.0, 1.0 / gamma) + 512.0);
    }
    return c;
}

Curve saturationCurve(float saturation, float dark) {
    Curve s{};
    for (int d = -32; d <= 32; ++d) {
        // The darkening product is taken in single precision.
        float g = 1024.0f - static_cast<float>(std::abs(d)) * dark * 32.0f;
        if (!(g > 0.0f)) g = 0.0f;
        s[d + 32] = truncToInt(std::sqrt(static_cast<double>(g / 1024.0f)) * saturation * 1024.0);
    }
    return s;
}

int32_t curveLookup(const Curve& curve, int32_t v) {
    v = fixp::clip<int32_t>(v, 0, 1024);
    const int i = std::max(1, (v + kKnotSpacing - 1) / kKnotSpacing);  // first knot at or above v
    const int64_t f = (int64_t{v - kKnotSpacing * (i - 1)} << 10) >> kKnotShift;
    return static_cast<int32_t>((f * curve[i] + int64_t{curve[i - 1]} * (kUnit - f)) >> 10);
}

Yuv rgbToYuv(int32_t r, int32_t g, int32_t b) {
    const int32_t y = (306 * r + 601 * g + 117 * b) >> 10;
    const int32_t u = (448 * b - 296 * g - 152 * r) >> 10;
    const int32_t v = (630 * r - 527 * g - 103 * b) >> 10;
    return {y <= 0 ? 0 : (y >= kMax10 ? kMax10 : y), offsetChroma(u), offsetChroma(v)};
}

std::array<int32_t, 3> yuvToRgb(int32_t y, int32_t u, int32_t v) {
    const int32_t rgb[3] = {
        (1024 * y + 1167 * v - 597504) >> 10,
        (1024 * y - 403 * u - 595 * v + 510976) >> 10,
        (1024 * y + 2081 * u - 1065472) >> 10,
    };
    std::array<int32_t, 3> out{};
    for (int c = 0; c < 3; ++c) out[c] = rgb[c] <= 0 ? 0 : (rgb[c] >= kMax10 ? kMax10 : rgb[c]);
    return out;
}

int32_t edgeStrength(const Window& w, int32_t detailGain) {
    int64_t largest = 0;
    for (const auto& kernel : kKernels) {
        int64_t sum = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 5; ++j) sum += int64_t{kernel[i][j]} * w[i][j];
        largest = std::max(largest, sum < 0 ? -sum : sum);
    }
    return static_cast<int32_t>(fixp::clip<int64_t>((detailGain * largest) >> 10, 1, kUnit));
}

int32_t windowMean(const Window& w) {
    int64_t sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) sum += w[i][j];
    return static_cast<int32_t>((sum * 546) >> 13);  // 546 / 8192 ~ 1/15
}

int32_t windowSmooth(const Window& w) {
    int64_t sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) sum += int64_t{kSmoothing[i][j]} * w[i][j];
    return static_cast<int32_t>((sum * 315) >> 13);  // 315 / 8192 ~ 1/26, the weights' sum
}

std::string kernelTableText() {
    std::string text;
    char value[16];
    for (const auto& kernel : kKernels) {
        for (const auto& row : kernel) {
            text += "\n";
            for (int32_t k : row) {
                std::snprintf(value, sizeof value, "%d  ", k);
                text += value;
            }
        }
        text += "\n\n";
    }
    return text;
}

std::array<float, 3> planeSums10(const PlaneRows& in, int width, int height) {
    std::array<float, 3> sums{0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < height; ++y) {
            const int32_t* row = in.data[c] + y * in.stride;
            for (int x = 0; x < width; ++x) sums[c] += static_cast<float>(packed10(row[x]));
        }
    return sums;
}

float enhancePicture(const Params& params, const PlaneRows& in, const MutablePlaneRows& out, int width, int height) {
    if (width <= 0 || height <= 0) return 0.0f;
    // Curved luma of every row (10 bits), with two clamped samples on either side.
    const int padded = width + 4;
    std::vector<uint16_t> curvedLuma(static_cast<size_t>(height) * padded);
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int r = 0; r < height; ++r) {
        uint16_t* row = curvedLuma.data() + static_cast<size_t>(r) * padded;
        const int32_t* src[3] = {in.data[0] + r * in.stride, in.data[1] + r * in.stride, in.data[2] + r * in.stride};
        for (int x = 0; x < width; ++x) {
            const int32_t y = rgbToYuv(packed10(src[0][x]), packed10(src[1][x]), packed10(src[2][x])).y;
            row[x + 2] = static_cast<uint16_t>(clip10(curveLookup(params.contrast, y)));
        }
        row[0] = row[1] = row[2];
        row[width + 3] = row[width + 2] = row[width + 1];
    }
    auto curvedLumaRow = [&](int r) -> const uint16_t* { return curvedLuma.data() + static_cast<size_t>(r) * padded + 2; };

    // A negative strength acts as 0, like one above 128 acts as 128: the blend stays a mix.
    const int64_t s = fixp::clip<int32_t>(params.strength, 0, 128);
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const uint16_t* rows[3] = {curvedLumaRow(std::max(y - 1, 0)), curvedLumaRow(y),
                                  curvedLumaRow(std::min(y + 1, height - 1))};
        const int32_t* src[3] = {in.data[0] + y * in.stride, in.data[1] + y * in.stride, in.data[2] + y * in.stride};
        int32_t* dst[3] = {out.data[0] + y * out.stride, out.data[1] + y * out.stride, out.data[2] + y * out.stride};
        for (int x = 0; x < width; ++x) {
            Window w;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 5; ++j) w[i][j] = rows[i][x - 2 + j];
            const int32_t curved = w[1][2];

            const int64_t e = edgeStrength(w, params.detailGain);
            const int32_t mean = windowMean(w);
            const int32_t smooth = windowSmooth(w);
            const int64_t gain = mean < smooth ? params.upGain : params.downGain;
            const int32_t lumaOut = clip10(((((e * gain) >> 10) * (smooth - mean)) >> 10) + curved);

            const int32_t orig[3] = {packed10(src[0][x]), packed10(src[1][x]), packed10(src[2][x])};
            const Yuv yuv = rgbToYuv(orig[0], orig[1], orig[2]);
            const int32_t saturation = curveLookup(params.saturation, yuv.y);
            // Chroma damping on edges: f = 1 - ce^2 (Q10). The lower bound of ce only keeps
            // its square in range for absurd negative gains.
            const int64_t ce = fixp::clip<int64_t>((e * params.chromaEdgeGain) >> 10, -(int64_t{1} << 20), kUnit);
            const int64_t f = kUnit - ((ce * ce) >> 10);
            const int32_t uOut = clip10((((scaleChroma(yuv.u, saturation) - 512) * f) >> 10) + 512);
            const int32_t vOut = clip10((((scaleChroma(yuv.v, saturation) - 512) * f) >> 10) + 512);

            const std::array<int32_t, 3> rgb = yuvToRgb(lumaOut, uOut, vOut);
            for (int c = 0; c < 3; ++c)
                dst[c][x] = static_cast<int32_t>((orig[c] * (128 - s) + rgb[c] * s) >> 7) << 6;
        }
    }
    // The single-precision sum in row-major order, after the parallel rows.
    float lumaSum = 0.0f;
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = curvedLumaRow(y);
        for (int x = 0; x < width; ++x) lumaSum += static_cast<float>(row[x]);
    }
    return lumaSum;
}

}  // namespace algmod::ee
