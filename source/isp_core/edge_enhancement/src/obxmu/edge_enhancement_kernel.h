// Edge enhancement (EDGE_ENHANCEMENT, 0x3900-0x3914): the 10-bit YCbCr arithmetic, the
// contrast and saturation curves, the directional edge measure and the detail boost.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace algmod::ee {

constexpr int kCurvePointCount = 65;  // knots at 0, 16, ..., 1024
constexpr int32_t kMax10 = 1023;

using Curve = std::array<int32_t, kCurvePointCount>;

// Contrast curve on luma: 512 * (b/32)^contrast below the middle knot and
// 512 * ((b-32)/32)^(1/contrast) + 512 above it; flat 512 for a contrast of 0.0001 or less.
Curve contrastCurve(float contrast);

// Saturation factor over luma (1024 = 1.0), lowered towards both ends by `dark`.
Curve saturationCurve(float saturation, float dark);

// Piecewise-linear lookup of v (clamped to 0..1024) between the knots, 10-bit interpolation.
int32_t curveLookup(const Curve& curve, int32_t v);

// 10-bit RGB to YCbCr (chroma offset 512) and back, each component clamped to 0..1023.
struct Yuv {
    int32_t y, u, v;
};
Yuv rgbToYuv(int32_t r, int32_t g, int32_t b);
std::array<int32_t, 3> yuvToRgb(int32_t y, int32_t u, int32_t v);

// The 3 x 5 luma window around a pixel (rows above, at, below; columns x-2 .. x+2).
using Window = int32_t[3][5];

// Edge strength e (1..1024): the largest absolute response of the five directional
// kernels, times the detail gain / 1024.
int32_t edgeStrength(const Window& w, int32_t detailGain);

// Window mean (sum * 546 / 8192) and smoothed value (sum of S * w * 315 / 8192).
int32_t windowMean(const Window& w);
int32_t windowSmooth(const Window& w);

// The picture's parameters for one frame.
struct Params {
    int32_t upGain = 10000;          // luma gain where the mean lies below the smoothed value
    int32_t downGain = 10000;        // luma gain elsewhere
    int32_t detailGain = 1800;       // scales the edge measure
    int32_t chromaEdgeGain = 512;    // chroma damping on edges
    int32_t strength = 128;          // blend with the input; 128 and above: result only
    Curve contrast{};
    Curve saturation{};
};

// The five kernels as the console shows them: per row "\n" and five "%d  ", then "\n\n".
std::string kernelTableText();

// Rows of three planes of samples (16-bit, the 10-bit value in the top bits).
struct PlaneRows {
    const int32_t* data[3];
    std::ptrdiff_t stride;  // samples between rows, the same in every plane
};
struct MutablePlaneRows {
    int32_t* data[3];
    std::ptrdiff_t stride;
};

// Enhances a width x height picture from `in` into `out` (value << 6). Returns the sum,
// in single precision and row-major order, of the luma after the contrast curve.
float enhancePicture(const Params& params, const PlaneRows& in, const MutablePlaneRows& out, int width, int height);

// Sums of the three 10-bit planes (sample >> 6), in single precision and row-major order.
std::array<float, 3> planeSums10(const PlaneRows& in, int width, int height);

}  // namespace algmod::ee
