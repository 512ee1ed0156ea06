// Small per-frame text files of the driver.
#include "driver/frame_files.h"

#include <cstdio>

const char* const kFrameStateFiles[3] = {"3d_denoise.ref", "sensor_last.inf", "sensor_last_last.inf"};

std::string exposureFileText(float integrationTime, float sensorGain) {
    char text[128];
    std::snprintf(text, sizeof text, "exposure_time=%4.3f\ngain=%4.3f\n", static_cast<double>(integrationTime),
                  static_cast<double>(sensorGain));
    return text;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::printf("warning: cannot create %s\n", path.c_str());
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) std::printf("warning: cannot write %s\n", path.c_str());
    return written && closed;
}

void removeFrameStateFiles(const std::string& directory) {
    for (const char* name : kFrameStateFiles) {
        const std::string path = directory.empty() ? std::string(name) : directory + "/" + name;
        std::remove(path.c_str());
    }
}
