// DNG metadata: the tags of a DNG file that the loader needs, read by walking IFD0,
// its SubIFDs and the EXIF IFD.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/tiff_reader.h"

using DngDigest = std::array<uint8_t, 16>;

// Photometric interpretations of a DNG raw image.
constexpr uint32_t kDngPhotometricCfa = 32803;
constexpr uint32_t kDngPhotometricLinearRaw = 34892;

// The main (raw) image directory: the first of IFD0 and its SubIFDs whose
// NewSubFileType is 0.
struct DngRawIfd {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerSample = 0;
    uint32_t compression = 1;
    uint32_t photometric = 0;
    uint32_t samplesPerPixel = 1;
    uint32_t sampleFormat = 1;
    bool tiled = false;
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    uint32_t rowsPerStrip = 0;
    // Strips or tiles, in file order: offset and byte count of each.
    std::vector<uint64_t> blockOffsets;
    std::vector<uint64_t> blockByteCounts;
    uint32_t cfaRepeatRows = 0;
    uint32_t cfaRepeatCols = 0;
    std::vector<uint8_t> cfaPattern;                 // plane index per position, row by row
    std::vector<uint8_t> cfaPlaneColor{0, 1, 2};     // colour code of each plane: 0 R, 1 G, 2 B
    uint32_t cfaLayout = 1;
    uint32_t linearizationEntries = 0;               // 0: no linearization table
    uint32_t whiteLevel = 0;                         // WhiteLevel; 2^bitsPerSample - 1 without it
    uint32_t activeTop = 0, activeLeft = 0, activeBottom = 0, activeRight = 0;
    tiff::Rational cropOriginH{0, 1}, cropOriginV{0, 1};
    tiff::Rational cropSizeH{0, 1}, cropSizeV{0, 1};  // default: the active area's size
};

struct DngMetadata {
    DngRawIfd raw;
    std::optional<tiff::Rational> exposureTime;       // EXIF ExposureTime, seconds
    std::optional<uint32_t> isoSpeed;                 // first ISOSpeedRatings value
    std::optional<DngDigest> rawImageDigest;          // absent when missing or all zero
    std::optional<DngDigest> newRawImageDigest;
};

// False when the bytes are not a TIFF file holding a valid DNG raw image: no DNGVersion,
// no main image, a directory or value outside the data, or a main image whose size,
// depth, data blocks, active area or colour filter description is inconsistent.
bool readDngMetadata(const uint8_t* data, size_t size, DngMetadata& metadata);
