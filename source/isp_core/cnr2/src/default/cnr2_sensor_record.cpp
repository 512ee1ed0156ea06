// Block-matching chroma noise reduction (CNR2): reading the sensor record "sensor.inf".
#include "isp_core/cnr2/src/default/cnr2_sensor_record.h"

#include <cstdio>
#include <cstring>

#include "vpp_core/regular_file.h"

namespace algmod::cnr2 {
namespace {

constexpr std::size_t kExposureTimeOffset = 16;
constexpr std::size_t kAnalogGainOffset = 20;

float floatAt(const std::array<uint8_t, kSensorRecordBytes>& bytes, std::size_t offset) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + offset, sizeof value);  // the record's native layout
    return value;
}

}  // namespace

float SensorRecord::exposureTimeMs() const { return floatAt(bytes, kExposureTimeOffset); }

float SensorRecord::analogGain() const { return floatAt(bytes, kAnalogGainOffset); }

SensorRecord readSensorRecord(const std::string& directory) {
    SensorRecord record;
    const std::string path = directory.empty() ? "sensor.inf" : directory + "/sensor.inf";
    std::FILE* file = openStateFile(path);
    if (file == nullptr) return record;
    const std::size_t got = std::fread(record.bytes.data(), 1, record.bytes.size(), file);
    (void)got;  // a short record keeps zeros in the bytes not read
    std::fclose(file);
    return record;
}

}  // namespace algmod::cnr2
