// Fuzz target: the VAW loader on the file's bytes. A loaded record must carry the
// header's four values and the samples behind the 128-byte header; a file holding fewer
// samples than its header announces is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "driver/input_loaders.h"
#include "fuzz_support.h"

namespace {

constexpr size_t kHeaderBytes = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_support;
    // The header as the format defines it: 16-bit little-endian sizes, depth, type.
    const bool hasHeader = size >= kHeaderBytes;
    const int32_t width = hasHeader ? data[0] | data[1] << 8 : 0;
    const int32_t height = hasHeader ? data[2] | data[3] << 8 : 0;
    const int32_t bits = hasHeader ? data[4] : 0;
    const int32_t type = hasHeader ? data[5] : 0;
    if (!frameWithinCap(width, height, bits, type)) return 0;

    RawImage image = staleImage();
    const int loaded = loadVawFromMemory(data, size, image, "fuzz-input");
    const bool acceptable = hasHeader && rawFrameProblem(width, height, bits, type).empty() &&
                            (size - kHeaderBytes) / rawSampleBytes(bits) >= rawSampleCount(width, height, type);
    if (loaded != 1) {
        require(loaded == 0 && !acceptable);
        requireCleared(image);
        return 0;
    }
    require(acceptable && image.width == width && image.height == height && image.bits == bits &&
            image.type == type);
    requireConsistent(image);
    const size_t sampleBytes = rawSampleBytes(bits);
    require(image.buffer.size() == rawSampleCount(width, height, type) * sampleBytes);
    require(std::equal(image.buffer.begin(), image.buffer.end(), data + kHeaderBytes));
    return 0;
}
