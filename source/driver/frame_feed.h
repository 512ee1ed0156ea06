// Input feed: scales, clips and left-aligns an exposure's samples into its 16-bit
// simulator buffer, and writes the input dump of the dump case.
//
// Samples of 1-16 bits: g = min(mask, trunc(float(s) * gain)), stored as
// (g AND mask) << (16 - bits), one 16-bit value per sample, with one "%08x\n" dump line
// each. Words of 17-32 bits: split into a low and a high half of bits / 2 bits, each
// left-aligned to 16 bits, stored low half first; no gain, no clip, no dump line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct IspSim;
struct RawImage;

// Bytes per stored sample of a depth: 1 up to 8 bits, 2 up to 16, else 4.
size_t feedSampleBytes(int bits);

// Feeds the samples of `bytes` bytes at `data` (little-endian, `feedSampleBytes(bits)`
// bytes each) into `buffer` of `capacityBytes` bytes as 16-bit values at byte offset 2k
// for value k; values that would not fit the buffer are dropped. When `dump` is open,
// every stored value of a 1-16 bit input is also written to it. A depth outside 1..32
// stores nothing. Returns the number of 16-bit values stored.
size_t feedSamples(const uint8_t* data, size_t bytes, int bits, float gain, uint8_t* buffer, size_t capacityBytes,
                   FILE* dump);

// One sample of 1-16 bits after the digital gain and the clip to the input's range,
// before the left alignment: min(mask, trunc(float(s) * gain)) AND mask.
uint32_t scaledInputSample(uint32_t sample, float gain, uint32_t mask);

// Writes "%08x\n" for each of `count` 16-bit values stored at `values` (2 bytes each, in
// the buffer's order), through the chunked hex line buffer.
void writeInputDumpLines(FILE* dump, const uint8_t* values, size_t count);

// Feeds a loaded exposure into the exposure buffer of `kind` (6, 7, 8 for HDR0-HDR2) with
// the exposure control's digital gain aecDigitalGain, dumping the values into
// inputDumpFile when it is open. Returns 1.
int feedRawImage(const RawImage* image, IspSim* context, int kind);
