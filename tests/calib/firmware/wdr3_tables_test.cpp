// WDR3 firmware tables, block layout, register words and strength update.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calib/wdr3_layout.h"
#include "calib/wdr3_strength.h"
#include "calib/wdr3_tables.h"

namespace {

using wdr3::Lut;

// Pins the calculations behind the WDR3 registers without a simulator context. A frame size
// becomes a block layout, the layout with the default parameters and the tables becomes a list of
// address and value words, and the layout with two frame sums becomes statistics from which new
// strengths follow. The tests take these stages one by one, with expected values worked out for
// chosen sizes, and also compare the text reports. A change to a table shows up both in the table
// test and in the packed words.
TEST(Wdr3Tables, DerivedTablesMatchTheDesignValues) {
    const auto& t = wdr3::wdr3Tables();
    // From the second entry on this is 4092 divided by the histogram node, cut to an integer: 4092
    // / 4 = 1023, 4092 / 96 = 42. Node 0 has no quotient and holds 4092.
    EXPECT_EQ(t.invertLinear, (Lut{4092, 1023, 511, 255, 127, 63, 42, 31, 21, 15, 10, 7, 5, 4}));
    EXPECT_EQ(t.invertCurve, (Lut{512, 512, 512, 512, 512, 512, 533, 800, 1333, 1720, 1813, 1900, 1306, 1024}));
    EXPECT_EQ(t.gammaPre, (Lut{0, 24, 37, 55, 80, 119, 153, 187, 250, 312, 433, 553, 789, 1023}));
    EXPECT_EQ(t.gammaUp, (Lut{0, 184, 277, 370, 464, 559, 617, 659, 719, 763, 830, 881, 961, 1023}));
    // Equals node^2 / 1023, cut: 64^2 / 1023 gives 4, 768^2 / 1023 gives 576, and small nodes fall
    // to 0.
    EXPECT_EQ(t.gammaDown, (Lut{0, 0, 0, 0, 1, 4, 9, 16, 36, 64, 144, 256, 576, 1023}));
    // Falls linearly from 64 to 0 and is rounded, not cut: node 512 gives 64 * (1 - 512 / 1023) =
    // 31.97, stored as 32.
    EXPECT_EQ(t.distanceWeight, (Lut{64, 64, 63, 63, 62, 60, 58, 56, 52, 48, 40, 32, 16, 0}));
    EXPECT_EQ(t.differenceWeight, (Lut{64, 59, 57, 54, 51, 46, 42, 39, 34, 30, 23, 17, 8, 0}));
}

TEST(Wdr3Tables, ListingPrintsNineTablesInOrder) {
    const std::string listing = wdr3::wdr3TablesListing(wdr3::wdr3Tables());
    EXPECT_EQ(listing.rfind("\nLUT:  \nWDR3_Histogram_LUT:  0 4 8 16 32 64 96 128 192 256 384 512 768 1023 ", 0), 0u);
    EXPECT_NE(listing.find("\nWDR3_Invert_Curve_LUT:  512 512 512 512 512 512 533 800 "), std::string::npos);
    const std::string tail = "\nWDR3_LUT_difference_weight:  64 59 57 54 51 46 42 39 34 30 23 17 8 0 \n\n";
    // Without this check a listing shorter than the tail would make the unsigned subtraction below
    // wrap around.
    ASSERT_GE(listing.size(), tail.size());
    EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
    EXPECT_EQ(listing.find("WDR3_curve"), std::string::npos);
}

TEST(Wdr3Layout, BlockLayoutOfAcquisitionSizes) {
    // The frame is split into 32 x 32 blocks. For 1080 rows the block height is 33 with 24 left
    // over, and the flags hold one low bit per left-over row: 0xFFFFFF. The factors are 2^20
    // divided by the area, width or height, cut: 2^20 / (60 * 33) = 529, 2^20 / 60 = 17476.
    const struct {
        uint32_t w, h;
        int32_t bw, bh, wl, hl;
        uint32_t wFlags, hFlags;
        int32_t area, sigmaW, sigmaH;
    } rows[] = {
        {1920, 1080, 60, 33, 0, 24, 0, 0xFFFFFF, 529, 17476, 31775},
        {4096, 3072, 128, 96, 0, 0, 0, 0, 85, 8192, 10922},
        {32, 63, 1, 1, 0, 31, 0, 0x7FFFFFFF, 1048576, 1048576, 1048576},
        {101, 40, 3, 1, 5, 8, 0x1F, 0xFF, 349525, 349525, 1048576},
    };
    for (const auto& r : rows) {
        wdr3::Wdr3BlockLayout l{};
        ASSERT_TRUE(wdr3::computeBlockLayout(r.w, r.h, &l)) << r.w;
        EXPECT_EQ(l.blockWidth, r.bw) << r.w;
        EXPECT_EQ(l.blockHeight, r.bh) << r.w;
        EXPECT_EQ(l.widthLeft, r.wl) << r.w;
        EXPECT_EQ(l.heightLeft, r.hl) << r.w;
        EXPECT_EQ(l.widthFlags, r.wFlags) << r.w;
        EXPECT_EQ(l.heightFlags, r.hFlags) << r.w;
        EXPECT_EQ(l.areaFactor, r.area) << r.w;
        EXPECT_EQ(l.sigmaWidth, r.sigmaW) << r.w;
        EXPECT_EQ(l.sigmaHeight, r.sigmaH) << r.w;
    }
}

TEST(Wdr3Layout, AcquisitionBelowThirtyTwoHasNoLayout) {
    wdr3::Wdr3BlockLayout l{};
    // A marker value that no failed call may overwrite, so a caller's layout keeps its old
    // contents when false is returned.
    l.blockWidth = 77;
    EXPECT_FALSE(wdr3::computeBlockLayout(31, 1080, &l));
    EXPECT_FALSE(wdr3::computeBlockLayout(1920, 0, &l));
    EXPECT_EQ(l.blockWidth, 77);  // untouched
}

TEST(Wdr3Layout, ReportMarksTallerRowsAndNeverFlagsAnError) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(1920, 1080, &l));
    const std::string report = wdr3::blockLayoutReport(l);
    std::string zeroRow;
    for (int c = 0; c < 32; ++c) zeroRow += "0,  ";
    std::string expected =
        "\nwidth:1920, height:1080, block_width:60, block_height:33, width left:0, height left:24\n"
        "\n\block configuration\n";
    // The first 24 rows, one for each left-over line of 1080, end in a 2. No column is marked,
    // because 1920 divides evenly by 32.
    for (int r = 0; r < 32; ++r) expected += zeroRow + (r < 24 ? "  2\n" : "\n");
    EXPECT_EQ(report, expected);
    EXPECT_EQ(expected[expected.find("lock configuration") - 1], '\b');
}

TEST(Wdr3Layout, SixtyFourRegisterWords) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(1920, 1080, &l));
    const auto words = wdr3::programmedRegisterWords(1, l, wdr3::programmedParameters(), wdr3::wdr3Tables());
    // 0x3500 to 0x3604 spans 66 word addresses; 0x3534 and 0x3538 are left out, which gives 64.
    ASSERT_EQ(words.size(), 64u);
    uint32_t previous = 0;
    for (const auto& w : words) {
        // Strictly rising addresses also rule out a register written twice.
        EXPECT_GT(w.address, previous);
        EXPECT_NE(w.address, 0x3534u);
        EXPECT_NE(w.address, 0x3538u);
        previous = w.address;
    }
    EXPECT_EQ(words.front().address, 0x3500u);
    EXPECT_EQ(words.back().address, 0x3604u);
    auto at = [&](uint32_t address) {
        for (const auto& w : words)
            if (w.address == address) return w.value;
        // A missing address is recorded as a failure here, so an expected value of 0 cannot hide
        // it, and the remaining checks still run.
        ADD_FAILURE() << "no word at " << std::hex << address;
        return 0u;
    };
    EXPECT_EQ(at(0x3500), 1u);
    EXPECT_EQ(at(0x3504), 7u);
    EXPECT_EQ(at(0x3508), (33u << 9) | 60u);
    EXPECT_EQ(at(0x350C), 529u);
    EXPECT_EQ(at(0x3510), 16u | 5u << 5 | 5u << 10 | 6u << 15);
    EXPECT_EQ(at(0x3514), 0x80808010u);  // 128, 128, 128, 16
    EXPECT_EQ(at(0x3518), 0x80FF80FFu);  // 128, 255, 128, 255
    EXPECT_EQ(at(0x351C), (204u << 10) | 716u);
    EXPECT_EQ(at(0x3520), 17476u);
    EXPECT_EQ(at(0x3524), 31775u);
    EXPECT_EQ(at(0x3528), 1025u);
    EXPECT_EQ(at(0x352C), 0u);
    EXPECT_EQ(at(0x3530), 0xFFFFFFu);
    // Histogram nodes are packed three to a word in 10-bit fields, first node highest. Fourteen
    // nodes fill four words, and the fifth, 0x354C, holds the last two.
    EXPECT_EQ(at(0x353C), (0u << 20) | (4u << 10) | 8u);
    EXPECT_EQ(at(0x3540), (16u << 20) | (32u << 10) | 64u);  // HISTOGRAM_1
    EXPECT_EQ(at(0x354C), (768u << 10) | 1023u);
    EXPECT_EQ(at(0x3550), (0u << 18) | (22u << 9) | 39u);
    EXPECT_EQ(at(0x3560), (221u << 9) | 0u);
    EXPECT_EQ(at(0x3564), (0u << 20) | (24u << 10) | 37u);
    // The weights reach 64, so they take 7 bits each, again three to a word with two in the last.
    EXPECT_EQ(at(0x35A0), (64u << 14) | (64u << 7) | 63u);
    EXPECT_EQ(at(0x35B0), (16u << 7) | 0u);
    EXPECT_EQ(at(0x35B4), (64u << 14) | (59u << 7) | 57u);
    EXPECT_EQ(at(0x35C8), (512u << 12) | 512u);
    // Invert entries take 12 bits, two to a word: the fourth word from 0x35C8 holds entries 6 and
    // 7, counted from 0.
    EXPECT_EQ(at(0x35D4), (533u << 12) | 800u);  // INVERT_CURVE_3
    EXPECT_EQ(at(0x35E4), (4092u << 12) | 1023u);
    EXPECT_EQ(at(0x35FC), (5u << 12) | 4u);
    EXPECT_EQ(at(0x3600), 0x02234555u);
    EXPECT_EQ(at(0x3604), 0x667788u);
}

TEST(Wdr3Layout, FieldsAreCutToTheirWidths) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(32, 32 * 600, &l));  // block height 600: 9-bit field holds 88
    auto words = wdr3::programmedRegisterWords(0, l, wdr3::programmedParameters(), wdr3::wdr3Tables());
    EXPECT_EQ(words[0].value, 0u);                       // enable 0 written as is
    EXPECT_EQ(words[2].value, ((600u & 0x1FF) << 9) | 1u);
    // The block width is 1, so the factor is exactly 2^20, one more than 20 bits can hold, and its
    // low bits are all 0.
    EXPECT_EQ(words[8].value, 0u);                       // sigma width 2^20 in a 20-bit field
    wdr3::Wdr3Parameters p = wdr3::programmedParameters();
    p.strength = 0x1FF;
    p.globalStrength = -1;
    // Each field is cut to 8 bits before packing: 0x1FF and -1 both become 0xFF and do not spill
    // into the local strength 0x80 or the max gain 0x10.
    EXPECT_EQ(wdr3::strengthWord(p), 0xFF80FF10u);
}

TEST(Wdr3Strength, WorkedExampleAndFirstFrame) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(1024, 1024, &l));  // 32 x 32 blocks: N = 2^20
    // avg = A * 1024 / N = 512, mean square = S = 512^2 + 256^2: deviation 256.
    const auto stats = wdr3::frameStats(l, 524288, 327680);
    EXPECT_EQ(stats.mean, 512.0f);
    EXPECT_EQ(stats.deviation, 256.0f);
    EXPECT_EQ(stats.contrast, 49);
    EXPECT_EQ(stats.dark, 511);
    // Limits of 1000 lie above every result, so the values before limiting show: 21, 6 and 79.
    const auto loose = wdr3::updatedParameters(wdr3::programmedParameters(), stats, {1000, 1000, 1000});
    EXPECT_EQ(loose.strength, 21);
    EXPECT_EQ(loose.maxGain, 6);
    EXPECT_EQ(loose.globalStrength, 79);
    EXPECT_EQ(loose.localStrength, 128);
    EXPECT_EQ(loose.pixelBaseMerge, 255);
    // Now each limit lies below its result, so the limits themselves come back.
    const auto capped = wdr3::updatedParameters(wdr3::programmedParameters(), stats, {10, 4, 64});
    EXPECT_EQ(capped.strength, 10);
    EXPECT_EQ(capped.maxGain, 4);
    EXPECT_EQ(capped.globalStrength, 64);

    const auto first = wdr3::frameStats(l, 0, 0);
    EXPECT_EQ(first.contrast, 0);
    // The limit of 200 lets the unlimited global strength of 128 through; contrast 0 brings
    // strength and max gain to 0.
    const auto firstParams = wdr3::updatedParameters(wdr3::programmedParameters(), first, {84, 32, 200});
    EXPECT_EQ(firstParams.strength, 0);
    EXPECT_EQ(firstParams.maxGain, 0);
    EXPECT_EQ(firstParams.globalStrength, 128);
}

// The stored sums are rounded apart, so a flat frame can give S - A^2 just below 0: that is
// a deviation of 0 (contrast 0, global strength 128 before its limit), never a NaN flowing
// into the strengths. Mean 512 (A = 524288) on 1024 x 1024.
TEST(Wdr3Strength, VarianceBelowZeroIsNoDeviation) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(1024, 1024, &l));
    struct Case {
        uint32_t sumOfSquares;
        float deviation;
        int32_t contrast;
    };
    // All rows share mean 512, so only the sum of squares moves the deviation. The last row is far
    // below 512^2, with a variance of -62144, so more than a rounding step is covered.
    const Case cases[] = {
        {327680, 256.0f, 49},  // 512^2 + 256^2
        {262144, 0.0f, 0},     // exactly 512^2
        {262143, 0.0f, 0},     // one below: variance -1
        {200000, 0.0f, 0},
    };
    for (const Case& c : cases) {
        const auto stats = wdr3::frameStats(l, 524288, c.sumOfSquares);
        EXPECT_EQ(stats.deviation, c.deviation) << c.sumOfSquares;
        EXPECT_EQ(stats.contrast, c.contrast) << c.sumOfSquares;
        EXPECT_EQ(stats.dark, 511) << c.sumOfSquares;
        // The row with real contrast has non-zero strengths, which the worked example checks.
        if (c.contrast != 0) continue;
        const auto p = wdr3::updatedParameters(wdr3::programmedParameters(), stats, {84, 32, 200});
        EXPECT_EQ(p.strength, 0) << c.sumOfSquares;
        EXPECT_EQ(p.maxGain, 0) << c.sumOfSquares;
        EXPECT_EQ(p.globalStrength, 128) << c.sumOfSquares;
    }
}

TEST(Wdr3Strength, ReportLines) {
    wdr3::Wdr3BlockLayout l{};
    ASSERT_TRUE(wdr3::computeBlockLayout(1024, 1024, &l));
    const auto stats = wdr3::frameStats(l, 524288, 327680);
    // Only the global limit takes effect: 79 becomes 64, while 21 and 6 stay under 84 and 32.
    const auto p = wdr3::updatedParameters(wdr3::programmedParameters(), stats, {84, 32, 64});
    const std::string expected =
        "Basic stats:\n"
        "Configuration: strength = 84, max_gain = 32, global_strength = 64\n"
        "WDR3_frame_avg:512.000000 (524288)\n"
        "WDR3_frame_std:256.000000 (327680)\n"
        "Frame contrast:49\n"
        "\nParameter calculation:\n"
        "m_wdr3_strength:21\n"
        "m_wdr3_global_strength:64\n"
        "m_wdr3_local_strength:128\n"
        "m_wdr3_max_gain:6\n"
        "m_wdr3_pixel_slope_merge:128\n"
        "m_wdr3_pixel_base_merge:255\n"
        "m_wdr3_pixel_slope_adjust:128\n"
        "m_wdr3_pixel_base_adjust:255\n"
        "m_wdr3_pixel_slope_entropy:204\n"
        "m_wdr3_pixel_base_entropy:716\n";
    // The whole text is compared, so line order, the six decimals and the raw sums in brackets are
    // all fixed.
    EXPECT_EQ(wdr3::updateReport({84, 32, 64}, stats, p), expected);
}

}  // namespace
