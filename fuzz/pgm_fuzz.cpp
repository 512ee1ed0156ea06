// Fuzz target: the PGM loader (P2 and P5) on the file's bytes. A loaded record must be a
// single-plane frame of 8 to 16 bits that the frame limits accept; a refused one clear.
#include <cstddef>
#include <cstdint>

#include "driver/input_loaders.h"
#include "fuzz_support.h"

namespace {

bool isWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The frame size the header announces, read the simple way: the first two numbers behind
// the magic, comments skipped. It only keeps frames beyond the cap away from the loader;
// where it reads a header otherwise than the loader does, the loader gets a larger frame.
bool announcedSize(const uint8_t* data, size_t size, int64_t& width, int64_t& height) {
    int64_t* const fields[] = {nullptr, &width, &height};
    size_t pos = 0;
    for (int64_t* field : fields) {
        while (pos < size && (isWhite(data[pos]) || data[pos] == '#')) {
            if (data[pos] == '#') {
                while (pos < size && data[pos] != '\n') ++pos;
            } else {
                ++pos;
            }
        }
        if (pos >= size) return false;
        if (field == nullptr) {  // the magic
            while (pos < size && !isWhite(data[pos])) ++pos;
            continue;
        }
        if (data[pos] == '+') ++pos;
        int64_t value = 0;
        const size_t digits = pos;
        for (; pos < size && data[pos] >= '0' && data[pos] <= '9'; ++pos) {
            value = value > INT64_MAX / 100 ? INT64_MAX / 100 : value * 10 + (data[pos] - '0');
        }
        if (pos == digits) return false;
        *field = value;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace fuzz_support;
    int64_t width = 0, height = 0;
    if (announcedSize(data, size, width, height) && !frameWithinCap(width, height, 16, kRawPlane)) return 0;
    RawImage image = staleImage();
    const int loaded = loadPgmFromMemory(data, size, image, "fuzz-input");
    if (loaded != 1) {
        require(loaded == 0);
        requireCleared(image);
        return 0;
    }
    require(image.type == kRawPlane && image.bits >= 8 && image.bits <= 16);
    requireConsistent(image);
    return 0;
}
