// Input loaders: headerless raw, PGM, VAW and DNG frames into a RawImage. Each format
// has a file entry point that reads the whole file once and an in-memory entry point
// on the file's bytes that does the parsing (the one the fuzz targets call).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "driver/dng_loader.h"
#include "driver/input_loaders_file.h"
#include "driver/raw_image.h"

// Headerless raw (".raw", ".bayer"): width*height samples of the configured depth,
// type 0. Returns 1 when loaded (a short input is padded with 0, a long one read in its
// first width*height samples, each with a warning), 0 when the file cannot be opened or
// is empty, or the frame is refused; the record is then clear.
//
// The file entry points give the reason a file cannot be read in `problem` (when passed;
// see readInputFile); the loaders print their other refusals themselves.
int loadHeaderlessRaw(const std::string& name, int32_t width, int32_t height, int32_t bits, RawImage& image,
                      std::string* problem = nullptr);
int loadHeaderlessRawFromMemory(const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t bits,
                                RawImage& image, const std::string& sourceName = kMemorySourceName);

// PGM (P2 or P5, any maximum value up to 65535): type 4, bits from the maximum value.
// Returns 1 when loaded, 0 for a file that cannot be opened, a wrong magic (an empty file),
// an invalid header, an unusable sample or fewer samples than the header announces; the
// record is then clear.
int loadPgm(const std::string& name, RawImage& image, std::string* problem = nullptr);
int loadPgmFromMemory(const uint8_t* data, size_t size, RawImage& image,
                      const std::string& sourceName = kMemorySourceName);

// VAW: a 128-byte header (width, height, bits, type), then the samples. Returns 1 when
// loaded, 0 when the file cannot be opened, its header is missing or refused, or it
// holds fewer samples than the header announces; the record is then clear.
int loadVaw(const std::string& name, RawImage& image, std::string* problem = nullptr);
int loadVawFromMemory(const uint8_t* data, size_t size, RawImage& image,
                      const std::string& sourceName = kMemorySourceName);
