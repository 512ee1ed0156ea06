// Refusal of a run whose outputs would replace one of its inputs.
#include "driver/output_alias_check.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/config_access.h"
#include "driver/dng_loader.h"
#include "driver/file_check.h"
#include "driver/input_series.h"
#include "driver/pipeline_frame_outputs.h"
#include "driver/run_status.h"
#include "vpp_core/file_name_pattern.h"

namespace {

constexpr const char* kExposureSections[3] = {"HDR0", "HDR1", "HDR2"};

struct AliasKeys {
    std::vector<std::string> series;  // configured input names of HDR0-HDR2
    std::string outputName;
    std::string yuvVideo;  // empty when not written
    std::string calibration;
    int64_t firstFrame = 0;
    int64_t frames = 1;
};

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
    selectConfigSection("SENSOR");
    keys.calibration = getConfigString("calib_xml_file");
    selectConfigSection("");
    return keys;
}

// The picture's file: the BMP writer numbers it 1.
std::string framePictureName(const std::string& outputName, int frame) {
    FileNamePattern pattern;
    pattern.parse(framePicturePattern(outputName, frame));
    return pattern.makeName(1);
}

// The first output that is the file `input`, or "".
std::string outputNamingInput(const std::vector<std::string>& outputs, const std::string& input) {
    for (const std::string& output : outputs) {
        if (sameExistingFile(output, input)) return output;
    }
    return "";
}

int refuse(const std::string& output, const std::string& input) {
    std::printf("error: the output %s is the input %s; it would be overwritten\n", output.c_str(), input.c_str());
    return kStatusConfiguration;
}

}  // namespace

int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn) {
    const AliasKeys keys = readAliasKeys();
    std::vector<std::string> runOutputs = {kDngInputDumpName};
    if (!keys.yuvVideo.empty()) runOutputs.push_back(keys.yuvVideo);
    if (reportOn) runOutputs.push_back(keys.outputName + ".rpt");

    for (const std::string& input : {configFile, keys.calibration}) {
        if (input.empty()) continue;
        const std::string output = outputNamingInput(runOutputs, input);
        if (!output.empty()) return refuse(output, input);
    }
    // Frame by frame while the frame's inputs exist: a missing input ends the run at
    // that frame anyway, so a long series costs one look-up per existing file.
    for (int64_t i = 0; i < keys.frames && keys.firstFrame + i <= INT_MAX; ++i) {
        const int frame = static_cast<int>(keys.firstFrame + i);
        std::vector<std::string> outputs = runOutputs;
        outputs.push_back(framePictureName(keys.outputName, frame));
        bool allPresent = true;
        for (const std::string& series : keys.series) {
            const std::string input = seriesFileName(series, frame);
            outputs.push_back(exposureFileName(input, frame));
            const std::string output = outputNamingInput(outputs, input);
            if (!output.empty()) return refuse(output, input);
            FileKind kind;
            uint64_t size = 0;
            std::FILE* file = openRegularFile(input, kind, size);
            if (file) std::fclose(file);
            allPresent = allPresent && kind != FileKind::kMissing;
        }
        if (!allPresent) break;
    }
    return 0;
}
