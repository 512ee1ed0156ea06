// Register codes of the tuning sections, checked against hand-computed values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "driver/tuning_colour_codes.h"
#include "driver/tuning_compand_curves.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/tuning_demosaic_codes.h"
#include "driver/tuning_frontend_codes.h"
#include "driver/tuning_gain_codes.h"

namespace {

// Conversion functions are called directly, without a simulator or configuration text, and their
// register codes are checked against tables worked out by hand. The rows concentrate on the edges:
// the last value that fits, the first that does not, negatives, zero and, for several functions,
// NaN. Scalar conversions come first in a group, followed by the functions that pack their results
// into words. The tests share no mutable state and can run in any order.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Row shape for conversions from one real value to one integer code, shared by several tests
// below.
struct DoubleToCode {
    double in;
    int32_t out;
};

// INT32_MIN has two meanings here: the true result for -2147483648.9, whose fraction is dropped
// first, and the fixed result for NaN, infinities and values out of range. Callers that clamp
// afterwards therefore see a huge positive input as a very negative one.
TEST(TruncToInt32, TruncatesTowardZeroAndGivesTheX86ValueOutsideTheRange) {
    const DoubleToCode rows[] = {
        {0.0, 0},          {1.9, 1},
        {-1.9, -1},        {2147483647.9, 2147483647},
        {-2147483648.9, INT32_MIN},
        {2147483648.0, INT32_MIN},  // one past the top
        {-2147483649.0, INT32_MIN}, {1e300, INT32_MIN},
        {kInf, INT32_MIN}, {-kInf, INT32_MIN},
        {kNaN, INT32_MIN},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::truncToInt32(r.in), r.out) << "in " << r.in;
}

// The code is gain x 256 + 0.5 truncated: 0.001 gives 0.756 and so 0, while 0.002 gives 1.012 and
// so 1. Negative gains and NaN both end at the lower bound.
TEST(StitchingCodes, GainsAreRoundedAndClampedToTheirTenBitField) {
    const DoubleToCode rows[] = {
        {1.0, 256}, {1.5, 384}, {0.001, 0}, {0.002, 1},
        {3.998, 1023},  // 1023.99 rounds to 1024: clamped, not wrapped to 0
        {4.0, 1023},    {100.0, 1023}, {-0.5, 0}, {kNaN, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::stitchingGainCode(r.in), r.out) << "gain " << r.in;
    EXPECT_EQ(tuning::stitchingGainGreenWord(384), 0x01800180u);
    // Red takes the upper half and blue the lower, so swapped arguments would show up here.
    EXPECT_EQ(tuning::stitchingGainRedBlueWord(0x3FF, 256), 0x03FF0100u);
}

// The LS word is 16 / r above 4096 x r, and the LSVS word is 16 x r above 4096 / r. They mirror
// each other: LS at 0.5 equals LSVS at 2.0.
TEST(StitchingCodes, RatioWordsKeepEachFieldInItsTwelveBits) {
    struct Row {
        double ratio;
        uint32_t ls;
        uint32_t lsvs;
    } rows[] = {
        {0.5, 0x20800, 0x08FFF},   // 32<<12 | 2048; LSVS low field 8192 clamped to 4095
        {2.0, 0x08FFF, 0x20800},   // LS low field 8192 -> 4095
        {0.25, 0x40400, 0x04FFF},  // 64<<12 | 1024
        {16.0, 0x01FFF, 0x100100}, // LSVS: 256 << 12 | 256
        {1.0, 0x10FFF, 0x10FFF},   // 4096 is one above the field: 4095
        {0.001, 0xFFF004, 0x0FFF}, // 16000 in the upper field clamped to 4095
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tuning::stitchingRatioLsWord(r.ratio), r.ls) << "ratioLS " << r.ratio;
        EXPECT_EQ(tuning::stitchingRatioLsvsWord(r.ratio), r.lsvs) << "ratioLSVS " << r.ratio;
    }
    EXPECT_EQ(tuning::stitchingRatioLsvsWord(16.0), (256u << 12) + 256u);  // base_frame example: 0x100100
}

// Which half was capped, and the formula's value there: only where the formula itself
// would overflow its field.
TEST(StitchingCodes, RatioWordsReportTheHalfTheyCap) {
    // One formula slot per word is enough, because its halves cannot overflow together: for LS, 16
    // / r passes 4095 only for r below about 0.004, and 4096 x r only for r near 1 or above.
    const struct {
        double ratio;
        const char* lsFormula;  // "" when ratioLS caps nothing
        double lsValue;
        const char* lsvsFormula;
        double lsvsValue;
    } rows[] = {
        {0.5, "", 0, "4096 / ratioLSVS", 8192},
        {2.0, "4096 * ratioLS", 8192, "", 0},
        {1.0, "4096 * ratioLS", 4096, "4096 / ratioLSVS", 4096},
        {0.9999, "", 0, "4096 / ratioLSVS", 4096},  // 4096 x 0.9999 = 4095.6 truncates to 4095
        {16.0, "4096 * ratioLS", 65536, "", 0},
        {256.0, "4096 * ratioLS", 1048576, "16 * ratioLSVS", 4096},
        {0.001, "16 / ratioLS", 16000, "4096 / ratioLSVS", 4096000},
        {1.0002, "4096 * ratioLS", 4096, "", 0},  // 4096 / 1.0002 = 4095.18 truncates to 4095: no cap
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.ratio);
        // Declared inside the loop so that a cap reported for one ratio cannot carry over to the
        // next.
        tuning::RatioFieldCap ls, lsvs;
        tuning::stitchingRatioLsWord(r.ratio, &ls);
        tuning::stitchingRatioLsvsWord(r.ratio, &lsvs);
        EXPECT_EQ(ls.capped, *r.lsFormula != '\0');
        EXPECT_STREQ(ls.formula, r.lsFormula);
        // Exact comparison works because the reported value is already truncated: 4096 x 1.0002 =
        // 4096.8 is reported as 4096.
        EXPECT_EQ(ls.value, r.lsValue);
        EXPECT_EQ(lsvs.capped, *r.lsvsFormula != '\0');
        EXPECT_STREQ(lsvs.formula, r.lsvsFormula);
        EXPECT_EQ(lsvs.value, r.lsvsValue);
    }
}

TEST(StitchingCodes, VsNormFactorAndUsableRatios) {
    // Type 4 uses the LS side: two extend bits give 1 - 1/4 = 0.75, divided by 1 - 0.95 x 0.5 =
    // 0.525.
    EXPECT_DOUBLE_EQ(tuning::stitchingVsNormFactor(4, 2, -1, 0.5, 2.0), 0.75 / 0.525);
    // Type 0 uses the VS side instead: three bits give 1 - 1/8 = 0.875, and the ratio divides 0.95
    // rather than multiplying it.
    EXPECT_DOUBLE_EQ(tuning::stitchingVsNormFactor(0, 2, 3, 0.5, 2.0), 0.875 / (1.0 - 0.95 / 2.0));
    // An extend count of -1 means not given, and the factor is then 0.
    EXPECT_EQ(tuning::stitchingVsNormFactor(0, -1, -1, 0.5, 2.0), 0.0);
    EXPECT_EQ(tuning::stitchingVsNormFactor(6, -1, 4, 0.5, 2.0), 0.0);  // type 6 takes the LS bits
    EXPECT_TRUE(tuning::isUsableRatio(0.5));
    // Infinity is positive but still refused, and NaN is refused although it compares false with
    // everything.
    for (double bad : {0.0, -1.0, kNaN, kInf}) EXPECT_FALSE(tuning::isUsableRatio(bad)) << bad;
}

// Saturation has to come before the cut to 21 bits: INT32_MIN has zeros in its low 21 bits and
// would otherwise turn into level 0, and INT32_MAX would turn into -1.
TEST(FrontEndCodes, BlackLevelsSaturateToTwentyOneBits) {
    const struct {
        int32_t in;
        int32_t out;
    } rows[] = {
        {0, 0},         {-5, 0x1FFFFB},     {2000000, 0xFFFFF}, {0xFFFFF, 0xFFFFF},
        {-1048576, 0x100000}, {-1048575, 0x100001}, {INT32_MIN, 0x100000}, {INT32_MAX, 0xFFFFF},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::blackLevelCode(r.in), r.out) << r.in;
}

// Unlike the stitching gains, these are not rounded: 0.0039 x 256 = 0.998 gives 0, and 3.996 x 256
// = 1022.98 gives 1022, which is also the upper limit.
TEST(FrontEndCodes, WhiteBalanceGainsTruncateAndClamp) {
    const DoubleToCode rows[] = {
        {1.0, 256}, {1.25, 320}, {1.5, 384}, {3.996, 1022}, {5.0, 1022}, {-1.0, 0}, {0.0039, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::awbGainCode(r.in), r.out) << r.in;
    EXPECT_EQ(tuning::awbGainWord(320, 320), 0x01400140u);
    EXPECT_EQ(tuning::awbGainWord(256, 256), 0x01000100u);
}

TEST(CompandCurves, CodeRegistersPackSixFiveBitCodes) {
    const auto& expand = tuning::expandSegmentCodes();
    const auto& compress = tuning::compressSegmentCodes();
    EXPECT_EQ(tuning::compandCodeWord(expand, 0), 0x2308C611u);  // 17,16,17,17,16,17
    EXPECT_EQ(tuning::compandCodeWord(expand, 1), 0x232u);       // 18,17
    EXPECT_EQ(tuning::compandCodeWord(compress, 0), 0x26F845CEu);  // 14,14,17,16,15,19
    EXPECT_EQ(tuning::compandCodeWord(compress, 1), 0x12u);        // 18
    // The listed codes fill one register and part of the second, so the remaining registers hold
    // zero codes.
    for (int j = 2; j < tuning::kCompandCodeRegisters; ++j) {
        EXPECT_EQ(tuning::compandCodeWord(expand, j), 0u) << j;
        EXPECT_EQ(tuning::compandCodeWord(compress, j), 0u) << j;
    }
}

// A code c widens x by 2^c. Expansion starts 2^17 = 131072, then adds 2^16 to reach 196608; its
// eighth sum would be 2^20 and is held at 0xFFFFF.
TEST(CompandCurves, RunningSumsAreInclusive) {
    // Entry k already holds segment k; later zero codes add 1 until the caps.
    const uint32_t expandX[] = {131072, 196608, 327680, 458752, 524288, 655360, 917504, 0xFFFFF};
    // Expansion's y values stop at 1048560, which is 0xFFFF0 and so 15 below the x limit.
    const uint32_t expandY[] = {16384, 32768, 98304, 163840, 196608, 262144, 786432, 1048560};
    const uint32_t compressX[] = {16384, 32768, 163840, 229376, 262144, 786432, 0xFFFFF, 0xFFFFF};
    // Compression's y values end at 4095, the largest 12-bit number.
    const uint32_t compressY[] = {512, 768, 1792, 2304, 2560, 3584, 4095, 4095};
    const auto ex = tuning::compandXBreakpoints(tuning::expandSegmentCodes());
    const auto ey = tuning::expandYValues(tuning::expandSegmentCodes());
    const auto cx = tuning::compandXBreakpoints(tuning::compressSegmentCodes());
    const auto cy = tuning::compressYValues(tuning::compressSegmentCodes());
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(ex[k], expandX[k]) << k;
        EXPECT_EQ(ey[k], expandY[k]) << k;
        EXPECT_EQ(cx[k], compressX[k]) << k;
        EXPECT_EQ(cy[k], compressY[k]) << k;
    }
    // Once a cap is reached the rest of the table stays flat at it, up to the last segment.
    for (int k = 8; k < tuning::kCompandSegments; ++k) {
        EXPECT_EQ(ex[k], 0xFFFFFu) << k;
        EXPECT_EQ(ey[k], 1048560u) << k;
        EXPECT_EQ(cx[k], 0xFFFFFu) << k;
        EXPECT_EQ(cy[k], 4095u) << k;
    }
}

// Coefficients are scaled by 128 into eleven bits of two's complement, so -1.0 becomes 2048 - 128
// = 0x780. Offsets drop their fraction and use twelve bits: -10.7 becomes 4096 - 10 = 4086.
TEST(ColourCodes, ColourCorrectionCoefficientsAndOffsets) {
    const DoubleToCode coefficients[] = {
        {1.0, 0x80}, {0.5, 0x40}, {-1.0, 0x780}, {-8.0, 0x400}, {-9.0, 0x400},
        {-7.99, 0x401},  // magnitude 1023 rounds: -1023 in ten bits is 1
        {-0.001, 0},     // rounds to 0: no sign bit
        {7.99, 1023}, {7.992, 1023}, {9.0, 1023}, {0.0, 0},
    };
    for (const auto& r : coefficients) EXPECT_EQ(tuning::ccmCoefficientCode(r.in), r.out) << r.in;
    const DoubleToCode offsets[] = {
        {0.0, 0}, {5.9, 5}, {-10.7, 4086}, {-2048.0, 2048}, {-2049.0, 0x800}, {3000.0, 2047},
        {1e12, 0x800},  // the conversion's 0x80000000 is below -2048
    };
    for (const auto& r : offsets) EXPECT_EQ(tuning::ccmOffsetCode(r.in), r.out) << r.in;
}

TEST(ColourCodes, GammaCurves) {
    const std::array<int32_t, 17> linear = {0,   16,  32,  48,  64,  96,  128, 160, 192,
                                            256, 320, 384, 512, 639, 767, 895, 1023};
    // Gamma 1 exposes the uneven spacing of the 17 points: the first steps are 64 input units
    // wide, giving 16 each, and the last are 512 wide. The point at 2560 gives 639.375 + 0.5,
    // hence 639.
    EXPECT_EQ(tuning::gammaCurve(1.0), linear);
    // trunc(pow(x / 4096, 1 / 2.2) * 1023 + 0.5), y[1] = 154 as the worked example.
    const std::array<int32_t, 17> gamma22 = {0,   154, 212, 255, 290, 349, 398, 440, 478,
                                             545, 603, 655, 747, 826, 898, 963, 1023};
    // For y[1] the input is 64: (64 / 4096)^(1 / 2.2) x 1023 is about 154.48, and adding 0.5 still
    // truncates to 154.
    EXPECT_EQ(tuning::gammaCurve(2.2), gamma22);
}

// Negative brightness and hue are stored as 256 minus the magnitude, which is why a magnitude of 0
// needs the mask. Hue is not symmetric: +45 gives 66, but -45 gives 256 - 64 = 192.
TEST(ColourCodes, ColourProcessingCodesStayInTheirByte) {
    const DoubleToCode gains[] = {{1.0, 128}, {0.5, 64}, {2.5, 255}, {1.992, 255}, {-1.0, 0}};
    for (const auto& r : gains) EXPECT_EQ(tuning::cprocGainCode(r.in), r.out) << r.in;
    const DoubleToCode brightness[] = {
        {0.0, 0}, {-10.7, 246}, {-0.5, 0} /* 256 masked */, {-128.0, 0x80}, {-200.0, 0x80},
        {127.9, 127}, {128.0, 127}, {50.2, 50},
    };
    for (const auto& r : brightness) EXPECT_EQ(tuning::cprocBrightnessCode(r.in), r.out) << r.in;
    const DoubleToCode hue[] = {
        {0.0, 0}, {45.0, 66}, {-45.0, 192}, {-0.1, 0} /* 256 masked */, {-90.0, 0x80},
        {86.9, 127}, {87.0, 127}, {-89.9, 128},
    };
    for (const auto& r : hue) EXPECT_EQ(tuning::cprocHueCode(r.in), r.out) << r.in;
}

// The scale is 32768 with truncation, so 0.2 gives 6553. Negative values and NaN go to the maximum
// 0x7FFF, not to 0.
TEST(ColourCodes, ChromaNoiseThreshold) {
    const DoubleToCode rows[] = {
        {0.2, 6553}, {1.5, 0x7FFF}, {-0.1, 0x7FFF}, {1.0, 0x7FFF}, {0.999, 32735}, {0.0, 0}, {kNaN, 0x7FFF},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::cnrThresholdCode(r.in), r.out) << r.in;
}

// The step b - a must be a power of two up to 2048; 4096 already gives 0. A step of 1 also gives
// 0, the same as an unusable step. The INT32_MIN to INT32_MAX row has a difference that does not
// fit in 32 signed bits.
TEST(DemosaicCodes, LogStepOfPowersOfTwoOnly) {
    const struct {
        int32_t a, b, code;
    } rows[] = {
        {40, 56, 4}, {18, 26, 3}, {26, 34, 3}, {0, 2, 1}, {0, 2048, 11}, {0, 4096, 0},
        {5, 5, 0},   {5, 6, 0},   {10, 8, 0},  {0, 10, 0}, {INT32_MIN, INT32_MAX, 0},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::log2Step(r.a, r.b), r.code) << r.a << " " << r.b;
}

// The radius is the centre's distance from the corner, rounded up: 32 x sqrt(2) = 45.3 gives 46.
// The norms agree with 512 x 2^shift / radius, limited to 31: 512 x 64 / 1102 = 29.7 gives 29.
TEST(DemosaicCodes, ChromaticAberrationGeometry) {
    const struct {
        int32_t w, h, hc, vc, radius, shift, norm;
    } rows[] = {
        {1920, 1080, 960, 540, 1102, 6, 29},
        {0, 0, 0, 0, 0, 0, 31},  // size from the input file: no division by the zero radius
        {64, 64, 32, 32, 46, 1, 22},
        {2, 2, 1, 1, 2, 0, 31},
        {8192, 8192, 4096, 4096, 5793, 7, 11},
    };
    for (const auto& r : rows) {
        const auto g = tuning::filtCacGeometry(r.w, r.h);
        EXPECT_EQ(g.hCentre, r.hc) << r.w;
        EXPECT_EQ(g.vCentre, r.vc) << r.w;
        EXPECT_EQ(g.radius, r.radius) << r.w;
        EXPECT_EQ(g.shift, r.shift) << r.w;
        EXPECT_EQ(g.norm, r.norm) << r.w;
    }
    // Terms are scaled by 16 into nine-bit fields, the first in the low half: 1.0 is 0x10, and
    // -0.5 is -8, stored as 0x1F8 from bit 16.
    EXPECT_EQ(tuning::filtCacCoefficientWord(1.0, -0.5), 0x01F80010u);
    EXPECT_EQ(tuning::filtCacCoefficientWord(0.0, 0.0), 0u);
}

// The result is flat at both ends: gains 0 and 0.5 share 0.75, and 500 and 5000 share 12. The
// expected sigmas have exact binary forms, so they are compared without a tolerance.
TEST(GainCodes, DenoiseSigmaFromGain) {
    const struct {
        float gain;
        double sigma;
    } rows[] = {
        {0.5f, 0.75}, {1.0f, 1.0}, {3.0f, 1.5}, {4.0f, 2.0},   {8.0f, 4.0},
        {16.0f, 5.0}, {37.5f, 8.0}, {500.0f, 12.0}, {5000.0f, 12.0}, {0.0f, 0.75},
    };
    for (const auto& r : rows) EXPECT_EQ(tuning::denoise2dSigmaFromGain(r.gain), r.sigma) << r.gain;
}

}  // namespace
