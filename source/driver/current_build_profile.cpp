// The current program's profile: the driver's own chain, readers and frame start.
#include "calib/calib_db.h"
#include "driver/build_profile.h"
#include "driver/frame_denoise2d.h"
#include "driver/frame_start.h"
#include "isp_core/filt/src/v2/filt_debug_files.h"

const BuildProfile& currentBuildProfile() {
    static const BuildProfile profile = {
        "pipeline_sim",
        ConfigPrograms::CurrentOnly,
        {},
        nullptr,
        {},
        applyDefogSettings,
        programDenoise2dWeights,
        &CalibDb::currentSensorEntryRules(),
        // The demosaic filter's three debug files exist (empty) from the start of a run.
        {dmsc::FiltDebugFiles::openProcessWide},
    };
    return profile;
}
