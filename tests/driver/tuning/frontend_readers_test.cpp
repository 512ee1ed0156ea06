// Front-end tuning sections: configuration keys to register words and values.
#include <string>
#include <vector>

#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "tuning_reader_fixture.h"

namespace {

using tuning_test::TuningReaderTest;
using tuning_test::Writes;

// Configuration text goes through a section reader by way of the fixture's run or runDiagnosed,
// and the register writes that come back are compared, in order, with hand-computed lists. Readers
// also leave their results in global tuning values, which the tests check after the run. Those
// globals are inputs too: sensor type, stitching_enable and the compand switches are set before a
// reader runs, and the DRC test depends on a stitching run just before it. Readers that print to
// the console run inside a stdout capture.
constexpr uint32_t kUnity = 0x01000100;  // gain 1.0 in both 10-bit fields

// The middle part is the gain block, which may be empty. With the six unity gains the list has 2 +
// 6 + 4 = 12 entries, so the two ratio words sit at indexes 8 and 9, which later tests rely on.
// Both ratio words are expected twice, at 0x3344/0x3348 and again at 0x334C/0x3350.
Writes stitchingWrites(uint32_t ctrl, uint32_t mode, const Writes& middle, uint32_t ratioLs, uint32_t ratioLsvs) {
    Writes w = {{0x3300, ctrl}, {0x336C, mode}};
    w.insert(w.end(), middle.begin(), middle.end());
    w.insert(w.end(), {{0x3344, ratioLs}, {0x3348, ratioLsvs}, {0x334C, ratioLs}, {0x3350, ratioLsvs}});
    return w;
}

// Three pairs of words, green first and then red/blue, so 0x33C8 and 0x33CC belong to exposure 0
// and 0x33D0 starts exposure 1.
const Writes kUnityGains = {{0x33C8, kUnity}, {0x33CC, kUnity}, {0x33D0, kUnity},
                            {0x33D4, kUnity}, {0x33D8, kUnity}, {0x33DC, kUnity}};

// The control word carries bayer_pattern from bit 3 up: pattern 2 alone gives 0x10, and pattern 3
// supplies the 0x18 inside 0x419. The ratio word for 0.25 is (16 / 0.25) << 12 plus 4096 x 0.25,
// that is 64 << 12 | 1024 = 0x40400.
TEST_F(TuningReaderTest, StitchingSection) {
    struct Row {
        const char* ini;
        int sensorType, awbEnable, bayerPattern;
        Writes expected;
    } rows[] = {
        // No section: pattern only, unity gains, ratios 0.5 and 2.0.
        {"", 0, 0, 2, stitchingWrites(0x10, 0, kUnityGains, 0x20800, 0x20800)},
        {"[STITCHING]\nstitching_enable = 1\nstitching_mode = 2\nhdr_sensor_type = 4\nls_extend_bit = 2\n"
         "hdr_awb_gain_g_1 = 1.5\nhdr_awb_gain_r_0 = 4.5\nbase_frame = 1\nratioLS = 0.25\nratioLSVS = 4\n",
         0, 0, 3,
         stitchingWrites(0x419, 4,
                         {{0x0018, 0x300},
                          {0x0404, 0x80000000},
                          {0x33C8, kUnity},
                          {0x33CC, 0x03FF0100},  // red 4.5 clamped to 1023, not wrapped
                          {0x33D0, 0x01800180},  // green 1.5 = 384 in both fields
                          {0x33D4, kUnity},
                          {0x33D8, kUnity},
                          {0x33DC, kUnity}},
                         0x40400, 0x100100)},  // ratioLSVS 4 / 0.25 = 16
        // A calibrated sensor's white-balance firmware owns the gains ...
        {"", 1, 1, 0, stitchingWrites(0, 0, {}, 0x20800, 0x20800)},
        {"", 2, 0, 0, stitchingWrites(0, 0, {}, 0x20800, 0x20800)},
        // ... except for sensor type 1 without white balance.
        {"", 1, 0, 0, stitchingWrites(0, 0, kUnityGains, 0x20800, 0x20800)},
    };
    // These three globals are not keys of the section, so they must be in place before the reader
    // runs. They decide the pattern bits and whether gain words are written.
    for (const Row& row : rows) {
        sensor_type = row.sensorType;
        awb_enable = row.awbEnable;
        bayer_pattern = row.bayerPattern;
        destroyIspSim(sim_);
        // A new simulator per row keeps register contents left by the previous row out of the next
        // one. The old one is destroyed first, because this assignment overwrites the pointer to
        // it.
        sim_ = createIspSim(0, 4096);
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(readStitchingSection, row.ini), row.expected) << row.ini;
        ::testing::internal::GetCapturedStdout();
    }
    // The last stitching row left its values.
    sensor_type = 0;
    ::testing::internal::CaptureStdout();
    // Row 1 runs a second time because the loop ended on a row without a section, whose defaults
    // replaced the values checked below.
    run(readStitchingSection, rows[1].ini);
    const std::string console = ::testing::internal::GetCapturedStdout();
    // The console prints the words in decimal: 67043584 is 0x03FF0100, the clamped red gain beside
    // a blue gain of 1.0.
    EXPECT_NE(console.find("ISP_STITCHING0_EXP0_AWB_GAIN_RB:67043584\n"), std::string::npos) << console;
    EXPECT_NE(console.find("ISP_STITCHING0_EXP1_AWB_GAIN_G:25166208\n"), std::string::npos) << console;
    EXPECT_EQ(stitching_enable, 1);
    EXPECT_EQ(stitchingActive, 1);
    EXPECT_EQ(ls_extend_bit, 2);
    // The section has no vs_extend_bit key, and -1 marks it as not given.
    EXPECT_EQ(vs_extend_bit, -1);
    EXPECT_EQ(ratioLS, 0.25);
    // The global holds the ratio after base_frame 1 has divided it, not the 4 from the
    // configuration.
    EXPECT_EQ(ratioLSVS, 16.0);
    // Two extend bits give the numerator 1 - 1/4 = 0.75. The denominator uses the configured
    // ratioLS of 0.25.
    EXPECT_DOUBLE_EQ(stitchingVsNormFactor, 0.75 / (1.0 - 0.95 * 0.25));
}

// A zero or negative ratio gives a warning and an unreadable one an error, yet in both cases the
// default reaches the registers and the globals.
TEST_F(TuningReaderTest, StitchingRatiosThatAreNotPositiveKeepTheirDefaults) {
    const struct {
        const char* ini;
        std::vector<std::string> lines;
    } rows[] = {
        {"[STITCHING]\nratioLS = 0\nratioLSVS = -2\n",
         {"warning: " + dir_ + "/config.ini:2: [STITCHING] ratioLS = 0 is not a positive ratio; the default 0.5 is used\n",
          "warning: " + dir_ + "/config.ini:3: [STITCHING] ratioLSVS = -2 is not a positive ratio; the default 2 is used\n"}},
        // Not a number at all: refused rather than replaced.
        {"[STITCHING]\nratioLS = nan\nratioLSVS = 0\n",
         {"error: " + dir_ + "/config.ini:2: [STITCHING] ratioLS = nan cannot be read as a number\n",
          "warning: " + dir_ + "/config.ini:3: [STITCHING] ratioLSVS = 0 is not a positive ratio; the default 2 is used\n"}},
    };
    for (const auto& row : rows) {
        ::testing::internal::CaptureStdout();
        const Writes writes = runDiagnosed(readStitchingSection, row.ini);
        ::testing::internal::GetCapturedStdout();
        // The index checks below need the full list with its gain block, so a shorter list has to
        // stop the test here.
        ASSERT_EQ(writes.size(), 12u);
        // Both defaults give the same word: 16 / 0.5 and 16 x 2 are 32, 4096 x 0.5 and 4096 / 2
        // are 2048, and 32 << 12 | 2048 is 0x20800.
        EXPECT_EQ(writes[8].value, 0x20800u) << row.ini;
        EXPECT_EQ(writes[9].value, 0x20800u) << row.ini;
        EXPECT_EQ(ratioLS, 0.5);
        EXPECT_EQ(ratioLSVS, 2.0);
        // Comparing the count as well as the texts catches an additional diagnostic that the
        // search below would miss.
        EXPECT_EQ(diagnosticLines("warning: ") + diagnosticLines("error: "), row.lines.size()) << diagnostics_;
        for (const std::string& line : row.lines) EXPECT_NE(diagnostics_.find(line), std::string::npos) << line << diagnostics_;
    }
}

// A ratio half whose formula exceeds 4095 is capped there (the literal word would carry
// into the next field) and named in one warning; a word that fits prints none.
TEST_F(TuningReaderTest, StitchingRatioHalvesCappedWithAWarning) {
    const struct {
        const char* keys;
        uint32_t ratioLs, ratioLsvs;
        const char* warning;  // "" when none
    } rows[] = {
        {"", 0x20800, 0x20800, ""},
        // LS's lower half keeps the smaller of 8192 and 4095: the word is as before, and named.
        {"ratioLS = 2\n", 0x08FFF, 0x20800,
         ":2: [STITCHING] ratioLS = 2: 4096 * ratioLS = 8192 does not fit its 12-bit ratio field; 4095 is used"},
        // base_frame 1: 16 / 0.0625 = 256, and 16 x 256 = 4096 would spill past bit 23.
        {"ratioLS = 0.0625\nratioLSVS = 16\nbase_frame = 1\n", 0x100100, 0xFFF010,
         ":3: [STITCHING] ratioLSVS = 16 (256 once base_frame 1 divides it by ratioLS): 16 * ratioLSVS = 4096 does "
         "not fit its 12-bit ratio field; 4095 is used"},
        {"ratioLSVS = 1\n", 0x20800, 0x10FFF,
         ":2: [STITCHING] ratioLSVS = 1: 4096 / ratioLSVS = 4096 does not fit its 12-bit ratio field; 4095 is used"},
        {"ratioLS = 0.001\n", 0xFFF004, 0x20800,
         ":2: [STITCHING] ratioLS = 0.001: 16 / ratioLS = 16000 does not fit its 12-bit ratio field; 4095 is used"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        ::testing::internal::CaptureStdout();
        const Writes writes = runDiagnosed(readStitchingSection, std::string("[STITCHING]\n") + row.keys);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(writes.size(), 12u);
        EXPECT_EQ(writes[8], (tuning_test::Write{0x3344, row.ratioLs}));
        EXPECT_EQ(writes[9], (tuning_test::Write{0x3348, row.ratioLsvs}));
        // An empty warning text stands for a row that must print no warning at all, such as the
        // defaults.
        EXPECT_EQ(diagnosticLines("warning: "), *row.warning == '\0' ? 0u : 1u) << diagnostics_;
        // Without this guard the first row would search for a bare "config.ini" line, which a run
        // without diagnostics does not print.
        if (*row.warning != '\0') {
            EXPECT_NE(diagnostics_.find(std::string("config.ini") + row.warning + "\n"), std::string::npos)
                << diagnostics_;
        }
    }
}

// The DRC values come from globals left by the stitching reader, so the two runs must stay in this
// order. With no base_frame key, ratioLSVS keeps its default of 2.0.
TEST_F(TuningReaderTest, DrcSectionCopiesTheStitchingValues) {
    ::testing::internal::CaptureStdout();
    run(readStitchingSection, "[STITCHING]\nstitching_mode = 2\nls_extend_bit = 2\nratioLS = 0.25\n");
    ::testing::internal::GetCapturedStdout();
    // The empty list shows that this reader writes no registers; its effect is in the values
    // checked below.
    EXPECT_TRUE(run(readDrcSection, "[DRC]\ndrc_enable = 1\ndrc_bri = 3\ndrc_2dol_extend_bit = 2\n").empty());
    EXPECT_EQ(drc_enable, 1);
    EXPECT_EQ(drc_bri, 3);
    EXPECT_EQ(drc_2dol_extend_bit, 2);
    EXPECT_EQ(drcStitchingMode, 2);
    EXPECT_EQ(drcRatioLs, 0.25);
    EXPECT_EQ(drcRatioLsvs, 2.0);
    EXPECT_EQ(drcExtendBits, 1);
}

// Levels are 21-bit two's complement, so -5 becomes 0x200000 - 5 = 0x1FFFFB, and 2000000 saturates
// at 0xFFFFF. The stitching level matches bls_a / 256 rounded down: 4096 gives 16, and -5 gives -1
// rather than 0. It is still derived from bls_a when stitching zeroes the four register levels.
TEST_F(TuningReaderTest, BlackLevelSection) {
    struct Row {
        const char* ini;
        int stitching;
        Writes expected;
        int stitchingLevel;
    } rows[] = {
        {"", 0, {{0x3200, 8}, {0x3204, 0}, {0x3208, 0}, {0x320C, 0}, {0x3210, 0}}, 0},
        {"[BLS]\nbls_a = -5\nbls_b = 2000000\nbls_c = -1048576\nbls_d = 0x10\n", 0,
         {{0x3200, 8}, {0x3204, 0x1FFFFB}, {0x3208, 0xFFFFF}, {0x320C, 0x100000}, {0x3210, 0x10}}, -1},
        // Stitched data carries no black level.
        {"[BLS]\nbls_a = 4096\nbls_b = 7\n", 1, {{0x3200, 8}, {0x3204, 0}, {0x3208, 0}, {0x320C, 0}, {0x3210, 0}}, 16},
    };
    for (const Row& row : rows) {
        stitching_enable = row.stitching;
        EXPECT_EQ(run(readBlsSection, row.ini), row.expected) << row.ini;
        EXPECT_EQ(stitchingBlackLevel, row.stitchingLevel) << row.ini;
    }
}

// awb_gain_g fills both green fields, and a key for one green channel overrides it: g = 2 with gr
// = 1.5 gives 0x0180 above 0x0200. Here the upper limit is 1022 (0x3FE), one below that of the
// stitching gains, and a negative gain becomes 0.
TEST_F(TuningReaderTest, WhiteBalanceGainSection) {
    struct Row {
        const char* ini;
        Writes expected;
    } rows[] = {
        {"", {{0x0538, kUnity}, {0x053C, kUnity}}},
        {"[AWB_gain]\nawb_gain_g = 1.25\n", {{0x0538, 0x01400140}, {0x053C, kUnity}}},
        {"[AWB_gain]\nawb_gain_r = 5\nawb_gain_gb = 0.5\nawb_gain_b = -1\n", {{0x0538, 0x01000080}, {0x053C, 0x03FE0000}}},
        {"[AWB_gain]\nawb_gain_g = 2\nawb_gain_gr = 1.5\n", {{0x0538, 0x01800200}, {0x053C, kUnity}}},
    };
    for (const Row& row : rows) EXPECT_EQ(run(readAwbGainSection, row.ini), row.expected) << row.ini;
}

// The 22 setup words are the same whether correction is on or off; the mode word before them is
// what changes. dpcc_enable = 2 counts as off, giving mode 4 instead of 5.
TEST_F(TuningReaderTest, DefectPixelSection) {
    const Writes setup = {{0x2904, 0x0003}, {0x2908, 0x0007}, {0x290C, 0x1D1D}, {0x2910, 0x0707}, {0x2914, 0x1F1F},
                          {0x2918, 0x0808}, {0x291C, 0x0404}, {0x2920, 0x0403}, {0x2924, 0x0A0A}, {0x2928, 0x2020},
                          {0x292C, 0x100C}, {0x2930, 0x1810}, {0x2934, 0x0403}, {0x2938, 0x0808}, {0x293C, 0x0808},
                          {0x2940, 0x2020}, {0x2944, 0x0404}, {0x2948, 0x0403}, {0x294C, 0x0806}, {0x2950, 0x0404},
                          {0x2954, 0x0A0A}, {0x2958, 0x0FFF}};
    struct Row {
        const char* ini;
        uint32_t mode;
        const char* console;
    } rows[] = {{"", 5, "DPC mode on\n\n"}, {"[DPCC]\ndpcc_enable = 2\n", 4, "DPC mode off\n\n"}};
    for (const Row& row : rows) {
        Writes expected = {{0x2900, row.mode}};
        expected.insert(expected.end(), setup.begin(), setup.end());
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(readDpccSection, row.ini), expected);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.console);
    }
}

// The threshold is stored as a float, and 0.25 has an exact binary form, so plain equality holds.
TEST_F(TuningReaderTest, GreenBalanceSection) {
    EXPECT_TRUE(run(readGreenBalanceSection, "[Green_Balance]\ngreen_balance_enable = 1\ngreen_balance_thr = 0.25\n").empty());
    EXPECT_EQ(green_balance_enable, 1);
    EXPECT_EQ(green_balance_thr, 0.25f);
}

// An enabled curve takes 141 writes: 11 code registers, an index reset and 64 x values, then an
// index reset and 64 y values. Expansion therefore fills indexes 1 to 141 and compression 142 to
// 282. The enables come from globals, hence the empty configuration.
TEST_F(TuningReaderTest, CompandCurves) {
    cpd_expand_enable = 0;
    cpd_compress_enable = 0;
    EXPECT_EQ(run(programCompandCurves, ""), (Writes{{0x3200, 8}}));

    cpd_expand_enable = 1;
    const Writes writes = run(programCompandCurves, "");
    ASSERT_EQ(writes.size(), 1u + 11u + 1u + 64u + 1u + 64u);
    EXPECT_EQ(writes[0], (tuning_test::Write{0x3200, 9}));
    EXPECT_EQ(writes[1], (tuning_test::Write{0x3214, 0x2308C611}));  // codes 17, 16, 17, 17, 16, 17
    // The first code sits in the lowest five bits: 0x2308C611 & 0x1F is 17, and the next five bits
    // hold 16.
    EXPECT_EQ(writes[2], (tuning_test::Write{0x3218, 0x232}));       // codes 18, 17
    for (int j = 2; j < 11; ++j) EXPECT_EQ(writes[1 + j], (tuning_test::Write{0x3214u + 4u * j, 0})) << j;
    EXPECT_EQ(writes[12], (tuning_test::Write{0x327C, 0}));
    EXPECT_EQ(writes[13], (tuning_test::Write{0x3280, 131072}));
    // Index 20 is x entry 7, where the running sum would reach 2^20 and is held at 0xFFFFF.
    EXPECT_EQ(writes[20], (tuning_test::Write{0x3280, 0xFFFFF}));
    EXPECT_EQ(writes[77], (tuning_test::Write{0x326C, 0}));
    EXPECT_EQ(writes[78], (tuning_test::Write{0x3270, 16384}));
    EXPECT_EQ(writes[141], (tuning_test::Write{0x3270, 1048560}));
    // Through the ports: the x table fills from index 1, the y table from index 0.
    const globalRegiVari& r = *sim_->regiVari;
    // Entry 0 of the x table is the curve's origin and stays 0, so the 64 written values occupy
    // entries 1 to 64.
    EXPECT_EQ(r.compandTables[kCompandExpandX].values[0], 0);
    EXPECT_EQ(r.compandTables[kCompandExpandX].values[1], 131072);
    EXPECT_EQ(r.compandTables[kCompandExpandX].values[64], 0xFFFFF);
    EXPECT_EQ(r.compandTables[kCompandExpandY].values[0], 16384);
    EXPECT_EQ(r.compandTables[kCompandExpandY].values[7], 1048560);
    // Compression is still off at this point, so its table has received nothing.
    EXPECT_EQ(r.compandTables[kCompandCompressY].values[0], 0);

    cpd_compress_enable = 1;
    const Writes both = run(programCompandCurves, "");
    ASSERT_EQ(both.size(), 1u + 2u * 141u);
    // Expansion contributes bit 0 and compression bit 1 on top of the base value: 8 + 1 + 2 = 0xB.
    EXPECT_EQ(both[0], (tuning_test::Write{0x3200, 0xB}));
    EXPECT_EQ(both[142], (tuning_test::Write{0x3240, 0x26F845CE}));  // codes 14, 14, 17, 16, 15, 19
    EXPECT_EQ(both[143], (tuning_test::Write{0x3244, 0x12}));
    EXPECT_EQ(both[153], (tuning_test::Write{0x3284, 0}));
    EXPECT_EQ(both[154], (tuning_test::Write{0x3288, 16384}));
    EXPECT_EQ(both[218], (tuning_test::Write{0x3274, 0}));
    EXPECT_EQ(both[219], (tuning_test::Write{0x3278, 512}));
    EXPECT_EQ(both[225], (tuning_test::Write{0x3278, 4095}));
}

}  // namespace
