// Refusal of a run whose outputs would replace one of its inputs.
#include "driver/output_alias_check.h"

#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "driver/config_access.h"
#include "driver/dng_loader.h"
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
    bool whiteBalanceRecords = false;  // a sensor type runs the firmware that writes "_awb_cc.txt"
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
    keys.whiteBalanceRecords = getConfigInt("sensor_type", 0) != 0;
    selectConfigSection("");
    return keys;
}

// The picture's file: the BMP writer numbers it 1.
std::string framePictureName(const std::string& outputName, int frame) {
    FileNamePattern pattern;
    pattern.parse(framePicturePattern(outputName, frame));
    return pattern.makeName(1);
}

// The existing files among the run's inputs, by device and inode.
class InputFiles {
public:
    void add(const std::string& name) {
        struct stat info {};
        if (!name.empty() && stat(name.c_str(), &info) == 0) files_.push_back({info.st_dev, info.st_ino, name});
    }
    // The input that `output` names, or "".
    std::string namedBy(const std::string& output) const {
        struct stat info {};
        if (stat(output.c_str(), &info) != 0) return "";
        for (const File& file : files_) {
            if (file.device == info.st_dev && file.inode == info.st_ino) return file.name;
        }
        return "";
    }

private:
    struct File {
        dev_t device;
        ino_t inode;
        std::string name;
    };
    std::vector<File> files_;
};

int refuse(const std::string& output, const std::string& input) {
    std::printf("error: the output %s is the input %s; it would be overwritten\n", output.c_str(), input.c_str());
    return kStatusConfiguration;
}

}  // namespace

int refuseOutputsThatAreInputs(const std::string& configFile, bool reportOn) {
    const AliasKeys keys = readAliasKeys();
    std::vector<std::string> outputs = {kDngInputDumpName};
    if (!keys.yuvVideo.empty()) outputs.push_back(keys.yuvVideo);
    if (reportOn) outputs.push_back(keys.outputName + ".rpt");

    InputFiles inputs;
    inputs.add(configFile);
    inputs.add(keys.calibration);
    // Frame by frame while the frame's inputs exist: a missing input ends the run at
    // that frame anyway, so a long series costs a few look-ups per existing file. Any
    // frame's output may name any frame's input.
    for (int64_t i = 0; i < keys.frames && keys.firstFrame + i <= INT_MAX; ++i) {
        const int frame = static_cast<int>(keys.firstFrame + i);
        outputs.push_back(framePictureName(keys.outputName, frame));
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
            inputs.add(input);
        }
        if (!allPresent) break;
    }
    for (const std::string& output : outputs) {
        const std::string input = inputs.namedBy(output);
        if (!input.empty()) return refuse(output, input);
    }
    return 0;
}
