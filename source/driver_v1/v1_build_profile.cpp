// The earlier program's build profile.
#include "driver_v1/v1_build_profile.h"

#include <memory>
#include <string>

#include "calib/calib_db.h"
#include "driver/build_profile.h"
#include "driver_v1/v1_frame_start.h"
#include "driver_v1/v1_readers.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer.h"

namespace v1 {
namespace {

template <typename Stage>
std::unique_ptr<ProcessingModule> stage(const std::string& name, globalRegiVari* record) {
    return std::make_unique<Stage>(name, record);
}

}  // namespace

const BuildProfile& earlierBuildProfile() {
    // No quiet children: "HDR" is unknown here, and an unknown child ends the read.
    static const CalibSensorEntryRules sensorEntryRules = {{}, true};
    static const BuildProfile profile = {
        "pipeline_sim_v1",
        // The earlier Filt, 2DNR and EDGE_ENHANCEMENT join here as they are built; until
        // then the current ones run.
        {
            {"DrcBayer", stage<algmod::v1::IspDrcBayer>},
        },
        // The earlier HDR stitching joins here; until then the current one runs.
        nullptr,
        {
            {"STITCHING", readStitchingSection},
            {"EDGE_ENHANCEMENT", readEdgeEnhancementSection},
            {"WDR4", readWdr3Section},
            {"DEMOSAIC", readDemosaicSection},
        },
        applyDefogSettings,
        programDenoise2dWeights,
        &sensorEntryRules,
        {},
    };
    return profile;
}

}  // namespace v1
