// RawImage: one loaded input exposure (size, depth, sample type and samples) as the
// loaders fill it and the per-frame feed reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the samples are. 0-3: Bayer mosaic by its 2x2 pattern (DNG input), 4: single
// plane of unknown pattern (PGM input); a VAW header carries its own code, and codes
// 5-9 hold several samples per pixel (see rawSampleCount).
enum RawImageType : int32_t {
    kRawRggb = 0,
    kRawBggr = 1,
    kRawGrbg = 2,
    kRawGbrg = 3,
    kRawPlane = 4,
};

// Samples row by row without padding: 1 byte each for bits <= 8, 2 bytes little-endian
// for 9-16 bits, 4 bytes little-endian for 17-32 bits. The buffer is zero where the
// input provided no sample.
struct RawImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;
    int32_t type = 0;
    std::vector<uint8_t> buffer;
    // The largest value the file says its samples reach (a PGM's maximum value, a DNG's
    // white level), when it says one.
    std::optional<uint32_t> statedMaximum;
};

// Limits a loaded frame must meet so that it fits the registers the per-frame set-up
// programs from it and the simulator's buffers it is fed into.
constexpr int64_t kMaxInputWidth = 0x7FFF;   // ISP_ACQ_H_SIZE bits 0-14 (doubled width above 16 bits)
constexpr int64_t kMaxInputHeight = 0x3FFF;  // ISP_ACQ_V_SIZE bits 0-13
// Each exposure buffer holds 256 MiB; the fed 16-bit units are widened in place to
// 32-bit words, so at most a quarter of its bytes may be fed.
constexpr int64_t kExposureBufferBytes = 0x10000000;
constexpr int64_t kMaxFedUnits = kExposureBufferBytes / 4;

// Bytes per sample for a bit depth: 1 (<= 8), 2 (9-16) or 4 (above).
size_t rawSampleBytes(int32_t bits);

// Samples the buffer holds for a frame: w*h, times 3 for types 5 and 9, 4 for type 6,
// 2 for type 8, and (3*w*h + 1) / 2 for type 7. Computed in 64 bits.
uint64_t rawSampleCount(int64_t width, int64_t height, int32_t type);

// Why a frame of these values cannot be loaded, or an empty text when it can: sizes
// below 1, a depth outside 1..32, or a frame beyond the limits above.
std::string rawFrameProblem(int64_t width, int64_t height, int64_t bits, int32_t type);

// Stores the four values (no stated maximum) and allocates a zero-filled buffer for the frame. Returns 1;
// returns 0 and clears the record when rawFrameProblem refuses the frame.
int allocRawImage(RawImage& image, int32_t width, int32_t height, int32_t bits, int32_t type);

// All four values 0, no stated maximum and no buffer.
void clearRawImage(RawImage& image);

// Number of samples in the buffer and sample k as an unsigned value.
size_t rawImageSampleCount(const RawImage& image);
uint32_t rawImageSample(const RawImage& image, size_t k);

// The largest sample of the buffer (0 for an empty one).
uint32_t largestRawSample(const RawImage& image);

// The largest sample value of a depth of 1..32 bits: 2^bits - 1.
uint32_t largestValueOfDepth(int32_t bits);

// The smallest depth, 1..32 bits, whose values reach `value`.
int32_t depthHolding(uint32_t value);
