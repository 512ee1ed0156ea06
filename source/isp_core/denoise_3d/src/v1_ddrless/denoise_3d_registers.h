// 3-D temporal denoise (Denoise3D): the 21 register words 0x3700-0x3750, where the stage
// reads them (the control word and the seven after it from their active copies 0x3774 and
// 0x3754-0x376C, the curves and the average from the programmed words), their printed
// names, and the field layout that decodes them into parameters and encodes parameters back.
#pragma once

#include <cstdint>
#include <cstdio>

#include "driver/shared/register_file.h"
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"

class Logger;

namespace algmod::dnr3d {

constexpr uint32_t ISP_DENOISE3D_CTRL = 0x3700;
constexpr uint32_t ISP_DENOISE3D_STRENGTH = 0x3704;
constexpr uint32_t ISP_DENOISE3D_EDGE_H = 0x3708;
constexpr uint32_t ISP_DENOISE3D_EDGE_V = 0x370C;
constexpr uint32_t ISP_DENOISE3D_RANGE_S = 0x3710;
constexpr uint32_t ISP_DENOISE3D_RANGE_T = 0x3714;
constexpr uint32_t ISP_DENOISE3D_MOTION = 0x3718;
constexpr uint32_t ISP_DENOISE3D_DELTA_INV = 0x371C;
constexpr uint32_t ISP_DENOISE3D_CURVE_S_0 = 0x3720;  // six words, to 0x3734
constexpr uint32_t ISP_DENOISE3D_CURVE_T_0 = 0x3738;  // six words, to 0x374C
constexpr uint32_t ISP_DENOISE3D_AVERAGE = 0x3750;
constexpr uint32_t ISP_DENOISE3D_STRENGTH_SHD = 0x3754;  // active copies of 0x3704-0x371C, to 0x376C
constexpr uint32_t ISP_DENOISE3D_CTRL_SHD = 0x3774;

// Word k is register 0x3700 + 4 k: 0 control, 1-7 strength .. delta_inv, 8-13 spatial
// curve, 14-19 temporal curve, 20 average.
constexpr int kRegisterWords = 21;
enum Word : int {
    kCtrlWord = 0,
    kStrengthWord = 1,
    kEdgeHWord = 2,
    kEdgeVWord = 3,
    kRangeSWord = 4,
    kRangeTWord = 5,
    kMotionWord = 6,
    kDeltaInvWord = 7,
    kCurveSWord = 8,
    kCurveTWord = 14,
    kAverageWord = 20,
};

struct RegisterWords {
    uint32_t words[kRegisterWords] = {};
};

constexpr uint32_t programmedAddress(int word) { return ISP_DENOISE3D_CTRL + 4u * static_cast<uint32_t>(word); }

// The 21 words as the stage reads them.
RegisterWords readRegisterWords(const globalRegiVari& registers);

// The INFO lines "ISP_DENOISE3D_CTRL\t\t\t    =0x%x" ... "ISP_DENOISE3D_AVERAGE\t\t\t    =0x%x".
void printRegisterWords(const Logger& logger, const RegisterWords& words);

// Every parameter from its field (register mode).
Params decodeParams(const RegisterWords& words);

// Every parameter inserted into its field, cut to the field's width; bits outside the
// fields keep their value.
RegisterWords encodeParams(const Params& params, const RegisterWords& asRead);

// Stores the words into the programmed registers 0x3700-0x3750 and appends the register-log
// lines "0 %08x  %08x \n" in address order (none for a null log).
void storeRegisterWords(globalRegiVari& registers, const RegisterWords& words, std::FILE* log);

}  // namespace algmod::dnr3d
