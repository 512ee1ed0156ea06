// Fuzz target: the headerless raw loader and its size check. The frame size and depth
// that the configuration gives a real run come here from the input's first nine bytes
// (width and height as 32-bit signed little-endian, the depth as one signed byte); the
// rest is the file's contents.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "driver/input_loaders.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kSettingsBytes = 9;

int32_t signed32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_support;
    if (size < kSettingsBytes) return 0;
    const int32_t width = signed32(data);
    const int32_t height = signed32(data + 4);
    const int32_t bits = static_cast<int8_t>(data[8]);
    if (!frameWithinCap(width, height, bits, kRawRggb)) return 0;
    const uint8_t* file = data + kSettingsBytes;
    const size_t fileSize = size - kSettingsBytes;

    RawImage image = staleImage();
    const int loaded = loadHeaderlessRawFromMemory(file, fileSize, width, height, bits, image, "fuzz-input");
    // An empty file is refused; a short one is zero-filled.
    const bool acceptable = rawFrameProblem(width, height, bits, kRawRggb).empty() && fileSize != 0;
    if (loaded != 1) {
        require(loaded == 0 && !acceptable);
        requireCleared(image);
        return 0;
    }
    require(acceptable && image.width == width && image.height == height && image.bits == bits &&
            image.type == kRawRggb);
    requireConsistent(image);
    // The file's whole samples in order, then zeros for the missing ones.
    const size_t sampleBytes = rawSampleBytes(bits);
    const size_t copied = std::min(fileSize / sampleBytes * sampleBytes, image.buffer.size());
    require(std::equal(file, file + copied, image.buffer.begin()));
    require(allZero(image.buffer.data() + copied, image.buffer.size() - copied));
    return 0;
}
