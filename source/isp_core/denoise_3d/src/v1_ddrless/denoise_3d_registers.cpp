// 3-D temporal denoise (Denoise3D, 0x3700-0x3750): register words and their fields.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_registers.h"

#include "isp_core/common/stage_register_log.h"
#include "vpp_core/fixed_point.h"
#include "vpp_core/logger.h"

namespace algmod::dnr3d {
namespace {

// Moves the stage's settings between the register file and Params through an array of 21 raw
// words. Reading gathers the words from two address ranges into one array ordered by word number;
// decoding unpacks that array, and encoding packs parameters over a copy of it before it is stored
// and logged. Decoding and encoding walk the same two layout tables, so a field moved in a table
// moves in both directions at once.
struct WordField {
    int word;
    unsigned shift;
    unsigned width;
    int32_t Params::*member;
};

// Rows that share a word must not overlap, because encodeParams inserts them one after another and
// a later row would overwrite an earlier one. Fields decode as unsigned, so the width sets the
// range: the 8-bit strength can reach 255, past the full share of 128.
constexpr WordField kFields[] = {
    {kCtrlWord, 0, 1, &Params::enable},
    {kCtrlWord, 1, 1, &Params::dilationEnable},
    {kCtrlWord, 2, 1, &Params::temporalEnable},
    {kCtrlWord, 3, 1, &Params::verticalEnable},
    {kCtrlWord, 4, 1, &Params::horizontalEnable},
    {kStrengthWord, 0, 8, &Params::strength},
    {kStrengthWord, 8, 11, &Params::spatialStrength},
    {kStrengthWord, 19, 11, &Params::temporalStrength},
    {kEdgeHWord, 0, 20, &Params::edgeH},
    {kEdgeHWord, 20, 8, &Params::spatialCurveBlend},
    {kEdgeVWord, 0, 20, &Params::edgeV},
    {kEdgeVWord, 20, 8, &Params::temporalCurveBlend},
    {kRangeSWord, 0, 20, &Params::rangeS},
    {kRangeTWord, 0, 20, &Params::rangeT},
    {kRangeTWord, 20, 5, &Params::motionRadius},
    {kRangeTWord, 25, 5, &Params::rangeTCarried},
    {kMotionWord, 0, 20, &Params::motionGain},
    {kMotionWord, 20, 5, &Params::motionCarried},
    {kDeltaInvWord, 0, 10, &Params::deltaInvT},
    {kDeltaInvWord, 10, 10, &Params::deltaInvV},
    {kDeltaInvWord, 20, 10, &Params::deltaInvH},
};

// Curve point p: word offset and shift. Words 0-4 hold three points each (bits 20-29,
// 10-19, 0-9); word 5 holds the last two in bits 10-19 and 0-9.
struct CurveSlot {
    // Counted from the first word of a curve, so one slot serves both curves. Point 7 is {2, 10}:
    // word 8 + 2 = 10 (0x3728) for the spatial curve and 14 + 2 = 16 (0x3740) for the temporal
    // one, bits 10-19 in both.
    int word;
    unsigned shift;
};
constexpr CurveSlot kCurveSlots[kCurvePoints] = {{0, 20}, {0, 10}, {0, 0}, {1, 20}, {1, 10}, {1, 0},
                                                 {2, 20}, {2, 10}, {2, 0}, {3, 20}, {3, 10}, {3, 0},
                                                 {4, 20}, {4, 10}, {4, 0}, {5, 10}, {5, 0}};
// Matches the 0..1023 range of the curve values; a larger value loses its upper bits in
// insertField.
constexpr unsigned kCurvePointBits = 10;

// Indexed by word number, so the order must follow the Word enum.
constexpr const char* kWordLabels[kRegisterWords] = {
    "ISP_DENOISE3D_CTRL\t\t\t",    "ISP_DENOISE3D_STRENGTH\t\t",  "ISP_DENOISE3D_EDGE_H\t\t\t",
    "ISP_DENOISE3D_EDGE_V\t\t\t",  "ISP_DENOISE3D_RANGE_S\t\t\t", "ISP_DENOISE3D_RANGE_T\t\t\t",
    "ISP_DENOISE3D_MOTION\t\t\t",  "ISP_DENOISE3D_DELTA_INV\t\t", "ISP_DENOISE3D_CURVE_S_0\t\t",
    "ISP_DENOISE3D_CURVE_S_1\t\t", "ISP_DENOISE3D_CURVE_S_2\t\t", "ISP_DENOISE3D_CURVE_S_3\t\t",
    "ISP_DENOISE3D_CURVE_S_4\t\t", "ISP_DENOISE3D_CURVE_S_5\t\t", "ISP_DENOISE3D_CURVE_T_0\t\t",
    "ISP_DENOISE3D_CURVE_T_1\t\t", "ISP_DENOISE3D_CURVE_T_2\t\t", "ISP_DENOISE3D_CURVE_T_3\t\t",
    "ISP_DENOISE3D_CURVE_T_4\t\t", "ISP_DENOISE3D_CURVE_T_5\t\t", "ISP_DENOISE3D_AVERAGE\t\t\t",
};

// Clears the field, then ORs in the value cut to the field. With word 0x64, shift 8, width 11 and
// value 900 (0x384), the mask is 0x7FF00 and the result 0x38464. A width of 32 has its own case
// because shifting a 32-bit one by 32 is undefined.
uint32_t insertField(uint32_t word, unsigned shift, unsigned width, uint32_t value) {
    const uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u) << shift;
    return (word & ~mask) | ((value << shift) & mask);
}

}  // namespace

RegisterWords readRegisterWords(const globalRegiVari& registers) {
    RegisterWords w;
    // Read apart from the loop below because its active copy does not precede the others: the word
    // before 0x3754 is the average at 0x3750.
    w.words[kCtrlWord] = registerBits(registers, ISP_DENOISE3D_CTRL_SHD);
    for (int k = kStrengthWord; k <= kDeltaInvWord; ++k)
        w.words[k] = registerBits(registers, ISP_DENOISE3D_STRENGTH_SHD + 4u * static_cast<uint32_t>(k - kStrengthWord));
    for (int k = kCurveSWord; k <= kAverageWord; ++k) w.words[k] = registerBits(registers, programmedAddress(k));
    return w;
}

void printRegisterWords(const Logger& logger, const RegisterWords& words) {
    if (!logger.isEnabled(LOG_INFO)) return;
    for (int k = 0; k < kRegisterWords; ++k) logger.print(LOG_INFO, "%s    =0x%x", kWordLabels[k], words.words[k]);
}

Params decodeParams(const RegisterWords& words) {
    Params p;
    for (const WordField& f : kFields) p.*(f.member) = static_cast<int32_t>(fixp::field(words.words[f.word], f.shift, f.width));
    for (int i = 0; i < kCurvePoints; ++i) {
        p.spatialCurve[i] = static_cast<int32_t>(
            fixp::field(words.words[kCurveSWord + kCurveSlots[i].word], kCurveSlots[i].shift, kCurvePointBits));
        p.temporalCurve[i] = static_cast<int32_t>(
            fixp::field(words.words[kCurveTWord + kCurveSlots[i].word], kCurveSlots[i].shift, kCurvePointBits));
    }
    // Takes the whole word and is unsigned, so it has no row in kFields, whose member pointers are
    // to int32_t.
    p.frameAverage = words.words[kAverageWord];
    return p;
}

RegisterWords encodeParams(const Params& params, const RegisterWords& asRead) {
    // Starting from the words as read is what preserves bits without a field, such as bits 5-31 of
    // the control word.
    RegisterWords w = asRead;
    for (const WordField& f : kFields)
        w.words[f.word] = insertField(w.words[f.word], f.shift, f.width, static_cast<uint32_t>(params.*(f.member)));
    for (int i = 0; i < kCurvePoints; ++i) {
        // A reference, so the points sharing a word accumulate in it instead of replacing each
        // other.
        uint32_t& s = w.words[kCurveSWord + kCurveSlots[i].word];
        s = insertField(s, kCurveSlots[i].shift, kCurvePointBits, static_cast<uint32_t>(params.spatialCurve[i]));
        uint32_t& t = w.words[kCurveTWord + kCurveSlots[i].word];
        t = insertField(t, kCurveSlots[i].shift, kCurvePointBits, static_cast<uint32_t>(params.temporalCurve[i]));
    }
    w.words[kAverageWord] = params.frameAverage;
    return w;
}

void storeRegisterWords(globalRegiVari& registers, const RegisterWords& words, std::FILE* log) {
    // Words 0-7 go to the programmed addresses, whereas readRegisterWords takes them from the
    // active copies.
    for (int k = 0; k < kRegisterWords; ++k) storeRegister(registers, programmedAddress(k), static_cast<int32_t>(words.words[k]));
    for (int k = 0; k < kRegisterWords; ++k) writeStageRegisterLine(log, programmedAddress(k), words.words[k]);
}

}  // namespace algmod::dnr3d
