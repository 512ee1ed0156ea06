// DNG loader: a check that each lossless-JPEG data block is a complete stream, before
// LibRaw decodes it. LibRaw stops quietly at a block without a start marker, a frame
// header or a scan, and reads past the end of a short one as zeros, so a damaged block
// would load as a black or half-decoded frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The problem of one block holding `samples` samples (its width times its rows), or ""
// when the block is a lossless JPEG stream (start-of-image, a lossless frame header
// covering the samples, Huffman tables for every component, a scan) whose coded data
// decode to every sample with valid codes and end there (at most a few bytes of fill).
std::string losslessJpegBlockProblem(const uint8_t* data, size_t size, uint64_t samples);
