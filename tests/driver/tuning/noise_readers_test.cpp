// Noise-reduction and dynamic-range tuning sections: keys to register words and values.
#include <cstdio>
#include <string>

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

// Section readers are run on short configurations, and both the register writes they return and
// the global values they leave are compared with expected rows. Settings that another section
// would normally supply, such as stitching_enable, the ratios and wdr3FirmwareConfig.enable, are
// assigned directly before the run, because they select defaults. Registers of which a reader
// changes only some bits are preloaded, so the expected word shows that the other bits survive.
// The 3D denoise test also follows the text report from opening to closing.
TEST_F(TuningReaderTest, Wdr4Section) {
    struct Row {
        const char* ini;
        int stitching;
        Writes expected;
        Wdr3FirmwareConfig config;
        // curveUpdate is 0 both when the section disables the block and in the row with
        // WDR4_use_driver = 1. Without stitching WDR4_strength is ignored and stays 128; with
        // stitching the low strength defaults to 90 and the linear one is 0.
        int curveUpdate, exposureRatio, ratioLsvs, strength, lowStrength, linearLowStrength;
    } rows[] = {
        // No section: enabled, the exposure measurement takes the Bayer input.
        {"", 0, {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0}, 1, 0, 1, 128, 0, 4},
        {"[WDR4]\nWDR4_enable = 0\n", 0, {{0x3500, 0}}, {0, 84, 32, 64, 0}, 0, 0, 1, 128, 0, 4},
        {"[WDR4]\nWDR4_enable = 5\nWDR4_use_driver = 1\nWDR4_global_strength = 40\n", 0, {{0x3500, 5}, {0x2600, 4}},
         {5, 84, 32, 40, 1}, 0, 0, 1, 128, 0, 4},
        // Without stitching the low-strength key steers the linear curve ...
        {"[WDR4]\nWDR4_low_strength = 30\nWDR4_strength = 99\n", 0, {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0},
         1, 0, 1, 128, 0, 30},
        // ... with stitching the HDR one, and the default ratios give 4 and 2.
        {"[WDR4]\nWDR4_low_strength = 30\nWDR4_strength = 99\n", 1, {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0},
         1, 4, 2, 99, 30, 0},
        {"[WDR4]\nWDR4_strength = 99\n", 1, {{0x3500, 1}, {0x2600, 4}}, {1, 84, 32, 64, 0}, 1, 4, 2, 99, 90, 0},
    };
    // These give the stitched rows their exposure ratio, 2.0 / 0.5 = 4. Without stitching the
    // expected pair is 0 and 1 whatever the ratios are.
    ratioLS = 0.5;
    ratioLSVS = 2.0;
    for (const Row& row : rows) {
        stitching_enable = row.stitching;
        // The reader merges its bit into the existing word, so the expected value 4 holds only
        // when the register starts at zero.
        storeRegister(*sim_->regiVari, reg::AEM_CONF, 0);
        EXPECT_EQ(run(readWdr4Section, row.ini), row.expected) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.enable, row.config.enable) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.strength, row.config.strength) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.maxGain, row.config.maxGain) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.globalStrength, row.config.globalStrength) << row.ini;
        EXPECT_EQ(wdr3FirmwareConfig.useDriver, row.config.useDriver) << row.ini;
        EXPECT_EQ(wdr4CurveUpdate, row.curveUpdate) << row.ini;
        EXPECT_EQ(wdr4ExposureRatio, row.exposureRatio) << row.ini;
        EXPECT_EQ(wdr4RatioLsvs, row.ratioLsvs) << row.ini;
        EXPECT_EQ(WDR4_strength, row.strength) << row.ini;
        EXPECT_EQ(WDR4_low_strength, row.lowStrength) << row.ini;
        EXPECT_EQ(wdr4LinearLowStrength, row.linearLowStrength) << row.ini;
    }
    // aem_conf keeps its other bits.
    storeRegister(*sim_->regiVari, reg::AEM_CONF, static_cast<int32_t>(0x80000001u));
    // The preset 0x80000001 gains bit 2 and becomes 0x80000005.
    EXPECT_EQ(run(readWdr4Section, ""), (Writes{{0x3500, 1}, {0x2600, 0x80000005}}));
}

// With the section missing, the report has just the enable line and the strengths are 0, while the
// delta factor still gets its default of 16. An enabled section without a strength key uses 100.
TEST_F(TuningReaderTest, Denoise3dSectionWithReport) {
    const std::string reportPath = dir_ + "/run.rpt";
    test_outputs::plan(output_kinds::kReport, {reportPath});
    struct Row {
        const char* ini;
        int strength, edge, motion, edgeUpper, delta;
        const char* report;
    } rows[] = {
        {"", 0, 0, 0, 0, 16, "Denoise3D_enable:0\n"},
        {"[DENOISE3D]\nDenoise3D_enable = 1\nstrength = 50\n", 50, 0, 64, 64, 16,
         "Denoise3D_enable:1\nstrength:50\nthr_edge_inv_factor:0\nthr_motion_inv_factor:64\n"
         "DENOISE3D_thr_delta_t_factor:16\n"},
        {"[DENOISE3D]\nDenoise3D_enable = 2\nthr_edge_inv_factor = 3\nthr_motion_inv_factor = 5\n"
         "DENOISE3D_thr_delta_t_factor = 7\n",
         100, 3, 5, 64, 7,
         "Denoise3D_enable:2\nstrength:100\nthr_edge_inv_factor:3\nthr_motion_inv_factor:5\n"
         "DENOISE3D_thr_delta_t_factor:7\n"},
    };
    for (const Row& row : rows) {
        // A value other than a plain default proves that the reader copies the gain into
        // denoise3dSensorGain.
        sensorGain = 3.5f;
        reportEnabled = 1;
        OutputFile report;
        ASSERT_TRUE(report.open(reportPath));
        // The global borrows the stream that report owns, so it is usable only until report is
        // closed at the end of this pass.
        reportFile = report.stream();
        storeRegister(*sim_->regiVari, reg::ISP_DENOISE3D_CTRL, 0x10);
        // Bit 0 is set and the preset 0x10 is kept, even in the row where Denoise3D_enable is 0.
        EXPECT_EQ(run(readDenoise3dSection, row.ini), (Writes{{0x3700, 0x11}})) << row.ini;
        // Closing comes before reading, since buffered text might not be in the file yet.
        ASSERT_TRUE(closeOutputStream(report, reportFile));
        // The whole file is compared, so text left over from an earlier row would fail the test.
        EXPECT_EQ(tuning_test::readWholeFile(reportPath),
                  std::string("\n\n-------------------------[Module: Denoise3D]-------------------------\n") + row.report);
        EXPECT_EQ(denoise3dDriverMode, 1);
        EXPECT_EQ(denoise3dSensorGain, 3.5f);
        EXPECT_EQ(denoise3dStrength, row.strength) << row.ini;
        EXPECT_EQ(thr_edge_inv_factor, row.edge) << row.ini;
        EXPECT_EQ(thr_motion_inv_factor, row.motion) << row.ini;
        EXPECT_EQ(denoise3dEdgeVUpper, row.edgeUpper) << row.ini;
        EXPECT_EQ(DENOISE3D_thr_delta_t_factor, row.delta) << row.ini;
    }
    // The flag is global and would outlast this test, while the stream it refers to is already
    // closed.
    reportEnabled = 0;
}

// The second word is pregamma << 7 | strength: 200 is held to 127, and 127 << 7 | 90 gives 0x3FDA.
// Without its key, pregamma is 0 when the firmware's WDR is enabled and 127 when it is not, even
// if the section is absent and no register is written.
TEST_F(TuningReaderTest, Denoise2dSection) {
    struct Row {
        const char* ini;
        int wdr4Enable;
        Writes expected;
        double sigma;
        int pregamma;
    } rows[] = {
        {"", 1, {}, 0.0, 0},
        {"", 0, {}, 0.0, 127},
        {"[DENOISE2D]\nDENOISE2D_enable = 1\npregamma_strength = 200\nstrength = 90\nsigma = 2.5\n", 1,
         {{0x3A00, 1}, {0x3A04, 0x3FDA}}, 2.5, 127},
        {"[DENOISE2D]\nDENOISE2D_enable = 1\n", 1, {{0x3A00, 1}, {0x3A04, 80}}, 0.0, 0},
        {"[DENOISE2D]\nDENOISE2D_enable = 1\n", 0, {{0x3A00, 1}, {0x3A04, 0x3FD0}}, 0.0, 127},
        // Negative strengths would leave their low seven bits: refused, the defaults stand.
        {"[DENOISE2D]\nDENOISE2D_enable = 1\npregamma_strength = -1\nstrength = -2\n", 1,
         {{0x3A00, 1}, {0x3A04, 80}}, 0.0, 0},
    };
    for (const Row& row : rows) {
        wdr3FirmwareConfig.enable = row.wdr4Enable;
        // The diagnosed run is used for the accepted rows too, because the last row needs its
        // error text afterwards.
        EXPECT_EQ(runDiagnosed(readDenoise2dSection, row.ini), row.expected) << row.ini;
        EXPECT_EQ(denoise2dSigma, row.sigma) << row.ini;
        EXPECT_EQ(pregamma_strength, row.pregamma) << row.ini;
    }
    EXPECT_NE(diagnostics_.find("config.ini:3: [DENOISE2D] pregamma_strength = -1: must be 0 or more"),
              std::string::npos)
        << diagnostics_;
    // One error belongs to pregamma_strength and the other to strength; the first does not stop
    // the reader from checking the second.
    EXPECT_EQ(diagnosticLines("error: "), 2u) << diagnostics_;
}

TEST_F(TuningReaderTest, ToneSwitchSections) {
    EXPECT_TRUE(run(readGwdrSection, "[GWDR]\nGWDR_enable = 1\n").empty());
    EXPECT_EQ(GWDR_enable, 1);
    EXPECT_TRUE(run(readDefogSection, "[DEFOG]\nDEFOG_enable = 1\n").empty());
    EXPECT_EQ(DEFOG_enable, 1);
    // A run without the section must put the switch back to 0, so an earlier configuration's 1
    // does not linger.
    run(readGwdrSection, "");
    run(readDefogSection, "");
    EXPECT_EQ(GWDR_enable, 0);
    EXPECT_EQ(DEFOG_enable, 0);
}

}  // namespace
