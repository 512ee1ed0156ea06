// WDR3 firmware block layout and register words: the frame in 32 x 32 blocks and the
// 64 words of the register block 0x3500-0x3530, 0x353C-0x3604.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "calib/wdr3_tables.h"

namespace wdr3 {

constexpr int kBlocksPerSide = 32;
constexpr uint32_t kMinimumAcquisition = 32;  // one pixel per block column and row

// Layout of an acquisition of width x height in 32 block columns and 32 block rows.
struct Wdr3BlockLayout {
    uint32_t width;
    uint32_t height;
    int32_t blockWidth;   // width >> 5
    int32_t blockHeight;  // height >> 5
    int32_t widthLeft;    // width - 32 * blockWidth: the first widthLeft columns are one wider
    int32_t heightLeft;
    uint32_t widthFlags;   // bit i: block column i is one pixel wider
    uint32_t heightFlags;  // bit i: block row i is one pixel taller
    int32_t areaFactor;    // 2^20 / (blockWidth * blockHeight)
    int32_t sigmaWidth;    // 2^20 / blockWidth
    int32_t sigmaHeight;   // 2^20 / blockHeight
};

// False (layout untouched) when either side is below 32 pixels: a block would then be
// empty and the factors would divide by zero.
bool computeBlockLayout(uint32_t width, uint32_t height, Wdr3BlockLayout* layout);

// The console report of the layout: the size line and the block configuration (one
// line of the 32 width flags per block row, "  2" marking a taller row).
std::string blockLayoutReport(const Wdr3BlockLayout& layout);

// The ten strength, pixel-slope and entropy-slope parameters (128 = x1).
struct Wdr3Parameters {
    int32_t strength;
    int32_t localStrength;
    int32_t globalStrength;
    int32_t maxGain;
    int32_t pixelSlopeMerge;
    int32_t pixelBaseMerge;
    int32_t pixelSlopeAdjust;
    int32_t pixelBaseAdjust;
    int32_t pixelSlopeEntropy;
    int32_t pixelBaseEntropy;
};

// The parameters programWdr3Registers starts from, with both pixel bases already
// raised by 255 as it writes them.
Wdr3Parameters programmedParameters();

// ISP_WDR3_STRENGTH: bytes strength, local, global, max gain from the top, each
// field masked to its 8 bits.
uint32_t strengthWord(const Wdr3Parameters& p);
// ISP_WDR3_PIXEL_SLOPE: bytes slope merge, base merge, slope adjust, base adjust.
uint32_t pixelSlopeWord(const Wdr3Parameters& p);
// ISP_WDR3_ENTROPY_SLOPE: slope in bits 10-19, base in bits 0-9.
uint32_t entropySlopeWord(const Wdr3Parameters& p);

struct RegisterWord {
    uint32_t address;
    uint32_t value;
};
constexpr int kProgrammedRegisters = 64;

// The 64 words in ascending address order (0x3534 and 0x3538, the statistics the
// stage writes, are skipped).
std::array<RegisterWord, kProgrammedRegisters> programmedRegisterWords(
    int32_t enable, const Wdr3BlockLayout& layout, const Wdr3Parameters& params,
    const Wdr3Tables& tables);

}  // namespace wdr3
