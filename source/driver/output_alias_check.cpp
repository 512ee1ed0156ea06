// Refusal of a run whose outputs would replace one of its inputs or one another.
#include "driver/output_alias_check.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/build_profile.h"
#include "driver/config_access.h"
#include "driver/config_place.h"
#include "driver/dng_loader.h"
#include "driver/dump_case.h"
#include "driver/frame_files.h"
#include "driver/input_series.h"
#include "driver/pipeline_chain_table.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/shared/run_status.h"
#include "driver/shared/tuning_values.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "isp_core/mi_wr/src/default/mi_dump_files.h"
#include "isp_core/v3am/src/default/v3am_sample_lines.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/file_name_pattern.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"
#include "vpp_core/run_files.h"

namespace {

// Kinds of output: outputs of one kind meeting on one file are one output.
constexpr const char* kLog = "log";
constexpr const char* kPicture = "picture";

// A logger reads `logFile` from the section of its own name; the run log and the extra
// dump log come from the section "main". False when the configuration does not set the key.
bool planLogFile(const char* section, const char* key) {
    if (!Parameters::hasSection(section)) return false;
    Parameters::selectSection(section);
    std::string name;
    if (!Parameters::getValue(key, name)) return false;
    planRunOutput(name, kLog, configKeyWithPlace(section, key, name));
    return true;
}

void planLogFiles() {
    planLogFile("main", "logFile");
    if (!planLogFile("main", "xtraDmplogFile"))
        planRunOutput(extraDumpLogName, kLog, "the extra dump log's default name");
    planLogFile(kDataReaderName, "logFile");
    for (const std::vector<StageRow>* rows : {&bayerChainRows(), &mainPathRows()}) {
        for (const StageRow& row : *rows) planLogFile(row.name, "logFile");
    }
}

// One configured input series: its HDR section, its slot and configured name.
struct Series {
    const char* section;
    int slot;
    std::string name;
};

struct RunKeys {
    std::vector<Series> series;
    std::string outputName;
    std::string outputNameOwner;
    std::string calibration;
    bool whiteBalanceRecords = false;  // a sensor type runs the firmware that writes "_awb_cc.txt"
    std::string whiteBalanceOwner;
    std::string caseDirectory;  // empty when the dump case is off
    std::string caseOwner;
    std::string samplesOwner;  // the 3A statistics' key; empty when they are off
    int width = 0;
    int height = 0;
    int64_t firstFrame = 0;
    int64_t frames = 1;
};

// Plans the outputs that come once per run and reads what the frames' outputs need.
RunKeys planRunWideOutputs(bool reportOn) {
    RunKeys keys;
    planRunOutput(kDngInputDumpName, "DNG sample dump", "the DNG loader");
    selectConfigSection("read");
    keys.outputName = getConfigString("outputname");
    keys.outputNameOwner = configKeyWithPlace("read", "outputname", keys.outputName);
    keys.width = getConfigInt("width", 0);
    keys.height = getConfigInt("height", 0);
    keys.firstFrame = getConfigInt("start_frame", 0);
    keys.frames = getConfigInt("frames", 1);
    if (getConfigInt("dump_yuv_video", 0) != 0) {
        const std::string video = getConfigString("yuv_video_filename");
        planRunOutput(video, "video", configKeyWithPlace("read", "yuv_video_filename", video));
    }
    selectConfigSection("read");
    const int dumpCase = getConfigInt("dump_case_enable", 0);
    if (dumpCase != 0) {
        keys.caseDirectory = caseDirectoryOf(dumpCase, getConfigString("case_directory"));
        if (keys.caseDirectory.empty()) keys.caseDirectory = ".";
        keys.caseOwner = configKeyWithPlace("read", "dump_case_enable", std::to_string(dumpCase));
    }
    if (reportOn) planRunOutput(keys.outputName + ".rpt", "report", keys.outputNameOwner + " with -rpt");
    for (int slot = 0; slot < 3; ++slot) {
        selectConfigSection(kExposureSections[slot]);
        const std::string name = getConfigString("filename");
        if (!name.empty()) keys.series.push_back({kExposureSections[slot], slot, name});
    }
    selectConfigSection("SENSOR");
    keys.calibration = getConfigString("calib_xml_file");
    const int sensorType = getConfigInt("sensor_type", 0);
    keys.whiteBalanceRecords = sensorType != 0;
    keys.whiteBalanceOwner = configKeyWithPlace("SENSOR", "sensor_type", std::to_string(sensorType));
    selectConfigSection("V3AM");
    const int samplesOn = getConfigInt("V3AM_enable", 0);
    if (samplesOn != 0) keys.samplesOwner = configKeyWithPlace("V3AM", "V3AM_enable", std::to_string(samplesOn));
    planLogFiles();
    for (const char* name : kFrameStateFiles) planRunOutput(name, "state file", "the 3-D denoise");
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles) {
        for (const std::string& name : files.names) planRunOutput(name, "debug file", "the demosaic");
    }
    if (!keys.caseDirectory.empty())
        planRunOutput(dumpCaseFilePathIn(keys.caseDirectory, kBlockListFileName), "block list", keys.caseOwner);
    selectConfigSection("");
    return keys;
}

// The picture's file: the BMP writer numbers it 1.
std::string framePictureName(const std::string& outputName, int frame) {
    FileNamePattern pattern;
    pattern.parse(framePicturePattern(outputName, frame));
    return pattern.makeName(1);
}

// The outputs of the `count`-th frame run (`frame` counted from start_frame). Pictures and
// dumps are numbered by the frames run, the records of an input by the input's frame;
// the first frame's register log is opened with the configuration.
void planFrameOutputs(const RunKeys& keys, int count, int frame) {
    planRunOutput(framePictureName(keys.outputName, count), kPicture, keys.outputNameOwner);
    if (!keys.caseDirectory.empty()) {
        planRunOutput(dumpCaseFilePathIn(keys.caseDirectory, registerLogFileName(count == 0 ? 0 : frame)),
                      "register log", keys.caseOwner);
        for (const char* plane : {"y", "cb", "cr"})
            planRunOutput(algmod::mi::DumpFiles::fileName(plane, 0, 0, count), "memory-interface dump",
                          keys.caseOwner);
        for (const Series& series : keys.series)
            planRunOutput(dumpCaseFilePathIn(keys.caseDirectory,
                                             inputDumpFileName(series.slot, keys.width, keys.height, count)),
                          "input dump", keys.caseOwner);
    }
    if (!keys.samplesOwner.empty()) {
        for (const char* content : {"data", "valid_data"})
            planRunOutput(v3am::SampleFile::fileName(content, 0, 0, count), "3A sample file", keys.samplesOwner);
    }
    for (const Series& series : keys.series) {
        const std::string input = seriesFileName(series.name, frame);
        const std::string owner = configKeyWithPlace(series.section, "filename", series.name);
        planRunOutput(exposureFileName(input, frame), "exposure record", owner);
        if (keys.whiteBalanceRecords) planRunOutput(awbCcFileName(input, frame), "white-balance record", owner);
    }
}

// Registers the frame's inputs; false when one of them is missing (the run ends there).
bool registerFrameInputs(const RunKeys& keys, int frame) {
    bool allPresent = true;
    for (const Series& series : keys.series) {
        const std::string input = seriesFileName(series.name, frame);
        struct stat info {};
        if (stat(input.c_str(), &info) != 0) {
            allPresent = false;
            continue;
        }
        registerRunInput(input);
    }
    return allPresent;
}

int refuse(const RunFileClash& clash) {
    const PlannedOutput& output = clash.output;
    if (!clash.input.empty()) {
        printError("the output %s is the input %s; it would be overwritten (the %s of %s)", output.name.c_str(),
                   clash.input.c_str(), output.kind.c_str(), output.owner.c_str());
    } else {
        const PlannedOutput& other = clash.other;
        printError("the %s %s of %s and the %s %s of %s are one file; one would overwrite the other",
                   other.kind.c_str(), other.name.c_str(), other.owner.c_str(), output.kind.c_str(),
                   output.name.c_str(), output.owner.c_str());
    }
    return kStatusConfiguration;
}

}  // namespace

int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn) {
    clearRunFiles();
    const RunKeys keys = planRunWideOutputs(reportOn);
    registerRunInput(configFile);
    registerRunInput(keys.calibration);
    registerRunInput(algmod::dnr3d::kSensorFile);
    // Frame by frame while the frame's inputs exist: a missing input ends the run at
    // that frame anyway, so a long series costs a few look-ups per existing file. Any
    // frame's output may name any frame's input.
    for (int64_t i = 0; i < keys.frames && keys.firstFrame + i <= INT_MAX; ++i) {
        const int frame = static_cast<int>(keys.firstFrame + i);
        planFrameOutputs(keys, static_cast<int>(i), frame);
        if (!registerFrameInputs(keys, frame)) break;
    }
    const RunFileClash clash = findRunFileClash();
    return clash.found ? refuse(clash) : 0;
}
