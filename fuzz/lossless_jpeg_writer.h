// Lossless JPEG writer for the DNG seeds: one-component streams (SOF3, predictor 1) as a
// DNG stores compressed raw data, and the rewrite of a DNG's uncompressed data blocks
// into such streams.
#pragma once

#include <cstdint>
#include <vector>

namespace fuzz_seeds {

// One stream of width x height samples of `bits` (2..15) bits, row by row: first
// column predicted from the sample above (2^(bits-1) for the first row), the others
// from their left neighbour; every difference category coded with 5 bits.
std::vector<uint8_t> losslessJpeg(const std::vector<uint16_t>& samples, uint32_t width, uint32_t height,
                                  uint32_t bits);

// Replaces the data blocks of an uncompressed DNG's main image (IFD0, strips or tiles,
// stored last in the file with LONG offsets and counts) by the given streams, one per
// block in file order, and updates the offsets and byte counts. False when the file does
// not have that layout.
bool replaceDataBlocks(std::vector<uint8_t>& file, const std::vector<std::vector<uint8_t>>& streams);

}  // namespace fuzz_seeds
