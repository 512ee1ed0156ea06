// The end of a run once its frames are over.
#include "driver/run_end.h"

#include "calib/awb_context.h"
#include "calib/calib_db_store.h"
#include "driver/run_outputs.h"
#include "driver/shared/tuning_values.h"

namespace {

void releaseCalibration() {
    if (sensor_type == 0) return;
    awbRelease();
    if (calibDbHandle) calibDbRelease(calibDbHandle);
}

}  // namespace

void endRun(int status, int completedFrames) {
    releaseCalibration();
    // Every output still open is finished, or discarded when no frame was completed: a run
    // that ends before its first frame leaves every file it found as it was.
    if (status != 0 && completedFrames == 0)
        discardRunOutputs();
    else
        finishRunOutputs();
}
