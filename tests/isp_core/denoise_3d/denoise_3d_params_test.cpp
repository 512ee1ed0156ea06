// 3-D denoise parameters and registers: the driver mode's values (the documented gain-8
// example), the brightness stability, the word layout read, decoded, encoded, stored, logged
// and printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "../../vpp_core/test_support.h"
#include "driver/shared/register_file.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_registers.h"

namespace algmod::dnr3d {
namespace {

// Calls driverParams twice on the same objects, changing just the stability and the frame number
// between the calls, so a difference in the results comes from those two inputs. Gain 8 enters the
// formulas as g = 8 - 1 = 7.
TEST(Denoise3dDriverParams, GainEightWithTheDefaultsGivesTheDocumentedValues) {
    DriverValues values;  // gain 8, strength 100, factors 0 / 64 / 16, edge_v_upper 64
    values.frameNumber = 3;
    Params asRead;
    // These two are set on the words read, not on DriverValues, because driver mode takes the
    // enable flag and the frame average from there.
    asRead.enable = 1;
    asRead.frameAverage = 0x1234;
    values.brightnessStability = 1024;
    const Params stable = driverParams(values, asRead);
    // An edge factor of 0 leaves the divisor at 0 * 7 + 1 = 1. The result is 2^20, one more than a
    // 20-bit field can hold, and it stays uncut until the words are encoded.
    EXPECT_EQ(stable.edgeH, 1048576);
    EXPECT_EQ(stable.edgeV, 1048576);
    EXPECT_EQ(stable.motionGain, 2335);  // 1048576 / (64 * 7 * 1024 / 1024 + 1)
    EXPECT_EQ(stable.deltaInvT, 9);      // 1023 / (16 * 7 + 1)
    EXPECT_EQ(stable.strength, 100);
    EXPECT_EQ(stable.enable, 1);
    EXPECT_EQ(stable.frameAverage, 0x1234u);
    // The sum reaches 4 with four flags of 0 or 1 only when each one is set, so a single check
    // covers them.
    EXPECT_EQ(stable.dilationEnable + stable.temporalEnable + stable.verticalEnable + stable.horizontalEnable, 4);
    EXPECT_EQ(stable.spatialStrength, 900);
    EXPECT_EQ(stable.temporalStrength, 900);
    EXPECT_EQ(stable.spatialCurveBlend, 64);
    EXPECT_EQ(stable.temporalCurveBlend, 64);
    EXPECT_EQ(stable.rangeS, 1024);
    EXPECT_EQ(stable.rangeT, 19065);
    EXPECT_EQ(stable.motionRadius, 2);
    EXPECT_EQ(stable.deltaInvH, 0);
    EXPECT_EQ(stable.deltaInvV, 0);
    EXPECT_EQ(stable.rangeTCarried, 5);
    EXPECT_EQ(stable.motionCarried, 5);

    // Stability scales the motion term: 64 * 7 * 0 / 1024 + 1 = 1, so the gain becomes the full
    // 1048576. In the naive filter that gain pushes motion to its cap and takes away the temporal
    // weight.
    values.brightnessStability = 0;
    values.frameNumber = 0;
    const Params first = driverParams(values, asRead);
    EXPECT_EQ(first.motionGain, 1048576);
    EXPECT_EQ(first.strength, 0);  // the first frame passes the input
}

// Each row gives one gain with three factors and the expected quotients. The gain term g is gain -
// 1 kept within 0 to 16, and each divisor is factor * g + 1; the motion product is also scaled by
// stability / 1024 before the 1 is added.
TEST(Denoise3dDriverParams, GainTermAndFactorsByHand) {
    struct Row {
        float gain;
        // Signed on purpose: with g = 1 a factor of -1 makes the edge divisor 0 and a factor of -2
        // makes it -1, which are the last two rows.
        int edgeFactor, motionFactor, deltaFactor, stability;
        int32_t edge, motion, deltaT;
    };
    const Row rows[] = {
        {8.0f, 8, 64, 16, 1024, 18396, 2335, 9},         // 1048576 / 57
        {0.5f, 8, 64, 16, 1024, 1048576, 1048576, 1023}, // g clamps to 0
        {40.0f, 1, 64, 16, 512, 61680, 2044, 3},         // g clamps to 16: 1048576 / 17, / 513, 1023 / 257
        {2.0f, 0, 0, 0, 1024, 1048576, 1048576, 1023},
        {std::nanf(""), 8, 64, 16, 1024, 1048576, 1048576, 1023},  // no gain: g = 0
        {2.0f, -1, 64, 16, 0, std::numeric_limits<int32_t>::max(), 1048576, 60},  // 1048576 / 0 saturates
        {2.0f, -2, 64, 16, 0, -1048576, 1048576, 60},
    };
    for (const Row& row : rows) {
        DriverValues values;
        values.sensorGain = row.gain;
        values.thrEdgeInvFactor = row.edgeFactor;
        values.thrMotionInvFactor = row.motionFactor;
        values.thrDeltaTFactor = row.deltaFactor;
        values.brightnessStability = row.stability;
        const Params p = driverParams(values, Params());
        EXPECT_EQ(p.edgeH, row.edge) << row.gain << " " << row.edgeFactor;
        EXPECT_EQ(p.motionGain, row.motion) << row.gain << " " << row.motionFactor;
        // Gain 2 gives g = 1, so a delta factor of 16 yields 1023 / 17 = 60, whatever the edge
        // factor does in the same row.
        EXPECT_EQ(p.deltaInvT, row.deltaT) << row.gain << " " << row.deltaFactor;
    }
}

// Recomputes both tables from i / 16 with truncation, not rounding. Point 4 of the spatial curve
// is 0.0625 * 1023 = 63.9, stored as 63; point 1 of the temporal curve is 0.25 * 1023 = 255.75,
// stored as 255. The ends are 0 and 1023 in both.
TEST(Denoise3dDriverParams, CurvesAreTheSquareAndTheSquareRoot) {
    for (int i = 0; i < kCurvePoints; ++i) {
        EXPECT_EQ(kSpatialCurve[i], static_cast<int32_t>((i / 16.0) * (i / 16.0) * 1023)) << i;
        EXPECT_EQ(kTemporalCurve[i], static_cast<int32_t>(std::sqrt(i / 16.0) * 1023)) << i;
    }
}

// The larger average is divided by the smaller one plus 1, which also keeps two zero averages from
// dividing by zero. Each 1/2048 by which the quotient exceeds 1 costs one step of 1024, so 1.5 and
// above give 0. A NaN average counts as unstable.
TEST(Denoise3dDriverParams, BrightnessStabilityOfTwoAverages) {
    struct Row {
        float last, lastLast;
        int32_t stability;
    };
    const Row rows[] = {
        {100.0f, 100.0f, 1024},  // equal: q = 100 / 101 < 1
        {0.0f, 0.0f, 1024},
        {151.5f, 100.0f, 0},     // 1.5 times (100 + 1)
        {100.0f, 151.5f, 0},     // either order
        {400.0f, 100.0f, 0},
        {110.0f, 100.0f, 841},   // q = 110 / 101: 1024 - 182.5
        {std::nanf(""), 100.0f, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(brightnessStability(row.last, row.lastLast), row.stability) << row.last << " " << row.lastLast;
}

// The expected value is average * 4096 / (width * height) in whole numbers, converted to float at
// the end. The product needs 64 bits. In the fourth row both the result and the literal round to
// 2^44 as floats, so the exact comparison still holds. A zero width gives 0 instead of a division
// by zero.
TEST(Denoise3dDriverParams, FrameBrightnessDoesNotWrapForLargeFrames) {
    struct Row {
        uint32_t frameAverage;
        int width, height;
        float brightness;
    };
    const Row rows[] = {
        {500, 16, 8, 16000.0f},              // 500 * 4096 / 128
        {7, 3, 3, 3185.0f},                  // 28672 / 9 = 3185.8, truncated
        {2000000, 2000, 2000, 2048.0f},      // 8.192e9 would wrap at 32 bits (to 974)
        {0xFFFFFFFFu, 1, 1, 17592186040320.0f},
        {100, 0, 5, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_EQ(frameBrightness(row.frameAverage, row.width, row.height), row.brightness) << row.frameAverage;
}

TEST(Denoise3dRegisters, ReadsActiveCopiesOfTheFirstEightWords) {
    auto record = makeResetRegisterRecord();
    // Programmed words get values from 0x100 up and active copies values from 0x200 up, so the
    // value alone tells which copy a word was read from.
    for (int k = 0; k < kRegisterWords; ++k) storeRegister(*record, programmedAddress(k), 0x100 + k);
    storeRegister(*record, ISP_DENOISE3D_CTRL_SHD, 0x201);
    // The control word's active copy has its own address constant; the other seven lie in a row
    // from the strength copy, 4 bytes apart.
    for (int k = 1; k <= 7; ++k) storeRegister(*record, ISP_DENOISE3D_STRENGTH_SHD + 4u * (k - 1), 0x200 + k);
    const RegisterWords w = readRegisterWords(*record);
    // The extra 1 is for word 0, which was stored as 0x201 and not as 0x200.
    for (int k = 0; k <= 7; ++k) EXPECT_EQ(w.words[k], 0x200u + k + (k == 0 ? 1u : 0u)) << k;
    for (int k = 8; k < kRegisterWords; ++k) EXPECT_EQ(w.words[k], 0x100u + k) << k;
}

// Neighbouring fields get different values, several of them at full width, so a shift or mask that
// is off by a bit shows up as a wrong number in one of them.
TEST(Denoise3dRegisters, DecodesEveryFieldOfTheWords) {
    RegisterWords w;
    w.words[kCtrlWord] = 0x15;                                          // enable, temporal, horizontal
    // The strengths start at bits 0, 8 and 19. The middle field is 11 bits wide, so 900 fits
    // without touching the temporal strength above it.
    w.words[kStrengthWord] = 200u | 900u << 8 | 1023u << 19;
    w.words[kEdgeHWord] = 0xFFFFFu | 64u << 20;
    w.words[kEdgeVWord] = 12345u | 32u << 20;
    w.words[kRangeSWord] = 1024u;
    w.words[kRangeTWord] = 19065u | 3u << 20 | 5u << 25;
    w.words[kMotionWord] = 2335u | 5u << 20;
    // The order within this word is T, V, H from the low bits up.
    w.words[kDeltaInvWord] = 9u | 7u << 10 | 11u << 20;
    // Curve words hold three 10-bit points with the first one highest: point 3n at bit 20, 3n + 1
    // at bit 10 and 3n + 2 at bit 0.
    w.words[kCurveSWord] = 1u << 20 | 2u << 10 | 3u;
    w.words[kCurveSWord + 5] = 0x3FFu << 20 | 16u << 10 | 17u;  // bits 20-29 of the last word hold no point
    // Word 4 of the curve starts at point 4 * 3 = 12.
    w.words[kCurveTWord + 4] = 13u << 20 | 14u << 10 | 15u;
    w.words[kAverageWord] = 0xDEADBEEF;
    const Params p = decodeParams(w);
    EXPECT_EQ(p.enable, 1);
    EXPECT_EQ(p.dilationEnable, 0);
    EXPECT_EQ(p.temporalEnable, 1);
    EXPECT_EQ(p.verticalEnable, 0);
    EXPECT_EQ(p.horizontalEnable, 1);
    EXPECT_EQ(p.strength, 200);
    EXPECT_EQ(p.spatialStrength, 900);
    EXPECT_EQ(p.temporalStrength, 1023);
    EXPECT_EQ(p.edgeH, 0xFFFFF);
    EXPECT_EQ(p.spatialCurveBlend, 64);
    EXPECT_EQ(p.edgeV, 12345);
    EXPECT_EQ(p.temporalCurveBlend, 32);
    EXPECT_EQ(p.rangeS, 1024);
    EXPECT_EQ(p.rangeT, 19065);
    EXPECT_EQ(p.motionRadius, 3);
    EXPECT_EQ(p.rangeTCarried, 5);
    EXPECT_EQ(p.motionGain, 2335);
    EXPECT_EQ(p.motionCarried, 5);
    EXPECT_EQ(p.deltaInvT, 9);
    EXPECT_EQ(p.deltaInvV, 7);
    EXPECT_EQ(p.deltaInvH, 11);
    EXPECT_EQ(p.spatialCurve[0], 1);
    EXPECT_EQ(p.spatialCurve[1], 2);
    EXPECT_EQ(p.spatialCurve[2], 3);
    EXPECT_EQ(p.spatialCurve[15], 16);
    EXPECT_EQ(p.spatialCurve[16], 17);
    EXPECT_EQ(p.temporalCurve[12], 13);
    EXPECT_EQ(p.temporalCurve[13], 14);
    EXPECT_EQ(p.temporalCurve[14], 15);
    EXPECT_EQ(p.frameAverage, 0xDEADBEEFu);
}

// Encoding starts from the words as read and replaces just the field bits, so the test plants ones
// outside the fields and expects them back.
TEST(Denoise3dRegisters, EncodesTheDriverParametersKeepingOtherBits) {
    RegisterWords asRead;
    asRead.words[kCtrlWord] = 0x80000001u;        // bit 31 is no field
    asRead.words[kStrengthWord] = 0xC0000000u;    // bits 30-31 neither
    asRead.words[kCurveSWord + 5] = 0x3AB00000u;  // bits 20-29 of the last curve word
    asRead.words[kAverageWord] = 777;
    DriverValues values;
    values.frameNumber = 1;
    values.brightnessStability = 1024;
    // The parameters pass through decodeParams first, which is how bit 0 of the control word and
    // the average 777 reach the encoder.
    const Params p = driverParams(values, decodeParams(asRead));
    const RegisterWords w = encodeParams(p, asRead);
    // The five flags in bits 0 to 4 make 0x1F; bit 31 comes from the word as read.
    EXPECT_EQ(w.words[kCtrlWord], 0x8000001Fu);
    EXPECT_EQ(w.words[kStrengthWord], 0xC0000000u | 100u | 900u << 8 | 900u << 19);
    EXPECT_EQ(w.words[kEdgeHWord], 64u << 20);  // 1048576 cut to 20 bits is 0
    EXPECT_EQ(w.words[kEdgeVWord], 64u << 20);
    EXPECT_EQ(w.words[kRangeSWord], 1024u);
    EXPECT_EQ(w.words[kRangeTWord], 19065u | 2u << 20 | 5u << 25);
    EXPECT_EQ(w.words[kMotionWord], 2335u | 5u << 20);
    EXPECT_EQ(w.words[kDeltaInvWord], 9u);
    // Spatial curve 0, 3, 15 / 35, 63, 99 / ... / 899, 1023.
    EXPECT_EQ(w.words[kCurveSWord], 0x00000C0Fu);
    // 35 << 20 is 0x02300000, 63 << 10 is 0xFC00 and 99 is 0x63.
    EXPECT_EQ(w.words[kCurveSWord + 1], 0x0230FC63u);
    // Point 15 is 899 and sits at bit 10 (0xE0C00), point 16 is 1023 in the low bits, and the
    // planted 0x3AB above them survives.
    EXPECT_EQ(w.words[kCurveSWord + 5], 0x3AB00000u | 0xE0C00u | 0x3FFu);
    // Temporal curve 0, 255, 361.
    EXPECT_EQ(w.words[kCurveTWord], 255u << 10 | 361u);
    EXPECT_EQ(w.words[kAverageWord], 777u);
}

TEST(Denoise3dRegisters, StoresTheWordsAndLogsThemInAddressOrder) {
    vpp_test::ScratchDir scratch;
    auto record = makeResetRegisterRecord();
    RegisterWords w;
    // The top bit is set in each value, so a sign or width mistake on the way to the record or the
    // log would change the printed digits.
    for (int k = 0; k < kRegisterWords; ++k) w.words[k] = 0xA0000000u + static_cast<uint32_t>(k);
    const std::string logPath = scratch.file("log.txt");
    // Binary mode keeps the line ends as written, since the log is compared byte for byte.
    std::FILE* log = std::fopen(logPath.c_str(), "wb");
    ASSERT_NE(log, nullptr);
    storeRegisterWords(*record, w, log);
    // The file has to be closed before it is read back, or the last lines could still be in the
    // stream's buffer.
    std::fclose(log);
    std::string expected;
    for (int k = 0; k < kRegisterWords; ++k) {
        EXPECT_EQ(registerBits(*record, 0x3700u + 4u * k), 0xA0000000u + k) << k;
        char line[64];
        std::snprintf(line, sizeof line, "0 %08x  %08x \n", 0x3700u + 4u * k, 0xA0000000u + k);
        expected += line;
    }
    EXPECT_EQ(vpp_test::readFile(logPath), expected);
    // A log line has 22 characters; the 23rd is the start of the next line. The literal pins the
    // format independently of the snprintf above.
    EXPECT_EQ(expected.substr(0, 23), "0 00003700  a0000000 \n0");
    storeRegisterWords(*record, w, nullptr);  // no log: stores only
}

}  // namespace
}  // namespace algmod::dnr3d
