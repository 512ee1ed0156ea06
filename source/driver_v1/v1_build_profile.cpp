// The earlier program's build profile.
#include "driver_v1/v1_build_profile.h"

#include <memory>
#include <string>

#include "calib/calib_db.h"
#include "driver/build_profile.h"
#include "driver_v1/v1_frame_start.h"
#include "driver_v1/v1_readers.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "isp_core/denoise_2d/src/v1/denoise_2d.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer.h"
#include "isp_core/edge_enhancement/src/v1/edge_enhancement.h"
#include "isp_core/filt/src/v1/filt.h"
#include "isp_core/stitching/src/v1/stitching.h"

namespace v1 {
namespace {

// Gives each stage class a factory with one signature, so that an instantiation can stand in the
// profile's stage table as a plain function. The new stage gets the name and the register record;
// the caller owns the returned object.
template <typename Stage>
std::unique_ptr<ProcessingModule> stage(const std::string& name, globalRegiVari* record) {
    return std::make_unique<Stage>(name, record);
}

// The earlier single-transition stitching over the frame the input formatter reads.
bool stitchExposures(IspSim& sim) {
    // The frame size comes from the register record, so sim.regiVari must be set before this runs.
    return algmod::v1::stitchHdrExposures(sim, sim.regiVari->informSizeWidth, sim.regiVari->informSizeHeight);
}

}  // namespace

// Both objects are function-local statics, built on the first call; later calls return a reference
// to the same profile.
const BuildProfile& earlierBuildProfile() {
    // No quiet children: "HDR" is unknown here, and an unknown child ends the read.
    static const CalibSensorEntryRules sensorEntryRules = {{}, true};
    // The values are positional and must keep the member order of BuildProfile. The profile stores
    // the address of sensorEntryRules, which therefore has to be static too. The section names are
    // those of the current program's steps, so readWdr3Section is listed under "WDR4" although it
    // selects section "WDR3" itself.
    static const BuildProfile profile = {
        "pipeline_sim_v1",
        ConfigPrograms::EarlierOnly,
        {
            {"DrcBayer", stage<algmod::v1::IspDrcBayer>},
            {"2DNR", stage<algmod::v1::IspDenoise2D>},
            {"Filt", stage<algmod::v1::Isp64Filt>},
            {"EDGE_ENHANCEMENT", stage<algmod::v1::IspEdgeEnhancement>},
        },
        stitchExposures,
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
