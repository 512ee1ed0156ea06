// Bayer tone mapping (DrcBayer, 0x3500-0x3610): the 66 WDR3 register words the stage loads
// and, for the earlier build's register print, stores back and logs.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "driver/shared/register_file.h"

namespace algmod::drcbayer {

constexpr int kWdr3RegisterWordCount = 66;
constexpr uint32_t kWdr3BlockBase = 0x3500;

// Word i stands for register 0x3500 + 4 i (0x3500-0x3604).
constexpr uint32_t wdr3WordAddress(int index) { return kWdr3BlockBase + 4u * static_cast<uint32_t>(index); }

// Where word i is loaded from: its own register, except the three double-buffered words
// ISP_WDR3_STRENGTH, ISP_WDR3_PIXEL_SLOPE and ISP_WDR3_ENTROPY_SLOPE (words 5-7), which
// come from their active copies 0x3608-0x3610.
uint32_t wdr3SourceAddress(int index);

// Hardware name of word i as the stage holds it ("ISP_WDR3_CTRL", "ISP_WDR3_STRENGTH_SHD",
// ..., "ISP_WDR3_SHIFT_1"); "" outside 0..65.
const char* wdr3WordName(int index);

using Wdr3RegisterWords = std::array<uint32_t, kWdr3RegisterWordCount>;

// decodeRegisters of both builds: the 66 whole words, in block order.
Wdr3RegisterWords loadWdr3RegisterWords(const globalRegiVari& registers);

// Stores word i at 0x3500 + 4 i (straight into the record, no side effect) and appends
// the register-log line "0 %08x  %08x \n" of each, 0x3500 to 0x3604 in ascending order;
// a null log writes no line.
void storeWdr3RegisterWords(globalRegiVari& registers, const Wdr3RegisterWords& words, std::FILE* registerLog);

}  // namespace algmod::drcbayer
