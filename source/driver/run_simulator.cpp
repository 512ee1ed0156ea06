// The program's run, in the order of its life: banner, command line, configuration, the
// working directory's lock, the run's outputs, frames, and every output finished before
// the lock is released.
#include "driver/run_simulator.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calib/calib_db.h"
#include "driver/build_profile.h"
#include "driver/command_line.h"
#include "driver/configure_simulator.h"
#include "driver/console_pause.h"
#include "driver/file_check.h"
#include "driver/frame_driver.h"
#include "driver/frame_exposure.h"
#include "driver/frame_memory.h"
#include "driver/frame_outputs.h"
#include "driver/frame_processing.h"
#include "driver/help_text.h"
#include "driver/output_plan.h"
#include "driver/run_end.h"
#include "driver/run_lock.h"
#include "driver/run_outputs.h"
#include "driver/shared/run_status.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/standard_descriptors.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/logger.h"
#include "vpp_core/output/ending_signals.h"
#include "vpp_core/output/output_file.h"
#include "vpp_core/regular_file.h"
#include "vpp_core/output/run_files.h"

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

void printBanner(const char* programName) {
    std::printf("/**************************************************\n");
    std::printf("*\n");
    std::printf("*  %s: bit-accurate model of the camera ISP pipeline\n", programName);
    std::printf("*\n");
    std::printf("***************************************************/\n");
    std::printf("\n\n\n\n");
}

// The console's text held since the start, written now that the run knows its inputs (the
// configuration, and once the plan is made every input): a stream that reaches one of them
// is not written.
void releaseConsoleOffTheInputs() {
    const ConsolePlaces console = consolePlaces();
    releaseConsole(!runInputAt(console.output).empty(), !runInputAt(console.error).empty());
}

// Status 12 once any output has failed, standard output included; the "error:" lines
// named them.
int outputStatus() {
    flushConsole();
    return outputFailureCount() != 0 ? kStatusOutputFailed : 0;
}

int runFrame(IspSim& sim, int frameIndex) {
    for (const FrameStep& step : frameSetupSteps()) {
        if (const int status = step.run(sim, frameIndex)) return status;
    }
    if (const int status = checkFrameMemory(start_frame + frameIndex, simConfig.width, simConfig.height))
        return status;
    std::printf("\nisp processing %d frame...\n", frameIndex);
    if (const int status = processFrame(&sim)) return status;
    // Makes the registers programmed during this frame active for the next one.
    writeRegisterLogged(&sim, reg::ISP_CTRL, registerBits(*sim.regiVari, reg::ISP_CTRL) | kFrameControlBits);
    if (dump_case_enable != 0) closeFrameDumpFiles();
    return outputStatus();
}

// A step of the run with an allocation failure or a FATAL message turned into the
// run's failure status, so that the run still closes its files. `where` names the step
// in the message ("configuration", "frame 3").
template <typename Step>
int guarded(const std::string& where, Step step) {
    try {
        return step();
    } catch (const XOutOfMemory&) {
        printError("%s: out of memory", where.c_str());
        return kStatusOutOfMemory;
    } catch (const std::bad_alloc&) {
        printError("%s: out of memory", where.c_str());
        return kStatusOutOfMemory;
    } catch (const XFatalError&) {
        printError("%s stopped by the FATAL message above", where.c_str());
        return kStatusFatal;
    } catch (const XNotRegularFile& refused) {
        printError("%s", refused.what());
        return kStatusConfiguration;
    }
}

// The run's plan of outputs lasts as long as the run: forgotten when it returns, after
// its last output was finished.
struct RunPlanInForce {
    RunPlanInForce() = default;
    ~RunPlanInForce() { clearRunFiles(); }
    RunPlanInForce(const RunPlanInForce&) = delete;
    RunPlanInForce& operator=(const RunPlanInForce&) = delete;
};

// The frames of the run; `completed` counts those that ended well. A frame's files take
// their names, and its share of the video is written, only once it has completed: its
// commit, which a signal never cuts.
int runFrames(IspSim& sim, int& completed) {
    for (int i = 0; i < simConfig.frames; ++i) {
        const std::string where = "frame " + std::to_string(start_frame + i);
        if (const int status = planFrameOutputs(i)) return status;
        beginFrameOutputs();
        int status = guarded(where, [&] { return runFrame(sim, i); });
        if (status == 0) status = completeFrameOutputs(where);
        if (status != 0) {
            discardFrameOutputs();
            return status;
        }
        ++completed;
        // A file the commit could not remove stays: the frame is complete, and the run ends.
        if (outputFailureCount() != 0) return kStatusOutputFailed;
        // A signal sent to one of the team's threads ends the run here, between frames.
        passOnTheTeamsSignals();
    }
    return 0;
}

// The banner and the command line: 0 to run, or the status of a usage error or of
// "-pf" without a file name.
int readCommandLine(const char* programName, int argc, const char* const argv[], CommandLine& commandLine) {
    printBanner(programName);
    switch (parseCommandLine(argc, argv, commandLine, programName)) {
    case CommandLineResult::usageError:
        return kStatusUsage;
    case CommandLineResult::missingOptionValue:
        return kStatusMissingOptionValue;
    case CommandLineResult::run:
        break;
    }
    reportEnabled = commandLine.reportEnabled ? 1 : 0;
    return 0;
}

}  // namespace

int runSimulator(int argc, const char* const argv[]) { return runSimulator(currentBuildProfile(), argc, argv); }

int runSimulator(const BuildProfile& profile, int argc, const char* const argv[]) {
    setActiveBuildProfile(profile);
    if (asksForHelp(argc, argv)) {
        std::fputs(helpText(profile.programName).c_str(), stdout);
        return 0;
    }
    if (profile.sensorEntryRules != nullptr) CalibDb::setSensorEntryRules(*profile.sensorEntryRules);
    CommandLine commandLine;
    if (const int status = readCommandLine(profile.programName, argc, argv, commandLine)) return status;

    // The configuration is read; nothing is created yet.
    const char* configFile = commandLine.configFile.c_str();
    std::string configText;
    if (readConfigurationFile(configFile, configText) != 0) {
        if (*configFile == '\0') printError("no configuration file is given: -pf CONFIG.ini names it");
        return kStatusConfiguration;
    }
    // The first input the run knows: the console is not written on it, whatever ends the run.
    registerRunInput(configFile);
    if (const int status = guarded("configuration", [&] { return loadConfiguration(configFile, configText); }))
        return status;

    // The first thing the run does in its directory; released when the run returns, after
    // its last file.
    RunLock lock;
    if (const int status = lock.acquire()) return status;

    // Every output the run will write, checked before anything is created and opened
    // through the plan until the run returns.
    const RunPlanInForce plan;
    const int planStatus = planRunOutputs(configFile, reportEnabled == 1);
    releaseConsoleOffTheInputs();
    if (planStatus != 0) return planStatus;

    // The run's outputs: the directories it planned, then the configuration creates the
    // video, report and dump case, then the program's run-wide files. From here on the
    // run's end (endRun) takes away what a run that completes no frame made.
    IspSim* sim = createIspSim(0);
    if (!sim) return kStatusOutOfMemory;
    makePlannedDirectories();
    int status = guarded("configuration", [&] { return applyConfiguration(sim, configFile); });
    if (status == 0) createRunWideFiles();
    if (status == 0) status = outputStatus();

    // The team's threads block the ending signals: a signal ends the run on this thread.
    if (status == 0) startTheTeamForSignals(startThreadsBeforeFrames);
    int completed = 0;
    if (status == 0) {
        status = runFrames(*sim, completed);
        passOnTheTeamsSignals();  // one that reached the team during a failed frame
    }
    destroyIspSim(sim);
    endRun(status, completed);
    return status != 0 ? status : outputStatus();
}

int processExitStatus(int runStatus) {
    if (runStatus == 0) return 0;
    return (runStatus & 0xFF) != 0 ? (runStatus & 0xFF) : 1;
}

int runProgram(const BuildProfile& profile, int argc, char* argv[]) {
    if (!holdStandardDescriptors()) {
        printError("a standard descriptor is closed and /dev/null cannot be opened in its place: %s",
                   std::strerror(errno));
        return kStatusOutputFailed;
    }
    installOutputSignalHandling();
    trackConsoleLines();
    holdConsole();
    int status = runSimulator(profile, argc, argv);
    // A run that ended before its plan was checked: only the configuration is known.
    releaseConsoleOffTheInputs();
    // "-pf" without a file name ends the process at once: no failure line, no pause.
    if (status != 0 && status != kStatusMissingOptionValue) {
        std::printf("\n-----------------Run simulator failed!-----------------\n\n");
        flushConsole();
        pauseForKey(STDIN_FILENO);
    }
    // The last of standard output (the help text, a usage message) is written like any output.
    const int consoleStatus = outputStatus();
    if (status == 0) status = consoleStatus;
    return processExitStatus(status);
}
