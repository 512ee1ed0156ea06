// Edge enhancement kernel: curves, lookup, colour conversions, edge measure, the kernel
// print and the picture against a whole-frame reference for 1, 2, 3 and 8 threads.
#include "isp_core/edge_enhancement/src/obxmu/edge_enhancement_kernel.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <vector>

#include "isp_core/common/parallel_rows.h"

namespace algmod::ee {
namespace {

// A contrast of 1 makes the curve 512 * (b / 32), which is 16 * b, and the knots lie 16 codes
// apart, so the lookup returns its input. In the saturation curve 1024 stands for a factor of one.
TEST(EeCurves, DefaultsChangeNothing) {
    const Curve contrast = contrastCurve(1.0f);
    const Curve saturation = saturationCurve(1.0f, 0.0f);
    for (int b = 0; b < kCurvePointCount; ++b) {
        EXPECT_EQ(contrast[b], 16 * b) << b;
        EXPECT_EQ(saturation[b], 1024) << b;
    }
    for (int v = 0; v <= 1024; ++v) {
        ASSERT_EQ(curveLookup(contrast, v), v);
        ASSERT_EQ(curveLookup(saturation, v), 1024);
    }
}

// The lower half is 512 * (b / 32)^contrast and the upper half 512 + 512 * ((b - 32) / 32)^(1 /
// contrast). Both give 512 at b = 32, so the halves join, and a contrast above 1 darkens below the
// middle and brightens above it.
TEST(EeCurves, ContrastWorkedPoints) {
    struct Case {
        float contrast;
        int b;
        int32_t value;
    };
    const Case cases[] = {
        {2.0f, 0, 0},      {2.0f, 16, 128},  // 512 * 0.5^2
        {2.0f, 32, 512},   {2.0f, 48, 874},  // 512 * 0.5^0.5 + 512 = 874.04
        {2.0f, 64, 1024},  {0.5f, 8, 256},   // 512 * 0.25^0.5
        {0.5f, 40, 544},   // 512 * 0.25^2 + 512
        {0.0001f, 10, 512}, {0.0f, 64, 512}, {-3.0f, 0, 512},  // at or below 0.0001: flat
    };
    for (const Case& k : cases) EXPECT_EQ(contrastCurve(k.contrast)[k.b], k.value) << k.contrast << " at " << k.b;
}

// The curve is saturation * 1024 * sqrt(g / 1024) with g = 1024 - |d| * dark * 32, so it falls
// equally towards black and white. The case 886.81 giving 886 shows that the result is truncated,
// not rounded.
TEST(EeCurves, SaturationWorkedPoints) {
    struct Case {
        float saturation, dark;
        int d;  // entry d + 32
        int32_t value;
    };
    const Case cases[] = {
        {1.0f, 0.5f, -32, 724},  // g = 1024 - 32 * 0.5 * 32 = 512: sqrt(0.5) * 1024 = 724.08
        {1.0f, 0.5f, 32, 724},   {1.0f, 0.5f, 0, 1024},
        {1.0f, 0.5f, 16, 886},   // g = 768: sqrt(0.75) * 1024 = 886.81
        {1.0f, 2.0f, 32, 0},     // g below 0 counts as 0
        {1.5f, 0.0f, 0, 1536},   {0.0f, 0.0f, 5, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(saturationCurve(k.saturation, k.dark)[k.d + 32], k.value) << k.saturation << "/" << k.dark << " d " << k.d;
}

TEST(EeCurves, LookupInterpolatesBetweenKnotsOf16) {
    Curve squares{};
    // Unlike the straight default curve, squares have a different slope in each segment, so a
    // wrong knot or a swapped weight changes the result.
    for (int i = 0; i < kCurvePointCount; ++i) squares[i] = i * i;
    EXPECT_EQ(curveLookup(squares, 100), 39);   // knots 96 (36) and 112 (49): (256 * 49 + 768 * 36) >> 10
    EXPECT_EQ(curveLookup(squares, 96), 36);    // a knot takes the segment below it, f = 1024
    EXPECT_EQ(curveLookup(squares, 0), 0);
    EXPECT_EQ(curveLookup(squares, -5), 0);     // clamped to 0
    EXPECT_EQ(curveLookup(squares, 2000), 4096);  // clamped to 1024, the last knot
    EXPECT_EQ(curveLookup(squares, 1), 0);      // (64 * 1 + 960 * 0) >> 10
}

// U and V are signed offsets stored around 512. The shift floors negative sums, and offsets past
// the range end at 0 or 1023: V = 629 would otherwise be stored as 1141.
TEST(EeColour, ConversionsWorkedValues) {
    struct Case {
        int32_t r, g, b;
        Yuv yuv;
    };
    const Case cases[] = {
        {1023, 1023, 1023, {1023, 512, 512}},
        {0, 0, 0, {0, 512, 512}},
        {1023, 0, 0, {305, 360, 1023}},  // U = -155496 >> 10 = -152; V = 629 >= 511
        {0, 0, 1023, {116, 959, 409}},   // U = 447; V = -105369 >> 10 = -103
        {0, 1023, 0, {600, 216, 0}},     // U = -302808 >> 10 = -296; V = -526.5 floors below -511
    };
    for (const Case& k : cases) {
        const Yuv yuv = rgbToYuv(k.r, k.g, k.b);
        EXPECT_EQ(yuv.y, k.yuv.y) << k.r << "," << k.g << "," << k.b;
        EXPECT_EQ(yuv.u, k.yuv.u) << k.r << "," << k.g << "," << k.b;
        EXPECT_EQ(yuv.v, k.yuv.v) << k.r << "," << k.g << "," << k.b;
    }
    EXPECT_EQ(yuvToRgb(512, 512, 512), (std::array<int32_t, 3>{512, 512, 512}));
    EXPECT_EQ(yuvToRgb(0, 0, 0), (std::array<int32_t, 3>{0, 499, 0}));
    // This is pure red after the conversion above. It does not come back as (1023, 0, 0) because V
    // was limited on the way, so saturated colours change even where there is no edge.
    EXPECT_EQ(yuvToRgb(305, 360, 1023), (std::array<int32_t, 3>{887, 67, 0}));
    EXPECT_EQ(yuvToRgb(1023, 1023, 1023), (std::array<int32_t, 3>{1023, 524, 1023}));
}

TEST(EeEdge, MeasureMeanAndSmoothOnAVerticalStep) {
    // Rows all [200, 200, 100, 100, 100]: K1 gives 3 * 200 = 600, the largest.
    const Window step = {{200, 200, 100, 100, 100}, {200, 200, 100, 100, 100}, {200, 200, 100, 100, 100}};
    EXPECT_EQ(edgeStrength(step, 1800), 1024);  // 1800 * 600 >> 10 = 1054, limited
    EXPECT_EQ(edgeStrength(step, 1000), 585);
    // The factor 546 / 8192 stands for 1 / 15, slightly low: 15 * 546 = 8190. The product 1146600
    // >> 13 drops the remainder and gives 139, although the exact mean is 140.
    EXPECT_EQ(windowMean(step), 139);            // 2100 * 546 >> 13
    EXPECT_EQ(windowSmooth(step), 134);          // 3500 * 315 >> 13
    // A horizontal edge: K0 gives 500 (five above minus five below), K2 and K3 200.
    const Window edge = {{100, 100, 100, 100, 100}, {100, 100, 100, 100, 100}, {0, 0, 0, 0, 0}};
    EXPECT_EQ(edgeStrength(edge, 1800), 878);    // 1800 * 500 >> 10
    EXPECT_EQ(windowMean(edge), 66);
    EXPECT_EQ(windowSmooth(edge), 69);
    // Flat: every kernel sums to 0 and e takes its lower limit; mean equals smooth.
    const Window flat = {{700, 700, 700, 700, 700}, {700, 700, 700, 700, 700}, {700, 700, 700, 700, 700}};
    EXPECT_EQ(edgeStrength(flat, 1800), 1);
    // The luma correction is proportional to smooth minus mean, so both must round alike on a flat
    // area; otherwise it would shift even where nothing needs sharpening.
    EXPECT_EQ(windowMean(flat), windowSmooth(flat));
    // A lone diagonal line: K4 (-1 1 0 1 -1 per row) sees 2 * 3 * 50.
    const Window lines = {{0, 50, 0, 50, 0}, {0, 50, 0, 50, 0}, {0, 50, 0, 50, 0}};
    EXPECT_EQ(edgeStrength(lines, 1024), 300);
}

TEST(EeKernelTable, PrintedTextOfTheFiveKernels) {
    const std::string text = kernelTableText();
    const std::string k0 = "\n1  1  1  1  1  \n0  1  0  -1  0  \n-1  -1  -1  -1  -1  \n\n";
    const std::string k4 = "\n-1  1  0  1  -1  \n-1  1  0  1  -1  \n-1  1  0  1  -1  \n\n";
    EXPECT_EQ(text.substr(0, k0.size()), k0);
    EXPECT_EQ(text.substr(text.size() - k4.size()), k4);
    EXPECT_NE(text.find("\n1  0  -1  -1  -1  \n1  1  0  -1  -1  \n1  1  1  0  -1  \n\n"), std::string::npos);
    // Each kernel prints one leading newline, three row ends and one closing blank line, hence 3 +
    // 2.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5 * (3 + 2));
}

// Whole-frame reference: every plane in full, windows gathered with clamped coordinates.
struct Frame {
    int width, height;
    std::vector<int32_t> planes[3];
    // The cast comes before the multiplication so that the offset is computed in size_t and cannot
    // overflow int. Planes start empty, so they must be resized to width * height before this is
    // used.
    int32_t& at(int c, int x, int y) { return planes[c][static_cast<size_t>(y) * width + x]; }
};

// `lumaSum` receives the single-precision sum of the curved luma in row-major order.
Frame referenceEnhance(const Params& p, Frame in, float& lumaSum) {
    // The result is built in a copy, since every pixel still needs its own untouched R, G and B
    // for the blend. The curved luma is completed first because each window reads the rows above
    // and below.
    Frame out = in;
    const int w = in.width, h = in.height;
    std::vector<int32_t> curved(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Yuv c = rgbToYuv(in.at(0, x, y) >> 6, in.at(1, x, y) >> 6, in.at(2, x, y) >> 6);
            curved[static_cast<size_t>(y) * w + x] = std::clamp(curveLookup(p.contrast, c.y), 0, 1023);
        }
    lumaSum = 0.0f;
    // Float addition depends on order once partial sums pass 2^24. The largest frame tested
    // reaches at most 101 * 37 * 1023 = 3822951, so these sums are exact and can be compared with
    // plain equality.
    for (int32_t v : curved) lumaSum += static_cast<float>(v);
    const int s = std::clamp(p.strength, 0, 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Window win;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 5; ++j)
                    win[i][j] = curved[static_cast<size_t>(std::clamp(y - 1 + i, 0, h - 1)) * w +
                                       std::clamp(x - 2 + j, 0, w - 1)];
            const int e = edgeStrength(win, p.detailGain);
            const int mean = windowMean(win), smooth = windowSmooth(win);
            const int gain = mean < smooth ? p.upGain : p.downGain;
            // The sign of smooth - mean decides whether luma rises or falls. The shift floors, so
            // a negative correction is rounded away from zero: -25000 >> 10 is -25, not -24.
            const int yy = std::clamp(((((e * gain) >> 10) * (smooth - mean)) >> 10) + win[1][2], 0, 1023);
            const int orig[3] = {in.at(0, x, y) >> 6, in.at(1, x, y) >> 6, in.at(2, x, y) >> 6};
            const Yuv c = rgbToYuv(orig[0], orig[1], orig[2]);
            // Saturation is looked up with the luma before the contrast curve; only the edge
            // measure and the new luma use the curved plane.
            const int sat = curveLookup(p.saturation, c.y);
            const int ce = std::min((e * p.chromaEdgeGain) >> 10, 1024);
            // Damping grows with the square of the edge. With e = 1024 and a gain of 900, ce is
            // 900 and f = 1024 - 791 = 233, leaving under a quarter of the colour offset.
            const int f = 1024 - ((ce * ce) >> 10);
            int chroma[2] = {c.u, c.v};
            for (int& k : chroma) {
                // Each side shifts a positive distance, so saturation rounds towards neutral 512
                // on both. With sat 512, 509 becomes 511, where shifting -3 directly would give
                // 510.
                k = k < 512 ? 512 - (((512 - k) * sat) >> 10) : (((k - 512) * sat) >> 10) + 512;
                k = std::clamp(k, 0, 1023);
                // Here the signed offset is shifted, so values below 512 round away from neutral.
                // Merging this with the step above would change results by one code.
                k = std::clamp((((k - 512) * f) >> 10) + 512, 0, 1023);
            }
            const std::array<int32_t, 3> rgb = yuvToRgb(yy, chroma[0], chroma[1]);
            // The weights add up to 128, matching the shift by 7. The final shift by 6 leaves the
            // low six bits zero, even at strength 0.
            for (int k = 0; k < 3; ++k) out.at(k, x, y) = ((orig[k] * (128 - s) + rgb[k] * s) >> 7) << 6;
        }
    return out;
}

TEST(EePicture, RowsMatchTheWholeFrameReferenceAtEverySizeForAnyNumberOfThreads) {
    Params p;
    p.upGain = 3000;
    p.downGain = 700;
    p.detailGain = 2500;
    p.chromaEdgeGain = 900;
    p.strength = 100;
    p.contrast = contrastCurve(1.7f);
    p.saturation = saturationCurve(1.3f, 0.4f);
    // Widths and heights of one make windows overhang both borders at once, and frames with fewer
    // rows than threads leave part of the team without work.
    const int sizes[][2] = {{1, 1}, {2, 3}, {5, 1}, {1, 6}, {7, 4}, {16, 9}, {101, 37}};
    const int savedThreads = omp_get_max_threads();
    const size_t savedLimit = parallelWorkLimit();
    parallelWorkLimit() = 0;  // small frames on the team too
    for (const auto& size : sizes) {
        Frame in{size[0], size[1], {}};
        for (auto& plane : in.planes) plane.resize(static_cast<size_t>(size[0]) * size[1]);
        unsigned seed = 12345u + static_cast<unsigned>(size[0] * 31 + size[1]);
        for (int c = 0; c < 3; ++c)
            for (int32_t& v : in.planes[c]) {
                // A fixed seed per size makes failures repeatable. Unsigned arithmetic wraps by
                // definition, and the sample skips the low eight bits, which repeat quickly in
                // this kind of generator.
                seed = seed * 1103515245u + 12345u;
                v = static_cast<int32_t>((seed >> 8) & 0xFFFF);
            }
        in.at(0, 0, 0) = 0xFFFF;  // the maximum code
        float expectedSum = 0.0f;
        const Frame expected = referenceEnhance(p, in, expectedSum);
        for (int threads : {1, 2, 3, 8}) {
            omp_set_num_threads(threads);
            Frame got = in;
            const PlaneRows rows{{in.planes[0].data(), in.planes[1].data(), in.planes[2].data()}, size[0]};
            const MutablePlaneRows outRows{{got.planes[0].data(), got.planes[1].data(), got.planes[2].data()}, size[0]};
            EXPECT_EQ(enhancePicture(p, rows, outRows, size[0], size[1]), expectedSum) << size[0] << "x" << size[1];
            for (int c = 0; c < 3; ++c)
                for (int y = 0; y < size[1]; ++y)
                    for (int x = 0; x < size[0]; ++x)
                        ASSERT_EQ(got.at(c, x, y), expected.planes[c][static_cast<size_t>(y) * size[0] + x])
                            << size[0] << "x" << size[1] << ", " << threads << " threads, plane " << c << " at " << x
                            << "," << y;
        }
    }
    // Both settings outlive the test, so they are put back for whatever runs next in the process.
    omp_set_num_threads(savedThreads);
    parallelWorkLimit() = savedLimit;
}

}  // namespace
}  // namespace algmod::ee
