// Configuration readers of the earlier program: keys to register words and values.
#include <string>
#include <vector>

#include "../driver/tuning/tuning_reader_fixture.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver_v1/v1_readers.h"
#include "driver/shared/v1_tuning_values.h"

namespace {

using tuning_test::TuningReaderTest;
using tuning_test::Writes;

// Fixture for the v1 readers. They deposit their results in global variables, so each test starts
// and ends with the v1 values reset, and SetUp gives the globals that v1::resetTuningValues may
// not cover a known start of its own.
class V1ReaderTest : public TuningReaderTest {
protected:
    void SetUp() override {
        TuningReaderTest::SetUp();
        v1::resetTuningValues();
        // Zero sensor type, Bayer pattern and stitching flags are the starting point of the
        // expected words; a test that wants another value, such as bayer_pattern = 3, sets it
        // after this.
        sensor_type = 0;
        awb_enable = 0;
        bayer_pattern = 0;
        stitching_enable = 0;
        stitchingActive = 0;
        // A marker rather than a usable bit count: StitchingSection expects -1 to survive, which
        // shows that the v1 reader takes extend_bit and leaves this pair of globals alone.
        ls_extend_bit = -1;
        vs_extend_bit = -1;
        // The chromatic-aberration centre is half of this size: 1920 x 1080 gives 960 and 540, the
        // two halves of word 0x2584 in kCacBlock. Changing the size means changing that block.
        simConfig.width = 1920;
        simConfig.height = 1080;
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, the v1 values before the base fixture.
        v1::resetTuningValues();
        TuningReaderTest::TearDown();
    }

    // Runs a reader with its console captured: standard output in console_, its "error:"
    // and "warning:" lines in diagnostics_.
    template <typename Reader>
    Writes quietly(Reader reader, const std::string& ini, int* status = nullptr) {
        ::testing::internal::CaptureStdout();
        // The reader returns a status as well as writing registers. The lambda hands the status
        // out through the pointer, which may be null when the caller does not care, while the
        // writes come back as the result.
        const Writes w = runDiagnosed([&](IspSim& sim) {
            const int s = reader(sim);
            if (status) *status = s;
        }, ini);
        console_ = ::testing::internal::GetCapturedStdout();
        return w;
    }
    // Replaced at each quietly() call, so check it before running the next reader.
    std::string console_;
};

// Checks three results of one read together: the register writes in order, the configuration
// handed to the firmware, and the curve update flag.
TEST_F(V1ReaderTest, Wdr3Section) {
    struct Row {
        const char* ini;
        Writes expected;
        Wdr3FirmwareConfig config;
        // 1 when the stage is enabled and WDR3_use_driver is 0. Disabling the stage or letting the
        // driver steer it both give 0.
        int curveUpdate;
    } rows[] = {
        // No section: enabled, the Bayer side input measured, the stage programs itself.
        {"", {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0}, 1},
        {"[WDR3]\nWDR3_enable = 0\nWDR3_strength_fw = 50\nWDR3_max_gain_fw = 20\nWDR3_global_strength_fw = 30\n",
         {{0x3500, 0}}, {0, 50, 20, 30, 0}, 0},
        // With the firmware driving, the stage takes its registers.
        {"[WDR3]\nWDR3_use_driver = 1\nWDR3_strength_fw = 100\n", {{0x3500, 1}, {0x2600, 4}}, {1, 100, 32, 64, 1}, 0},
        // The current program's section means nothing here.
        {"[WDR4]\nWDR4_enable = 0\nWDR4_use_driver = 1\n", {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0}, 1},
    };
    for (const Row& row : rows) {
        // A new simulator for each row, so that register contents left by one row cannot show up
        // in the next.
        destroyIspSim(sim_);
        sim_ = createIspSim(0, 4096);
        // The v1 values are not reset between rows here. Row three expects gain 32 and global
        // strength 64 right after row two set 20 and 30, so it also shows that missing keys fall
        // back to their defaults.
        EXPECT_EQ(run(v1::readWdr3Section, row.ini), row.expected) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.enable, row.config.enable) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.strength, row.config.strength) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.maxGain, row.config.maxGain) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.globalStrength, row.config.globalStrength) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.useDriver, row.config.useDriver) << row.ini;
        EXPECT_EQ(v1::wdr3CurveUpdate, row.curveUpdate) << row.ini;
        EXPECT_EQ(v1::WDR3_strength_fw, row.config.strength) << row.ini;
    }
}

// The chromatic-aberration block of a 1920 x 1080 frame without coefficients.
const Writes kCacBlock = {{0x2580, 2},          {0x2584, (540u << 16) | 960u}, {0x2588, 0}, {0x258C, 0},
                          {0x2590, 0},          {0x2594, (6u << 16) | 29u},    {0x2598, (6u << 16) | 29u}};

// An empty section must still program the whole stage. The comparison covers order too: the mode
// word 0x2500 is written first without the false-colour fields, then the chromatic-aberration
// block, then 0x2500 again with them.
TEST_F(V1ReaderTest, DemosaicSectionDefaults) {
    Writes expected = {{0x05A4, 4},  {0x2530, 26}, {0x2534, 44}, {0x2528, 13},  {0x252C, 5},
                       {0x2540, 12}, {0x253C, 16}, {0x2544, 10}, {0x2548, 6},   {0x254C, 2},
                       {0x2500, 0x4F3},  // enable, bit 1, chroma modes 3 and 3, stage 1 select 4
                       {0x2538, (3u << 16) | (32u << 8) | 64u}};
    expected.insert(expected.end(), kCacBlock.begin(), kCacBlock.end());
    // The false-colour fields 5, 5, 8 are written although removal is off.
    expected.push_back({0x2500, 0x4F3u | ((((8u << 6 | 5u) << 6 | 5u) << 1) << 12)});
    EXPECT_EQ(run(v1::readDemosaicSection, "[DEMOSAIC]\n"), expected);
    EXPECT_EQ(v1::white_edge_factor, 16);
    EXPECT_EQ(v1::black_edge_factor, 16);
}

// The tables are indexed by level + 1, the L and Ls of the row comments. Without filter keys the
// defaults 2 and 3 apply, which is why the out-of-range rows repeat the numbers of
// DemosaicSectionDefaults.
TEST_F(V1ReaderTest, DemosaicLevelsAndOverrides) {
    struct Row {
        const char* ini;
        // Expected thresholds, factors and the low 12 bits of the mode word. In the last row 65 &
        // 0x3F = 1, 1025 & 0x3FF = 1, and chr_h_mode 6 & 3 = 2 turns the 0xF0 of 0x4F3 into 0xB0.
        // This masking gives no warning, unlike the level limits.
        uint32_t sh0, sh1, bl0, bl1, facSh0, facSh1, facMid, facBl0, facBl1, mode;
        std::vector<std::string> warnings;  // each a part of one warning line
    } rows[] = {
        // Levels outside 0..10 take the defaults 2 and 3.
        {"filt_denoise_level = 11\nfilt_sharpen_level = 11\n", 26, 44, 13, 5, 12, 16, 10, 6, 2, 0x4F3,
         {":2: [DEMOSAIC] filt_denoise_level = 11 is outside 0..10; the default 2 is used",
          ":3: [DEMOSAIC] filt_sharpen_level = 11 is outside 0..10; the default 3 is used"}},
        {"filt_denoise_level = -1\n", 26, 44, 13, 5, 12, 16, 10, 6, 2, 0x4F3,
         {"filt_denoise_level = -1 is outside 0..10; the default 2 is used"}},
        // Sharpen level 8 (Ls 9): sh0 fixed at 19 and sh1 at most 138, even over the keys.
        {"filt_sharpen_level = 8\nisp_filt_thresh_sh0 = 50\nisp_filt_thresh_sh1 = 200\n", 19, 138, 13, 5, 36, 44,
         29, 21, 13, 0x4F3,
         {":3: [DEMOSAIC] isp_filt_thresh_sh0 = 50 is fixed at filt_sharpen_level 8; 19 is used",
          ":4: [DEMOSAIC] isp_filt_thresh_sh1 = 200 is limited to 138 at filt_sharpen_level 8; 138 is used"}},
        // Strong denoising (L 10, 11) with Ls 9 softens the black-edge factors.
        {"filt_denoise_level = 9\nfilt_sharpen_level = 8\n", 19, 138, 180, 150, 36, 44, 29, 10, 3, 0x2F3, {}},
        {"filt_denoise_level = 10\nfilt_sharpen_level = 8\nisp_filt_fac_bl0 = 20\n", 19, 138, 1023, 1023, 36, 44,
         29, 10, 3, 0x2F3,
         {":4: [DEMOSAIC] isp_filt_fac_bl0 = 20 is softened at filt_denoise_level 10 with filt_sharpen_level 8; 10 is "
          "used"}},
        // L 11 with Ls 6: (3 x 10) >> 2 and 4 >> 2; stage 1 select 1.
        {"filt_denoise_level = 10\nfilt_sharpen_level = 5\n", 1023, 1023, 1023, 1023, 20, 27, 16, 7, 1, 0x1F3, {}},
        // L 1 with its own modes.
        {"filt_denoise_level = 0\nfilt_sharpen_level = 0\n", 0, 0, 0, 0, 4, 4, 4, 2, 0, 0x813, {}},
        // Keys are masked to their fields.
        {"isp_filt_fac_mid = 65\nisp_filt_thresh_bl0 = 1025\nchr_h_mode = 6\n", 26, 44, 1, 5, 12, 16, 1, 6, 2, 0x4B3, {}},
    };
    for (const Row& row : rows) {
        destroyIspSim(sim_);
        sim_ = createIspSim(0, 4096);
        runDiagnosed(v1::readDemosaicSection, std::string("[DEMOSAIC]\n") + row.ini);
        SCOPED_TRACE(row.ini);
        EXPECT_EQ(reg(0x2530), row.sh0);
        EXPECT_EQ(reg(0x2534), row.sh1);
        EXPECT_EQ(reg(0x2528), row.bl0);
        EXPECT_EQ(reg(0x252C), row.bl1);
        EXPECT_EQ(reg(0x2540), row.facSh0);
        EXPECT_EQ(reg(0x253C), row.facSh1);
        EXPECT_EQ(reg(0x2544), row.facMid);
        EXPECT_EQ(reg(0x2548), row.facBl0);
        EXPECT_EQ(reg(0x254C), row.facBl1);
        // The bits from 12 up hold the false-colour fields, which have a test of their own, so
        // they are cut off here.
        EXPECT_EQ(reg(0x2500) & 0xFFFu, row.mode);
        // Comparing the count as well makes an unexpected extra warning fail; a row with an empty
        // list demands silence.
        EXPECT_EQ(diagnosticLines("warning: "), row.warnings.size()) << diagnostics_;
        for (const std::string& warning : row.warnings)
            EXPECT_NE(diagnostics_.find(warning), std::string::npos) << warning << "\n" << diagnostics_;
    }
}

TEST_F(V1ReaderTest, DemosaicControlEdgeFactorsAndChromaticAberration) {
    // Seeded with a non-zero word because the reader changes part of this register: 0x0304 loses
    // its low byte, gains bit 10 (0x400) for the disabled stage and takes 0xFF from the threshold
    // 0x1FF, which gives 0x07FF under an untouched 0xABCD.
    storeRegister(*sim_->regiVari, 0x05A4, static_cast<int32_t>(0xABCD0304u));
    run(v1::readDemosaicSection,
        "[DEMOSAIC]\nisp_demosaic_enable = 0\ndemosaic_thr = 0x1FF\nwhite_edge_factor = 20\nblack_edge_factor = 9\n"
        "cac_enable = 1\na_red = -1.5\nb_blue = 2.0\n");
    // Bits above 7 kept, bit 10 set, the low byte from the threshold.
    EXPECT_EQ(reg(0x05A4), 0xABCD07FFu);
    EXPECT_EQ(v1::white_edge_factor, 20);
    EXPECT_EQ(v1::black_edge_factor, 9);
    // Bit 0 is cac_enable on top of the default 2. The coefficients are in sixteenths: -1.5
    // becomes -24, kept as 9-bit two's complement 0x1E8, and 2.0 becomes 32 in the upper half of
    // its word.
    EXPECT_EQ(reg(0x2580), 3u);
    EXPECT_EQ(reg(0x2588), static_cast<uint32_t>(-24) & 0x1FFu);
    EXPECT_EQ(reg(0x258C), 32u << 16);
}

// Values too wide for filt_enable and the false-colour fields are limited to their fields
// with a warning instead of spilling into the neighbouring ones.
TEST_F(V1ReaderTest, DemosaicModeFieldsAreLimitedNotSpilled) {
    // From bit 12 up the word holds the removal flag (1 bit), detect threshold (6), processing
    // threshold (6) and removal level (7). The defaults 0, 5, 5, 8 give 0x1028A000. In row three
    // 70 stops at 63 and 200 at 127, while 9 fits; filt_enable = -1 becomes 0, clearing just bit
    // 0.
    struct Row {
        const char* ini;
        uint32_t mode;
    } rows[] = {
        {"filt_enable = 3\n", 0x1028A4F3},
        {"filt_enable = -1\n", 0x1028A4F2},
        {"false_color_remove_en = 1\nfalse_color_detect_thresh = 70\nfalse_color_proc_thresh = 9\n"
         "false_color_removal_level = 200\n",
         0x4F3u | ((((127u << 6 | 9u) << 6 | 63u) << 1 | 1u) << 12)},
        {"false_color_remove_en = 2\n", 0x4F3u | ((((8u << 6 | 5u) << 6 | 5u) << 1 | 1u) << 12)},
    };
    for (const Row& row : rows) {
        destroyIspSim(sim_);
        sim_ = createIspSim(0, 4096);
        run(v1::readDemosaicSection, std::string("[DEMOSAIC]\n") + row.ini);
        EXPECT_EQ(reg(0x2500), row.mode) << row.ini;
    }
}

// Two gains per word, each in 1/256 steps, so 0x0100 is 1.0.
const Writes kUnityGains = {{0x33C8, 0x01000100}, {0x33CC, 0x01000100}, {0x33D0, 0x01000100},
                            {0x33D4, 0x01000100}, {0x33D8, 0x01000100}, {0x33DC, 0x01000100}};

// A ratio word holds 16 x the larger ratio above bit 12 and 4096 divided by it below. For 2.0 that
// is 32 and 2048, so 0x20800; ratioLS 0.5 gives the same word, being the inverse. The pattern 3
// shows up as 3 << 3 = 0x18 in 0x3300.
TEST_F(V1ReaderTest, StitchingSection) {
    // Default keys: ratios 0.5 and 2.0 written before the gains, in the order 0x3344,
    // 0x334C, 0x3348, 0x3350; a missing gain is 1.0.
    Writes expected = {{0x3300, 0x18}, {0x336C, 0}, {0x3344, 0x20800}, {0x334C, 0x20800},
                       {0x3348, 0x20800}, {0x3350, 0x20800}};
    expected.insert(expected.end(), kUnityGains.begin(), kUnityGains.end());
    bayer_pattern = 3;
    EXPECT_EQ(quietly(v1::readStitchingSection, ""), expected);
    EXPECT_EQ(transLStart, 0.2);
    EXPECT_EQ(transLEnd, 0.9);
    EXPECT_EQ(transVSStart, 0.9);
    EXPECT_EQ(transVSEnd, 0.95);
    EXPECT_EQ(v1::extend_bit, 0);
    EXPECT_EQ(stitchingVsNormFactor, 0.0);
    EXPECT_EQ(ls_extend_bit, -1) << "the current program's extension keys keep their defaults";
    EXPECT_NE(console_.find("HDR_fw_ext_bit 0 HDR vs_combine_ratio 0.000000 ratioLS 0.500000 ratioLSVS 2.000000\n\n"),
              std::string::npos)
        << console_;

    // Two exposures with an extension: the section's own sensor_type is the mode.
    bayer_pattern = 0;
    // Now the two ratios differ, which tells the registers apart: ratioLS 0.25 gives 64 and 1024
    // (0x40400) in 0x3344 and 0x334C, and the final ratioLSVS of 16 gives 256 and 256 (0x100100)
    // in 0x3348 and 0x3350.
    const Writes on = quietly(v1::readStitchingSection,
                              "[STITCHING]\nstitching_enable = 1\nstitching_mode = 2\nsensor_type = 4\n"
                              "hdr_sensor_type = 6\nextend_bit = 2\nratioLS = 0.25\nbase_frame = 1\n"
                              "ratioLSVS = 4\nhdr_awb_gain_b_2 = 2\n");
    const Writes head(on.begin(), on.begin() + 8);
    EXPECT_EQ(head, (Writes{{0x3300, 0x401}, {0x336C, 4}, {0x0018, 0x300}, {0x0404, 0x80000000},
                            {0x3344, 0x40400}, {0x334C, 0x40400}, {0x3348, 0x100100}, {0x3350, 0x100100}}));
    // The gain 2 lands in the low half of the last word, 0x0200, and its neighbour stays at 1.0.
    EXPECT_EQ(on.back(), (tuning_test::Write{0x33DC, 0x01000200}));
    EXPECT_EQ(stitchingActive, 1);
    EXPECT_EQ(ratioLSVS, 16.0);
    // 0.75 is 1 - ratioLS, so the factor is 0.75 / 0.7625, about 0.984. With stitching off it
    // stayed 0.
    EXPECT_DOUBLE_EQ(stitchingVsNormFactor, 0.75 / (1.0 - 0.95 * 0.25));
}

// Extension bits are limited to 0..10, and a zero or negative ratioLS ends as 0.5. A bad mode or a
// bls_a above 1048575 is refused with status 10 when stitching is enabled; the same sensor_type =
// 7 passes when it is off.
TEST_F(V1ReaderTest, StitchingGuards) {
    struct Row {
        const char* ini;
        int status;
        const char* console;  // expected part of the console
        int extendBit;
        double ratioLS;
    } rows[] = {
        {"[STITCHING]\nstitching_enable = 1\nextend_bit = 14\nratioLS = 0\n", 0, "HDR_fw_ext_bit 10 ", 10, 0.5},
        {"[STITCHING]\nextend_bit = -3\nratioLS = -2\n", 0, "HDR_fw_ext_bit 0 ", 0, 0.5},
        {"[STITCHING]\nstitching_enable = 1\nsensor_type = 7\n", 10,
         "config.ini:3: [STITCHING] sensor_type = 7: not an HDR mode 0..6\n", 0, 0.5},
        {"[STITCHING]\nsensor_type = 7\n", 0, "HDR_fw_ext_bit", 0, 0.5},
        {"[STITCHING]\nstitching_enable = 1\n[BLS]\nbls_a = 1048576\n", 10,
         "config.ini:4: [BLS] bls_a = 1048576: leaves the stitching no range (at most 1048575)\n", 0, 0.5},
        {"[STITCHING]\nstitching_enable = 1\n[BLS]\nbls_a = 1048575\n", 0, "HDR_fw_ext_bit", 0, 0.5},
        // A ratio half capped at 4095 says so, as in the current program.
        {"[STITCHING]\nratioLSVS = 1\n", 0, "[STITCHING] ratioLSVS = 1: 4096 / ratioLSVS = 4096 does not fit", 0, 0.5},
    };
    for (const Row& row : rows) {
        destroyIspSim(sim_);
        sim_ = createIspSim(0, 4096);
        v1::resetTuningValues();
        ratioLS = 0.5;
        // Neither 0 nor 10, so a status that was never stored cannot pass for an expected one.
        int status = -1;
        const Writes w = quietly(v1::readStitchingSection, row.ini, &status);
        SCOPED_TRACE(row.ini);
        EXPECT_EQ(status, row.status);
        // Searched in both texts joined, since the expected part may be on standard output or
        // among the diagnostic lines.
        EXPECT_NE((console_ + diagnostics_).find(row.console), std::string::npos) << console_ << diagnostics_;
        if (row.status != 0) {
            EXPECT_TRUE(w.empty()) << "a refused section writes nothing";
            continue;
        }
        EXPECT_EQ(v1::extend_bit, row.extendBit);
        EXPECT_EQ(ratioLS, row.ratioLS);
    }
}

// The three values set first differ from the keys in the section, so finding them unchanged shows
// that this reader ignores those keys. It writes no registers, but does store the other keys and
// copies sensorGain into eeSensorGain.
TEST_F(V1ReaderTest, EdgeEnhancementWithoutContrastOrSaturation) {
    EE_contrast = 1.0f;
    EE_saturation = 1.0f;
    EE_saturation_dark = 0.0f;
    sensorGain = 6.0f;
    EXPECT_TRUE(run(v1::readEdgeEnhancementSection,
                    "[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\nedge_enhan_strength = 77\nEE_contrast = 2\n"
                    "EE_saturation = 0.5\nEE_saturation_dark = 0.3\nEE_y_down_gain_fw = 900\n")
                    .empty());
    EXPECT_EQ(edge_enhan_enable, 1);
    EXPECT_EQ(edge_enhan_strength, 77);
    EXPECT_EQ(EE_y_down_gain_fw, 900);
    EXPECT_EQ(eeSensorGain, 6.0f);
    EXPECT_EQ(EE_contrast, 1.0f);
    EXPECT_EQ(EE_saturation, 1.0f);
    EXPECT_EQ(EE_saturation_dark, 0.0f);
}

}  // namespace
