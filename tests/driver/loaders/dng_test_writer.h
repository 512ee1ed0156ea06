// A minimal DNG writer for the loader tests: one uncompressed CFA raw image with the
// tags the loader reads, in either byte order, optionally behind a thumbnail IFD0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loader_test {

struct TestRational {
    uint32_t numerator;
    uint32_t denominator;
};

enum class TestDigest { kNone, kLegacy, kNew, kBoth };

struct TestDng {
    bool bigEndian = false;
    bool rawInSubIfd = false;  // IFD0 a small RGB thumbnail, the raw image in its SubIFD
    bool dngVersion = true;
    uint32_t width = 32;
    uint32_t height = 24;
    uint32_t bits = 16;        // 16: 2 bytes per sample; 8: 1 byte; others: packed, MSB first
    std::vector<uint16_t> samples;  // width * height stored values; empty: a ramp
    uint16_t photometric = 32803;   // CFA; 34892 = LinearRaw (then 3 samples per pixel)
    uint16_t compression = 1;
    uint16_t sampleFormat = 1;
    uint32_t rowsPerStrip = 0;      // 0: one strip
    bool reverseStrips = false;     // strips stored last first
    uint32_t tileWidth = 0;         // not 0: tiles of tileWidth x tileLength instead of strips
    uint32_t tileLength = 0;
    uint32_t stripGap = 0;          // unused bytes before every strip but the first
    uint32_t cfaRows = 2, cfaCols = 2;
    std::vector<uint8_t> cfaPattern{0, 1, 1, 2};
    std::optional<std::array<uint32_t, 4>> activeArea;  // top, left, bottom, right
    std::optional<std::array<TestRational, 2>> cropOrigin;
    std::optional<std::array<TestRational, 2>> cropSize;
    std::vector<uint16_t> linearizationTable;
    std::optional<uint32_t> whiteLevel;        // WhiteLevel, as a LONG
    std::optional<TestRational> exposureTime;  // EXIF IFD
    std::optional<uint16_t> iso;               // EXIF IFD
    std::optional<uint16_t> isoInIfd0;         // TIFF/EP placement
    TestDigest digest = TestDigest::kNone;
    bool newDigestAsBytes = false;  // hash the new digest's samples as bytes
    bool corruptLegacyDigest = false;
    std::optional<size_t> flipSample;  // stored with its lowest bit flipped after the digests were taken
    uint32_t truncateDataBy = 0;    // bytes dropped from the end of the file
};

// The stored sample at (x, y) of the ramp used when `samples` is empty.
uint16_t rampSample(uint32_t x, uint32_t y, uint32_t bits);

// Samples the DNG stores (the ramp or `samples`).
std::vector<uint16_t> storedSamples(const TestDng& dng);

std::vector<uint8_t> writeTestDng(const TestDng& dng);

// Reference digests, written plainly: every sample of the image in row order as two
// little-endian bytes; and per 256 x 256 tile (row-major), then over the tile digests.
std::array<uint8_t, 16> referenceLegacyDigest(const std::vector<uint16_t>& samples);
std::array<uint8_t, 16> referenceNewDigest(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height,
                                           bool asBytes);

}  // namespace loader_test
