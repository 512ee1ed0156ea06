// Refusal of a run whose outputs would replace one of its inputs.
#include "driver/output_alias_check.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/build_profile.h"
#include "driver/config_access.h"
#include "driver/dng_loader.h"
#include "driver/dump_case.h"
#include "driver/frame_files.h"
#include "driver/input_series.h"
#include "driver/pipeline_chain_table.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/shared/run_status.h"
#include "driver/shared/tuning_values.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "vpp_core/file_name_pattern.h"
#include "vpp_core/logger.h"
#include "vpp_core/parameters.h"
#include "vpp_core/run_inputs.h"
#include "vpp_core/diagnostics.h"

namespace {

struct AliasKeys {
    std::vector<std::string> series;  // configured input names of HDR0-HDR2
    std::string outputName;
    std::string yuvVideo;  // empty when not written
    std::string calibration;
    bool whiteBalanceRecords = false;  // a sensor type runs the firmware that writes "_awb_cc.txt"
    std::string caseDirectory;         // empty when the dump case is off
    std::vector<std::string> logs;     // the run log, the extra dump log, the stages' own logs
    int64_t firstFrame = 0;
    int64_t frames = 1;
};

// A logger reads `logFile` from the section of its own name; the run log and the extra
// dump log come from the section "main".
void addLogFile(std::vector<std::string>& logs, const char* section, const char* key) {
    if (!Parameters::hasSection(section)) return;
    Parameters::selectSection(section);
    std::string name;
    if (Parameters::getValue(key, name) && !name.empty()) logs.push_back(name);
}

std::vector<std::string> configuredLogFiles() {
    std::vector<std::string> logs;
    addLogFile(logs, "main", "logFile");
    std::string extraDumpLog = extraDumpLogName;
    std::string configured;
    if (Parameters::hasSection("main")) {
        Parameters::selectSection("main");
        if (Parameters::getValue("xtraDmplogFile", configured)) extraDumpLog = configured;
    }
    if (!extraDumpLog.empty()) logs.push_back(extraDumpLog);
    addLogFile(logs, kDataReaderName, "logFile");
    for (const std::vector<StageRow>* rows : {&bayerChainRows(), &mainPathRows()}) {
        for (const StageRow& row : *rows) addLogFile(logs, row.name, "logFile");
    }
    return logs;
}

AliasKeys readAliasKeys() {
    AliasKeys keys;
    selectConfigSection("read");
    keys.outputName = getConfigString("outputname");
    if (getConfigInt("dump_yuv_video", 0) != 0) keys.yuvVideo = getConfigString("yuv_video_filename");
    keys.firstFrame = getConfigInt("start_frame", 0);
    keys.frames = getConfigInt("frames", 1);
    for (const char* section : kExposureSections) {
        selectConfigSection(section);
        const std::string name = getConfigString("filename");
        if (!name.empty()) keys.series.push_back(name);
    }
    selectConfigSection("read");
    const int dumpCase = getConfigInt("dump_case_enable", 0);
    if (dumpCase != 0) {
        keys.caseDirectory = caseDirectoryOf(dumpCase, getConfigString("case_directory"));
        if (keys.caseDirectory.empty()) keys.caseDirectory = ".";
    }
    selectConfigSection("SENSOR");
    keys.calibration = getConfigString("calib_xml_file");
    keys.whiteBalanceRecords = getConfigInt("sensor_type", 0) != 0;
    keys.logs = configuredLogFiles();
    selectConfigSection("");
    return keys;
}

// Files of the working directory the run writes or deletes whatever its frames.
void addWorkingDirectoryFiles(std::vector<std::string>& outputs) {
    for (const char* name : kFrameStateFiles) outputs.push_back(name);
    for (const RunWideFiles& files : activeBuildProfile().runWideFiles)
        outputs.insert(outputs.end(), files.names.begin(), files.names.end());
}

// The picture's file: the BMP writer numbers it 1.
std::string framePictureName(const std::string& outputName, int frame) {
    FileNamePattern pattern;
    pattern.parse(framePicturePattern(outputName, frame));
    return pattern.makeName(1);
}

int refuse(const std::string& output, const std::string& input) {
    printError("the output %s is the input %s; it would be overwritten", output.c_str(), input.c_str());
    return kStatusConfiguration;
}

}  // namespace

int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn) {
    const AliasKeys keys = readAliasKeys();
    std::vector<std::string> outputs = {kDngInputDumpName};
    if (!keys.yuvVideo.empty()) outputs.push_back(keys.yuvVideo);
    if (reportOn) outputs.push_back(keys.outputName + ".rpt");
    outputs.insert(outputs.end(), keys.logs.begin(), keys.logs.end());
    addWorkingDirectoryFiles(outputs);
    if (!keys.caseDirectory.empty()) outputs.push_back(dumpCaseFilePathIn(keys.caseDirectory, kBlockListFileName));

    clearRunInputs();
    registerRunInput(configFile);
    registerRunInput(keys.calibration);
    registerRunInput(algmod::dnr3d::kSensorFile);
    // Frame by frame while the frame's inputs exist: a missing input ends the run at
    // that frame anyway, so a long series costs a few look-ups per existing file. Any
    // frame's output may name any frame's input.
    for (int64_t i = 0; i < keys.frames && keys.firstFrame + i <= INT_MAX; ++i) {
        const int frame = static_cast<int>(keys.firstFrame + i);
        outputs.push_back(framePictureName(keys.outputName, frame));
        if (!keys.caseDirectory.empty())
            outputs.push_back(dumpCaseFilePathIn(keys.caseDirectory, registerLogFileName(frame)));
        bool allPresent = true;
        for (const std::string& series : keys.series) {
            const std::string input = seriesFileName(series, frame);
            outputs.push_back(exposureFileName(input, frame));
            if (keys.whiteBalanceRecords) outputs.push_back(awbCcFileName(input, frame));
            struct stat info {};
            if (stat(input.c_str(), &info) != 0) {
                allPresent = false;
                continue;
            }
            registerRunInput(input);
        }
        if (!allPresent) break;
    }
    for (const std::string& output : outputs) {
        const std::string input = runInputNamedBy(output);
        if (!input.empty()) return refuse(output, input);
    }
    return 0;
}
