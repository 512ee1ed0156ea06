// DNG loader: the default crop of a DNG file's raw mosaic, as stored, into a RawImage
// of type 0-3 (by the colour filter pattern) and depth 12, with the file's ISO speed
// and exposure time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/input_loaders_file.h"
#include "driver/raw_image.h"

// Name of the dump of the loaded samples that every DNG load writes.
extern const char* const kDngInputDumpName;

// Loads the DNG file `name`: returns 0 after reading, -1 for any failure (the record is
// then clear and `gain` and `exposureTime` keep their values). Refused: files that are
// not DNG, raw data that is not a 2x2 Bayer mosaic, deflate or lossy JPEG compression,
// floating-point or wider than 16-bit samples, uncompressed data in tiles or in strips
// out of sequence, truncated data, a default crop outside the active area, and raw
// data that does not match its NewRawImageDigest (or, without one, RawImageDigest). On success `gain`
// receives the ISO speed / 100 and `exposureTime` the exposure time in seconds, each
// only when the file holds it. Writes the loaded samples as 16-bit little-endian values
// to "dng_in.dat" in `dumpDirectory` (the working directory when empty). Lossless JPEG
// data must decode completely: a block without its markers, with broken codes or that
// ends early is refused. A refusal gives its reason (layout, compression, pattern or
// damage) in `problem` when one is passed.
int loadDng(const std::string& name, RawImage& image, float& gain, float& exposureTime,
            const std::string& dumpDirectory = std::string(), std::string* problem = nullptr);

// The same on the file's bytes, without the dump file.
int loadDngFromMemory(const uint8_t* data, size_t size, RawImage& image, float& gain, float& exposureTime,
                      const std::string& sourceName = kMemorySourceName, std::string* problem = nullptr);

// Writes every sample of `image` as two bytes little-endian to `path` and gives the
// largest one; false when the file cannot be written.
bool writeDngInputDump(const RawImage& image, const std::string& path, uint32_t& largest);
