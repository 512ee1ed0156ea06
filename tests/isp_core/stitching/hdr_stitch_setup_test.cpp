// HDR stitching V1.3 set-up: transitions, clamps, extension bits, the non-linear mode
// overrides and the console lines; and the block's register-log lines.
#include "../../printed_text.h"
#include "isp_core/stitching/src/default/hdr_stitch_setup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "isp_core/stitching/src/default/hdr_stitch_register_log.h"

namespace algmod {
namespace {

// The registers of a default configuration: ratioLS 0.5 and ratioLSVS 2 give the ratio
// words 32 << 12 | 2048.
HdrCombineConfig defaultConfig() {
    // The _1 fields count the ratio in sixteenths: 32 is 2.0, and the extension cases below use 24
    // for 1.5 and 16 for 1. The _0 fields are 12-bit fractions, so 2048 / 4096 is the 0.5 of
    // ratioLS.
    HdrCombineConfig c;
    c.m_cfg_enable = 1;
    c.m_cfg_ratio_ls_0 = 2048;
    c.m_cfg_ratio_ls_1 = 32;
    c.m_cfg_ratio_lsvs_0 = 2048;
    c.m_cfg_ratio_lsvs_1 = 32;
    return c;
}

// What one set-up leaves behind. The configuration and the tuning are kept as well as the extra
// transitions, because setupHdrCombine changes both of them in place.
struct SetupRun {
    HdrCombineConfig config;
    HdrExtraTransitions extra;
    HdrStitchTuning tuning;
    std::string console;
};

// Takes both arguments by value, so a caller can pass the same objects to several runs. The copies
// are what setupHdrCombine changes, and they are handed back in the result.
SetupRun runSetup(HdrCombineConfig config, HdrStitchTuning tuning) {
    HdrExtraTransitions extra;
    // The set-up has to finish before the result is built, because the return line copies config
    // and tuning as the call left them. extra is assigned inside the lambda, as printedBy returns
    // just the text.
    const std::string console = printedBy([&] { extra = setupHdrCombine(config, tuning); });
    return {config, extra, tuning, console};
}

// Compares the whole text in one piece, so a changed blank, line feed or order of lines fails
// here. The later tests search for single lines only.
TEST(HdrStitchSetup, DefaultConfigurationPrintsItsLines) {
    const SetupRun run = runSetup(defaultConfig(), HdrStitchTuning{});
    EXPECT_EQ(run.console,
              "\n\n vs_trans_start 0 vs_trans_mul_factor 10240\n\n"
              "ratio LS: 2.000000. ratio VS: 2.000000\n"
              "m_reg_hdr_combine_mode 0 m_cfg_linear_combine_enable 0 m_cfg_vs_valid_thresh 0 "
              "m_cfg_vs_offset_val 0 m_cfg_long_sat_thresh 0 m_cfg_linear_transStart 0.200000 "
              "m_cfg_linear_transEnd 0.900000 m_cfg_ls_transStart 0.950000 m_cfg_ls_transEnd 1.000000 "
              "m_cfg_vs_transStart 0.000000 m_cfg_vs_transEnd 0.100000\n"
              "\n\n m_cfg_ext_bit : 0  1, m_cfg_combine_mode : 0 m_cfg_base_frame_selection: 0\n\n"
              "\n\n m_cfg_ratio_ls_0 2048 m_cfg_ratio_ls_1 32\n\n"
              "\n\n m_cfg_ratio_lsvs_0 2048 m_cfg_ratio_lsvs_1 32\n\n");
    const HdrCombineConfig& c = run.config;
    // The weights add up to 256 when the middle one is counted twice: 77 + 2 * 75 + 29 = 256. A
    // change to one weight has to keep that sum, or grey values change their scale.
    EXPECT_EQ(c.m_cfg_grey_weight_max, 77);
    EXPECT_EQ(c.m_cfg_grey_weight_mid, 75);
    EXPECT_EQ(c.m_cfg_grey_weight_min, 29);
    EXPECT_EQ(c.m_cfg_wb_enable, 1);
    EXPECT_EQ(c.m_cfg_linear_combine_enable, 0);
    // With base frame 0 the long-short frame gets no extension. The very short ratio of 2 needs
    // ceil(log2 2) = 1 bit.
    EXPECT_EQ(c.m_cfg_ext_bit_ls, 0);
    EXPECT_EQ(c.m_cfg_ext_bit_vs, 1);
}

// One tuning with the seven values that the set-up derives from it. The order of expected is fixed
// by the got array in the test below, so the two must be changed together.
struct TransitionCase {
    const char* name;
    HdrStitchTuning tuning;
    // ls start, ls mul, lsvs start, lsvs mul, linear mul, vs start, vs mul
    int32_t expected[7];
};

// Lets a table row name just the one field it changes. The parameter is a plain function pointer,
// so the lambdas passed here cannot capture anything.
HdrStitchTuning tuningWith(void (*change)(HdrStitchTuning&)) {
    HdrStitchTuning t;
    change(t);
    return t;
}

// A start is rnd(white * start) and a slope is rnd(1048576 / white / (end - start)). Clamping a
// start does not change its slope: for the start of -0.5 the register gets 4095, while the slope
// still comes from the width 0.9 + 0.5 = 1.4, and 1024 / 1.4 gives 731.
TEST(HdrStitchSetup, TransitionsAndTheirClamps) {
    const TransitionCase cases[] = {
        // White 1024, 1048576 / 1024 = 1024: rnd(204.8), rnd(1024 / 0.7), rnd(972.8),
        // rnd(1024 / 0.05), rnd(1024 / (0.9 / 2)), 0, rnd(1024 / 0.1).
        {"defaults", {}, {205, 1463, 973, 20480, 2276, 0, 10240}},
        // 5120 is clamped to 4095; a transition ending before it starts is 0.02 wide.
        {"start beyond white", tuningWith([](HdrStitchTuning& t) { t.transLStart = 5.0; }),
         {4095, 51200, 973, 20480, 2276, 0, 10240}},
        // rnd(-511.5) = -511 compares unsigned, so it is clamped to 4095 too.
        {"negative start", tuningWith([](HdrStitchTuning& t) { t.transLStart = -0.5; }),
         {4095, 731, 973, 20480, 2276, 0, 10240}},
        // Black level 4000: white 1024 - 1000 = 24, 1048576 / 24 = 43690. The slopes are
        // clamped at 65536, except the linear one.
        {"black level 4000", tuningWith([](HdrStitchTuning& t) { t.blackLevel = 4000; }),
         {5, 62414, 23, 65536, 97089, 0, 65536}},
        // The second VS start compares signed: -511 stays.
        {"negative second VS start", tuningWith([](HdrStitchTuning& t) { t.transVSStart2 = -0.5; }),
         {205, 1463, 973, 20480, 2276, -511, 1707}},
    };
    for (const TransitionCase& c : cases) {
        const SetupRun run = runSetup(defaultConfig(), c.tuning);
        // Same order as TransitionCase::expected. The first four values are register fields in the
        // configuration, the last three come from the extra transitions that setupHdrCombine
        // returns.
        const int32_t got[7] = {run.config.m_cfg_ls_trans_start,  run.config.m_cfg_ls_trans_mul,
                                run.config.m_cfg_lsvs_trans_start, run.config.m_cfg_lsvs_trans_mul,
                                run.extra.linear.mul,              run.extra.vs.start,
                                run.extra.vs.mul};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(got[i], c.expected[i]) << c.name << ", value " << i;
        // The start of the linear transition is 0 for each tuning here, so it is checked apart
        // from the table.
        EXPECT_EQ(run.extra.linear.start, 0) << c.name;
    }
}

// The end of the second very short transition is limited to 0.2, and its start to 0.01 below that
// end. Both lowered numbers go back into the tuning, which is why the test reads them from
// run.tuning.
TEST(HdrStitchSetup, SecondVeryShortTransitionIsCappedAndWrittenBack) {
    HdrStitchTuning tuning;
    tuning.transVSStart2 = 0.3;
    tuning.transVSEnd2 = 0.5;
    SetupRun run = runSetup(defaultConfig(), tuning);
    EXPECT_DOUBLE_EQ(run.tuning.transVSEnd2, 0.2);
    EXPECT_DOUBLE_EQ(run.tuning.transVSStart2, 0.2 - 0.01);
    // rnd(1024 * 0.19) = 195; the 0.01 wide transition counts as 0.02.
    EXPECT_EQ(run.extra.vs.start, 195);
    // 1024 / 0.02 = 51200. With the true width of 0.01 the quotient would be 102400, above the
    // 65536 at which the slopes are clamped.
    EXPECT_EQ(run.extra.vs.mul, 51200);
    // The next frame keeps the lowered values.
    run = runSetup(defaultConfig(), run.tuning);
    // The second run starts from values that already meet the limits. The end must stay the same;
    // for the start only the upper bound is checked, so a further lowering by rounding would pass.
    EXPECT_DOUBLE_EQ(run.tuning.transVSEnd2, 0.2);
    EXPECT_LE(run.tuning.transVSStart2, 0.19);
}

// With no range left the set-up goes on with a white level of 1. The slope 1048576 / 0.7 is then
// far above the limit and ends at 65536.
TEST(HdrStitchSetup, BlackLevelAtWhiteDoesNotDivideByZero) {
    HdrStitchTuning tuning;
    tuning.blackLevel = 4096;  // 1024 - (4096 >> 2) = 0
    const SetupRun run = runSetup(defaultConfig(), tuning);
    EXPECT_NE(run.console.find("warning: HDR stitching: black level 4096"), std::string::npos);
    EXPECT_EQ(run.config.m_cfg_ls_trans_mul, 65536);
    // The replacement concerns the white level alone: the black level registers still get the
    // configured 4096.
    EXPECT_EQ(run.config.m_cfg_black_level[kHdrVeryShort][3], 4096);
}

// The configuration starts with values that differ from the expected ones, so each check shows
// that the set-up wrote the field and did not just leave it alone.
TEST(HdrStitchSetup, OverridesBlackLevelsOffsetsAndBaseFrame) {
    HdrCombineConfig config = defaultConfig();
    config.m_cfg_out_offset = {1, 2, 3, 4};
    config.m_cfg_black_level[kHdrShort] = {9, 9, 9, 9};
    config.m_cfg_linear_combine_enable = 1;
    HdrStitchTuning tuning;
    tuning.blackLevel = 64;
    tuning.baseFrame = 1;
    const SetupRun run = runSetup(config, tuning);
    // The one black level of the tuning goes to the four Bayer positions of each exposure,
    // including the short one that was filled with 9.
    for (const HdrPhaseValues& levels : run.config.m_cfg_black_level)
        EXPECT_EQ(levels, (HdrPhaseValues{64, 64, 64, 64}));
    EXPECT_EQ(run.config.m_cfg_out_offset, (HdrPhaseValues{0, 0, 0, 0}));
    EXPECT_EQ(run.config.m_cfg_base_frame_selection, 1);
    EXPECT_EQ(run.config.m_cfg_linear_combine_enable, 0);
}

// The ratios are in sixteenths, as in defaultConfig. An extend bit of -1 asks for the derived
// number; 0 counts as configured, as the last row of the table shows.
struct ExtensionCase {
    int32_t baseFrame, ratioLs1, ratioLsvs1, lsExtendBit, vsExtendBit;
    int expectedLs, expectedVs;
};

// The number of bits is ceilLog2 of the ratio rounded to a whole number. With base frame 1 the
// long-short extension is taken off the very short one: ratios 4 and 16 give 2 and 4 - 2 = 2,
// while ratios 4 and 2 give 2 and 1 - 2 = -1.
TEST(HdrStitchSetup, ExtensionBitsFromTheRatios) {
    const ExtensionCase cases[] = {
        {0, 32, 32, -1, -1, 0, 1},    // ratio VS 2: one bit
        {0, 32, 16, -1, -1, 0, 0},    // ratio 1
        {0, 32, 48, -1, -1, 0, 2},    // ratio 3: ceil(log2 3) = 2
        {0, 32, 40, -1, -1, 0, 2},    // 2.5 rounds to 3
        {1, 64, 256, -1, -1, 2, 2},   // base L: LS 4 -> 2 bits, VS 16 -> 4 - 2
        {1, 64, 32, -1, -1, 2, -1},   // a VS ratio below the LS ratio gives a negative extension
        {1, 24, 32, -1, -1, 1, 0},    // 1.5 rounds to 2
        {0, 32, 32, 3, 5, 3, 5},      // the configured extensions replace the derived ones
        {1, 64, 256, -1, 0, 2, 0},
    };
    for (const ExtensionCase& c : cases) {
        HdrCombineConfig config = defaultConfig();
        config.m_cfg_ratio_ls_1 = c.ratioLs1;
        config.m_cfg_ratio_lsvs_1 = c.ratioLsvs1;
        HdrStitchTuning tuning;
        tuning.baseFrame = c.baseFrame;
        tuning.lsExtendBit = c.lsExtendBit;
        tuning.vsExtendBit = c.vsExtendBit;
        const SetupRun run = runSetup(config, tuning);
        EXPECT_EQ(run.config.m_cfg_ext_bit_ls, c.expectedLs) << c.ratioLs1 << " / " << c.ratioLsvs1;
        EXPECT_EQ(run.config.m_cfg_ext_bit_vs, c.expectedVs) << c.ratioLs1 << " / " << c.ratioLsvs1;
    }
}

// Values of 1 and below give 0, so a ratio that rounds to 0 cannot lead to a negative number of
// bits. An exact power gives its exponent and the next number one more: 256 gives 8, 257 gives 9.
TEST(HdrStitchSetup, CeilLog2) {
    const int32_t n[] = {-5, 0, 1, 2, 3, 4, 5, 255, 256, 257};
    const int expected[] = {0, 0, 0, 1, 2, 2, 3, 8, 8, 9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ceilLog2(n[i]), expected[i]) << n[i];
}

// Both builds' set-ups divide by this level: a black level at or above the 12-bit white
// (4096 >> 2 = 1024 on the 10-bit scale) gives 1 with the warning, never 0 or less.
TEST(HdrStitchSetup, WhiteLevelBelowTheBlackLevel) {
    struct Case {
        int32_t blackLevel, white;
        bool warned;
    };
    // The level is 1024 - (blackLevel >> 2). 4095 >> 2 is 1023, which leaves a true 1 and no
    // warning; 4096 >> 2 is 1024, which leaves 0, so 1 is put in its place with the warning. For
    // -8 the shift gives -2 and the white level rises to 1026.
    const Case cases[] = {{0, 1024, false}, {3, 1024, false}, {4, 1023, false},   {4091, 2, false},
                          {4095, 1, false}, {4096, 1, true},  {1 << 20, 1, true}, {-8, 1026, false}};
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The error stream is captured anew for each case, so the warning of one black level
        // cannot be taken for that of the next.
        EXPECT_EQ(whiteLevel10Below(c.blackLevel), c.white) << c.blackLevel;
        const std::string out = ::testing::internal::GetCapturedStderr();
        // Compares presence with the expected flag, so a warning that should not be there fails
        // just like a missing one.
        EXPECT_EQ(out.find("warning: HDR stitching: black level " + std::to_string(c.blackLevel) +
                           " leaves no white range, white level 1 is used\n") != std::string::npos,
                  c.warned)
            << c.blackLevel << ": " << out;
    }
}

// combineMode holds the field that starts at bit 9 of the control register: 1 is bit 9, 2 is bit
// 10 and 3 is both.
struct ModeCase {
    const char* name;
    int32_t mode;
    int32_t combineMode;
    bool overridesVs;  // the three-exposure override of the VS ratio
    bool overridesLs;  // the two-exposure override of the LS ratio
};

// Modes 3 to 6 are the two-exposure layouts and look at bit 10; the other modes here count as
// three exposures and look at bit 9. A bit that belongs to the other group has no effect.
TEST(HdrStitchSetup, NonLinearOverridesByModeAndCombineBits) {
    const ModeCase cases[] = {
        {"three exposures, bit 9", 0, 1, true, false},
        {"three exposures, bit 10 only", 2, 2, false, false},
        {"mode 7 counts as outside 3..6", 7, 1, true, false},
        {"negative mode counts as outside 3..6", -1, 1, true, false},
        {"two exposures, bit 10", 4, 2, false, true},
        {"two exposures, bit 9 only", 5, 1, false, false},
        {"two exposures, both bits", 3, 3, false, true},
    };
    for (const ModeCase& c : cases) {
        HdrCombineConfig config = defaultConfig();
        config.m_reg_hdr_combine_mode = c.mode;
        config.m_cfg_combine_mode = c.combineMode;
        // Starting values other than 0, so that a cleared field can be told from one that the
        // override did not touch.
        config.m_cfg_vs_valid_thresh = 2047;
        config.m_cfg_curve_offset = 7;
        HdrStitchTuning tuning;
        tuning.blackLevel = 16;
        // 0.75 / 0.525 is 1.42857, and 1024 times that is 1462.86. This is where the curve points
        // of 1463 further down come from.
        tuning.vsNormFactor = 0.75 / 0.525;  // hdr_sensor_type 4, ls_extend_bit 2, ratioLS 0.5
        const SetupRun run = runSetup(config, tuning);
        const HdrCombineConfig& r = run.config;
        const bool any = c.overridesVs || c.overridesLs;
        // An overridden ratio pair becomes 4095 and 16, which is 4095 / 4096 and 16 / 16: a ratio
        // of 1 as nearly as the fields can hold it.
        EXPECT_EQ(r.m_cfg_ratio_lsvs_0, c.overridesVs ? 4095 : 2048) << c.name;
        EXPECT_EQ(r.m_cfg_ratio_lsvs_1, c.overridesVs ? 16 : 32) << c.name;
        EXPECT_EQ(r.m_cfg_ratio_ls_0, c.overridesLs ? 4095 : 2048) << c.name;
        EXPECT_EQ(r.m_cfg_ratio_ls_1, c.overridesLs ? 16 : 32) << c.name;
        EXPECT_EQ(r.m_cfg_vs_valid_thresh, any ? 0 : 2047) << c.name;
        EXPECT_EQ(r.m_cfg_curve_offset, any ? 0 : 7) << c.name;
        if (!any) continue;
        // t = 3891.2 - 16 = 3875.2; both ratios are 2.0: rnd(1937.6) = 1938.
        EXPECT_EQ(r.m_cfg_vs_offset_val, 1938) << c.name;
        // 3891.2 is 0.95 * 4096. The threshold is that level less the black level of 16, and the
        // offset above is the same number divided by the ratio of 2.
        EXPECT_EQ(r.m_cfg_long_sat_thresh, 3875) << c.name;
        EXPECT_EQ(r.m_cfg_vs_add_gain, 256) << c.name;
        for (int32_t point : r.m_cfg_curve_points) EXPECT_EQ(point, 1463) << c.name;  // rnd(1462.86)
    }
}

// The set-up prints the decoded ratios before it applies the override and the registers after it.
// Moving either print would show the same frame with other numbers.
TEST(HdrStitchSetup, OverrideLinesShowTheNewSettings) {
    HdrCombineConfig config = defaultConfig();
    config.m_cfg_combine_mode = 1;
    const SetupRun run = runSetup(config, HdrStitchTuning{});
    // The ratio line shows the ratios as decoded, the ratio lines after it the overrides.
    EXPECT_NE(run.console.find("ratio LS: 2.000000. ratio VS: 2.000000\n"), std::string::npos);
    // The black level is 0 here, so t stays 3891.2: the threshold is 3891 and the offset
    // rnd(1945.6) = 1946.
    EXPECT_NE(run.console.find("m_cfg_vs_valid_thresh 0 m_cfg_vs_offset_val 1946 m_cfg_long_sat_thresh 3891 "),
              std::string::npos);
    EXPECT_NE(run.console.find("\n\n m_cfg_ratio_lsvs_0 4095 m_cfg_ratio_lsvs_1 16\n\n"), std::string::npos);
    EXPECT_NE(run.console.find(" m_cfg_combine_mode : 1 "), std::string::npos);
}

// ---- register log ----

std::string logText(const HdrCombineConfig& config, int32_t height) {
    std::FILE* file = std::tmpfile();
    logHdrStitchRegisters(file, config, height);
    // The stream was written last, and C requires a repositioning before it may be read.
    std::rewind(file);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) text += buffer;
    std::fclose(file);
    return text;
}

// Most fields get a value of their own, so a swapped field or a wrong shift changes a digit of the
// expected words. Several values are too wide for their field and show how the log cuts them.
TEST(HdrStitchRegisterLog, LinesInTheirOrderAndPacking) {
    HdrCombineConfig c;
    c.m_cfg_enable = 1;
    c.m_cfg_ctrl_bit1 = 1;
    c.m_cfg_bayer_pattern = 1;
    c.m_cfg_ctrl_bit5 = c.m_cfg_ctrl_bit6 = c.m_cfg_ctrl_bit7 = c.m_cfg_ctrl_bit8 = 1;  // logged as 0
    c.m_cfg_combine_mode = 3;
    c.m_cfg_base_frame_selection = 1;
    c.m_cfg_linear_combine_enable = 1;
    // The control word is 0x85e0b: 0xb from bits 0, 1 and 3, 3 << 9 for the combine mode, bits 11
    // and 12 for base frame and linear combine, 2 << 13 for this field and bit 19 for the white
    // balance.
    c.m_cfg_bypass_select = 2;
    c.m_cfg_wb_enable = 1;
    c.m_cfg_grey_weight_max = 77;
    c.m_cfg_grey_weight_mid = 75;
    c.m_cfg_grey_weight_min = 29;
    c.m_cfg_black_level[kHdrLong] = {1, 2, 3, 4};
    c.m_cfg_black_level[kHdrShort] = {5, 6, 7, 8};
    // Black levels are cut to 16 bits: -1 is logged as ffff and 0x12345 as 2345.
    c.m_cfg_black_level[kHdrVeryShort] = {-1, 0x12345, 0, 9};
    c.m_cfg_ratio_ls_0 = 2048;
    c.m_cfg_ratio_ls_1 = 32;
    c.m_cfg_ratio_lsvs_0 = 4095;
    c.m_cfg_ratio_lsvs_1 = 16;
    c.m_cfg_ls_trans_start = 205;
    c.m_cfg_ls_trans_mul = 1463;
    c.m_cfg_lsvs_trans_start = 973;
    c.m_cfg_lsvs_trans_mul = 65536;  // shifted out of the word
    // Each extension keeps its low four bits: -1 gives f and 17 gives 1. They form the top byte of
    // f17ff79a, above the threshold 0x7FF << 12 and the offset 1946 = 0x79a.
    c.m_cfg_ext_bit_vs = -1;
    c.m_cfg_ext_bit_ls = 17;
    c.m_cfg_vs_valid_thresh = 0x7FF;
    c.m_cfg_vs_offset_val = 1946;
    // Three points of 10 bits share a word, the first one on top: 1023 << 20 | 1 << 10 | 2 =
    // 3ff00402. The five words take the points 0 to 14.
    c.m_cfg_curve_points = {1023, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Gains are logged as the middle pair, then the outer pair: 300 << 16 | 200 = 012c00c8 and 400
    // << 16 | 100 = 01900064.
    c.m_cfg_awb_gain[kHdrLong] = {400, 300, 200, 100};
    c.m_cfg_awb_gain[kHdrShort] = {256, 256, 256, 256};
    // A gain is cut to 10 bits, so 0x7FF is logged as 3ff.
    c.m_cfg_awb_gain[kHdrVeryShort] = {3, 1, 2, 0x7FF};
    c.m_cfg_long_sat_thresh = 3891;
    c.m_cfg_vs_add_gain = 256;
    EXPECT_EQ(logText(c, 1080),
              "0 00003300 00085e0b\n"
              "0 00003310 001d4b4d\n"
              "0 00003314 00000001\n0 00003318 00000002\n0 0000331c 00000003\n0 00003320 00000004\n"
              "0 00003324 00000005\n0 00003328 00000006\n0 0000332c 00000007\n0 00003330 00000008\n"
              "0 00003334 0000ffff\n0 00003338 00002345\n0 0000333c 00000000\n0 00003340 00000009\n"
              "0 00003344 00020800\n"
              "0 00003348 00010fff\n"
              "0 00003354 05b700cd\n"
              "0 00003358 000003cd\n"
              "0 0000335c f17ff79a\n"
              "0 0000337c 00000000\n"
              "0 000033a0 3ff00402\n0 000033a4 00301005\n0 000033a8 00601c08\n0 000033ac 0090280b\n"
              "0 000033b0 00c0340e\n"
              "0 000033c8 012c00c8\n0 000033cc 01900064\n"
              "0 000033d0 01000100\n0 000033d4 01000100\n"
              "0 000033d8 00010002\n0 000033dc 000303ff\n"
              "0 000033e0 00f33100\n"
              "0 00003370 00001080\n"
              // (1080 + 50) * 15 * 0.03 in single precision is 508.5: 509; with 0.003, 51.
              "0 00003360 000001fd\n0 00003364 000001fd\n0 00003368 00000033\n");
}

// The line times come from (height + 50) * 15 * 0.03 and the same with 0.003. For 200000 lines
// even the smaller one, about 9002, is above the 12-bit limit of 0xfff.
TEST(HdrStitchRegisterLog, LineTimesRoundInSinglePrecisionAndSaturate) {
    struct Case {
        int32_t height;
        const char* lines;
    };
    const Case cases[] = {
        {3, "0 00003360 00000018\n0 00003364 00000018\n0 00003368 00000002\n"},      // 23.85 -> 24, 2.385 -> 2
        {5000, "0 00003360 000008e1\n0 00003364 000008e1\n0 00003368 000000e3\n"},  // 2272.5 -> 2273, 227.25
        {200000, "0 00003360 00000fff\n0 00003364 00000fff\n0 00003368 00000fff\n"},
    };
    for (const Case& c : cases) {
        const std::string text = logText(HdrCombineConfig{}, c.height);
        // The three time lines end the log, so only the tail of the text is compared and the
        // registers before it do not matter.
        EXPECT_EQ(text.substr(text.size() - std::string(c.lines).size()), c.lines) << c.height;
    }
    logHdrStitchRegisters(nullptr, HdrCombineConfig{}, 3);  // no log: nothing happens
}

}  // namespace
}  // namespace algmod
