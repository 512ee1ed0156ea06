// Exposure firmware on a simulator context: the measurement window, the settings taken
// from the calibration store, and a control step from the statistics registers.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "calib/aec_firmware.h"
#include "firmware_sim_fixture.h"
#include "calib/calib_db_store.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"

namespace {

// The calibration store some cases create is freed by the fixture.
using AecFirmwareTest = FirmwareSimTest;

TEST_F(AecFirmwareTest, SetupWithoutStoreProgramsTheWindowFromTheActiveOutputWindow) {
    set_point = 90;
    store(reg::ISP_OUT_H_SIZE_SHD, 64);
    store(reg::ISP_OUT_V_SIZE_SHD, 48);
    store(reg::ISP_OUT_H_OFFS_SHD, 3);
    store(reg::ISP_OUT_V_OFFS_SHD, 5);
    store(reg::AEM_CONF, 4);
    EXPECT_EQ(setupAec(sim_, nullptr), 0);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"0 00002600 80000005", "0 0000260c 0000000b",
                                                    "0 00002610 00000008", "0 00002604 00000003",
                                                    "0 00002608 00000005"}));
    EXPECT_EQ(aecContext.exposure, 100.0f);
    EXPECT_EQ(aecContext.setPoint, 90.0f);
    EXPECT_EQ(aecContext.target, 90.0f);
    EXPECT_EQ(aecContext.clmTolerance, 1.0f);
    EXPECT_EQ(aecContext.dampOver, 0.1f);
    EXPECT_EQ(aecContext.dampUnder, 0.1f);
}

TEST_F(AecFirmwareTest, TinyOutputWindow) {
    store(reg::ISP_OUT_H_SIZE_SHD, 4);
    store(reg::ISP_OUT_V_SIZE_SHD, 4);
    setupAec(sim_, nullptr);
    // W / 5 - 1 wraps unsigned; the signed halving of -1 gives 0.
    EXPECT_EQ(registerBits(*sim_->regiVari, reg::ISP_EXP_H_SIZE), 0xFFFFFFFFu);
    EXPECT_EQ(registerBits(*sim_->regiVari, reg::ISP_EXP_V_SIZE), 0u);
}

TEST_F(AecFirmwareTest, SettingsComeFromTheStoreWhenItHasAnExposureEntry) {
    set_point = 80;
    ASSERT_EQ(calibDbCreate(), 0);
    testing::internal::CaptureStderr();
    setupAec(sim_, calibDbHandle);  // no AEC entry: the defaults, warned
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "warning: setupAec: the calibration store has no AEC entry; the exposure control uses its defaults\n");
    EXPECT_EQ(aecContext.setPoint, 80.0f);
    EXPECT_EQ(aecContext.dampOver, 0.1f);
    calibDbHandle->aecGlobals = new CalibDbAecGlobals{100.0f, 2.0f, 0.3f, 0.2f, 0.0f, 0.0f, 0.0f};
    testing::internal::CaptureStderr();
    setupAec(sim_, calibDbHandle);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(aecContext.setPoint, 100.0f);
    EXPECT_EQ(aecContext.target, 80.0f);  // the configured set point until the first evaluation
    EXPECT_EQ(aecContext.clmTolerance, 2.0f);
    EXPECT_EQ(aecContext.dampOver, 0.3f);
    EXPECT_EQ(aecContext.dampUnder, 0.2f);
}

TEST_F(AecFirmwareTest, ControlStepFromTheStatisticsRegisters) {
    set_point = 80;
    hist_mode = 0;
    aecDigitalGain = 1.0f;
    setupAec(sim_, nullptr);
    // Block means of 40 in the low byte (the upper bits are not part of the mean).
    for (uint32_t i = 0; i < 25; ++i) store(reg::ISP_EXP_MEAN_00 + 4 * i, 0x100 | 40);
    EXPECT_EQ(aecEvaluateScene(sim_, &aecContext), 0);
    EXPECT_EQ(aecContext.meanLuma, 40.0f);
    EXPECT_EQ(aecControlExposure(sim_, &aecContext), 0);
    EXPECT_EQ(aecDigitalGain, 1.9f);

    for (uint32_t i = 0; i < 25; ++i) store(reg::ISP_EXP_MEAN_00 + 4 * i, 0x100);
    EXPECT_EQ(aecEvaluateScene(sim_, &aecContext), 6);
}

}  // namespace
