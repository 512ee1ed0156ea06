// Companding curves of the front end: the fixed segment codes of the expand curve
// (12-bit companded code to 20-bit linear) and the compress curve (20-bit linear to
// 12-bit code), and the register words they are loaded with.
#pragma once

#include <array>
#include <cstdint>

namespace tuning {

constexpr int kCompandSegments = 64;
using CompandCodes = std::array<uint8_t, kCompandSegments>;
using CompandTable = std::array<uint32_t, kCompandSegments>;

// Segment codes (log2 of each segment's width in the linear domain; 0 = width 1).
const CompandCodes& expandSegmentCodes();
const CompandCodes& compressSegmentCodes();

// Register j (0..10) of the PX code block: six 5-bit codes per register, c[6j] in
// bits 0-4 up to c[6j+5] in bits 25-29; register 10 holds c[60..63] in bits 0-19.
constexpr int kCompandCodeRegisters = 11;
uint32_t compandCodeWord(const CompandCodes& codes, int registerIndex);

// X breakpoints: the inclusive running sum of 2^c[k] (a code 0 adds 1), capped at
// 0xFFFFF; entry k already holds segment k.
CompandTable compandXBreakpoints(const CompandCodes& codes);

// Expand Y values: u runs over the 12-bit domain (adds 2^(c-8), 1 for code 0,
// inclusive); v is the piecewise-linear 16-bit value, capped at 65535; written << 4.
CompandTable expandYValues(const CompandCodes& codes);

// Compress Y values: u runs over the 16-bit domain (adds 2^(c-4), 1 for code 0,
// inclusive); y is the 12-bit code, capped at 4095.
CompandTable compressYValues(const CompandCodes& codes);

}  // namespace tuning
