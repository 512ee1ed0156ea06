// Small per-frame text files of the driver.
#include "driver/frame_files.h"

#include <cstdio>

#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"
#include "vpp_core/output/held_outputs.h"
#include "vpp_core/output/output_file.h"

// Formats the exposure text, writes small text files through the checked output class, and removes
// the state files listed here.
const char* const kFrameStateFiles[3] = {algmod::dnr3d::kReferenceFile, algmod::dnr3d::kLastSensorFile,
                                         algmod::dnr3d::kLastLastSensorFile};

std::string exposureFileText(float integrationTime, float sensorGain) {
    // Large enough for two floats of any size: each takes at most 44 characters, the labels and
    // newlines 21.
    char text[128];
    std::snprintf(text, sizeof text, "exposure_time=%4.3f\ngain=%4.3f\n", static_cast<double>(integrationTime),
                  static_cast<double>(sensorGain));
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    OutputFile file;
    if (!file.open(path)) return false;
    file.write(text.data(), text.size());
    // The result of close decides success; write's is not looked at here.
    return file.close();
}

void removeFrameStateFiles(const std::string& directory) {
    for (const char* name : kFrameStateFiles) {
        // An empty directory must not get the slash, or the path would point at the file system
        // root.
        const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
        removeOutputFile(path);
    }
}
