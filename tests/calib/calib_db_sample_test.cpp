// The sample calibration database: every record type read with the values the sample holds.
#include <gtest/gtest.h>

#include "calib_test_support.h"

namespace {

class SampleCalibrationTest : public CalibReaderTest {
 protected:
  void SetUp() override {
    CalibReaderTest::SetUp();
    ASSERT_EQ(CalibDb::LoadCalibDb(PIPELINE_SOURCE_DIR "/examples/calib/sample_calib.xml"),
              CalibDbReadResult::Ok);
  }
};

// The sample's lens-shading grids: 1024 x (1 + strength x r^2 / 2), r^2 = 0 in the centre, 1 at
// the middle of an edge and 2 in a corner.
TEST_F(SampleCalibrationTest, ReadsWithoutAnyDiagnostic) {
  EXPECT_EQ(diagnostics(), "");
  const std::string trace = console();
  EXPECT_EQ(trace.rfind("CalibDb::CreateCalibDb (exit)"), trace.size() - 29);
  EXPECT_EQ(trace.find("error"), std::string::npos);
}

TEST_F(SampleCalibrationTest, HeaderAndResolutions) {
  EXPECT_STREQ(store().creation_date, "2024-05-14");
  EXPECT_STREQ(store().creator, "pipeline");
  EXPECT_STREQ(store().generator_version, "1.0.0");
  EXPECT_STREQ(store().sensor_name, "SAMPLE_SENSOR");
  EXPECT_STREQ(store().sample_name, "sample01");
  ASSERT_EQ(listLength(store().resolutions), 2);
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
  EXPECT_STREQ(g->name, "GLOBALS_640x480");
  EXPECT_STREQ(g->resolution, "640x480");
  EXPECT_STREQ(nth(store().awbGlobals, 1)->resolution, "1920x1080");
  EXPECT_EQ(g->SVDMeanValue[2], 0.30f);
  EXPECT_EQ(g->PCAMatrix[4], -0.81f);
  EXPECT_EQ(g->K_Factor, 1.2f);
  ASSERT_EQ(g->afRg1Count, 5);
  EXPECT_EQ(g->afRg1[4], 1.4f);
  EXPECT_EQ(g->afMaxDist1[0], 0.06f);
  EXPECT_EQ(g->afGlobalFade2Count, 3);
  EXPECT_EQ(g->afGlobalGainDistance2[1], 0.08f);
  ASSERT_EQ(g->afFade2Count, 3);
  EXPECT_EQ(g->afMaxCSumRegionMin[2], 20.0f);
  EXPECT_EQ(g->afCrMinRegionMax[0], -22.0f);
  EXPECT_EQ(g->fRgProjMaxSky, 1.3f);
  EXPECT_STREQ(g->awb_clip_outdoor, "D65");
  EXPECT_EQ(g->RegionSizeDec, 0.1f);
  EXPECT_EQ(g->DampingCoefInit, 0.7f);
  EXPECT_EQ(g->ExpPriorFilterSizeMax, 8);
  EXPECT_EQ(g->ExpPriorMiddle, 0.5f);
}

TEST_F(SampleCalibrationTest, IlluminationsWithCurvesAndProfileLists) {
  ASSERT_EQ(listLength(store().illuminations), 3);
  const CalibDbAwbIllumination* a = store().illuminations;
  const CalibDbAwbIllumination* d65 = nth(store().illuminations, 2);
  EXPECT_STREQ(a->name, "A");
  EXPECT_EQ(a->doorType, 1);
  EXPECT_STREQ(d65->name, "D65");
  EXPECT_EQ(d65->doorType, 0);
  EXPECT_EQ(d65->awbType, 1);
  EXPECT_EQ(a->manualWB[3], 2.45f);
  EXPECT_EQ(a->manualccMatrix[8], 1.6f);
  EXPECT_EQ(a->GaussianMeanValue[0], -0.62f);
  EXPECT_EQ(a->invCovMatrix[3], 950.0f);
  EXPECT_EQ(a->tau[1], 0.7f);
  ASSERT_EQ(a->satCount, 4);
  EXPECT_EQ(a->satGains[3], 8.0f);
  EXPECT_EQ(a->sat[3], 74.0f);
  ASSERT_EQ(a->vigCount, 2);
  EXPECT_EQ(a->vig[1], 70.0f);
  EXPECT_EQ(a->ccProfileCount, 2);
  EXPECT_STREQ(a->CC_PROFILE_LIST[1], "A_74");
  EXPECT_EQ(a->alscCount, 2);
  EXPECT_EQ(a->lscProfileCount[0], 2);
  EXPECT_EQ(a->lscProfileCount[1], 2);
  EXPECT_STREQ(d65->LSC_PROFILE_LIST[0][0], "640X480_D65_100");
  EXPECT_STREQ(d65->LSC_PROFILE_LIST[0][1], "640X480_D65_70");
  EXPECT_STREQ(d65->LSC_PROFILE_LIST[1][0], "1920X1080_D65_100");
  EXPECT_STREQ(d65->LSC_PROFILE_LIST[1][1], "1920X1080_D65_70");
}

TEST_F(SampleCalibrationTest, LensShadingProfilesHoldTheirGrids) {
  ASSERT_EQ(listLength(store().lscProfiles), 12);  // 3 illuminations x 2 vignettings x 2 resolutions
  const CalibDbLscProfile* a100 = store().lscProfiles;
  const CalibDbLscProfile* a70 = nth(store().lscProfiles, 1);
  const CalibDbLscProfile* d65 = nth(store().lscProfiles, 4);
  EXPECT_STREQ(a100->name, "640X480_A_100");
  EXPECT_STREQ(a100->resolution, "640x480");
  EXPECT_STREQ(a100->illumination, "A");
  EXPECT_EQ(a100->vignetting, 100.0f);
  EXPECT_EQ(a70->vignetting, 70.0f);
  EXPECT_EQ(a100->LSC_sectors, 16);
  EXPECT_EQ(a100->LSC_No, 17);
  EXPECT_EQ(a100->LSC_Xo, 15);
  EXPECT_EQ(a100->LSC_Yo, 15);
  EXPECT_EQ(a100->LSC_SECT_SIZE_X[7], 40);
  EXPECT_EQ(a100->LSC_SECT_SIZE_Y[0], 30);
  // red of A, strength 0.72: 1024 in the centre, 1024 x 1.36 mid-edge, 1024 x 1.72 in a corner
  EXPECT_EQ(a100->LSC_SAMPLES_red[8 * 17 + 8], 1024);
  EXPECT_EQ(a100->LSC_SAMPLES_red[8], 1393);
  EXPECT_EQ(a100->LSC_SAMPLES_red[0], 1761);
  EXPECT_EQ(a100->LSC_SAMPLES_red[288], 1761);
  // vignetting 70 scales the strength: 1024 x (1 + 0.504)
  EXPECT_EQ(a70->LSC_SAMPLES_red[0], 1540);
  // blue of D65, strength 0.60: 1024 x 1.6 in a corner
  EXPECT_STREQ(d65->name, "640X480_D65_100");
  EXPECT_EQ(d65->LSC_SAMPLES_blue[16], 1638);
  EXPECT_EQ(d65->LSC_SAMPLES_greenR[0], 1597);  // 1024 x 1.56
  // The 1920x1080 profiles follow, with their own sector sizes and the same grids.
  const CalibDbLscProfile* full = nth(store().lscProfiles, 6);
  EXPECT_STREQ(full->name, "1920X1080_A_100");
  EXPECT_STREQ(full->resolution, "1920x1080");
  EXPECT_EQ(full->LSC_SECT_SIZE_X[0], 120);
  EXPECT_EQ(full->LSC_SECT_SIZE_Y[7], 67);
  EXPECT_EQ(full->LSC_SAMPLES_red[0], 1761);
}

TEST_F(SampleCalibrationTest, ColourCorrectionProfilesWithTwoSaturations) {
  ASSERT_EQ(listLength(store().ccProfiles), 6);
  const CalibDbCcProfile* a100 = store().ccProfiles;
  const CalibDbCcProfile* a74 = nth(store().ccProfiles, 1);
  EXPECT_STREQ(a100->name, "A_100");
  EXPECT_EQ(a100->saturation, 100.0f);
  EXPECT_EQ(a100->ccMatrix[0], 1.6f);
  EXPECT_EQ(a100->ccMatrix[7], -0.55f);
  EXPECT_EQ(a100->wb[3], 1.0f);
  EXPECT_STREQ(a74->name, "A_74");
  EXPECT_EQ(a74->saturation, 74.0f);
  EXPECT_EQ(a74->ccMatrix[0], 1.444f);  // 1 + 0.6 x 0.74
}

TEST_F(SampleCalibrationTest, BlackLevelAberrationDenoiseAndDefectProfiles) {
  ASSERT_EQ(listLength(store().blsProfiles), 2);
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
  EXPECT_EQ(dpcc->ISP_DPCC_MODE, 4u);
  EXPECT_EQ(dpcc->ISP_DPCC_OUT_MODE, 3u);
  EXPECT_EQ(dpcc->ISP_DPCC_METHODS_SET3, 7453u);
  EXPECT_EQ(dpcc->ISP_DPCC_RG_FAC_3, 2056u);
  EXPECT_EQ(dpcc->ISP_DPCC_RND_OFFS, 3276u);
}

}  // namespace
