// The end of a run that a test configured with configureSimulator, as the program ends
// its own after the frames: the calibration released, every output of the run finished.
#pragma once

#include "calib/awb_context.h"
#include "calib/calib_db_store.h"
#include "driver/run_outputs.h"
#include "driver/shared/tuning_values.h"

namespace driver_test {

inline void finishConfiguredRun() {
    if (sensor_type != 0) {
        awbRelease();
        if (calibDbHandle) calibDbRelease(calibDbHandle);
    }
    finishRunOutputs();
}

}  // namespace driver_test
