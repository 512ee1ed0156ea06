// Colour, output and statistics tuning sections: keys to register words and values.
#include <cstdio>
#include <string>

#include "calib/aec_firmware.h"
#include "driver/output_kinds.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/output/output_file.h"
#include "tuning_reader_fixture.h"

namespace {

using tuning_test::TuningReaderTest;
using tuning_test::Writes;

TEST_F(TuningReaderTest, EdgeEnhancementSectionSetsValuesOnly) {
    // The reader copies the current sensor gain into eeSensorGain, so it is set before the run.
    // The empty result shows that no register is written; keys left out, such as
    // edge_enhan_more_detail, end at their defaults.
    sensorGain = 6.0f;
    EXPECT_TRUE(run(readEdgeEnhancementSection,
                    "[EDGE_ENHANCEMENT]\nedge_enhan_enable = 1\nedge_enhan_strength = 64\nEE_contrast = 1.5\n"
                    "edge_enhan_uv_gain = 256\nEE_saturation_dark = 0.25\n")
                    .empty());
    EXPECT_EQ(edge_enhan_enable, 1);
    EXPECT_EQ(edge_enhan_strength, 64);
    EXPECT_EQ(eeDriverMode, 1);
    EXPECT_EQ(eeSensorGain, 6.0f);
    EXPECT_EQ(edge_enhan_uv_gain, 256);
    EXPECT_EQ(edge_enhan_y_gain, 10000);
    EXPECT_EQ(edge_enhan_more_detail, 1800);
    EXPECT_EQ(EE_y_up_gain_fw, 10000);
    EXPECT_EQ(EE_y_down_gain_fw, 10000);
    EXPECT_EQ(EE_contrast, 1.5f);
    EXPECT_EQ(EE_saturation, 1.0f);
    EXPECT_EQ(EE_saturation_dark, 0.25f);
}

// The coefficients lie 4 bytes apart from 0x05D0 to 0x05F0, the offsets in a group of their own.
// The comparison covers order as well as values, so the offsets have to follow the matrix.
Writes ccmWrites(const uint32_t (&coefficients)[9], uint32_t r, uint32_t g, uint32_t b) {
    Writes w;
    for (int k = 0; k < 9; ++k) w.push_back({0x05D0u + 4u * k, coefficients[k]});
    w.insert(w.end(), {{0x0648, r}, {0x064C, g}, {0x0650, b}});
    return w;
}

TEST_F(TuningReaderTest, ColourCorrectionSection) {
    const uint32_t identity[9] = {0x80, 0, 0, 0, 0x80, 0, 0, 0, 0x80};
    // Coefficients have 7 fraction bits in 11-bit two's complement: 1.0 is 0x80, -1.0 is 2048 -
    // 128 = 0x780, -8 is 0x400, and 9 * 128 = 1152 is capped at 1023. Offsets have 12 bits and
    // lose their fraction: -10.7 gives 4096 - 10 = 4086, and 3000 is capped at 2047. Coefficients
    // without a key stay at the identity.
    const uint32_t changed[9] = {0x780, 1023, 0, 0, 0x40, 0, 0x400, 0, 0x80};
    const char* const changedIni =
        "[CCM]\ncc_coeff0 = -1.0\ncc_coeff1 = 9\ncc_coeff4 = 0.5\ncc_coeff6 = -8\n"
        "cc_offset_r = -10.7\ncc_offset_b = 3000\n";
    struct Row {
        const char* ini;
        int sensorType, ccEnable;
        Writes expected;
    } rows[] = {
        {"", 0, 0, ccmWrites(identity, 0, 0, 0)},
        {changedIni, 0, 0, ccmWrites(changed, 4086, 0, 2047)},
        {changedIni, 1, 0, ccmWrites(changed, 4086, 0, 2047)},
        {changedIni, 1, 1, {}},  // the white-balance firmware owns the matrix
        {changedIni, 2, 0, {}},
    };
    for (const Row& row : rows) {
        // These two globals decide whether the matrix is written at all: sensor type 1 writes it
        // with cc_enable 0 but not with 1, and type 2 writes nothing.
        sensor_type = row.sensorType;
        cc_enable = row.ccEnable;
        EXPECT_EQ(run(readCcmSection, row.ini), row.expected) << row.ini << row.sensorType << row.ccEnable;
    }
}

Writes gammaWrites(const uint32_t (&y)[17]) {
    Writes w;
    for (int k = 0; k < 17; ++k) w.push_back({0x05F8u + 4u * k, y[k]});
    return w;
}

TEST_F(TuningReaderTest, GammaSection) {
    // Each point is 1023 * (x / 1024) ^ (1 / gamma), rounded, with x in steps that grow from 16 in
    // the dark part to 128 in the bright one. Linear: x = 640 gives 639.4, so 639. Gamma 2.2: x =
    // 512 gives 1023 * 0.7297 = 746.5, so 747.
    const uint32_t linear[17] = {0, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 384, 512, 639, 767, 895, 1023};
    const uint32_t gamma22[17] = {0, 154, 212, 255, 290, 349, 398, 440, 478, 545, 603, 655, 747, 826, 898, 963, 1023};
    // A gamma that is not a finite number above 0 has no curve (0, also the empty value,
    // darkens everything but the last point; -2 overflows the points' 10 bits): refused,
    // the linear curve stands.
    const uint32_t huge[17] = {0, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023};
    EXPECT_EQ(run(readGammaSection, ""), gammaWrites(linear));
    EXPECT_EQ(run(readGammaSection, "[GAMMA]\ngamma_value = 2.2\n"), gammaWrites(gamma22));
    // 1e300 is finite and above 0, so it is accepted. The exponent is then almost 0, which lifts
    // every point to 1023 except the first, as 0 to a positive power stays 0.
    EXPECT_EQ(run(readGammaSection, "[GAMMA]\ngamma_value = 1e300\n"), gammaWrites(huge));
    for (const char* value : {"0", "", "-2", "-0", "inf", "-inf", "nan"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(runDiagnosed(readGammaSection, std::string("[GAMMA]\ngamma_value =") + value + "\n"),
                  gammaWrites(linear));
        EXPECT_EQ(diagnosticLines("error: "), 1u) << diagnostics_;
        EXPECT_EQ(refusedStatus(), 10);
    }
}

// 0x0800 and 0x0400 appear twice because the reader writes each in two steps: the control word
// first as 0x0E and then with the enable bit, and ISP_CTRL again at the very end, after the
// processing values stand.
Writes cprocWrites(uint32_t ctrl, uint32_t contrast, uint32_t brightness, uint32_t saturation, uint32_t hue) {
    return {{0x0570, 38},     {0x0574, 75},       {0x0578, 15},      {0x057C, 490},        {0x0580, 470},
            {0x0584, 64},     {0x0588, 64},       {0x058C, 458},     {0x0590, 502},        {0x0400, 0x6000},
            {0x0800, 0x0E},   {0x0800, ctrl},     {0x0804, contrast}, {0x0808, brightness}, {0x080C, saturation},
            {0x0810, hue},    {0x0400, 0x26897}};
}

TEST_F(TuningReaderTest, ColourProcessingSection) {
    EXPECT_EQ(run(readCprocSection, ""), cprocWrites(0x0E, 0x80, 0, 0x80, 0));
    EXPECT_EQ(reg(reg::ISP_CTRL), 0x26897u);

    destroyIspSim(sim_);
    sim_ = createIspSim(0, 4096);
    storeRegister(*sim_->regiVari, reg::ISP_CPROC_CONTRAST, 0x1200);  // upper bits are kept
    // cproc_enable sets bit 0, so 0x0E becomes 0x0F. A factor of 1.0 is 128: contrast 2.5 * 128 =
    // 320 is capped at 0xFF and joined to the kept 0x1200, and saturation 0.5 gives 64. Brightness
    // -10.7 loses its fraction and becomes 256 - 10 = 246.
    EXPECT_EQ(run(readCprocSection,
                  "[CPROC]\ncproc_enable = 1\ncontrast = 2.5\nsaturation = 0.5\nbright = -10.7\nhue = 45\n"),
              cprocWrites(0x0F, 0x12FF, 246, 64, 66));

    // Without a new context the 0x1200 stored above would survive in the contrast word, which is
    // expected to be 0 for a contrast of -1. Brightness -0.5 is cut to 0, and 256 - 0 = 256 is the
    // code that gets masked.
    destroyIspSim(sim_);
    sim_ = createIspSim(0, 4096);
    // Codes of 256 are masked to their byte.
    EXPECT_EQ(run(readCprocSection, "[CPROC]\nbright = -0.5\nhue = -0.1\ncontrast = -1\n"),
              cprocWrites(0x0E, 0, 0, 0x80, 0));
}

// The threshold is scaled by 32768 and cut to an integer: 0.5 gives 16384, and the default 6553
// corresponds to 0.2. 1.5 is capped at 0x7FFF, and a negative value takes that maximum too, not 0.
TEST_F(TuningReaderTest, ChromaNoiseSections) {
    struct Row {
        const char* ini;
        uint32_t threshold;
    } rows[] = {
        {"", 6553},
        {"[CNR]\ncnr_threshold = 1.5\n", 0x7FFF},
        {"[CNR]\ncnr_threshold = -0.1\n", 0x7FFF},
        {"[CNR]\ncnr_threshold = 0.5\n", 16384},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(run(readCnrSection, row.ini), (Writes{{0x0658, row.threshold}, {0x065C, row.threshold}})) << row.ini;
    }
    sensorGain = 2.0f;
    EXPECT_TRUE(run(readCnr2Section, "[CNR2]\ncnr2_enable = 1\ncnr2_max_noise_level = 500\n").empty());
    EXPECT_EQ(cnr2_enable, 1);
    EXPECT_EQ(cnr2_strength, 128);
    EXPECT_EQ(cnr2_max_noise_level, 500);
    EXPECT_EQ(cnr2SensorGain, 2.0f);
}

TEST_F(TuningReaderTest, V3amSectionSetsValuesOnly) {
    EXPECT_TRUE(run(readV3amSection, "[V3AM]\nV3AM_enable = 1\nV3AM_ae_time = 0.04\nV3AM_ae_target = 60\n"
                                     "V3AM_awb_tl84 = 0.5\nV3AM_awb_h = 0.75\n")
                    .empty());
    EXPECT_EQ(V3AM_enable, 1);
    EXPECT_EQ(V3AM_ae_time, 0.04f);
    EXPECT_EQ(V3AM_ae_again, 1.0f);
    EXPECT_EQ(V3AM_ae_dgain, 1.0f);
    EXPECT_EQ(V3AM_ae_target, 60.0f);
    const float weights[kV3amLightSources] = {1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.75f};
    for (int i = 0; i < kV3amLightSources; ++i) EXPECT_EQ(V3AM_awb_weights[i], weights[i]) << i;
    run(readV3amSection, "");
    // The second run puts this entry back from 0.75 to 0.2, so nothing stays from the earlier
    // read. Its default is not the 1.0 seen above for entries 0, 1, 3 and 4.
    EXPECT_EQ(V3AM_awb_weights[5], 0.2f);
}

Writes demosaicWrites(uint32_t ctrl, uint32_t demoire, uint32_t edge, uint32_t sharpenT, const Writes& cac) {
    Writes w = {{0x3E00, ctrl},       {0x3E04, 0},          {0x3E0C, demoire},    {0x3E10, edge},
                {0x3E08, 0xF08},      {0x3E14, 0x32032},    {0x3E18, 0x3E83E8},   {0x3E1C, sharpenT},
                {0x3E20, 0x04010000}, {0x3E24, 0x03018008}, {0x3E28, 0x20000},    {0x3E2C, 0x0A102102},
                {0x3E30, 0x00084084}, {0x3E34, 0x388C},     {0x3E38, 0x7FF7FF},   {0x3E3C, 0x7FF7FF},
                {0x3E40, 0xFFF000}};
    w.insert(w.end(), cac.begin(), cac.end());
    return w;
}

// Words a, b and c hold red in the lower half and blue in the upper, in 9-bit two's complement
// with 4 fraction bits: a_red 0.5 is 8, b_blue -0.25 is 512 - 4 = 0x1FC, c_red -1 is 0x1F0 and
// c_blue 2 is 0x20. The norm goes to two registers.
Writes cacWrites(uint32_t ctrl, uint32_t start, uint32_t a, uint32_t b, uint32_t c, uint32_t norm) {
    return {{0x2580, ctrl}, {0x2584, start}, {0x2588, a}, {0x258C, b}, {0x2590, c}, {0x2594, norm}, {0x2598, norm}};
}

TEST_F(TuningReaderTest, DemosaicSection) {
    const uint32_t kCtrl = 0x0400080E;     // sharpen, demoire, depurple, size 8, threshold 4
    const uint32_t kDemoire = 0x200000FF;  // strength 0: weight 255, r2 256
    // 40 + (4 << 9) + (250 << 13), where the step is t2 - t1. An explicit t1 of 48 leaves t2 at 40
    // + 16 = 56, so the step is 8, its code 3 and the word 0x001F4630. A pattern of 100 moves
    // both, so the step stays 16.
    const uint32_t kEdge = 0x001F4828;     // t1 40, step 16 (code 4), r1 250
    // 18 + (3 << 12) + (26 << 16) + (3 << 28). dmsc_sharpen_t2 = 28 makes the first step 10, which
    // is no power of two, and its code becomes 0.
    const uint32_t kSharpenT = 0x301A3012; // 18, step 8 (3), 26, step 8 (3)
    const uint32_t kCentre = (540u << 16) + 960u;
    // The radius runs from the centre to a corner, rounded up: sqrt(960^2 + 540^2) = 1101.5 gives
    // 1102. A 0 x 0 frame has radius 0, hence the 31 in the last row.
    const uint32_t kNorm = (6u << 16) + 29u;  // radius 1102
    struct Row {
        const char* ini;
        int width, height;
        Writes expected;
    } rows[] = {
        {"", 1920, 1080, demosaicWrites(kCtrl, kDemoire, kEdge, kSharpenT, cacWrites(2, kCentre, 0, 0, 0, kNorm))},
        {"[DEMOSAIC]\ncac_enable = 1\na_red = 0.5\nb_blue = -0.25\nc_red = -1\nc_blue = 2\n", 1920, 1080,
         demosaicWrites(kCtrl, kDemoire, kEdge, kSharpenT,
                        cacWrites(3, kCentre, 8, 0x01FC0000, 0x002001F0, kNorm))},
        // Coefficients are read only with the section's own cac_enable.
        {"[DEMOSAIC]\na_red = 0.5\n", 1920, 1080,
         demosaicWrites(kCtrl, kDemoire, kEdge, kSharpenT, cacWrites(2, kCentre, 0, 0, 0, kNorm))},
        {"[DEMOSAIC]\nisp_demosaic_enable = 0\ndmsc_demoire_strength = 3\ndmsc_sharpen_t2 = 28\n"
         "dmsc_demoire_pattern = 100\n",
         1920, 1080,
         demosaicWrites(kCtrl | 1u, 0x2000048C, 0x001F4864, 0x301A0012, cacWrites(2, kCentre, 0, 0, 0, kNorm))},
        // t2 defaults from the pattern, not from an explicit t1.
        {"[DEMOSAIC]\ndemoire_edge_t1 = 48\n", 1920, 1080,
         demosaicWrites(kCtrl, kDemoire, 0x001F4630, kSharpenT, cacWrites(2, kCentre, 0, 0, 0, kNorm))},
        // Frame size from the input file (0 x 0): the norm is capped instead of dividing by 0.
        {"", 0, 0, demosaicWrites(kCtrl, kDemoire, kEdge, kSharpenT, cacWrites(2, 0, 0, 0, 0, 31))},
    };
    for (const Row& row : rows) {
        simConfig.width = row.width;
        simConfig.height = row.height;
        EXPECT_EQ(run(readDemosaicSection, row.ini), row.expected) << row.ini << row.width;
    }
}

TEST_F(TuningReaderTest, DemosaicReportLines) {
    const std::string reportPath = dir_ + "/run.rpt";
    test_outputs::plan(output_kinds::kReport, {reportPath});
    reportEnabled = 1;
    OutputFile report;
    ASSERT_TRUE(report.open(reportPath));
    // The reader prints to this global stream while reportEnabled is set. Closing it before the
    // file is read flushes the text, and clearing the flag keeps later tests from printing to a
    // closed stream. Keys left out, such as dmsc_dir_thr_min, are reported at their defaults.
    reportFile = report.stream();
    run(readDemosaicSection, "[DEMOSAIC]\ndmsc_demoire_strength = 2\ndmsc_dir_thr_max = 9\n");
    ASSERT_TRUE(closeOutputStream(report, reportFile));
    reportEnabled = 0;
    EXPECT_EQ(tuning_test::readWholeFile(reportPath),
              "\n\n-------------------------[Module: Demosaic V2]-------------------------\n"
              "demosaic_en:1\ndmsc_demoire_strength:2\ndmsc_depurple_strength:0\ndmsc_dir_thr_min:0\n"
              "dmsc_dir_thr_max:9\n");
}

TEST_F(TuningReaderTest, HistogramDefaultsFollowTheConfiguredSize) {
    // The width of 64 in the text has no effect; simConfig counts. A window is a fifth of the
    // frame each way, 1920 / 5 = 384 by 1080 / 5 = 216, and the last seven words hold 6 * 4 + 1 =
    // 25 bytes of 1, as many as such windows fit in the frame.
    simConfig.width = 1920;
    simConfig.height = 1080;
    EXPECT_EQ(run(programHistogramDefaults, "[read]\nwidth = 64\n"),
              (Writes{{0x2400, 25},
                      {0x2404, 0},
                      {0x2408, 0},
                      {0x240C, 384},
                      {0x2410, 216},
                      {0x2454, 0x01010101},
                      {0x2458, 0x01010101},
                      {0x245C, 0x01010101},
                      {0x2460, 0x01010101},
                      {0x2464, 0x01010101},
                      {0x2468, 0x01010101},
                      {0x246C, 1}}));
}

TEST_F(TuningReaderTest, VideoStabilisationSection) {
    EXPECT_EQ(run(readVsmSection, ""), (Writes{{0x2F04, 0}, {0x2F08, 0}, {0x2F0C, 0}, {0x2F10, 0}, {0x2F14, 0},
                                               {0x2F18, 0}, {0x2F00, 0}}));
    // 0x2F00 is written last, after the window and segments. vsm_meas_en lands in bit 0 and bit 1,
    // so 1 gives 3.
    EXPECT_EQ(run(readVsmSection, "[VSM]\nvsm_meas_en = 1\nvsm_h_offs = 8\nvsm_v_offs = 4\nvsm_h_size = 640\n"
                                  "vsm_v_size = 480\nvsm_h_segments = 16\nvsm_v_segments = 12\n"),
              (Writes{{0x2F04, 8}, {0x2F08, 4}, {0x2F0C, 640}, {0x2F10, 480}, {0x2F14, 16}, {0x2F18, 12}, {0x2F00, 3}}));
}

// How the store's integer and real getters read the values the readers rely on.
TEST_F(TuningReaderTest, ValueSpellingsTheReadersRelyOn) {
    // Section and key names match in either case, as [vsm] with VSM_H_OFFS shows. In the last row
    // the bound is 0x7FFFFFFF, which or-ed with itself shifted left by one gives 0xFFFFFFFF.
    struct Row {
        const char* ini;
        Writes expected;
        const char* console;  // part of the store's message, or ""
    } rows[] = {
        // hexadecimal, octal, blanks after the number, the empty value, eight F digits
        {"[vsm]\nVSM_H_OFFS = 0x10\nvsm_v_offs = 010\nvsm_h_size = 12 \t\nvsm_v_size =\n"
         "vsm_h_segments = 0xFFFFFFFF\n",
         {{0x2F04, 16}, {0x2F08, 8}, {0x2F0C, 12}, {0x2F10, 0}, {0x2F14, 0xFFFFFFFF}, {0x2F18, 0}, {0x2F00, 0}},
         ""},
        // an invalid integer, or a number followed by more text (the file has no
        // comments after a value), takes the default, with the store's message
        {"[VSM]\nvsm_h_offs = 08\nvsm_v_offs = 12abc\nvsm_h_size = 12 pixels\n",
         {{0x2F04, 0}, {0x2F08, 0}, {0x2F0C, 0}, {0x2F10, 0}, {0x2F14, 0}, {0x2F18, 0}, {0x2F00, 0}},
         "(integer value expected)"},
        // a decimal beyond 32 bits takes the nearest bound
        {"[VSM]\nvsm_meas_en = 4294967295\n",
         {{0x2F04, 0}, {0x2F08, 0}, {0x2F0C, 0}, {0x2F10, 0}, {0x2F14, 0}, {0x2F18, 0}, {0x2F00, 0xFFFFFFFF}},
         ""},
    };
    for (const Row& row : rows) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(readVsmSection, row.ini), row.expected) << row.ini;
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(row.console), std::string::npos) << console;
    }

    // The threshold register shows which number the real getter returned: 6553 means the default,
    // and 0x7FFF the cap, which 1e999 reaches because it overflows to infinity.
    struct RealRow {
        const char* ini;
        uint32_t threshold;
    } realRows[] = {
        {"[CNR]\ncnr_threshold = 0.5 half\n", 6553},  // more text after the number: refused
        {"[CNR]\ncnr_threshold =\n", 0},
        {"[CNR]\ncnr_threshold = nan\n", 6553},  // not a number: refused, the default stands
        {"[CNR]\ncnr_threshold = 1e999\n", 0x7FFF},
        {"[CNR]\ncnr_threshold = abc\n", 6553},
    };
    for (const RealRow& row : realRows) {
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(run(readCnrSection, row.ini), (Writes{{0x0658, row.threshold}, {0x065C, row.threshold}})) << row.ini;
        ::testing::internal::GetCapturedStdout();
    }

    // A missing section makes no section current: keys of the previous one do not leak.
    EXPECT_EQ(run(
                  [](IspSim& sim) {
                      // This call makes [CNR] current, and readVsmSection then finds no section of
                      // its own. If [CNR] stayed current, vsm_h_offs = 5 would show up in 0x2F04.
                      readCnrSection(sim);
                      readVsmSection(sim);
                  },
                  "[CNR]\nvsm_h_offs = 5\n"),
              (Writes{{0x0658, 6553}, {0x065C, 6553}, {0x2F04, 0}, {0x2F08, 0}, {0x2F0C, 0}, {0x2F10, 0}, {0x2F14, 0},
                      {0x2F18, 0}, {0x2F00, 0}}));
}

}  // namespace

namespace {

using tuning_test::TuningReaderTest;
using tuning_test::Writes;

TEST_F(TuningReaderTest, ExposureSection) {
    // The window is computed from the active output size, so these registers are filled before the
    // run: 383 is 1920 / 5 - 1, and 214 is 1080 / 5 - 2.
    storeRegister(*sim_->regiVari, reg::ISP_OUT_H_SIZE_SHD, 1920);
    storeRegister(*sim_->regiVari, reg::ISP_OUT_V_SIZE_SHD, 1080);
    // Exactly 1 sets the exposure control up; its window follows the output size.
    EXPECT_EQ(run(readAeSection, "[AE]\nae_enable = 1\nset_point = 70\nhist_mode = 0\n"),
              (Writes{{0x2600, 0x80000001}, {0x260C, 383}, {0x2610, 214}, {0x2604, 0}, {0x2608, 0}}));
    EXPECT_EQ(ae_enable, 1);
    EXPECT_EQ(set_point, 70);
    EXPECT_EQ(hist_mode, 0);
    EXPECT_EQ(aecContext.target, 70.0f);
    // A value of 2 is kept in ae_enable but sets nothing up, so no register is written. The two
    // keys left out go to their defaults, 1 and 80, instead of keeping 0 and 70 from the first
    // run.
    EXPECT_TRUE(run(readAeSection, "[AE]\nae_enable = 2\n").empty());
    EXPECT_EQ(ae_enable, 2);
    EXPECT_EQ(hist_mode, 1);
    EXPECT_EQ(set_point, 80);
}

}  // namespace
