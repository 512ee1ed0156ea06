// Bayer tone mapping (DrcBayer, 0x3500-0x3610): the 66 WDR3 register words.
#include "isp_core/drc_bayer/src/shared/wdr3_register_words.h"

#include "driver/shared/register_map.h"
#include "isp_core/common/stage_register_log.h"

namespace algmod::drcbayer {
namespace {

// Moves the 66 WDR3 words between the register record and a plain array, and puts a name to each
// index. One index serves the name table, the load and the store, but the addresses differ:
// loading goes through wdr3SourceAddress, which sends three words to their active copies, while
// storing and logging use wdr3WordAddress alone. The order of the name table must therefore follow
// the register order.
constexpr const char* kWordNames[kWdr3RegisterWordCount] = {
    "ISP_WDR3_CTRL",                "ISP_WDR3_SHFIT",               "ISP_WDR3_BLOCK_SIZE",
    "ISP_WDR3_BLOCK_AREA_FACTOR",   "ISP_WDR3_VALUE_WEIGHT",        "ISP_WDR3_STRENGTH_SHD",
    "ISP_WDR3_PIXEL_SLOPE_SHD",     "ISP_WDR3_ENTROPY_SLOPE_SHD",   "ISP_WDR3_SIGMA_WIDTH",
    "ISP_WDR3_SIGMA_HEIGHT",        "ISP_WDR3_SIGMA_VALUE",         "ISP_WDR3_BLOCK_FLAG_WIDTH",
    "ISP_WDR3_BLOCK_FLAG_HEIGHT",   "ISP_WDR3_FRAME_AVERAGE",       "ISP_WDR3_FRAME_STD",
    "ISP_WDR3_HISTOGRAM_0",         "ISP_WDR3_HISTOGRAM_1",         "ISP_WDR3_HISTOGRAM_2",
    "ISP_WDR3_HISTOGRAM_3",         "ISP_WDR3_HISTOGRAM_4",         "ISP_WDR3_ENTROPY_0",
    "ISP_WDR3_ENTROPY_1",           "ISP_WDR3_ENTROPY_2",           "ISP_WDR3_ENTROPY_3",
    "ISP_WDR3_ENTROPY_4",           "ISP_WDR3_GAMMA_PRE_0",         "ISP_WDR3_GAMMA_PRE_1",
    "ISP_WDR3_GAMMA_PRE_2",         "ISP_WDR3_GAMMA_PRE_3",         "ISP_WDR3_GAMMA_PRE_4",
    "ISP_WDR3_GAMMA_UP_0",          "ISP_WDR3_GAMMA_UP_1",          "ISP_WDR3_GAMMA_UP_2",
    "ISP_WDR3_GAMMA_UP_3",          "ISP_WDR3_GAMMA_UP_4",          "ISP_WDR3_GAMMA_DOWN_0",
    "ISP_WDR3_GAMMA_DOWN_1",        "ISP_WDR3_GAMMA_DOWN_2",        "ISP_WDR3_GAMMA_DOWN_3",
    "ISP_WDR3_GAMMA_DOWN_4",        "ISP_WDR3_DISTANCE_WEIGHT_0",   "ISP_WDR3_DISTANCE_WEIGHT_1",
    "ISP_WDR3_DISTANCE_WEIGHT_2",   "ISP_WDR3_DISTANCE_WEIGHT_3",   "ISP_WDR3_DISTANCE_WEIGHT_4",
    "ISP_WDR3_DIFFERENCE_WEIGHT_0", "ISP_WDR3_DIFFERENCE_WEIGHT_1", "ISP_WDR3_DIFFERENCE_WEIGHT_2",
    "ISP_WDR3_DIFFERENCE_WEIGHT_3", "ISP_WDR3_DIFFERENCE_WEIGHT_4", "ISP_WDR3_INVERT_CURVE_0",
    "ISP_WDR3_INVERT_CURVE_1",      "ISP_WDR3_INVERT_CURVE_2",      "ISP_WDR3_INVERT_CURVE_3",
    "ISP_WDR3_INVERT_CURVE_4",      "ISP_WDR3_INVERT_CURVE_5",      "ISP_WDR3_INVERT_CURVE_6",
    "ISP_WDR3_INVERT_LINEAR_0",     "ISP_WDR3_INVERT_LINEAR_1",     "ISP_WDR3_INVERT_LINEAR_2",
    "ISP_WDR3_INVERT_LINEAR_3",     "ISP_WDR3_INVERT_LINEAR_4",     "ISP_WDR3_INVERT_LINEAR_5",
    "ISP_WDR3_INVERT_LINEAR_6",     "ISP_WDR3_SHIFT_0",             "ISP_WDR3_SHIFT_1",
};

// Words 5 to 7 are registers 0x3514 to 0x351C; the two constants together bound the range that
// wdr3SourceAddress redirects.
constexpr int kFirstActiveCopyWord = 5;  // ISP_WDR3_STRENGTH
constexpr int kActiveCopyWords = 3;

}  // namespace

uint32_t wdr3SourceAddress(int index) {
    // Index 6 reads 0x3608 + 4 x (6 - 5) = 0x360C instead of 0x3518. This needs the three copies
    // to lie in the same order as the words.
    if (index >= kFirstActiveCopyWord && index < kFirstActiveCopyWord + kActiveCopyWords)
        return reg::ISP_WDR3_STRENGTH_SHD + 4u * static_cast<uint32_t>(index - kFirstActiveCopyWord);
    return wdr3WordAddress(index);
}

// The range check covers negative indices as well, so no index reads outside the table and the
// result is never null.
const char* wdr3WordName(int index) {
    return index >= 0 && index < kWdr3RegisterWordCount ? kWordNames[index] : "";
}

Wdr3RegisterWords loadWdr3RegisterWords(const globalRegiVari& registers) {
    Wdr3RegisterWords words{};
    for (int i = 0; i < kWdr3RegisterWordCount; ++i) words[i] = registerBits(registers, wdr3SourceAddress(i));
    return words;
}

// Words 5 to 7 go to their own registers and not to the active copies, so a load straight after
// this store still returns the copies' values for them.
void storeWdr3RegisterWords(globalRegiVari& registers, const Wdr3RegisterWords& words, std::FILE* registerLog) {
    for (int i = 0; i < kWdr3RegisterWordCount; ++i) {
        storeRegister(registers, wdr3WordAddress(i), static_cast<int32_t>(words[i]));
        writeStageRegisterLine(registerLog, wdr3WordAddress(i), words[i]);
    }
}

}  // namespace algmod::drcbayer
