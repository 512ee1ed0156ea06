// 3-D temporal denoise (Denoise3D): the files it keeps across frames in one directory (the
// working directory in a run): the reference frame "3d_denoise.ref" and the sensor records
// "sensor.inf" (read only), "sensor_last.inf" and "sensor_last_last.inf".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace algmod::dnr3d {

constexpr const char* kReferenceFile = "3d_denoise.ref";
constexpr const char* kSensorFile = "sensor.inf";
constexpr const char* kLastSensorFile = "sensor_last.inf";
constexpr const char* kLastLastSensorFile = "sensor_last_last.inf";

// The 44-byte sensor record, little-endian: width and height (int32, bytes 0 and 4), 8 bytes
// carried, exposure time in ms and analog gain (float32, bytes 16 and 20), 16 bytes carried,
// frame brightness (float32, byte 40).
constexpr size_t kSensorInfoBytes = 44;
struct SensorInfo {
    int32_t width = 0;
    int32_t height = 0;
    std::array<uint8_t, 8> reserved0{};
    float exposureTime = 0.0f;
    float analogGain = 0.0f;
    std::array<uint8_t, 16> reserved1{};
    float average = 0.0f;
};
std::array<uint8_t, kSensorInfoBytes> encodeSensorInfo(const SensorInfo& info);
SensorInfo decodeSensorInfo(const std::array<uint8_t, kSensorInfoBytes>& bytes);

class StateFiles {
public:
    explicit StateFiles(std::string directory = std::string()) : directory_(std::move(directory)) {}

    std::string path(const char* name) const;

    // The record, when the file opens and holds at least 44 bytes. A state file that is
    // not a regular file (a FIFO, a device) throws XNotRegularFile: it is never read.
    std::optional<SensorInfo> readSensorInfo(const char* name) const;
    // Creates the file with the 44 bytes; false when it cannot be created or written.
    bool writeSensorInfo(const char* name, const SensorInfo& info) const;

    // The previous frame's 12-bit output, width * height 16-bit little-endian samples; empty
    // when the file is missing, unreadable, or not exactly width * height * 2 bytes long.
    std::vector<uint16_t> readReference(int width, int height) const;
    // Creates the reference file; false when it cannot be created or written.
    bool writeReference(const std::vector<uint16_t>& samples) const;

private:
    std::string directory_;
};

}  // namespace algmod::dnr3d
