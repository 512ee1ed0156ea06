// Sections BLS, AWB_gain, DPCC and Green_Balance: black levels (0x3200-0x3210),
// white-balance gains (0x0538/0x053C), the defect-pixel set-up (0x2900-0x2958) and
// green equilibration.
#include <cstdint>
#include <cstdio>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/tuning_frontend_codes.h"
#include "vpp_core/fixed_point.h"

namespace {

constexpr uint32_t kCompandBlackLevelOnly = 8;  // ISP_COMPAND_CTRL bit 3
// The two modes differ only in bit 0 (5 is binary 101, 4 is 100), so bit 2 stays set when the
// stage is switched off.
constexpr uint32_t kDpccModeOn = 5;
constexpr uint32_t kDpccModeOff = 4;

struct RegisterValue {
    uint32_t address;
    uint32_t value;
};

// The fixed defect detection set-up (ISP_DPCC_OUT_MODE .. ISP_DPCC_RND_OFFS), in
// address order.
constexpr RegisterValue kDpccSetup[] = {
    {0x2904, 0x0003}, {0x2908, 0x0007}, {0x290C, 0x1D1D}, {0x2910, 0x0707}, {0x2914, 0x1F1F},
    {0x2918, 0x0808}, {0x291C, 0x0404}, {0x2920, 0x0403}, {0x2924, 0x0A0A}, {0x2928, 0x2020},
    {0x292C, 0x100C}, {0x2930, 0x1810}, {0x2934, 0x0403}, {0x2938, 0x0808}, {0x293C, 0x0808},
    {0x2940, 0x2020}, {0x2944, 0x0404}, {0x2948, 0x0403}, {0x294C, 0x0806}, {0x2950, 0x0404},
    {0x2954, 0x0A0A}, {0x2958, 0x0FFF},
};

}  // namespace

// stitching_enable must already be set, so the STITCHING reader has to run first. bls_a serves
// twice: as configured, before any limit, it gives stitchingBlackLevel (4096 gives 16), and its
// limited code goes to the first level register.
int readBlsSection(IspSim& sim) {
    selectConfigSection("BLS");
    static const char* const kKeys[4] = {"bls_a", "bls_b", "bls_c", "bls_d"};
    int32_t levels[4];
    for (int i = 0; i < 4; ++i) levels[i] = getConfigInt(kKeys[i], 0);
    // The stitching stage works on 8 bits fewer than the companding stage.
    stitchingBlackLevel = fixp::floorShift(levels[0], 8);

    writeRegisterLogged(&sim, reg::ISP_COMPAND_CTRL, kCompandBlackLevelOnly);
    // With stitching_enable 1 the conditional skips limitConfigInteger, so an out-of-range level
    // is neither limited nor reported here; the register gets 0.
    for (int i = 0; i < 4; ++i) {
        // Stitched data carries no black level (the stitching takes bls_a as given).
        const int32_t code =
            stitching_enable == 1
                ? 0
                : tuning::blackLevelCode(limitConfigInteger(kKeys[i], levels[i], tuning::kBlackLevelLowest,
                                                            tuning::kBlackLevelHighest));
        // The level registers lie 4 bytes apart: bls_d (i = 3) goes to ISP_COMPAND_BLS_A + 12.
        writeRegisterLogged(&sim, reg::ISP_COMPAND_BLS_A + 4u * i, static_cast<uint32_t>(code));
    }
    return 0;
}

int readAwbGainSection(IspSim& sim) {
    selectConfigSection("AWB_gain");
    const auto gain = [](const char* key, double defaultValue) {
        return getConfigNumberWithin(key, defaultValue, 0.0, tuning::kAwbGainMax);
    };
    // awb_gain_g has no register of its own here; it is only the default of the two green keys, so
    // it must be read before them. With awb_gain_g 1.5 and awb_gain_gr 1.2, green-red is 1.2 and
    // green-blue is 1.5.
    const double green = gain("awb_gain_g", 1.0);
    const double greenBlue = gain("awb_gain_gb", green);
    const double greenRed = gain("awb_gain_gr", green);
    const double red = gain("awb_gain_r", 1.0);
    const double blue = gain("awb_gain_b", 1.0);
    // Argument order decides the field: green-red and red go first, green-blue and blue second.
    // Swapping a pair would exchange the two channels.
    writeRegisterLogged(&sim, reg::ISP64_AWB_GAIN_GAIN_G,
                        tuning::awbGainWord(tuning::awbGainCode(greenRed), tuning::awbGainCode(greenBlue)));
    writeRegisterLogged(&sim, reg::ISP64_AWB_GAIN_GAIN_RB,
                        tuning::awbGainWord(tuning::awbGainCode(red), tuning::awbGainCode(blue)));
    return 0;
}

int readDpccSection(IspSim& sim) {
    selectConfigSection("DPCC");
    // Only the value 1 turns the mode on; an absent key counts as 1, and a value such as 2 selects
    // the off mode.
    if (getConfigInt("dpcc_enable", 1) == 1) {
        std::printf("DPC mode on\n\n");
        writeRegisterLogged(&sim, reg::ISP_DPCC_MODE, kDpccModeOn);
    } else {
        std::printf("DPC mode off\n\n");
        writeRegisterLogged(&sim, reg::ISP_DPCC_MODE, kDpccModeOff);
    }
    // The detection set-up is written in both modes. The table starts at 0x2904, after the mode
    // register, so it does not overwrite the mode chosen above.
    for (const RegisterValue& r : kDpccSetup) writeRegisterLogged(&sim, r.address, r.value);
    return 0;
}

int readGreenBalanceSection(IspSim&) {
    selectConfigSection("Green_Balance");
    green_balance_enable = getConfigInt("green_balance_enable", 0);
    green_balance_thr = tuning::narrowToFloat(getConfigDouble("green_balance_thr", 0.5));
    return 0;
}
