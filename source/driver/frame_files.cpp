// Small per-frame text files of the driver.
#include "driver/frame_files.h"

#include <cstdio>

#include "vpp_core/held_outputs.h"
#include "vpp_core/output_file.h"

const char* const kFrameStateFiles[3] = {"3d_denoise.ref", "sensor_last.inf", "sensor_last_last.inf"};

std::string exposureFileText(float integrationTime, float sensorGain) {
    char text[128];
    std::snprintf(text, sizeof text, "exposure_time=%4.3f\ngain=%4.3f\n", static_cast<double>(integrationTime),
                  static_cast<double>(sensorGain));
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    OutputFile file;
    if (!file.open(path)) return false;
    file.write(text.data(), text.size());
    return file.close();
}

void removeFrameStateFiles(const std::string& directory) {
    for (const char* name : kFrameStateFiles) {
        const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
        removeOutputFile(path);
    }
}
