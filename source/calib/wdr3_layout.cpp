// WDR3 firmware block layout and register words.
#include "calib/wdr3_layout.h"

#include <cstdio>

namespace wdr3 {

namespace {

// Turns an acquisition size into a grid of 32 x 32 blocks and packs that grid, the parameters and
// the lookup tables into address and value pairs. The functions keep no state and touch no
// register: the caller computes a layout, obtains parameters and passes both with the tables to
// programmedRegisterWords. The three word functions are separate so that a later strength update
// packs its fields exactly as the first programming did.
constexpr int32_t kOneSquareUnit = 1048576;  // 2^20: area and sigma factors
constexpr uint32_t kLuminanceShift = 7;
constexpr uint32_t kOutputShift = 0;
constexpr uint32_t kSigmaValue = 1025;
// Weights of the four samples of a 2 x 2 cell sorted by value, largest first.
constexpr uint32_t kSampleWeights[4] = {16, 5, 5, 6};

// The case for 32 bits is needed because shifting a 32-bit value by 32 is undefined in C++.
constexpr uint32_t mask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }
// Keeps the low bits of the two's complement value without saturating: in an 8-bit field 256
// becomes 0 and -1 becomes 255. Callers must bring values into range first.
constexpr uint32_t put(int32_t value, uint32_t shift, uint32_t bits) {
    return (static_cast<uint32_t>(value) & mask(bits)) << shift;
}

// Three entries per register from bit (2 * width) down; the last register of a
// 14-entry table holds the two remaining entries at bits width and 0.
void appendTriples(std::array<RegisterWord, kProgrammedRegisters>& words, int& n, uint32_t address,
                   const Lut& lut, uint32_t width) {
    // Four registers take entries 0 to 11 and the fifth takes 12 and 13. With the histogram table
    // and width 10, the first word is 0 << 20 | 4 << 10 | 8 = 4104.
    for (int j = 0; j < 4; ++j, address += 4) {
        words[n++] = {address, put(lut[3 * j], 2 * width, width) | put(lut[3 * j + 1], width, width) |
                                   put(lut[3 * j + 2], 0, width)};
    }
    words[n++] = {address, put(lut[12], width, width) | put(lut[13], 0, width)};
}

// Two 12-bit entries per register, the even one in bits 12-23.
void appendPairs(std::array<RegisterWord, kProgrammedRegisters>& words, int& n, uint32_t address,
                 const Lut& lut) {
    for (int j = 0; j < 7; ++j, address += 4) {
        words[n++] = {address, put(lut[2 * j], 12, 12) | put(lut[2 * j + 1], 0, 12)};
    }
}

}  // namespace

// For 1920 x 1080 the blocks are 60 x 33 with 0 columns and 24 rows left over, so heightFlags is
// 0x00FFFFFF. The factors truncate: areaFactor is 1048576 / 1980 = 529, sigmaWidth 17476 and
// sigmaHeight 31775.
bool computeBlockLayout(uint32_t width, uint32_t height, Wdr3BlockLayout* layout) {
    if (width < kMinimumAcquisition || height < kMinimumAcquisition) return false;
    Wdr3BlockLayout l{};
    l.width = width;
    l.height = height;
    l.blockWidth = static_cast<int32_t>(width >> 5);
    l.blockHeight = static_cast<int32_t>(height >> 5);
    l.widthLeft = static_cast<int32_t>(width - 32u * static_cast<uint32_t>(l.blockWidth));
    l.heightLeft = static_cast<int32_t>(height - 32u * static_cast<uint32_t>(l.blockHeight));
    // The remainder is at most 31, so the flags fill from bit 0 upwards and the last column never
    // gets an extra pixel.
    l.widthFlags = mask(static_cast<uint32_t>(l.widthLeft));
    l.heightFlags = mask(static_cast<uint32_t>(l.heightLeft));
    // Widened to 64 bits before multiplying, because the product of two large block sizes can
    // exceed 32 bits.
    const int64_t area = static_cast<int64_t>(l.blockWidth) * l.blockHeight;
    l.areaFactor = static_cast<int32_t>(kOneSquareUnit / area);
    l.sigmaWidth = kOneSquareUnit / l.blockWidth;
    l.sigmaHeight = kOneSquareUnit / l.blockHeight;
    *layout = l;
    return true;
}

std::string blockLayoutReport(const Wdr3BlockLayout& l) {
    std::string out;
    char line[200];
    std::snprintf(line, sizeof line,
                  "\nwidth:%d, height:%d, block_width:%d, block_height:%d, width left:%d, height left:%d\n",
                  static_cast<int>(l.width), static_cast<int>(l.height), l.blockWidth, l.blockHeight,
                  l.widthLeft, l.heightLeft);
    out += line;
    out += "\n\block configuration\n";  // quirk: the second character is a backspace
    std::string flagRow;
    uint64_t rowWidth = 0;
    // The row text is the same for each block row, so it is built once. The sum rebuilds the width
    // as 32 * blockWidth plus the set flags, which the loop below compares with the real width.
    for (int c = 0; c < kBlocksPerSide; ++c) {
        const uint32_t flag = (l.widthFlags >> c) & 1u;
        flagRow += flag ? "1,  " : "0,  ";
        rowWidth += static_cast<uint64_t>(l.blockWidth) + flag;
    }
    uint64_t columnHeight = 0;
    for (int r = 0; r < kBlocksPerSide; ++r) {
        const uint32_t flag = (l.heightFlags >> r) & 1u;
        out += flagRow;
        out += flag ? "  2\n" : "\n";
        if (rowWidth != l.width) out += "wrong width flag!\n";
        columnHeight += static_cast<uint64_t>(l.blockHeight) + flag;
    }
    // For a height of 1080 the sum is 32 * 33 + 24 = 1080, so no message is added.
    if (columnHeight != l.height) out += "wrong height flag!\n";
    return out;
}

Wdr3Parameters programmedParameters() {
    Wdr3Parameters p{};
    p.strength = 128;
    p.maxGain = 16;
    p.globalStrength = 128;
    p.localStrength = 128;
    p.pixelSlopeMerge = 128;
    // 255 is the largest value the 8-bit field holds; a base of 1 raised the same way would be 256
    // and be packed as 0.
    p.pixelBaseMerge = 0 + 255;
    p.pixelSlopeAdjust = 128;
    p.pixelBaseAdjust = 0 + 255;
    p.pixelSlopeEntropy = 204;
    p.pixelBaseEntropy = 716;
    return p;
}

uint32_t strengthWord(const Wdr3Parameters& p) {
    // The byte order differs from the order of the struct's members. The defaults give 0x80808010.
    return put(p.strength, 24, 8) | put(p.localStrength, 16, 8) | put(p.globalStrength, 8, 8) |
           put(p.maxGain, 0, 8);
}

uint32_t pixelSlopeWord(const Wdr3Parameters& p) {
    return put(p.pixelSlopeMerge, 24, 8) | put(p.pixelBaseMerge, 16, 8) | put(p.pixelSlopeAdjust, 8, 8) |
           put(p.pixelBaseAdjust, 0, 8);
}

uint32_t entropySlopeWord(const Wdr3Parameters& p) {
    // The defaults 204 and 716 give 204 << 10 | 716 = 0x332CC.
    return put(p.pixelSlopeEntropy, 10, 10) | put(p.pixelBaseEntropy, 0, 10);
}

// The appended words must number exactly kProgrammedRegisters, as n is not checked against the
// array: 13 single words, 7 tables of 5, 2 tables of 7 and 2 shift words make 64. Adding a
// register means raising that constant too.
std::array<RegisterWord, kProgrammedRegisters> programmedRegisterWords(
    int32_t enable, const Wdr3BlockLayout& l, const Wdr3Parameters& p, const Wdr3Tables& t) {
    std::array<RegisterWord, kProgrammedRegisters> words{};
    int n = 0;
    words[n++] = {0x3500, static_cast<uint32_t>(enable)};
    words[n++] = {0x3504, put(kOutputShift, 6, 6) | put(kLuminanceShift, 0, 6)};
    words[n++] = {0x3508, put(l.blockHeight, 9, 9) | put(l.blockWidth, 0, 9)};
    words[n++] = {0x350C, put(l.areaFactor, 0, 20)};
    // The largest sample's weight sits in the lowest bits. The four weights add up to 32.
    words[n++] = {0x3510, put(kSampleWeights[0], 0, 5) | put(kSampleWeights[1], 5, 5) |
                              put(kSampleWeights[2], 10, 5) | put(kSampleWeights[3], 15, 5)};
    words[n++] = {0x3514, strengthWord(p)};
    words[n++] = {0x3518, pixelSlopeWord(p)};
    words[n++] = {0x351C, entropySlopeWord(p)};
    words[n++] = {0x3520, put(l.sigmaWidth, 0, 20)};
    words[n++] = {0x3524, put(l.sigmaHeight, 0, 20)};
    words[n++] = {0x3528, put(kSigmaValue, 0, 20)};
    words[n++] = {0x352C, l.widthFlags};
    words[n++] = {0x3530, l.heightFlags};
    // The field width follows each table's largest value: 10 bits for 1023, 9 for the entropy peak
    // of 377, and 7 for the weights, because 64 does not fit in 6.
    appendTriples(words, n, 0x353C, t.histogram, 10);
    appendTriples(words, n, 0x3550, t.entropy, 9);
    appendTriples(words, n, 0x3564, t.gammaPre, 10);
    appendTriples(words, n, 0x3578, t.gammaUp, 10);
    appendTriples(words, n, 0x358C, t.gammaDown, 10);
    appendTriples(words, n, 0x35A0, t.distanceWeight, 7);
    appendTriples(words, n, 0x35B4, t.differenceWeight, 7);
    appendPairs(words, n, 0x35C8, t.invertCurve);
    appendPairs(words, n, 0x35E4, t.invertLinear);
    uint32_t shift0 = 0;
    // Entry 0 lands in the top four bits, so the first eight shifts read in order as 0x02234555;
    // the remaining six give 0x00667788.
    for (int k = 0; k < 8; ++k) shift0 |= put(t.shift[k], 28 - 4 * k, 4);
    uint32_t shift1 = 0;
    for (int k = 8; k < kLutPoints; ++k) shift1 |= put(t.shift[k], 20 - 4 * (k - 8), 4);
    words[n++] = {0x3600, shift0};
    words[n++] = {0x3604, shift1};
    return words;
}

}  // namespace wdr3
