// DNG raw image digests: the MD5 fingerprints a DNG writer stores in RawImageDigest
// and NewRawImageDigest, recomputed from the stored (stage-1) samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/dng_metadata.h"

// The stored samples of the whole raw image (margins included), row by row.
struct DngStoredSamples {
    const uint16_t* samples = nullptr;
    size_t rowPitch = 0;  // samples from one row to the next
    uint32_t width = 0;
    uint32_t height = 0;
};

// RawImageDigest: MD5 over every sample in row order, each as 16 bits little-endian
// (8-bit data is widened to 16 bits).
DngDigest legacyRawImageDigest(const DngStoredSamples& image);

// NewRawImageDigest: the image is cut into tiles of 256 x 256 (the whole width or
// height when smaller), each tile's samples are hashed row by row, and the digest is
// the MD5 of the tile digests in row-major tile order. Samples are hashed as single
// bytes when `byteSamples` (data of up to 8 bits, or a linearization table of at most
// 256 entries), else as 16 bits little-endian.
DngDigest newRawImageDigest(const DngStoredSamples& image, bool byteSamples);

// Whether NewRawImageDigest hashes the samples of this raw image as bytes.
bool newDigestUsesBytes(const DngRawIfd& raw);
