// Exposure control step of the run loop.
#include "driver/frame_exposure.h"

#include "calib/aec_firmware.h"
#include "driver/shared/tuning_values_sections.h"

bool exposureControlRunsBefore(int frameIndex, int aeEnable) {
    return aeEnable == 1 && frameIndex != 0 && frameIndex % 2 == 0;
}

int runExposureControl(IspSim& context, int frameIndex) {
    if (!exposureControlRunsBefore(frameIndex, ae_enable)) return 0;
    // A failed evaluation (all means 0: a black scene, or no measurement) leaves no
    // usable mean; a control step on it would blow the exposure up. Keep the gain.
    if (aecEvaluateScene(&context, &aecContext) != aec::kAecOk) return 0;
    (void)aecControlExposure(&context, &aecContext);
    return 0;
}
