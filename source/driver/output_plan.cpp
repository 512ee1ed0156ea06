// The plan of a run's outputs, made from the configuration, and its refusals.
#include "driver/output_plan.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/build_profile.h"
#include "driver/config_access.h"
#include "driver/config_catalogue.h"
#include "driver/config_place.h"
#include "driver/dng_loader.h"
#include "driver/dump_case.h"
#include "driver/frame_files.h"
#include "driver/input_series.h"
#include "driver/output_kinds.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/report.h"
#include "driver/shared/run_status.h"
#include "driver/shared/tuning_values.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "isp_core/mi_wr/src/default/mi_dump_files.h"
#include "isp_core/v3am/src/default/v3am_sample_lines.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/logger.h"
#include "vpp_core/output/output_places.h"
#include "vpp_core/output/output_plan_check.h"
#include "vpp_core/parameters.h"
#include "vpp_core/output/run_files.h"

namespace {

// A logger reads `logFile` from the section of its own name; the run log and the extra
// dump log come from the section "main". False when the configuration does not set the key.
bool planLogFile(const std::string& section, const char* key) {
    if (!Parameters::hasSection(section)) return false;
    Parameters::selectSection(section);
    std::string name;
    if (!Parameters::getValue(key, name)) return false;
    // An empty name asks for no log.
    if (!name.empty()) planRunOutput(output_kinds::kLog, name, configKeyWithPlace(section, key, name));
    return true;
}

// Every logger that reads its section: the catalogue's list, which names "main" first.
void planLogFiles() {
    for (const std::string& section : loggerSectionNames()) {
        planLogFile(section, "logFile");
        if (section == "main" && !planLogFile(section, "xtraDmplogFile"))
            planRunOutput(output_kinds::kLog, extraDumpLogName, "the extra dump log's default name");
    }
}

// One configured input series: its HDR section, its slot and configured name.
struct Series {
    const char* section;
    int slot;
    std::string name;
};

// What the frames' outputs are named from, and how far the plan has come.
struct RunKeys {
    std::vector<Series> series;
    std::string outputName;
    std::string outputNameOwner;
    std::string calibration;
    bool whiteBalanceRecords = false;  // a sensor type runs the firmware that writes "_awb_cc.txt"
    std::string caseDirectory;         // "" for the working directory
    std::string caseOwner;             // empty when the dump case is off
    std::string samplesOwner;          // the 3A statistics' key; empty when they are off
    int64_t firstFrame = 0;
    int64_t frames = 1;
    int plannedFrames = 0;
};

// The keys of the run whose plan was made last.
RunKeys& runKeys() {
    static RunKeys keys;
    return keys;
}

void readSeries(RunKeys& keys) {
    for (int slot = 0; slot < 3; ++slot) {
        selectConfigSection(kExposureSections[slot]);
        const std::string name = getConfigString("filename");
        if (!name.empty()) keys.series.push_back({kExposureSections[slot], slot, name});
    }
}

void planVideo() {
    selectConfigSection("read");
    const int videoOn = getConfigInt("dump_yuv_video", 0);
    if (videoOn == 0) return;
    const std::string video = getConfigString("yuv_video_filename");
    const std::string owner = video.empty() ? configKeyWithPlace("read", "dump_yuv_video", std::to_string(videoOn)) +
                                                  " without yuv_video_filename"
                                            : configKeyWithPlace("read", "yuv_video_filename", video);
    planRunOutput(output_kinds::kVideo, video, owner);
}

// The dump case's directory, made by the run (one level) when it is not there.
void planDumpCase(RunKeys& keys) {
    selectConfigSection("read");
    const int dumpCase = getConfigInt("dump_case_enable", 0);
    if (dumpCase == 0) return;
    const std::string configured = getConfigString("case_directory");
    keys.caseDirectory = caseDirectoryOf(dumpCase, configured);
    keys.caseOwner = configKeyWithPlace("read", "dump_case_enable", std::to_string(dumpCase));
    if (keys.caseDirectory.empty()) return;
    planRunDirectory(keys.caseDirectory, configured.empty() ? keys.caseOwner
                                                            : configKeyWithPlace("read", "case_directory", configured));
}

// Plans the outputs that come once per run and reads what the frames' outputs need.
void planRunWideOutputs(RunKeys& keys, bool reportOn) {
    // The DNG loader dumps the samples of a DNG input only.
    const auto isDng = [](const Series& series) {
        return inputFileTypeOf(inputExtension(series.name)) == InputFileType::Dng;
    };
    if (std::any_of(keys.series.begin(), keys.series.end(), isDng))
        planRunOutput(output_kinds::kDngSampleDump, kDngInputDumpName, "the DNG loader");
    selectConfigSection("read");
    keys.outputName = getConfigString("outputname");
    keys.outputNameOwner = configKeyWithPlace("read", "outputname", keys.outputName);
    keys.firstFrame = getConfigInt("start_frame", 0);
    keys.frames = getConfigInt("frames", 1);
    planVideo();
    planDumpCase(keys);
    if (reportOn) planRunOutput(output_kinds::kReport, reportFileName(keys.outputName), keys.outputNameOwner + " with -rpt");
    selectConfigSection("SENSOR");
    keys.calibration = getConfigString("calib_xml_file");
    const int sensorType = getConfigInt("sensor_type", 0);
    keys.whiteBalanceRecords = sensorType != 0;
    selectConfigSection("V3AM");
    const int samplesOn = getConfigInt("V3AM_enable", 0);
    if (samplesOn != 0) keys.samplesOwner = configKeyWithPlace("V3AM", "V3AM_enable", std::to_string(samplesOn));
    planLogFiles();
    for (const char* name : kFrameStateFiles) planRunOutput(output_kinds::kStateFile, name, "the 3-D denoise");
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles) {
        for (const std::string& name : files.names) planRunOutput(output_kinds::kDebugFile, name, "the demosaic");
    }
    if (!keys.caseOwner.empty())
        planRunOutput(output_kinds::kBlockList, dumpCaseFilePathIn(keys.caseDirectory, kBlockListFileName),
                      keys.caseOwner);
    selectConfigSection("");
}

// The outputs of the `count`-th frame run (`frame` counted from start_frame). Pictures and
// dumps are numbered by the frames run, the records of an input by the input's frame;
// the first frame's register log is opened with the configuration.
void planFrame(const RunKeys& keys, int count, int frame) {
    planRunOutput(output_kinds::kPicture, framePictureName(keys.outputName, count), keys.outputNameOwner);
    if (!keys.caseOwner.empty()) {
        planRunOutput(output_kinds::kRegisterLog,
                      dumpCaseFilePathIn(keys.caseDirectory, frameRegisterLogName(count, frame)),
                      keys.caseOwner);
        for (const char* plane : {"y", "cb", "cr"})
            planRunOutput(output_kinds::kMemoryDump, algmod::mi::DumpFiles::fileName(plane, 0, 0, count),
                          keys.caseOwner);
        for (const Series& series : keys.series) {
            const InputDumpNameParts parts = inputDumpNameParts(series.slot, count);
            planRunOutputPattern(output_kinds::kInputDump, dumpCaseFilePathIn(keys.caseDirectory, parts.beforeSize),
                                 parts.afterSize, keys.caseOwner);
        }
    }
    if (!keys.samplesOwner.empty()) {
        for (const char* content : {"data", "valid_data"})
            planRunOutput(output_kinds::kSampleFile, v3am::SampleFile::fileName(content, 0, 0, count),
                          keys.samplesOwner);
    }
    for (const Series& series : keys.series) {
        const std::string input = seriesFileName(series.name, frame);
        const std::string owner = configKeyWithPlace(series.section, "filename", series.name);
        planRunOutput(output_kinds::kExposureRecord, exposureFileName(input, frame), owner);
        if (keys.whiteBalanceRecords)
            planRunOutput(output_kinds::kWhiteBalanceRecord, awbCcFileName(input, frame), owner);
    }
}

// Registers the frame's inputs; false when one of them is missing (the run ends there).
bool registerFrameInputs(const RunKeys& keys, int frame) {
    bool allPresent = true;
    for (const Series& series : keys.series) {
        if (!registerRunInput(seriesFileName(series.name, frame))) allPresent = false;
    }
    return allPresent;
}

// Plans frame `count` and registers its inputs; false when one of them is missing.
bool planNextFrame(RunKeys& keys) {
    const int count = keys.plannedFrames++;
    const int frame = static_cast<int>(keys.firstFrame + count);
    planFrame(keys, count, frame);
    return registerFrameInputs(keys, frame);
}

// The output's kind, name and key, as every refusal starts.
std::string described(const PlannedOutput& output) {
    return std::string(output.kind.name) + " " + output.shownName() + " of " + output.owner;
}

int refuse(const PlanFault& fault) {
    const PlannedOutput& output = fault.output;
    switch (fault.kind) {
        case PlanFault::Kind::kNone: return 0;
        case PlanFault::Kind::kNoName:
            printError("the %s of %s has no name to be written under", output.kind.name,
                       output.owner.c_str());
            break;
        case PlanFault::Kind::kDescriptorOfRun:
            printError("the %s names a descriptor the run opens itself; name a file, /dev/stdout or /dev/stderr",
                       described(output).c_str());
            break;
        case PlanFault::Kind::kInput:
            printError("the output %s is the input %s; it would be overwritten (the %s of %s)",
                       output.shownName().c_str(), fault.input.c_str(), output.kind.name,
                       output.owner.c_str());
            break;
        case PlanFault::Kind::kConsole:
            printError("the %s is the file %s writes to; the %s and the console's text would overwrite each other",
                       described(output).c_str(), consoleStreamName(fault.stream), output.kind.name);
            break;
        case PlanFault::Kind::kSharedFile:
            printError("the %s and the %s are one file; one would overwrite the other", described(fault.other).c_str(),
                       described(output).c_str());
            break;
        case PlanFault::Kind::kCannotCreate: {
            const bool besideInput =
                output.kind == output_kinds::kExposureRecord || output.kind == output_kinds::kWhiteBalanceRecord;
            printError("the %s%s cannot be created: %s", described(output).c_str(),
                       besideInput ? ", written beside its input," : "", fault.reason.c_str());
            break;
        }
        case PlanFault::Kind::kDirectory:
            if (!fault.other.owner.empty())
                printError("the %s is the directory %s of %s, which the run makes; name another file",
                           described(fault.other).c_str(), output.name.c_str(), output.owner.c_str());
            else
                printError("the directory %s of %s cannot be made: %s", output.name.c_str(), output.owner.c_str(),
                           fault.reason.c_str());
            break;
        case PlanFault::Kind::kConsoleOnInput:
            printError("%s is the input %s; the console's text would overwrite it", consoleStreamName(fault.stream),
                       fault.input.c_str());
            break;
    }
    return kStatusConfiguration;
}

}  // namespace

int planRunOutputs(const std::string& configFile, bool reportOn) {
    clearRunFiles();
    RunKeys& keys = runKeys();
    keys = RunKeys();
    readSeries(keys);
    if (keys.series.empty()) {
        selectConfigSection("");
        printError("no input file is configured in HDR0, HDR1 or HDR2");
        return kStatusConfiguration;
    }
    planRunWideOutputs(keys, reportOn);
    registerRunInput(configFile);
    registerRunInput(keys.calibration);
    registerRunInput(algmod::dnr3d::kSensorFile);
    // Frame by frame while the frame's inputs exist: a missing input ends the run at
    // that frame anyway, so a long series costs a few look-ups per existing file. Any
    // frame's output may name any frame's input.
    while (keys.plannedFrames < keys.frames && keys.firstFrame + keys.plannedFrames <= INT_MAX) {
        if (!planNextFrame(keys)) break;
    }
    return refuse(findPlanFault());
}

void makePlannedDirectories() {
    const std::vector<PlannedDirectory>& directories = plannedDirectories();
    for (const PlannedDirectory& directory : directories) {
        const FilePlace before = placeOfName(directory.name);
        makeCaseDirectory(directory.name);
        indexMadeDirectory(before, placeOfName(directory.name));
    }
}

int planFrameOutputs(int frameIndex) {
    RunKeys& keys = runKeys();
    if (frameIndex < keys.plannedFrames) return 0;
    const size_t first = plannedOutputCount();
    while (keys.plannedFrames <= frameIndex) planNextFrame(keys);
    return refuse(findPlanFault(first));
}
