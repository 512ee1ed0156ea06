// The sample calibration database: every record type read with the values the sample holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "calib_test_support.h"

namespace {

// The sample file is loaded afresh before each test, and the tests then walk the store's lists
// from their heads and compare records with the values written in the file. Records are picked by
// position, so the order in the sample matters as much as its contents: inserting or moving one
// there shifts the indexes used here. Floats are compared exactly, which works because both the
// file's text and the literals are converted directly to the nearest float.
class SampleCalibrationTest : public CalibReaderTest {
 protected:
  void SetUp() override {
    CalibReaderTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so a sample that does not load
    // gives this one message per test instead of a trail of wrong values.
    ASSERT_EQ(CalibDb::LoadCalibDb(PIPELINE_SOURCE_DIR "/examples/calib/sample_calib.xml"),
              CalibDbReadResult::Ok);
  }
};

// The sample describes the example chart's simulated sensor: D65 (the chart's light) first
// with gains 1.0, D50 and TL84 after it, unit colour matrices and flat lens-shading grids.
TEST_F(SampleCalibrationTest, ReadsWithoutAnyDiagnostic) {
  // An empty text means that no name was cut, no list ran past its size and no record was refused
  // by the store.
  EXPECT_EQ(diagnostics(), "");
  const std::string trace = console();
  // The searched text is 29 characters long, so finding it at size - 29 means that the trace ends
  // with it and nothing was printed after the exit.
  EXPECT_EQ(trace.rfind("CalibDb::CreateCalibDb (exit)"), trace.size() - 29);
  EXPECT_EQ(trace.find("error"), std::string::npos);
}

TEST_F(SampleCalibrationTest, HeaderAndResolutions) {
  EXPECT_STREQ(store().creation_date, "2024-05-14");
  EXPECT_STREQ(store().creator, "pipeline");
  EXPECT_STREQ(store().generator_version, "1.0.0");
  // This name has 13 characters and is stored whole: the limit of ten that applies to the creator
  // does not apply here.
  EXPECT_STREQ(store().sensor_name, "SAMPLE_SENSOR");
  EXPECT_STREQ(store().sample_name, "sample01");
  ASSERT_EQ(listLength(store().resolutions), 2);
  // nth counts from 0, so this is the second resolution. Its position also decides which row of an
  // illumination's lens-shading lists belongs to it.
  const CalibDbResolution* r = nth(store().resolutions, 1);
  EXPECT_STREQ(r->name, "1920x1080");
  EXPECT_EQ(r->width, 1920);
  EXPECT_EQ(r->height, 1080);
  EXPECT_EQ(r->framerate, 30);
  EXPECT_EQ(r->id, 2u);
  EXPECT_EQ(store().afpsDefault, 1u);
}

TEST_F(SampleCalibrationTest, ExposureSettingsAndPriorityProfile) {
  const CalibDbAecGlobals* aec = store().aecGlobals;
  // There is a single record of these settings, reached directly through its pointer, while the
  // profiles below form a list.
  ASSERT_NE(aec, nullptr);
  EXPECT_EQ(aec->SetPoint, 80.0f);
  EXPECT_EQ(aec->ClmTolerance, 5.0f);
  EXPECT_EQ(aec->DampUnderVideo, 0.5f);
  EXPECT_EQ(aec->aFpsMaxGain, 8.0f);
  ASSERT_EQ(listLength(store().ecmProfiles), 1);
  const CalibDbEcmProfile* ecm = store().ecmProfiles;
  EXPECT_STREQ(ecm->name, "DEFAULT");
  ASSERT_EQ(listLength(ecm->prioritySchemes), 2);
  const CalibDbEcmPriorityScheme* low = nth(ecm->prioritySchemes, 1);
  EXPECT_STREQ(low->name, "LOWLIGHT");
  EXPECT_EQ(low->OffsetT0Fac, 0.5f);
  EXPECT_EQ(low->SlopeA0, 2.0f);
}

TEST_F(SampleCalibrationTest, WhiteBalanceSettingsPerResolution) {
  ASSERT_EQ(listLength(store().awbGlobals), 2);
  const CalibDbAwbGlobals* g = store().awbGlobals;
  // The small x survives here, whereas lens-shading profile names are stored upper-cased, as in
  // 640X480_D65_100. Resolution names keep their case as well.
  EXPECT_STREQ(g->name, "GLOBALS_640x480");
  EXPECT_STREQ(g->resolution, "640x480");
  EXPECT_STREQ(nth(store().awbGlobals, 1)->resolution, "1920x1080");
  EXPECT_EQ(g->SVDMeanValue[2], 0.2566f);
  EXPECT_EQ(g->PCAMatrix[4], 0.815f);
  EXPECT_EQ(g->CenterLine[2], 1.3269f);
  EXPECT_EQ(g->K_Factor, 1.2f);
  // Each curve has its own count, five here and three for the fade curves below, so one must not
  // be used to walk another.
  ASSERT_EQ(g->afRg1Count, 5);
  EXPECT_EQ(g->afRg1[4], 1.2482f);
  EXPECT_EQ(g->afMaxDist1[0], 0.0118f);
  EXPECT_EQ(g->afMaxDist2[2], 0.0138f);
  EXPECT_EQ(g->afGlobalFade2Count, 3);
  EXPECT_EQ(g->afGlobalGainDistance2[1], 0.0338f);
  ASSERT_EQ(g->afFade2Count, 3);
  EXPECT_EQ(g->afMaxCSumRegionMin[2], 20.0f);
  EXPECT_EQ(g->afCrMinRegionMax[0], -22.0f);
  EXPECT_EQ(g->fRgProjMax, 0.9982f);
  EXPECT_EQ(g->fRgProjMaxSky, 1.0982f);
  EXPECT_STREQ(g->awb_clip_outdoor, "D65");
  EXPECT_EQ(g->RegionSizeDec, 0.1f);
  EXPECT_EQ(g->DampingCoefInit, 0.7f);
  EXPECT_EQ(g->ExpPriorFilterSizeMax, 8);
  EXPECT_EQ(g->ExpPriorMiddle, 0.5f);
}

TEST_F(SampleCalibrationTest, IlluminationsWithCurvesAndProfileLists) {
  ASSERT_EQ(listLength(store().illuminations), 3);
  const CalibDbAwbIllumination* d65 = store().illuminations;
  const CalibDbAwbIllumination* tl84 = nth(store().illuminations, 2);
  EXPECT_STREQ(d65->name, "D65");
  EXPECT_EQ(d65->doorType, 0);
  EXPECT_EQ(d65->awbType, 1);
  EXPECT_STREQ(nth(store().illuminations, 1)->name, "D50");
  EXPECT_STREQ(tl84->name, "TL84");
  EXPECT_EQ(tl84->doorType, 1);
  EXPECT_EQ(d65->manualWB[0], 1.0f);
  EXPECT_EQ(d65->manualWB[3], 1.0f);
  EXPECT_EQ(tl84->manualWB[1], 1.527f);
  EXPECT_EQ(tl84->manualWB[3], 2.6567f);
  EXPECT_EQ(tl84->manualccMatrix[0], 1.0f);
  EXPECT_EQ(tl84->manualccMatrix[1], 0.0f);
  EXPECT_EQ(d65->GaussianMeanValue[0], -0.1095f);
  EXPECT_EQ(tl84->GaussianMeanValue[1], -0.0049f);
  EXPECT_EQ(d65->invCovMatrix[0], 2500.0f);
  EXPECT_EQ(d65->invCovMatrix[3], 10000.0f);
  EXPECT_EQ(d65->tau[1], 0.7f);
  // One count covers both satGains and sat, which are read in pairs: the last pair gives
  // saturation 74 at gain 8. That is the saturation of the listed profile D65_74.
  ASSERT_EQ(d65->satCount, 4);
  EXPECT_EQ(d65->satGains[3], 8.0f);
  EXPECT_EQ(d65->sat[3], 74.0f);
  ASSERT_EQ(d65->vigCount, 2);
  EXPECT_EQ(d65->vig[1], 70.0f);
  EXPECT_EQ(d65->ccProfileCount, 2);
  EXPECT_STREQ(d65->CC_PROFILE_LIST[1], "D65_74");
  EXPECT_EQ(d65->alscCount, 2);
  // Rows follow the header's resolutions, 0 for 640x480 and 1 for 1920x1080, each with one name
  // per vignetting value, 100 and 70.
  EXPECT_EQ(d65->lscProfileCount[0], 2);
  EXPECT_EQ(d65->lscProfileCount[1], 2);
  EXPECT_STREQ(tl84->LSC_PROFILE_LIST[0][0], "640X480_TL84_100");
  EXPECT_STREQ(tl84->LSC_PROFILE_LIST[0][1], "640X480_TL84_70");
  EXPECT_STREQ(tl84->LSC_PROFILE_LIST[1][0], "1920X1080_TL84_100");
  EXPECT_STREQ(tl84->LSC_PROFILE_LIST[1][1], "1920X1080_TL84_70");
}

TEST_F(SampleCalibrationTest, LensShadingProfilesHoldTheirGrids) {
  ASSERT_EQ(listLength(store().lscProfiles), 12);  // 3 illuminations x 2 vignettings x 2 resolutions
  // Vignetting changes fastest, then illumination, then resolution. TL84 is the third
  // illumination, so its first profile is at 2 x 2 = 4, and the second resolution starts at 3 x 2
  // = 6.
  const CalibDbLscProfile* d100 = store().lscProfiles;
  const CalibDbLscProfile* d70 = nth(store().lscProfiles, 1);
  const CalibDbLscProfile* tl84 = nth(store().lscProfiles, 4);
  EXPECT_STREQ(d100->name, "640X480_D65_100");
  EXPECT_STREQ(d100->resolution, "640x480");
  EXPECT_STREQ(d100->illumination, "D65");
  EXPECT_EQ(d100->vignetting, 100.0f);
  EXPECT_EQ(d70->vignetting, 70.0f);
  EXPECT_EQ(d100->LSC_sectors, 16);
  EXPECT_EQ(d100->LSC_No, 17);
  EXPECT_EQ(d100->LSC_Xo, 15);
  EXPECT_EQ(d100->LSC_Yo, 15);
  // Eight sizes of 40 make 320, half the width of 640, and eight of 30 make 240, half the height
  // of 480.
  EXPECT_EQ(d100->LSC_SECT_SIZE_X[7], 40);
  EXPECT_EQ(d100->LSC_SECT_SIZE_Y[0], 30);
  EXPECT_STREQ(tl84->name, "640X480_TL84_100");
  // The simulated lens does not darken the corners: every sample of every grid is 1.0.
  for (int p = 0; p < 12; ++p) {
    const CalibDbLscProfile* lsc = nth(store().lscProfiles, p);
    SCOPED_TRACE(lsc->name);
    for (const uint16_t* grid : {lsc->LSC_SAMPLES_red, lsc->LSC_SAMPLES_greenR, lsc->LSC_SAMPLES_greenB,
                                 lsc->LSC_SAMPLES_blue}) {
      // The value 1024 represents 1.0. The count reaches 289 only if all samples match, and a bad
      // grid gives one failure instead of hundreds.
      EXPECT_EQ(std::count(grid, grid + 17 * 17, uint16_t{1024}), 17 * 17);
    }
  }
  // The 1920x1080 profiles follow, with their own sector sizes.
  const CalibDbLscProfile* full = nth(store().lscProfiles, 6);
  EXPECT_STREQ(full->name, "1920X1080_D65_100");
  EXPECT_STREQ(full->resolution, "1920x1080");
  EXPECT_EQ(full->LSC_SECT_SIZE_X[0], 120);
  // Half of 1080 is 540, and 540 / 8 = 67.5 is no whole number, so the vertical sizes cannot all
  // be equal as the horizontal ones can.
  EXPECT_EQ(full->LSC_SECT_SIZE_Y[7], 67);
}

// Saturation 100 is the unit matrix; 74 blends it toward luminance, each row adding up to 1.
TEST_F(SampleCalibrationTest, ColourCorrectionProfilesWithTwoSaturations) {
  ASSERT_EQ(listLength(store().ccProfiles), 6);
  const CalibDbCcProfile* d100 = store().ccProfiles;
  const CalibDbCcProfile* d74 = nth(store().ccProfiles, 1);
  EXPECT_STREQ(d100->name, "D65_100");
  EXPECT_EQ(d100->saturation, 100.0f);
  EXPECT_EQ(d100->ccMatrix[0], 1.0f);
  EXPECT_EQ(d100->ccMatrix[7], 0.0f);
  EXPECT_EQ(d100->wb[3], 1.0f);
  EXPECT_STREQ(d74->name, "D65_74");
  EXPECT_EQ(d74->saturation, 74.0f);
  EXPECT_EQ(d74->ccMatrix[0], 0.7953f);  // 0.74 + 0.26 x 0.2126
  EXPECT_EQ(d74->ccMatrix[1], 0.186f);   // 0.26 x 0.7152
  for (int row = 0; row < 3; ++row) {
    const float* m = d74->ccMatrix + 3 * row;
    // The coefficients are rounded to four decimals, so each may be off by 0.00005 and a row's sum
    // by 0.00015. The tolerance of 0.0002 leaves a little room for float error.
    EXPECT_NEAR(m[0] + m[1] + m[2], 1.0f, 2e-4f) << "row " << row;
  }
}

TEST_F(SampleCalibrationTest, BlackLevelAberrationDenoiseAndDefectProfiles) {
  ASSERT_EQ(listLength(store().blsProfiles), 2);
  // At seven characters this name stays below the ten at which black-level names are cut; longer
  // ones have to differ within their first ten. The aberration name below has 13 characters and is
  // kept whole.
  EXPECT_STREQ(store().blsProfiles->name, "BLS_480");
  EXPECT_EQ(store().blsProfiles->blsData[3], 64);

  ASSERT_EQ(listLength(store().cacProfiles), 2);
  const CalibDbCacProfile* cac = nth(store().cacProfiles, 1);
  EXPECT_STREQ(cac->name, "CAC_1920X1080");
  EXPECT_STREQ(cac->resolution, "1920x1080");
  EXPECT_EQ(cac->x_normshift, 7);
  EXPECT_EQ(cac->x_normfactor, 18);
  EXPECT_EQ(cac->y_normfactor, 24);
  EXPECT_EQ(cac->red_parameters[2], 0.0625f);
  EXPECT_EQ(cac->blue_parameters[0], -0.25f);
  EXPECT_EQ(cac->x_offset, 0);
  // A negative offset has to come through with its sign, unlike the shift above, which keeps only
  // eight bits.
  EXPECT_EQ(cac->y_offset, -2);

  ASSERT_EQ(listLength(store().dpfProfiles), 1);
  const CalibDbDpfProfile* dpf = store().dpfProfiles;
  EXPECT_EQ(dpf->NLL_SEGMENTATION, 1);
  EXPECT_EQ(dpf->nll_coeff_n[0], 1023);
  EXPECT_EQ(dpf->nll_coeff_n[16], 65);
  EXPECT_EQ(dpf->SigmaRedBlue, 4);
  EXPECT_EQ(dpf->Gradient, 0.25f);
  EXPECT_EQ(dpf->Offset, 1.5f);
  EXPECT_EQ(dpf->NlGains[3], 1.0f);

  ASSERT_EQ(listLength(store().dpccProfiles), 1);
  const CalibDbDpccProfile* dpcc = store().dpccProfiles;
  EXPECT_STREQ(dpcc->name, "DPCC_640X480");
  // Register values are whole unsigned numbers, compared in decimal as they are read.
  EXPECT_EQ(dpcc->ISP_DPCC_MODE, 4u);
  EXPECT_EQ(dpcc->ISP_DPCC_OUT_MODE, 3u);
  EXPECT_EQ(dpcc->ISP_DPCC_METHODS_SET3, 7453u);
  EXPECT_EQ(dpcc->ISP_DPCC_RG_FAC_3, 2056u);
  EXPECT_EQ(dpcc->ISP_DPCC_RND_OFFS, 3276u);
}

}  // namespace
