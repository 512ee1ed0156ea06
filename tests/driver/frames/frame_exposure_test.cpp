// When the run loop's exposure control acts.
#include <gtest/gtest.h>

#include "calib/aec_firmware.h"
#include "driver/frame_exposure.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"

namespace {

TEST(ExposureControl, RunsBeforeEvenFramesAfterTheFirstOnlyWithAeEnableOne) {
    struct Row {
        int aeEnable;
        bool before[6];  // frames 0..5
    };
    const Row rows[] = {
        {1, {false, false, true, false, true, false}},
        {0, {false, false, false, false, false, false}},
        {2, {false, false, false, false, false, false}},
        {-1, {false, false, false, false, false, false}},
    };
    for (const Row& row : rows) {
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_EQ(exposureControlRunsBefore(frame, row.aeEnable), row.before[frame])
                << "ae_enable " << row.aeEnable << ", frame " << frame;
        }
    }
}

// The exposure step of frame 2 on the statistics of frame 1: block means that evaluate
// move the gain; all-zero means (a black frame, or no measurement) fail the evaluation
// and leave the gain as it was instead of searching with a mean of almost nothing.
TEST(ExposureControl, AFailedSceneEvaluationKeepsTheGain) {
    struct Row {
        uint32_t blockMean;
        bool gainMoves;
    };
    for (const Row row : {Row{40, true}, Row{0, false}}) {
        IspSim* sim = createIspSim(0, 4096);
        ASSERT_NE(sim, nullptr);
        ae_enable = 1;
        set_point = 80;
        hist_mode = 0;
        aecDigitalGain = 1.0f;
        setupAec(sim, nullptr);
        for (uint32_t i = 0; i < 25; ++i)
            storeRegister(*sim->regiVari, reg::ISP_EXP_MEAN_00 + 4 * i, static_cast<int32_t>(row.blockMean));
        storeRegister(*sim->regiVari, reg::ISP_HIST_BIN_0 + 4 * 3, 1000);
        EXPECT_EQ(runExposureControl(*sim, 2), 0);
        EXPECT_EQ(aecDigitalGain != 1.0f, row.gainMoves) << "block mean " << row.blockMean << ": " << aecDigitalGain;
        EXPECT_EQ(aecContext.exposure != 100.0f, row.gainMoves) << "block mean " << row.blockMean;
        destroyIspSim(sim);
        ae_enable = 0;
        aecDigitalGain = 1.0f;
    }
}

}  // namespace
