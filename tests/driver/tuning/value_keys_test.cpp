// Every key whose effect is a process-wide value reaches that value under its own
// spelling: one row per key, each set to a value other than its default.
#include <string>
#include <variant>

#include "driver/read_tuning_sections.h"
#include "driver/shared/tuning_values_sections.h"
#include "tuning_reader_fixture.h"

namespace {

using tuning_test::TuningReaderTest;

using Target = std::variant<int*, float*, double*>;

// One case of the table: `reader` is run on a configuration holding nothing but `key` under
// `section`, set to `text`, and `target` must then hold `expected`. The reader's own int result is
// not looked at.
struct KeyRow {
    int (*reader)(IspSim&);
    const char* section;
    const char* key;
    const char* text;
    // Holds the variable's address, not a copy, so the value is fetched after the reader has run
    // and not when the table is built.
    Target target;
    // Compared without a tolerance after widening to double, so it must be exactly what the
    // variable's type can hold. The text 0.04 stored in a float widens to about 0.0399999991,
    // which is why the V3AM_ae_time row expects 0.04f and not 0.04.
    double expected;
};

// Brings the three pointer types to one type for the comparison. Widening a 32-bit int or a float
// to double loses nothing, so a mismatch comes from the stored value and not from this step.
double valueOf(const Target& target) {
    // get_if gives a pointer to the pointer held in the variant, or null when another type is
    // held, hence the two dereferences.
    if (auto p = std::get_if<int*>(&target)) return **p;
    if (auto p = std::get_if<float*>(&target)) return **p;
    return *std::get<double*>(target);
}

// Rows run one after another in one process, and `run` clears the parameters before loading each
// row's text. A value is checked right after its own reader call, because a later row may run the
// same reader on a configuration without that key.
TEST_F(TuningReaderTest, EveryValueKeyReachesItsValue) {
    // A new row needs a text that differs from the default, or it would pass with the key never
    // read. The six V3AM_awb rows use six different numbers for the six array elements, so two
    // swapped elements would show. Some variables are not spelled like their key, such as
    // wdr4LinearLowStrength for WDR4_low_strength.
    const KeyRow rows[] = {
        {readStitchingSection, "STITCHING", "stitching_enable", "1", &stitching_enable, 1},
        {readStitchingSection, "STITCHING", "stitching_motion_enable", "1", &stitching_motion_enable, 1},
        {readStitchingSection, "STITCHING", "stitching_motion_thr", "33", &stitching_motion_thr, 33},
        {readStitchingSection, "STITCHING", "stitching_VS_dark_thr", "44", &stitching_VS_dark_thr, 44},
        {readStitchingSection, "STITCHING", "ls_extend_bit", "3", &ls_extend_bit, 3},
        {readStitchingSection, "STITCHING", "vs_extend_bit", "4", &vs_extend_bit, 4},
        {readStitchingSection, "STITCHING", "base_frame", "2", &base_frame, 2},
        {readStitchingSection, "STITCHING", "ratioLS", "0.125", &ratioLS, 0.125},
        {readStitchingSection, "STITCHING", "ratioLSVS", "3.5", &ratioLSVS, 3.5},
        {readStitchingSection, "STITCHING", "transLStart", "0.3", &transLStart, 0.3},
        {readStitchingSection, "STITCHING", "transLEnd", "0.8", &transLEnd, 0.8},
        {readStitchingSection, "STITCHING", "transVSStart", "0.85", &transVSStart, 0.85},
        {readStitchingSection, "STITCHING", "transVSEnd", "0.99", &transVSEnd, 0.99},
        {readStitchingSection, "STITCHING", "transVSStart2", "0.05", &transVSStart2, 0.05},
        {readStitchingSection, "STITCHING", "transVSEnd2", "0.15", &transVSEnd2, 0.15},
        {readDrcSection, "DRC", "drc_enable", "1", &drc_enable, 1},
        {readDrcSection, "DRC", "drc_bri", "7", &drc_bri, 7},
        {readDrcSection, "DRC", "drc_2dol_extend_bit", "2", &drc_2dol_extend_bit, 2},
        {readGreenBalanceSection, "Green_Balance", "green_balance_enable", "1", &green_balance_enable, 1},
        {readGreenBalanceSection, "Green_Balance", "green_balance_thr", "0.75", &green_balance_thr, 0.75},
        {readWdr4Section, "WDR4", "WDR4_global_strength", "40", &WDR4_global_strength, 40},
        {readWdr4Section, "WDR4", "WDR4_high_strength", "50", &WDR4_high_strength, 50},
        {readWdr4Section, "WDR4", "WDR4_contrast", "100", &WDR4_contrast, 100},
        {readWdr4Section, "WDR4", "WDR4_flat_strength", "3", &WDR4_flat_strength, 3},
        {readWdr4Section, "WDR4", "WDR4_flat_thr", "5", &WDR4_flat_thr, 5},
        {readWdr4Section, "WDR4", "WDR4_low_strength", "12", &wdr4LinearLowStrength, 12},
        {readDenoise2dSection, "DENOISE2D", "sigma", "1.25", &denoise2dSigma, 1.25},
        {readDenoise2dSection, "DENOISE2D", "pregamma_strength", "33", &pregamma_strength, 33},
        {readGwdrSection, "GWDR", "GWDR_enable", "1", &GWDR_enable, 1},
        {readDefogSection, "DEFOG", "DEFOG_enable", "1", &DEFOG_enable, 1},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "edge_enhan_enable", "1", &edge_enhan_enable, 1},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "edge_enhan_strength", "99", &edge_enhan_strength, 99},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "edge_enhan_uv_gain", "300", &edge_enhan_uv_gain, 300},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "edge_enhan_y_gain", "9000", &edge_enhan_y_gain, 9000},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "edge_enhan_more_detail", "1000", &edge_enhan_more_detail, 1000},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "EE_y_up_gain_fw", "8000", &EE_y_up_gain_fw, 8000},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "EE_y_down_gain_fw", "7000", &EE_y_down_gain_fw, 7000},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "EE_contrast", "1.5", &EE_contrast, 1.5},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "EE_saturation", "0.5", &EE_saturation, 0.5},
        {readEdgeEnhancementSection, "EDGE_ENHANCEMENT", "EE_saturation_dark", "0.25", &EE_saturation_dark, 0.25},
        {readV3amSection, "V3AM", "V3AM_enable", "1", &V3AM_enable, 1},
        {readV3amSection, "V3AM", "V3AM_ae_time", "0.04", &V3AM_ae_time, 0.04f},
        {readV3amSection, "V3AM", "V3AM_ae_again", "2", &V3AM_ae_again, 2},
        {readV3amSection, "V3AM", "V3AM_ae_dgain", "3", &V3AM_ae_dgain, 3},
        {readV3amSection, "V3AM", "V3AM_ae_target", "45", &V3AM_ae_target, 45},
        {readV3amSection, "V3AM", "V3AM_awb_d50", "0.5", &V3AM_awb_weights[0], 0.5},
        {readV3amSection, "V3AM", "V3AM_awb_d65", "0.25", &V3AM_awb_weights[1], 0.25},
        {readV3amSection, "V3AM", "V3AM_awb_tl84", "0.125", &V3AM_awb_weights[2], 0.125},
        {readV3amSection, "V3AM", "V3AM_awb_cwf", "2", &V3AM_awb_weights[3], 2},
        {readV3amSection, "V3AM", "V3AM_awb_a", "3", &V3AM_awb_weights[4], 3},
        {readV3amSection, "V3AM", "V3AM_awb_h", "4", &V3AM_awb_weights[5], 4},
        {readCnr2Section, "CNR2", "cnr2_enable", "1", &cnr2_enable, 1},
        {readCnr2Section, "CNR2", "cnr2_strength", "64", &cnr2_strength, 64},
        {readCnr2Section, "CNR2", "cnr2_max_noise_level", "77", &cnr2_max_noise_level, 77},
        {readAeSection, "AE", "hist_mode", "0", &hist_mode, 0},
        {readAeSection, "AE", "set_point", "60", &set_point, 60},
        {readAeSection, "AE", "ae_enable", "3", &ae_enable, 3},
    };
    // Standard output is captured around the reader call and thrown away. The capture must be
    // ended in each round before the next begins; the checks inside `run` are non-fatal, so a
    // failed one still gets there.
    for (const KeyRow& row : rows) {
        ::testing::internal::CaptureStdout();
        // Builds a text such as "[DRC]\ndrc_bri = 7\n". The returned register writes are dropped,
        // since only the variable is under test here.
        run(row.reader, std::string("[") + row.section + "]\n" + row.key + " = " + row.text + "\n");
        ::testing::internal::GetCapturedStdout();
        // Non-fatal, so one run of the test lists all failing keys by section and name.
        EXPECT_EQ(valueOf(row.target), row.expected) << row.section << " " << row.key;
    }
}

}  // namespace
