// 3-D temporal denoise (Denoise3D): reference frame and sensor records across frames.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_files.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "vpp_core/output/output_file.h"
#include "vpp_core/regular_file.h"

namespace algmod::dnr3d {
namespace {

// Stores the state that outlives a frame as little-endian bytes, independent of the host's byte
// order and struct padding. Sensor records pass through the encode and decode pair, and reference
// samples are split into and joined from two bytes each. Reads go through a FILE handle that
// closes itself on every return, and a missing or short file yields an empty result instead of
// partial data. Writes all go through writeAll, which reports failure as false.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void putWord(uint8_t* out, uint32_t v) {
    // The low byte goes first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getWord(const uint8_t* in) {
    // Each byte is widened to uint32_t before its shift; as a promoted int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}
uint32_t floatBits(float f) {
    uint32_t bits;
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules, which a
    // pointer cast would do.
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float bitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

bool writeAll(const std::string& path, const uint8_t* data, size_t size) {
    OutputFile file;
    if (!file.open(path)) return false;
    file.write(data, size);
    // The write call's own outcome is not looked at, so the result of close is what tells the
    // caller whether the file was written.
    return file.close();
}

}  // namespace

std::array<uint8_t, kSensorInfoBytes> encodeSensorInfo(const SensorInfo& info) {
    std::array<uint8_t, kSensorInfoBytes> bytes{};
    putWord(&bytes[0], static_cast<uint32_t>(info.width));
    putWord(&bytes[4], static_cast<uint32_t>(info.height));
    // The carried bytes go back as they were read, so rotating a record does not alter fields this
    // code does not interpret.
    std::memcpy(&bytes[8], info.reserved0.data(), info.reserved0.size());
    putWord(&bytes[16], floatBits(info.exposureTime));
    putWord(&bytes[20], floatBits(info.analogGain));
    std::memcpy(&bytes[24], info.reserved1.data(), info.reserved1.size());
    putWord(&bytes[40], floatBits(info.average));
    return bytes;
}

SensorInfo decodeSensorInfo(const std::array<uint8_t, kSensorInfoBytes>& bytes) {
    SensorInfo info;
    info.width = static_cast<int32_t>(getWord(&bytes[0]));
    info.height = static_cast<int32_t>(getWord(&bytes[4]));
    std::memcpy(info.reserved0.data(), &bytes[8], info.reserved0.size());
    info.exposureTime = bitsFloat(getWord(&bytes[16]));
    info.analogGain = bitsFloat(getWord(&bytes[20]));
    std::memcpy(info.reserved1.data(), &bytes[24], info.reserved1.size());
    info.average = bitsFloat(getWord(&bytes[40]));
    return info;
}

std::string StateFiles::path(const char* name) const {
    // With no directory the bare name is used; prefixing the slash anyway would point at the file
    // system root.
    return directory_.empty() ? std::string(name) : directory_ + "/" + name;
}

std::optional<SensorInfo> StateFiles::readSensorInfo(const char* name) const {
    File file(openStateFile(path(name)));
    if (!file) return std::nullopt;
    std::array<uint8_t, kSensorInfoBytes> bytes{};
    // A short record is no record: nothing of it is taken.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return std::nullopt;
    return decodeSensorInfo(bytes);
}

bool StateFiles::writeSensorInfo(const char* name, const SensorInfo& info) const {
    const std::array<uint8_t, kSensorInfoBytes> bytes = encodeSensorInfo(info);
    return writeAll(path(name), bytes.data(), bytes.size());
}

std::vector<uint16_t> StateFiles::readReference(int width, int height) const {
    if (width <= 0 || height <= 0) return {};
    // Widening before the multiplication keeps large frame sizes from overflowing int.
    const size_t samples = static_cast<size_t>(width) * height;
    File file(openStateFile(path(kReferenceFile)));
    if (!file) return {};
    std::vector<uint8_t> bytes(samples * 2);
    // Exactly width * height * 2 bytes: the block is full and nothing follows it.
    if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fgetc(file.get()) != EOF)
        return {};
    std::vector<uint16_t> reference(samples);
    // The second byte is the high one: 0x34 followed by 0x0A gives 0x0A34, or 2612. writeReference
    // must keep the same order.
    for (size_t i = 0; i < samples; ++i) reference[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return reference;
}

bool StateFiles::writeReference(const std::vector<uint16_t>& samples) const {
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(samples[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
    }
    return writeAll(path(kReferenceFile), bytes.data(), bytes.size());
}

}  // namespace algmod::dnr3d
