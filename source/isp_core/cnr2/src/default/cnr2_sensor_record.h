// Block-matching chroma noise reduction (CNR2): the sensor record "sensor.inf" it reads for
// its console line (44 bytes: exposure time in ms as a 32-bit float at byte 16, analog
// gain at byte 20).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace algmod::cnr2 {

constexpr std::size_t kSensorRecordBytes = 44;

struct SensorRecord {
    std::array<uint8_t, kSensorRecordBytes> bytes{};  // all zero when the file is missing

    float exposureTimeMs() const;
    float analogGain() const;
};

// Reads the first 44 bytes of "sensor.inf" in `directory` (the working directory when
// empty); a missing file gives the zero record, a shorter one leaves the rest zero, and
// one that is not a regular file throws XNotRegularFile.
SensorRecord readSensorRecord(const std::string& directory);

}  // namespace algmod::cnr2
