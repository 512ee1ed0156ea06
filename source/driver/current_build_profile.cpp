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
        // The demosaic filter's three debug files exist (empty) for every run that starts.
        {{{dmsc::kDebugFileNames[0], dmsc::kDebugFileNames[1], dmsc::kDebugFileNames[2]},
          dmsc::FiltDebugFiles::createProcessWide,
          dmsc::FiltDebugFiles::finishProcessWide,
          dmsc::FiltDebugFiles::discardProcessWide}},
    };
    return profile;
}
