// When the run loop's exposure control acts.
#include <gtest/gtest.h>

#include "driver/frame_exposure.h"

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

}  // namespace
