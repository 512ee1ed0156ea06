// Input feed and input dump.
#include "driver/frame_feed.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver/raw_image.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "vpp_core/hex_lines.h"

namespace {

// Converts loaded sample bytes into the left-aligned 16-bit values of a simulator input buffer.
// feedRawImage finds the buffer and passes the current digital gain to feedSamples, which chooses
// by depth: up to 16 bits goes through a lookup table that applies gain and clip, while wider
// words are split into two halves. Values are stored and read back with memcpy, so the byte buffer
// needs no particular alignment.
void storeValue(uint8_t* buffer, size_t byteOffset, uint16_t value) {
    std::memcpy(buffer + byteOffset, &value, sizeof value);
}

uint32_t readLittleEndian(const uint8_t* bytes, size_t count) {
    uint32_t value = 0;
    // Runs from the last byte down, so bytes 0x34, 0x12 give 0x1234 on any host.
    for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
    return value;
}

// The stored value of every possible sample: one float product per code instead of one
// per pixel.
std::vector<uint16_t> narrowFeedTable(size_t codes, int bits, float gain) {
    const uint32_t mask = (1u << bits) - 1u;
    const unsigned alignShift = 16u - static_cast<unsigned>(bits);
    std::vector<uint16_t> table(codes);
    // Covers every code the stored bytes can hold, not just those within the depth, so an
    // oversized sample still finds an entry. With 10 bits and gain 2, sample 300 becomes 600 << 6
    // = 38400, and 600 clips to 1023 and becomes 65472.
    for (size_t s = 0; s < codes; ++s)
        table[s] = static_cast<uint16_t>(scaledInputSample(static_cast<uint32_t>(s), gain, mask) << alignShift);
    return table;
}

size_t feedNarrow(const uint8_t* data, size_t bytes, int bits, float gain, uint8_t* buffer, size_t capacityBytes,
                  FILE* dump) {
    const size_t sampleBytes = feedSampleBytes(bits);
    // Whole samples only: a trailing partial sample or an odd last buffer byte is left alone.
    const size_t count = std::min(bytes / sampleBytes, capacityBytes / 2);
    const std::vector<uint16_t> table = narrowFeedTable(size_t{1} << (8 * sampleBytes), bits, gain);
    for (size_t k = 0; k < count; ++k)
        storeValue(buffer, 2 * k, table[readLittleEndian(data + k * sampleBytes, sampleBytes)]);
    // The dump is read back from the buffer, so it shows the values after gain, clip and
    // alignment.
    if (dump) writeInputDumpLines(dump, buffer, count);
    return count;
}

size_t feedWide(const uint8_t* data, size_t bytes, int bits, uint8_t* buffer, size_t capacityBytes) {
    const unsigned half = static_cast<unsigned>(bits) / 2;  // 8..16 bits per half
    const uint32_t halfMask = (1u << half) - 1u;
    const unsigned alignShift = 16u - half;
    const size_t words = bytes / 4;
    size_t stored = 0;
    // The test covers the low half only; the high half has its own check below, so a buffer ending
    // between the two still takes the low one and the count is then odd.
    for (size_t k = 0; k < words && 4 * k + 2 <= capacityBytes; ++k) {
        const uint32_t word = readLittleEndian(data + 4 * k, 4);
        storeValue(buffer, 4 * k, static_cast<uint16_t>((word & halfMask) << alignShift));
        ++stored;
        if (4 * k + 4 > capacityBytes) break;
        storeValue(buffer, 4 * k + 2, static_cast<uint16_t>(((word >> half) & halfMask) << alignShift));
        ++stored;
    }
    return stored;
}

}  // namespace

size_t feedSampleBytes(int bits) { return bits <= 8 ? 1 : (bits <= 16 ? 2 : 4); }

uint32_t scaledInputSample(uint32_t sample, float gain, uint32_t mask) {
    const float scaled = static_cast<float>(sample) * gain;
    // trunc(scaled) >= mask exactly when scaled >= mask (mask is an integer).
    if (scaled >= static_cast<float>(mask)) return mask;
    // A NaN product truncates to the most negative int, whose low bits are 0.
    const int64_t truncated = scaled > -2147483648.0f ? static_cast<int64_t>(scaled) : INT64_C(-2147483648);
    return static_cast<uint32_t>(truncated) & mask;
}

size_t feedSamples(const uint8_t* data, size_t bytes, int bits, float gain, uint8_t* buffer, size_t capacityBytes,
                   FILE* dump) {
    // The depth check also keeps the shifts in both feed paths within range.
    if (!data || !buffer || bits < 1 || bits > 32) return 0;
    if (bits <= 16) return feedNarrow(data, bytes, bits, gain, buffer, capacityBytes, dump);
    return feedWide(data, bytes, bits, buffer, capacityBytes);
}

void writeInputDumpLines(FILE* dump, const uint8_t* values, size_t count) {
    HexLines lines([dump](const char* text, size_t length) { std::fwrite(text, 1, length, dump); });
    for (size_t i = 0; i < count; ++i) {
        uint16_t value;
        std::memcpy(&value, values + 2 * i, sizeof value);
        lines.put(value);
    }
}

int feedRawImage(const RawImage* image, IspSim* context, int kind) {
    IspSimBuffer* buffer = inputBufferOfKind(context, kind);
    if (image && buffer && buffer->data) {
        feedSamples(image->buffer.data(), image->buffer.size(), image->bits, aecDigitalGain, buffer->data,
                    buffer->size, inputDumpFile);
    }
    // Also 1 when there was no image or buffer and nothing was fed, so callers cannot detect that
    // from the result.
    return 1;
}
