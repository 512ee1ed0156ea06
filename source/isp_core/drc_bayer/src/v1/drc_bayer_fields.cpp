// Earlier Bayer tone mapping (DrcBayer): the WDR3 register fields.
#include "isp_core/drc_bayer/src/v1/drc_bayer_fields.h"

#include <algorithm>

namespace algmod::v1 {
namespace {

using drcbayer::Wdr3RegisterWords;

// A scalar field: word index, lowest bit, width, and what is added when decoding.
struct ScalarField {
    int word;
    int shift;
    int bits;
    int32_t offset;
    int32_t Wdr3StageParams::*member;
};
const ScalarField kScalarFields[] = {
    {0, 0, 1, 0, &Wdr3StageParams::enable},
    {1, 0, 6, 0, &Wdr3StageParams::luminanceShift},
    {1, 6, 6, 0, &Wdr3StageParams::outputShift},
    {2, 0, 9, 0, &Wdr3StageParams::blockWidth},
    {2, 9, 9, 0, &Wdr3StageParams::blockHeight},
    {3, 0, 20, 0, &Wdr3StageParams::areaFactor},
    {5, 0, 8, 0, &Wdr3StageParams::maxGain},
    {5, 8, 8, 0, &Wdr3StageParams::globalStrength},
    {5, 16, 8, 0, &Wdr3StageParams::localStrength},
    {5, 24, 8, 0, &Wdr3StageParams::strength},
    {6, 0, 8, -kPixelBaseOffset, &Wdr3StageParams::baseAdjust},
    {6, 8, 8, 0, &Wdr3StageParams::slopeAdjust},
    {6, 16, 8, -kPixelBaseOffset, &Wdr3StageParams::baseMerge},
    {6, 24, 8, 0, &Wdr3StageParams::slopeMerge},
    {7, 0, 10, 0, &Wdr3StageParams::baseEntropy},
    {7, 10, 10, 0, &Wdr3StageParams::slopeEntropy},
    {8, 0, 20, 0, &Wdr3StageParams::sigmaWidth},
    {9, 0, 20, 0, &Wdr3StageParams::sigmaHeight},
    {10, 0, 20, 0, &Wdr3StageParams::sigmaValue},
};
constexpr int kWeightWord = 4, kWeightBits = 5;
constexpr int kWidthFlagWord = 11, kHeightFlagWord = 12;
constexpr int kStatisticsWords[] = {13, 14};  // ISP_WDR3_FRAME_AVERAGE, ISP_WDR3_FRAME_STD

// Weight i (largest sample first) in its 5-bit field of ISP_WDR3_VALUE_WEIGHT. (Written
// out rather than looped: GCC 12's bounds sanitizer miscompiles that loop here.)
constexpr uint32_t weightField(int32_t weight, int i) {
    return (static_cast<uint32_t>(weight) & ((1u << kWeightBits) - 1u)) << (kWeightBits * i);
}

// A table of 14 entries packed `perWord` to a word from the top of the used bits down: a
// word holding g entries has entry j of them at bit (g - 1 - j) x bits.
struct TableField {
    int firstWord;
    int perWord;
    int bits;
    Wdr3Lut Wdr3StageParams::*member;
};
const TableField kTableFields[] = {
    {15, 3, 10, &Wdr3StageParams::histogram},  {20, 3, 9, &Wdr3StageParams::entropy},
    {25, 3, 10, &Wdr3StageParams::gammaPre},   {30, 3, 10, &Wdr3StageParams::gammaUp},
    {35, 3, 10, &Wdr3StageParams::gammaDown},  {40, 3, 7, &Wdr3StageParams::distance},
    {45, 3, 7, &Wdr3StageParams::difference},  {50, 2, 12, &Wdr3StageParams::invertCurve},
    {57, 2, 12, &Wdr3StageParams::invertLinear}, {64, 8, 4, &Wdr3StageParams::shift},
};

constexpr uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

// Word index and bit position of entry k of a table.
struct Slot {
    int word;
    int shift;
};
Slot tableSlot(const TableField& f, int k) {
    const int group = k / f.perWord, j = k % f.perWord;
    const int inWord = std::min(f.perWord, kWdr3Points - group * f.perWord);
    return {f.firstWord + group, (inWord - 1 - j) * f.bits};
}

}  // namespace

Wdr3StageParams decodeWdr3Params(const Wdr3RegisterWords& words) {
    Wdr3StageParams p;
    for (const ScalarField& f : kScalarFields)
        p.*f.member = static_cast<int32_t>((words[f.word] >> f.shift) & mask(f.bits)) + f.offset;
    for (int i = 0; i < 4; ++i) p.weights[i] = static_cast<int32_t>((words[kWeightWord] >> (kWeightBits * i)) & mask(kWeightBits));
    for (int i = 0; i < drcbayer::kBlocksPerSide; ++i) {
        p.widthFlags[i] = static_cast<int32_t>((words[kWidthFlagWord] >> i) & 1u);
        p.heightFlags[i] = static_cast<int32_t>((words[kHeightFlagWord] >> i) & 1u);
    }
    for (const TableField& f : kTableFields) {
        Wdr3Lut& table = p.*f.member;
        for (int k = 0; k < kWdr3Points; ++k) {
            const Slot s = tableSlot(f, k);
            table[k] = static_cast<int32_t>((words[s.word] >> s.shift) & mask(f.bits));
        }
    }
    return p;
}

Wdr3RegisterWords encodeWdr3Params(const Wdr3StageParams& p, const Wdr3RegisterWords& statistics) {
    Wdr3RegisterWords words{};
    for (const ScalarField& f : kScalarFields)
        words[f.word] |= (static_cast<uint32_t>(p.*f.member - f.offset) & mask(f.bits)) << f.shift;
    words[kWeightWord] = weightField(p.weights[0], 0) | weightField(p.weights[1], 1) | weightField(p.weights[2], 2) |
                         weightField(p.weights[3], 3);
    for (int i = 0; i < drcbayer::kBlocksPerSide; ++i) {
        words[kWidthFlagWord] |= (static_cast<uint32_t>(p.widthFlags[i]) & 1u) << i;
        words[kHeightFlagWord] |= (static_cast<uint32_t>(p.heightFlags[i]) & 1u) << i;
    }
    for (const int w : kStatisticsWords) words[w] = statistics[w];
    for (const TableField& f : kTableFields) {
        const Wdr3Lut& table = p.*f.member;
        for (int k = 0; k < kWdr3Points; ++k) {
            const Slot s = tableSlot(f, k);
            words[s.word] |= (static_cast<uint32_t>(table[k]) & mask(f.bits)) << s.shift;
        }
    }
    return words;
}

}  // namespace algmod::v1
