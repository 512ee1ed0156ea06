// Values whose register words cannot hold them, or whose formula is undefined, are
// refused by their readers: one "error:" line with the file, line, section, key and
// value, the reader's default in their place, and the configuration refused at its end.
#include <string>

#include "driver/read_tuning_sections.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "tuning_reader_fixture.h"

namespace {

using tuning_test::TuningReaderTest;
using tuning_test::Writes;

struct RefusalRow {
    int (*reader)(IspSim&);
    const char* ini;
    const char* error;  // part of the one "error:" line; "" when the value is taken
    const char* sameAs;  // a configuration whose writes the reader gives instead
};

TEST_F(TuningReaderTest, ValuesThatBreakTheirRegisterAreRefused) {
    sensor_type = 0;
    cc_enable = 0;
    awb_enable = 0;
    stitching_enable = 0;
    wdr3FirmwareConfig.enable = 1;
    simConfig.width = 64;
    simConfig.height = 48;
    const RefusalRow rows[] = {
        {readGammaSection, "[GAMMA]\ngamma_value = -2\n",
         ":2: [GAMMA] gamma_value = -2: must be a finite number above 0", "[GAMMA]\n"},
        {readGammaSection, "[GAMMA]\ngamma_value = 0.01\n", "", "[GAMMA]\ngamma_value = 0.01\n"},
        // The offset's truncation comes before its clamp and is undefined beyond 32 bits.
        {readCcmSection, "[CCM]\ncc_offset_g = -1e10\n",
         ":2: [CCM] cc_offset_g = -1e10: its register conversion trunc(offset) needs an offset within", "[CCM]\n"},
        {readCcmSection, "[CCM]\ncc_offset_g = -2147483648\n", "", "[CCM]\ncc_offset_g = -2048\n"},
        {readStitchingSection, "[STITCHING]\nhdr_awb_gain_b_1 = 1e7\n",
         ":2: [STITCHING] hdr_awb_gain_b_1 = 1e7: its register conversion trunc(gain * 256 + 0.5) needs",
         "[STITCHING]\n"},
        {readStitchingSection, "[STITCHING]\nhdr_awb_gain_b_1 = 8388607\n", "", "[STITCHING]\nhdr_awb_gain_b_1 = 4\n"},
        // Chromatic-aberration terms fill 9-bit signed fields, x16.
        {readDemosaicSection, "[DEMOSAIC]\ncac_enable = 1\nb_blue = 16\n",
         ":3: [DEMOSAIC] b_blue = 16: must be above -16.0625 and below 16", "[DEMOSAIC]\ncac_enable = 1\n"},
        {readDemosaicSection, "[DEMOSAIC]\ncac_enable = 1\na_red = -16.0625\n", ":3: [DEMOSAIC] a_red = -16.0625: must be above",
         "[DEMOSAIC]\ncac_enable = 1\n"},
        {readDemosaicSection, "[DEMOSAIC]\ncac_enable = 1\na_red = -16.06\nb_blue = 15.99\n", "",
         "[DEMOSAIC]\ncac_enable = 1\na_red = -16.06\nb_blue = 15.99\n"},
        {readDenoise2dSection, "[DENOISE2D]\nDENOISE2D_enable = 1\nstrength = -1\n",
         ":3: [DENOISE2D] strength = -1: must be 0 or more", "[DENOISE2D]\nDENOISE2D_enable = 1\n"},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.ini);
        ::testing::internal::CaptureStdout();
        const Writes expected = run(row.reader, row.sameAs);
        const Writes writes = runDiagnosed(row.reader, row.ini);
        ::testing::internal::GetCapturedStdout();
        const bool refused = *row.error != '\0';
        EXPECT_EQ(writes, expected);
        EXPECT_EQ(diagnosticLines("error: "), refused ? 1u : 0u) << diagnostics_;
        if (refused) {
            EXPECT_NE(diagnostics_.find(std::string("config.ini") + row.error), std::string::npos) << diagnostics_;
        }
        EXPECT_EQ(refusedStatus(), refused ? 10 : 0);
    }
}

}  // namespace
