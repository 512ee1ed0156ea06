// The program's run: banner, command line, context, configuration, frame loop and
// end-of-run clean-up.
#include "driver/run_simulator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "driver/command_line.h"
#include "driver/configure_simulator.h"
#include "driver/file_check.h"
#include "driver/frame_driver.h"
#include "driver/frame_exposure.h"
#include "driver/frame_processing.h"
#include "driver/report.h"
#include "driver/run_status.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/thread_team.h"

namespace {

// ISP_CTRL bits set around every frame: measurement and gain enables, input mode 3
// (Bayer), bit 9 (copy the programmed registers to their active copies), output
// gamma and chroma noise reduction.
constexpr uint32_t kFrameControlBits = 0x20A97;

// A step before a frame's pipeline run, with the frame index; a non-zero status ends
// the run.
struct FrameStep {
    const char* name;
    int (*run)(IspSim& sim, int frameIndex);
};

// The steps before each frame's pipeline, in order: the exposure control (before
// frames 2, 4, 6 ... when ae_enable is 1), then prepareFrame and startFrame.
const std::vector<FrameStep>& frameSetupSteps() {
    static const std::vector<FrameStep> steps = {{"exposureControl", runExposureControl},
                                                 {"frameDriver", runFrameDriver}};
    return steps;
}

void printBanner() {
    std::printf("/**************************************************\n");
    std::printf("*\n");
    std::printf("*  pipeline_sim: bit-accurate model of the camera ISP pipeline\n");
    std::printf("*\n");
    std::printf("***************************************************/\n");
    std::printf("\n\n\n\n");
}

int runFrame(IspSim& sim, int frameIndex) {
    for (const FrameStep& step : frameSetupSteps()) {
        if (const int status = step.run(sim, frameIndex)) return status;
    }
    std::printf("\nisp processing %d frame...\n", frameIndex);
    if (const int status = processFrame(&sim)) return status;
    // Makes the registers programmed during this frame active for the next one.
    writeRegisterLogged(&sim, reg::ISP_CTRL, registerBits(*sim.regiVari, reg::ISP_CTRL) | kFrameControlBits);
    if (dump_case_enable != 0) closeFrameDumpFiles();
    return 0;
}

int runFrames(IspSim& sim) {
    for (int i = 0; i < simConfig.frames; ++i) {
        if (const int status = runFrame(sim, i)) return status;
    }
    return 0;
}

}  // namespace

int runSimulator(int argc, const char* const argv[]) {
    adaptTeamToLoad();
    printBanner();
    CommandLine commandLine;
    switch (parseCommandLine(argc, argv, commandLine)) {
    case CommandLineResult::usageError:
        return kStatusUsage;
    case CommandLineResult::missingOptionValue:
        std::fflush(stdout);
        std::exit(kStatusMissingOptionValue);
    case CommandLineResult::run:
        break;
    }
    reportEnabled = commandLine.reportEnabled ? 1 : 0;
    if (checkFileExists(commandLine.configFile.c_str()) != 0) return kStatusConfiguration;

    IspSim* sim = createIspSim(0);
    if (!sim) return kStatusOutOfMemory;
    int status = configureSimulator(sim, commandLine.configFile.c_str());
    if (status == 0) status = runFrames(*sim);
    // A failed run is cleaned up as well, so its files are complete and closed.
    destroyIspSim(sim);
    const int finishStatus = finishSimulator();
    return status != 0 ? status : finishStatus;
}

int finishSimulator() {
    // The firmware's clean-up (white-balance state, calibration store) joins here
    // with the firmware.
    if (yuvVideoFile) std::fclose(yuvVideoFile);
    yuvVideoFile = nullptr;
    closeReport();
    // A run of no frames leaves the configuration's register log open.
    closeFrameDumpFiles();
    return 0;
}

int processExitStatus(int runStatus) {
    if (runStatus == 0) return 0;
    return (runStatus & 0xFF) != 0 ? (runStatus & 0xFF) : 1;
}
