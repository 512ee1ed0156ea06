// Finishing or discarding the run's outputs.
#include "driver/run_outputs.h"

#include "driver/build_profile.h"
#include "driver/dump_case.h"
#include "driver/report.h"
#include "driver/shared/sim_context.h"
#include "driver/yuv_video.h"
#include "vpp_core/logger.h"

void createRunWideFiles() {
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles) files.create();
}

void finishRunOutputs() {
    closeYuvVideo();
    closeReport();
    // A run of no frames leaves the configuration's register log open.
    closeFrameDumpFiles();
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles) files.finish();
    closeLogFiles();
}

void discardRunOutputs() {
    discardYuvVideo();
    discardReport();
    discardFrameDumpFiles();
    discardRunWideFiles();
    closeLogFiles();
    removeMadeCaseDirectory();
}

void discardRunWideFiles() {
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles) files.discard();
}
