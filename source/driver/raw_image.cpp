// RawImage: allocation, frame limits and sample access.
#include "driver/raw_image.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

// A depth of 0, as in a cleared record, also gives 1, so rawImageSampleCount never divides by
// zero.
size_t rawSampleBytes(int32_t bits) {
    if (bits <= 8) return 1;
    if (bits <= 16) return 2;
    return 4;
}

// Sizes below 1 return 0 before the casts, which would turn a negative size into a huge unsigned
// one.
uint64_t rawSampleCount(int64_t width, int64_t height, int32_t type) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    switch (type) {
        case 5:
        case 9: return 3 * pixels;
        case 6: return 4 * pixels;
        // One and a half samples per pixel, rounded up: a 3 x 3 frame gives (27 + 1) / 2 = 14.
        case 7: return (3 * pixels + 1) / 2;
        case 8: return 2 * pixels;
        default: return pixels;
    }
}

std::string rawFrameProblem(int64_t width, int64_t height, int64_t bits, int32_t type) {
    char text[200];
    if (width < 1 || height < 1) {
        std::snprintf(text, sizeof text, "frame size %" PRId64 " x %" PRId64 " is empty", width, height);
        return text;
    }
    if (bits < 1 || bits > 32) {
        std::snprintf(text, sizeof text, "bit depth %" PRId64 " is outside 1..32", bits);
        return text;
    }
    // Samples wider than 16 bits are fed as two 16-bit units each.
    const int64_t unitsPerSample = bits > 16 ? 2 : 1;
    // Above 16 bits the doubled width is what counts: 16383 pixels make 32766 units and pass,
    // 16384 make 32768 and are refused.
    if (width * unitsPerSample > kMaxInputWidth || height > kMaxInputHeight) {
        std::snprintf(text, sizeof text,
                      "frame %" PRId64 " x %" PRId64 " at %" PRId64
                      " bits exceeds the input size registers (%" PRId64 " x %" PRId64 " units)",
                      width, height, bits, kMaxInputWidth, kMaxInputHeight);
        return text;
    }
    // Runs after the size limits, which keep this product small. At 16 bits, 8192 x 8192 of type 4
    // needs 67108864 units, exactly the limit, while type 5 needs three times that and is refused.
    const uint64_t units = rawSampleCount(width, height, type) * static_cast<uint64_t>(unitsPerSample);
    if (units > static_cast<uint64_t>(kMaxFedUnits)) {
        std::snprintf(text, sizeof text,
                      "frame %" PRId64 " x %" PRId64 " of type %d needs %" PRIu64
                      " input units, more than the %" PRId64 " the exposure buffer holds",
                      width, height, static_cast<int>(type), units, kMaxFedUnits);
        return text;
    }
    return {};
}

int allocRawImage(RawImage& image, int32_t width, int32_t height, int32_t bits, int32_t type) {
    if (!rawFrameProblem(width, height, bits, type).empty()) {
        clearRawImage(image);
        return 0;
    }
    image.width = width;
    image.height = height;
    image.bits = bits;
    image.type = type;
    // A maximum left from an earlier frame must not describe this one, so a loader has to set its
    // own after this call.
    image.statedMaximum.reset();
    const size_t bytes = static_cast<size_t>(rawSampleCount(width, height, type)) * rawSampleBytes(bits);
    image.buffer.assign(bytes, 0);
    return 1;
}

void clearRawImage(RawImage& image) {
    image.width = 0;
    image.height = 0;
    image.bits = 0;
    image.type = 0;
    image.statedMaximum.reset();
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(image.buffer);
}

// Derived from the buffer size, so `bits` must still be the depth the buffer was allocated for.
size_t rawImageSampleCount(const RawImage& image) {
    return image.buffer.size() / rawSampleBytes(image.bits);
}

// k is not checked and must be below rawImageSampleCount. The bytes are combined lowest first
// whatever the host's byte order: 0x34, 0x12 gives 0x1234.
uint32_t rawImageSample(const RawImage& image, size_t k) {
    const size_t bytes = rawSampleBytes(image.bits);
    const uint8_t* p = image.buffer.data() + k * bytes;
    uint32_t value = 0;
    for (size_t b = 0; b < bytes; ++b) value |= static_cast<uint32_t>(p[b]) << (8 * b);
    return value;
}

uint32_t largestRawSample(const RawImage& image) {
    const size_t count = rawImageSampleCount(image);
    uint32_t largest = 0;
    if (rawSampleBytes(image.bits) == 2) {
        // The common depths, without the general byte loop.
        const uint8_t* p = image.buffer.data();
        for (size_t k = 0; k < count; ++k) largest = std::max(largest, uint32_t{p[2 * k]} | uint32_t{p[2 * k + 1]} << 8);
        return largest;
    }
    for (size_t k = 0; k < count; ++k) largest = std::max(largest, rawImageSample(image, k));
    return largest;
}

// Shifting a 32-bit one by 32 is undefined, hence the separate case. 10 bits give 1023; a depth of
// 0 or less gives 0.
uint32_t largestValueOfDepth(int32_t bits) {
    return bits >= 32 ? UINT32_MAX : (uint32_t{1} << std::max(bits, 0)) - 1u;
}

// Tries depths upwards from 1: 1023 gives 10, 1024 gives 11, and 0 still gives 1.
int32_t depthHolding(uint32_t value) {
    int32_t bits = 1;
    while (bits < 32 && largestValueOfDepth(bits) < value) ++bits;
    return bits;
}
