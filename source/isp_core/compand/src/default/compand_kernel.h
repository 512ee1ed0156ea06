// Companding (Compand, ISP_COMPAND_CTRL 0x3200 .. data ports 0x3288): expand curve, black
// level and compress curve per Bayer sample.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"
#include "vpp_core/image_component.h"

namespace algmod::compand {

constexpr int kSegments = 64;       // segments of a curve; 65 points with the origin
constexpr int kCodeWords = 11;      // *_PX_0 .. *_PX_10: six 5-bit step codes per word
constexpr int kLinearBits = 20;     // depth of the expanded (linear) samples
constexpr int32_t kLinearMax = 0xFFFFF;

// Decoded companding registers.
struct Config {
    int32_t control = 0;           // ISP_COMPAND_CTRL, reduced to bits 0-3 when above 15
    int32_t expandEnable = 0;      // bit 0
    int32_t compressEnable = 0;    // bit 1
    int32_t blackLevelEnable = 0;  // bit 3
    int32_t blackLevel[4] = {0, 0, 0, 0};  // A..D, 21-bit two's complement
    uint32_t expandCodeWords[kCodeWords] = {};
    uint32_t compressCodeWords[kCodeWords] = {};
    int phase = 0;  // bit 1 odd vertical, bit 0 odd horizontal output offset
};

// A curve of 65 points: (0, 0) and (x[k], y[k - 1]) for k = 1..64. Segment i runs from point
// i to point i + 1 with step code code[i] (2^code[i] is its width in the slope).
struct Curve {
    int32_t x[kSegments + 1] = {};  // x[0] = 0; x[k] <= 0xFFFFF
    int32_t y[kSegments] = {};
    int32_t code[kSegments] = {};
    bool ascending = true;  // x[1..63] never falls: the segment can be found by bisection
};

// The step code of segment i (point i + 1) from the *_PX_n words.
int32_t stepCode(const uint32_t (&words)[kCodeWords], int segment);

// A curve from its step-code words and the x and y tables behind the data ports.
Curve buildCurve(const uint32_t (&codeWords)[kCodeWords], const CompandTable& xTable, const CompandTable& yTable);

// The curve's value at v, rounded half up, limited to 0 .. 2^bits - 1 (bits 1..30).
int32_t interpolate(const Curve& curve, int32_t v, unsigned bits);

// Black level of a 21-bit two's-complement register field (bits above 20 ignored).
int32_t decodeBlackLevel(uint32_t word);

// Index A = 0 .. D = 3 of the black level of sample (column, row) for the offset phase.
constexpr int blackLevelIndex(int phase, int column, int row) {
    return (((row & 1) ^ (phase >> 1)) << 1) | ((column & 1) ^ (phase & 1));
}

// Expand (when given), black-level subtraction (when enabled) and compress (when given,
// otherwise a shift from 20 bits to outBits) of every sample of the plane.
void compandPlane(const Config& config, const Curve* expand, const Curve* compress, unsigned outBits,
                  const ImageComponent& input, ImageComponent& output);

}  // namespace algmod::compand
