// VAW loader: a 128-byte header (width, height, bits, type), then the samples in the
// RawImage layout.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "driver/input_loaders.h"
#include "vpp_core/diagnostics.h"

namespace {

// Turns the bytes of a VAW input into a RawImage, refusing a bad input before the frame is
// allocated. The file entry only reads the bytes and passes them to the memory entry, so both go
// through the same checks. A refusal clears the image and returns 0; 1 means a filled frame.
constexpr size_t kVawHeaderBytes = 128;

}  // namespace

int loadVawFromMemory(const uint8_t* data, size_t size, RawImage& image, const std::string& sourceName) {
    if (size < kVawHeaderBytes) {
        printError("%s: the VAW header needs %zu bytes, the input holds %zu", sourceName.c_str(),
                   kVawHeaderBytes, size);
        clearRawImage(image);
        return 0;
    }
    // The low byte comes first: bytes 0x80 0x07 give 0x80 | 0x700 = 1920.
    const int32_t width = data[0] | data[1] << 8;   // unsigned 16-bit little-endian
    const int32_t height = data[2] | data[3] << 8;  // unsigned 16-bit little-endian
    const int32_t bits = data[4];
    const int32_t type = data[5];
    const std::string problem = rawFrameProblem(width, height, bits, type);
    if (!problem.empty()) {
        printError("%s: %s", sourceName.c_str(), problem.c_str());
        clearRawImage(image);
        return 0;
    }
    const size_t available = size - kVawHeaderBytes;
    // Whole samples only: a trailing partial sample counts as missing.
    const size_t sampleBytes = rawSampleBytes(bits);
    if (refuseShortInput(sourceName, available / sampleBytes, rawSampleCount(width, height, type))) {
        clearRawImage(image);
        return 0;
    }
    allocRawImage(image, width, height, bits, type);
    // The length is the frame's, not the input's, so the sample count must be checked first; bytes
    // behind the frame are ignored.
    std::copy(data + kVawHeaderBytes, data + kVawHeaderBytes + image.buffer.size(), image.buffer.begin());
    return 1;
}

int loadVaw(const std::string& name, RawImage& image, std::string* problem) {
    std::vector<uint8_t> bytes;
    if (!readLoaderInput(name, bytes, problem, image, "error:Can NOT Load the vaw image: " + name + "\n\n")) return 0;
    std::printf("Load the vaw image: %s\n\n", name.c_str());
    return loadVawFromMemory(bytes.data(), bytes.size(), image, name);
}
