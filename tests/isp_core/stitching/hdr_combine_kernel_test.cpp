// HDR stitching combine kernels: transition weights, the linear and motion blends, the
// very-short curve and the non-linear very-short combine, on hand-computed pixels.
#include "isp_core/stitching/src/default/hdr_combine_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace algmod {
namespace {

using Plane = std::vector<int32_t>;

// ---- transitionWeight ----

struct WeightCase {
    const char* name;
    int32_t g, start, mul;
    int d;
    int32_t wide;     // 64-bit product
    int32_t wrapped;  // 32-bit product
};

TEST(HdrTransitionWeight, WorkedValues) {
    const WeightCase cases[] = {
        // start 205 of 1024 is grey 820 at 12 bits: at or below it the weight is 0.
        {"below the start", 800, 205, 1463, 12, 0, 0},
        {"at the start", 820, 205, 1463, 12, 0, 0},
        // (1500 - 820) * 1463 >> 12 = 994840 >> 12 = 242.
        {"inside the transition", 1500, 205, 1463, 12, 242, 242},
        {"above the transition", 4000, 205, 1463, 12, 1024, 1024},
        // t is limited to 2^d - 1 before the product: 4095 * 100 >> 12 = 99.
        {"t limited to the white level", 1000000, 0, 100, 12, 99, 99},
        // 2^20 - 1 times 65536 wraps to -65536 at 32 bits: weight 0 instead of 1024.
        {"product wraps at 20 bits", (1 << 20) - 1, 0, 65536, 20, 1024, 0},
        // 2^20 * 4095 wraps to -2^20, so the start is grey -1024: grey 0 lies 1024 above it.
        {"start wraps at 20 bits", 0, 4095, 1024, 20, 1, 1},
        {"negative grey", -50, 0, 1024, 12, 0, 0},
    };
    for (const WeightCase& c : cases) {
        EXPECT_EQ(transitionWeight(c.g, c.start, c.mul, c.d), c.wide) << c.name;
        EXPECT_EQ(transitionWeightWrapped(c.g, c.start, c.mul, c.d), c.wrapped) << c.name;
    }
}

// ---- hdrCombineLinear ----

struct Pixel {
    int32_t base, other, greyBase, greyOther;
};

int32_t blendPixel(const Pixel& px, const HdrBlendParams& p) {
    int32_t out = 0x7FFFFFFF;
    hdrCombineLinear({&px.base, &px.other, &px.greyBase, &px.greyOther}, &out, {1, 1}, p);
    return out;
}

// Transitions that give weight 1024 (start 0, steep) or 0 (start beyond white).
constexpr HdrTransition kFull{0, 65536};
constexpr HdrTransition kNone{1024, 65536};

HdrBlendParams blend(HdrTransition a, HdrTransition b, int invert = 0, int32_t ratio = 2048, int frac = 12,
                     int ext = 0, int outDepth = 16) {
    HdrBlendParams p;
    p.depthBase = 12;
    p.depthOther = 12;
    p.outDepth = outDepth;
    p.ratio = ratio;
    p.ratioFrac = frac;
    p.a = a;
    p.b = b;
    p.ext = ext;
    p.invert = invert;
    return p;
}

struct LinearCase {
    const char* name;
    Pixel px;
    HdrBlendParams p;
    int32_t expected;
};

TEST(HdrCombineLinear, WorkedPixels) {
    const LinearCase cases[] = {
        // Both weights 1024: the base alone, 1000 << 8 on the 20-bit scale, * 1024 >> 14.
        {"both transitions saturated", {1000, 500, 1000, 500}, blend(kFull, kFull), 16000},
        // Both 0: the other times 0.5 (2048 / 4096): 500 * 2048 >> 4 = 64000, * 1024 >> 14.
        {"both transitions at 0", {1000, 500, 1000, 500}, blend(kNone, kNone), 4000},
        // Inverted, both saturated: the ratio-scaled other.
        {"inverted", {1000, 500, 1000, 500}, blend(kFull, kFull, 1), 4000},
        // wA = 2048 * 1024 >> 12 = 512, wB = 1024: (512 * 64000 + 512 * 256000) >> 14 = 10000.
        {"half weight", {1000, 500, 2048, 500}, blend({0, 1024}, kFull), 10000},
        // 4095 * 4095 << 4 is clamped at 2^20 - 1, the blend then at 2^16 - 1.
        {"ratio with 4 fractional bits saturates", {0, 4095, 0, 0}, blend(kNone, kNone, 0, 4095, 4), 65535},
        // No lower clip: -100 * 2048 >> 4 = -12800, * 1024 >> 14 = -800.
        {"negative samples pass", {0, -100, 0, 0}, blend(kNone, kNone), -800},
        // One extension bit: the same scale, one more bit shifted out.
        {"extension bit", {1000, 500, 1000, 500}, blend(kFull, kFull, 0, 2048, 12, 1), 8000},
        // 20-bit output: 1000 << 8 * 1024 >> 10.
        {"20-bit output", {1000, 500, 1000, 500}, blend(kFull, kFull, 0, 2048, 12, 0, 20), 256000},
    };
    for (const LinearCase& c : cases) EXPECT_EQ(blendPixel(c.px, c.p), c.expected) << c.name;
}

TEST(HdrCombineLinear, AlignsTheShallowerInput) {
    // A 16-bit base with a 12-bit other: the other is moved up by 4 bits before the ratio.
    HdrBlendParams p = blend(kNone, kNone, 0, 32, 4, 1, 20);
    p.depthBase = 16;
    // e = 256 << 4 = 4096, ratioShift = 4 - 20 + 16 = 0: se = 4096 * 32; * 1024 >> 11.
    EXPECT_EQ(blendPixel({8192, 256, 8192, 256}, p), 65536);
}

std::string debugLines(int32_t b, int32_t v) {
    return "\n\n hdrCombineLinear: valE 500 valB " + std::to_string(b) +
           " val gray 1000 500 weight 250 125scaledE 64000 scaledB " + std::to_string(b << 8) + " valOut " +
           std::to_string(v) + "\n\n";
}

TEST(HdrCombineLinear, DebugLinesAtTheFourCentrePixels) {
    const HdrBlendParams p = blend({0, 1024}, {0, 1024});
    struct Size {
        int32_t width, height;
        bool prints;
    };
    for (const Size s : {Size{896, 426, false}, Size{898, 424, false}, Size{898, 426, true}}) {
        const size_t n = static_cast<size_t>(s.width) * s.height;
        Plane base(n, 1000), other(n, 500), greyBase(n, 1000), greyOther(n, 500), out(n);
        // The walk is column by column: (896,424), (896,425), (897,424), (897,425).
        if (s.prints) {
            base[425 * 898 + 896] = 1001;
            base[424 * 898 + 897] = 1002;
            base[425 * 898 + 897] = 1003;
        }
        ::testing::internal::CaptureStdout();
        hdrCombineLinear({base.data(), other.data(), greyBase.data(), greyOther.data()}, out.data(),
                         {s.width, s.height}, p);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        // wA = 1000 * 1024 >> 12 = 250, wB = 125, w = 31250 >> 10 = 30:
        // v = (994 * 64000 + 30 * (b << 8)) >> 14.
        const std::string expected =
            s.prints ? debugLines(1000, 4351) + debugLines(1001, 4352) + debugLines(1002, 4352) + debugLines(1003, 4352)
                     : "";
        EXPECT_EQ(printed, expected) << s.width << "x" << s.height;
        EXPECT_EQ(out[0], 4351);
    }
}

// ---- hdrCombineMotion ----

// The motion measure the simple way: a 6x6 window walked pixel by pixel.
int64_t naiveWindowSad(const Plane& a, const Plane& b, int w, int h, int x, int y) {
    int64_t sum = 0;
    for (int yy = y - 2; yy <= y + 3; ++yy)
        for (int xx = x - 2; xx <= x + 3; ++xx) {
            const size_t i = static_cast<size_t>(std::clamp(yy, 0, h - 1)) * w + std::clamp(xx, 0, w - 1);
            sum += std::llabs(static_cast<long long>(a[i]) - b[i]);
        }
    return sum / 25;
}

TEST(HdrCombineMotion, StaticSceneMatchesTheLinearBlend) {
    // L = 2 S everywhere on a ramp: the measure stays far below the reference / 10.
    const int w = 9, h = 7;
    Plane s(w * h), l(w * h);
    for (int i = 0; i < w * h; ++i) {
        s[i] = 100 + 13 * i;
        l[i] = 2 * s[i];
    }
    const HdrBlendParams p = blend({0, 2276}, {205, 1463});
    const HdrBlendInputs in{s.data(), l.data(), s.data(), l.data()};
    Plane linear(w * h), motion(w * h);
    hdrCombineLinear(in, linear.data(), {w, h}, p);
    hdrCombineMotion(in, motion.data(), {w, h}, p, {});
    EXPECT_EQ(motion, linear);
}

TEST(HdrCombineMotion, MovingPixelSelectsTheBaseWhereTheWindowSeesIt) {
    // S grey 500, L grey 1000 (consistent at ratio 0.5) except one moving pixel of 4095.
    // The samples disagree (1200 is not 2 x 500), so the blend differs from the base alone.
    const int w = 8, h = 8;
    Plane s(w * h, 500), l(w * h, 1000), baseSamples(w * h, 500), otherSamples(w * h, 1200);
    l[3 * w + 3] = 4095;
    const HdrBlendParams p = blend({0, 2276}, {205, 1463});
    const HdrBlendInputs in{baseSamples.data(), otherSamples.data(), s.data(), l.data()};
    Plane linear(w * h), motion(w * h);
    hdrCombineLinear(in, linear.data(), {w, h}, p);
    hdrCombineMotion(in, motion.data(), {w, h}, p, {});

    // b = min(4095, 500 * 8188 >> 12) = 999, with 8188 = trunc(4095 / (2048 / 4095)).
    Plane bOfBase(w * h, 999);
    int overridden = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int64_t sad = naiveWindowSad(l, bOfBase, w, h, x, y);
            const int32_t ref = l[std::min(y + 3, h - 1) * w + std::min(x + 3, w - 1)];
            // Motion: the base alone, 500 << 8 * 1024 >> 14 = 8000.
            const int32_t expected = ref / 10 < sad ? 8000 : linear[y * w + x];
            overridden += ref / 10 < sad;
            EXPECT_EQ(motion[y * w + x], expected) << "pixel (" << x << ", " << y << ")";
        }
    // (0, 0) sees the moving pixel too, but it is its own reference (4095 / 10 > sad).
    EXPECT_NE(motion[0], 8000);
    EXPECT_GT(overridden, 20);
}

struct InvertedMotionCase {
    const char* name;
    int32_t greyBase;
    int32_t vsDarkThr;
    int32_t expected;
};

TEST(HdrCombineMotion, InvertedOverrideFollowsWeightAndVeryShortGamma) {
    // One pixel: the window repeats it 36 times. b = (1024 * 32 >> 4) = 2048.
    // vsGamma = trunc(4096 * (1024 / 4096)^(1/2.2)) = 2181.
    HdrBlendParams p = blend(kFull, kFull, 1, 32, 4, 0, 20);
    const InvertedMotionCase cases[] = {
        // |160 - 2048| * 36 / 25 = 2718 > (160 / 16) * 1; wA = 1024 > 256, 2181 < 2182: the base.
        {"dark very short keeps the base", 160, 2182, 160 << 8},
        // Not dark enough: the ratio-scaled very short, 1024 * 32 << 4.
        {"bright very short takes the other", 160, 2181, 524288},
        // Consistent (2048 = 2 * 1024): no override, inverted weight 0: the other.
        {"no motion", 2048, 5000, 524288},
    };
    for (const InvertedMotionCase& c : cases) {
        const int32_t base = c.greyBase, other = 1024;
        int32_t out = -1;
        hdrCombineMotion({&base, &other, &base, &other}, &out, {1, 1}, p, {1, c.vsDarkThr});
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

// ---- vsCurveLut ----

HdrCurvePoints points(std::initializer_list<int32_t> values) {
    HdrCurvePoints p{};
    std::copy(values.begin(), values.end(), p.begin());
    return p;
}

TEST(HdrVsCurveLut, InterpolatesBetweenPoints) {
    // x grid 0, 0, 4, 8, 16, ...: segment 1 falls from 1000 to 900, segment 2 rises to 910.
    HdrCurvePoints p = points({1023, 1000, 900, 910});
    for (int k = 4; k < kHdrCurvePointCount; ++k) p[k] = 910;
    p[15] = 910 + 2048;  // bit 11 is dropped by the interpolation, not by the last entry
    const VsCurveLut lut = buildVsCurveLut(p, 0);
    EXPECT_EQ(lut[0], 1000);
    EXPECT_EQ(lut[1], 975);  // 1000 - 25
    EXPECT_EQ(lut[3], 925);
    EXPECT_EQ(lut[4], 900);
    EXPECT_EQ(lut[5], 903);  // 902.5 rounded up
    EXPECT_EQ(lut[8], 910);
    EXPECT_EQ(lut[1022], 910);
    EXPECT_EQ(lut[1023], 910 + 2048) << "the last entry is point 15 unmasked";
}

TEST(HdrVsCurveLut, OffsetFillsTheStartWith1023) {
    HdrCurvePoints p;
    p.fill(300);
    const VsCurveLut lut = buildVsCurveLut(p, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(lut[i], 1023) << i;
    for (int i = 10; i < 1023; ++i) EXPECT_EQ(lut[i], 300) << i;
}

TEST(HdrVsCurveLut, FlatAndSaturatingCurves) {
    HdrCurvePoints flat;
    flat.fill(512);
    const VsCurveLut lutFlat = buildVsCurveLut(flat, 0);
    EXPECT_TRUE(std::all_of(lutFlat.begin(), lutFlat.end(), [](int32_t v) { return v == 512; }));
    // Point 2 of 2047 (11 bits kept) lifts segment 1 above 1023: saturated at 1023.
    const VsCurveLut lutHigh = buildVsCurveLut(points({1023, 1023, 2047, 1023}), 0);
    EXPECT_EQ(lutHigh[2], 1023);
    EXPECT_EQ(lutHigh[3], 1023);
}

// ---- combineVsIntoLs ----

struct VsPixel {
    int32_t ls, vs, greyLs, greyVs;
};

int32_t vsPixel(const VsPixel& px, const VsCombineParams& p, const VsCurveLut& lut) {
    int32_t out = 0x7FFFFFFF;
    combineVsIntoLs(&px.ls, &px.vs, &px.greyLs, &px.greyVs, &out, lut, {1, 1}, p);
    return out;
}

VsCombineParams vsParams(int linearEnable, int32_t vsValid, int32_t longSat, int32_t vsOffset, int32_t lsGain,
                         int ext) {
    VsCombineParams p;
    p.depthLS = 16;
    p.depthVS = 12;
    p.transition = {0, 1024};
    p.ratio = 32;
    p.linearEnable = linearEnable;
    p.vsValidThresh = vsValid;
    p.longSatThresh = longSat;
    p.vsOffset = vsOffset;
    p.lsGain = lsGain;
    p.ext = ext;
    return p;
}

struct VsCase {
    const char* name;
    VsPixel px;
    VsCombineParams p;
    int32_t expected;
};

TEST(HdrCombineVsIntoLs, WorkedPixels) {
    VsCurveLut lut;
    lut.fill(512);
    const VsCase cases[] = {
        // Invalid VS (grey 16000 <= 4095 << 4): LS passes, moved to 20 bits (<< 4) and
        // halved by the extension bit: 1000 << 3.
        {"pass-through with an extension bit", {1000, 1000, 1000, 1000}, vsParams(0, 4095, 0, 0, 256, 1), 8000},
        {"pass-through at 20 bits", {1000, 1000, 1000, 1000}, vsParams(0, 4095, 0, 0, 256, 0), 16000},
        {"no lower clip", {-50, 0, 0, 0}, vsParams(0, 4095, 0, 0, 256, 0), -800},
        // Valid: dv = 16000 - (100 << 4) = 14400, index 16000 >> 6 = 250 (curve 512):
        // (512 * 14400 >> 10) * 32 = 230400; LS term (65535 << 4) * 128 >> 8 = 524280.
        {"non-linear addition", {65535, 1000, 65535, 1000}, vsParams(0, 0, 3875, 100, 128, 0), 754680},
        {"clipped at 20 bits", {65535, 1000, 65535, 1000}, vsParams(0, 0, 3875, 100, 256, 0), 0xFFFFF},
        // The LS grey must lie above the long saturation threshold (3875 << 4 = 62000).
        {"long grey at the threshold", {65535, 1000, 62000, 1000}, vsParams(0, 0, 3875, 100, 128, 0), 1048560},
        // Linear fallback: wA = 32768 * 1024 >> 16 = 512, sl = 30000 << 4, se = 16000 * 32:
        // (512 * 480000 + 512 * 512000) >> 10.
        {"linear fallback", {30000, 1000, 32768, 1000}, vsParams(1, 4095, 0, 0, 256, 0), 496000},
    };
    for (const VsCase& c : cases) EXPECT_EQ(vsPixel(c.px, c.p, lut), c.expected) << c.name;
}

}  // namespace
}  // namespace algmod
