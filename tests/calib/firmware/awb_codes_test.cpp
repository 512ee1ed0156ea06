// White-balance, denoise pre-filter and chromatic-aberration firmware: curve lookup, register
// codes, white-count thresholds and the two small firmware pieces, as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "awb_test_store.h"
#include "calib/adpf_firmware.h"
#include "calib/awb_codes.h"
#include "calib/awb_init.h"
#include "calib/awb_interpolate.h"
#include "calib/cac_firmware.h"

namespace {

// Checks the pure functions behind the colour firmware by calling them directly, with no simulator
// context. Most cases are table rows that pair an input with the status or register code it must
// give, and many inputs sit on a limit or on a rounding half. The threshold test is the one that
// needs a calibration store: it rebuilds the global store for each image size and frees it at the
// end. The pre-filter test checks a list of planned register writes, which a small lookup function
// searches by address and occurrence.
TEST(AwbInterpolate, Table) {
    const float xs[] = {1.0f, 2.0f, 4.0f};
    const float ys[] = {10.0f, 20.0f, 0.0f};
    // The last segment has zero width. At x 3 the last ordinate, 9, must come back; at x 2 the
    // first segment gives 0 + (2 - 1) / (3 - 1) * 6 = 3.
    const float equalXs[] = {1.0f, 3.0f, 3.0f};
    const float equalYs[] = {0.0f, 6.0f, 9.0f};
    const float one[] = {5.0f};
    const float oneY[] = {7.0f};
    struct Case {
        const char* name;
        const float* xs;
        const float* ys;
        uint16_t count;
        float x;
        float y;
        int status;
    } cases[] = {
        {"below the first point", xs, ys, 3, 0.5f, 10.0f, 6},
        {"above the last point", xs, ys, 3, 4.5f, 0.0f, 6},
        {"inside the first segment", xs, ys, 3, 1.5f, 15.0f, 0},
        {"on an inner point", xs, ys, 3, 2.0f, 20.0f, 0},
        {"inside the last segment", xs, ys, 3, 3.0f, 10.0f, 0},
        {"the last point", xs, ys, 3, 4.0f, 0.0f, 0},
        {"one point, at it", one, oneY, 1, 5.0f, 7.0f, 0},
        {"one point, below", one, oneY, 1, 4.0f, 7.0f, 6},
        {"one point, above", one, oneY, 1, 6.0f, 7.0f, 6},
        {"equal last abscissas, at them", equalXs, equalYs, 3, 3.0f, 9.0f, 0},
        {"equal last abscissas, before them", equalXs, equalYs, 3, 2.0f, 3.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a call that leaves y unset fails. Outside the curve the end
        // ordinate is still delivered, together with status 6.
        float y = -1.0f;
        EXPECT_EQ(awbInterpolate(c.x, c.xs, c.ys, c.count, &y), c.status);
        EXPECT_EQ(y, c.y);
    }
    float untouched = -1.0f;
    EXPECT_EQ(awbInterpolate(1.0f, xs, ys, 0, &untouched), 13) << "a curve of no points";
    EXPECT_EQ(untouched, -1.0f);
}

TEST(AwbCodes, GainMatrixAndOffsetCodes) {
    // Gains have 256 steps per 1.0: 1.01638126 * 256 = 260.19 gives 260. Results are held within 0
    // to 1023, so 4.0 (1024) becomes 0x3FF.
    struct GainCase {
        float gain;
        uint32_t code;
    } gains[] = {{1.0f, 0x100}, {0.5f, 0x080}, {1.01638126f, 260}, {3.99f, 1021}, {4.0f, 0x3FF}, {4.2f, 0x3FF},
                 {-1.0f, 0}, {0.0f, 0}};
    for (const GainCase& c : gains) EXPECT_EQ(awbGainCode(c.gain), c.code) << "gain " << c.gain;

    // Entries are 11-bit two's complement with 128 steps per 1.0: -0.5 is -64, hence 0x7C0. Halves
    // round away from zero, so -1/256 (-0.5 steps) becomes -1, and the range ends at 1023 and
    // -1024.
    struct MatrixCase {
        float coefficient;
        uint32_t code;
    } matrix[] = {{1.0f, 0x080}, {-0.5f, 0x7C0}, {0.0f, 0}, {1.5f, 0x0C0}, {-1.0f / 256.0f, 0x7FF},
                  {7.99f, 1023}, {8.0f, 1023}, {20.0f, 1023}, {-8.0f, 0x400}, {-20.0f, 0x400}};
    for (const MatrixCase& c : matrix) EXPECT_EQ(awbMatrixCode(c.coefficient), c.code) << "entry " << c.coefficient;

    // Offsets are whole numbers in 12-bit two's complement: -2.5 rounds to -3, which is 0xFFD.
    // 2047.6 stays at 0x7FF, because 2048 would already be the code of -2048.
    struct OffsetCase {
        float offset;
        uint32_t code;
    } offsets[] = {{-1.0f, 0xFFF}, {1.0f, 1}, {2.5f, 3}, {-2.5f, 0xFFD}, {2047.0f, 0x7FF}, {2047.6f, 0x7FF},
                   {-2048.0f, 0x800}};
    for (const OffsetCase& c : offsets) EXPECT_EQ(awbOffsetCode(c.offset), c.code) << "offset " << c.offset;

    // The way back must extend the sign: 0x7C0 is -64 / 128 = -0.5, and 0x400 is -1024 / 128 = -8.
    EXPECT_EQ(awbGainFromCode(0x180), 1.5f);
    EXPECT_EQ(awbMatrixFromCode(0x7C0), -0.5f);
    EXPECT_EQ(awbMatrixFromCode(0x400), -8.0f);
}

TEST(AwbInitialise, WhiteCountThresholdsBySize) {
    // The thresholds follow the pixel count and are cut to whole numbers: 600000 * (1920 * 1080) /
    // (2592 * 1944) = 246913.58 gives 246913.
    struct Case {
        uint16_t width, height;
        uint32_t whiteMin, whiteMax;
    } cases[] = {{2592, 1944, 600000, 800000}, {1920, 1080, 246913, 329218}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        awb_test::StoreSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        awb_test::buildStore(spec);
        AwbContext ctx{};
        std::string reason;
        ASSERT_EQ(awbInitialise(ctx, calibDbHandle, c.width, c.height, &reason), 0) << reason;
        EXPECT_EQ(ctx.whiteMin, c.whiteMin);
        EXPECT_EQ(ctx.whiteMax, c.whiteMax);
    }
    calibDbDestroy();
}

// The occurrence counts down only on a matching address, so 0 finds the first write and 1 the
// second.
uint32_t planned(const std::vector<AdpfWrite>& writes, uint32_t address, int occurrence = 0) {
    for (const AdpfWrite& w : writes) {
        if (w.address == address && occurrence-- == 0) return w.value;
    }
    ADD_FAILURE() << "no write of " << std::hex << address;
    return 0xDEADBEEF;
}

TEST(AdpfDriver, PlanByGain) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A gain of 8.49 yields the same codes as 8.0, while 8.5 is refused with 6. Gains below 1 and
    // NaN are refused with 13.
    struct Case {
        float gain;
        int status;
        uint32_t firstCoefficient, lastCoefficient, inverseStrength;
    } cases[] = {
        {0.5f, 13, 0, 0, 0},     {1.0f, 0, 255, 16, 64}, {2.0f, 0, 181, 49, 45}, {8.0f, 0, 90, 24, 32},
        {8.49f, 0, 90, 24, 32},  {8.5f, 6, 0, 0, 0},     {nan, 13, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "gain " << c.gain);
        std::vector<AdpfWrite> writes;
        ASSERT_EQ(adpfPlan(c.gain, 0, &writes), c.status);
        if (c.status != 0) {
            EXPECT_TRUE(writes.empty()) << "nothing is written for a refused gain";
            continue;
        }
        // The terms are the mode, four weight registers, four registers from 0x2864, 17
        // coefficients, the second mode write and three inverse strengths.
        ASSERT_EQ(writes.size(), 1u + 4 + 4 + 17 + 1 + 3);
        EXPECT_EQ(writes.front().address, 0x2800u);
        EXPECT_EQ(writes.front().value, 0x81u);
        EXPECT_EQ(planned(writes, 0x2800, 1), 0xC1u) << "linear segments";
        // The first weight sits in the lowest byte: 15 is the 0x0F at the right end.
        EXPECT_EQ(planned(writes, 0x2810), 0x0A0C0E0Fu) << "green weights 15 14 12 10";
        EXPECT_EQ(planned(writes, 0x2814), 0x0609u);
        EXPECT_EQ(planned(writes, 0x2818), 0x090A0C0Eu) << "red/blue weights 14 12 10 9";
        EXPECT_EQ(planned(writes, 0x281C), 0x0305u);
        for (uint32_t a = 0x2864; a <= 0x2870; a += 4) EXPECT_EQ(planned(writes, a), 0x100u);
        EXPECT_EQ(planned(writes, 0x2820), c.firstCoefficient);
        EXPECT_EQ(planned(writes, 0x2860), c.lastCoefficient);
        for (uint32_t a = 0x2804; a <= 0x280C; a += 4) EXPECT_EQ(planned(writes, a), c.inverseStrength);
        EXPECT_EQ(writes.back().address, 0x280Cu);
    }
    std::vector<AdpfWrite> writes;
    // With a previous mode of 0 the first write is 0x81; with all bits set it is 0xC1, so no other
    // old bit gets through.
    ASSERT_EQ(adpfPlan(1.0f, 0xFFFFFFFF, &writes), 0);
    EXPECT_EQ(writes.front().value, 0xC1u) << "bit 6 of the previous mode is kept";
}

TEST(CacDriver, CoefficientCodes) {
    // Codes are 9-bit two's complement with 16 steps per 1.0. Here too halves round away from
    // zero: 0.03125 * 16 = 0.5 gives 1.
    const struct {
        float x;
        uint32_t code;
    } cases[] = {{0.5f, 8}, {-0.5f, 0x1F8}, {0.0f, 0}, {16.0f, 0x100}, {0.03125f, 1}, {-0.03125f, 0x1FF}};
    for (const auto& c : cases) EXPECT_EQ(cacCoeffToFixed(c.x), c.code) << c.x;
}

}  // namespace
