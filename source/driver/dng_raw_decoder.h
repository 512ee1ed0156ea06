// DNG raw decoder: the stored samples of a DNG's main raw image, decoded by LibRaw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/dng_metadata.h"

// Decodes the raw image of the DNG in `data` into `samples` (raw.width x raw.height,
// row by row) as stored in the file: no linearization table, black or white level is
// applied. False, with the reason in `problem`, when LibRaw cannot decode the file,
// reports a data error, or decodes another image than `raw`.
bool decodeDngStoredSamples(const uint8_t* data, size_t size, const DngRawIfd& raw, std::vector<uint16_t>& samples,
                            std::string& problem);
