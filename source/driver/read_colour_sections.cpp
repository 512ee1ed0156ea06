// Sections CCM, GAMMA, CPROC, CNR and CNR2: colour correction (0x05D0-0x05F0,
// 0x0648-0x0650), output gamma (0x05F8-0x0638), colour-space matrix and colour
// processing (0x0570-0x0590, 0x0400, 0x0800-0x0810) and the chroma noise thresholds
// (0x0658, 0x065C).
#include <cstdint>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/tuning_colour_codes.h"
#include "driver/tuning_register_writes.h"

namespace {

// Full-range RGB to YCbCr: 9-bit two's complement, 7 fractional bits (0.297, 0.586,
// 0.117, -0.172, -0.328, 0.5, 0.5, -0.422, -0.078).
constexpr uint32_t kColourSpaceMatrix[9] = {38, 75, 15, 490, 470, 64, 64, 458, 502};
constexpr uint32_t kFullRangeLumaChroma = 0x6000;  // ISP_CTRL bits 13-14
constexpr uint32_t kCprocFixedModes = 0x0E;        // ISP_CPROC_CTRL bits 1-3
// ISP_CTRL as colour processing leaves it: bits 0-2, 4, 7, 11, 13, 14, 17 (no bit 9).
constexpr uint32_t kCprocControlWord = 0x26897;
constexpr uint32_t kLowByte = 0xFF;

}  // namespace

// Reads and converts all twelve keys before deciding whether to write, so the keys are looked up
// even when the registers are left alone. Both outcomes return 0.
int readCcmSection(IspSim& sim) {
    selectConfigSection("CCM");
    static const char* const kCoefficientKeys[9] = {"cc_coeff0", "cc_coeff1", "cc_coeff2",
                                                    "cc_coeff3", "cc_coeff4", "cc_coeff5",
                                                    "cc_coeff6", "cc_coeff7", "cc_coeff8"};
    int32_t coefficients[9];
    for (int k = 0; k < 9; ++k) {
        const double identity = (k % 4 == 0) ? 1.0 : 0.0;  // coefficients 0, 4 and 8
        coefficients[k] = tuning::ccmCoefficientCode(getConfigNumberWithin(
            kCoefficientKeys[k], identity, tuning::kCcmCoefficientLowest, tuning::kCcmCoefficientHighest));
    }
    static const char* const kOffsetKeys[3] = {"cc_offset_r", "cc_offset_g", "cc_offset_b"};
    int32_t offsets[3];
    for (int k = 0; k < 3; ++k) {
        // The truncation comes before the clamp: beyond 32 bits it is undefined.
        const double offset = getConfigDoubleWhere(kOffsetKeys[k], 0.0, tuning::fitsInt32,
                                                   "its register conversion trunc(offset) needs an offset within "
                                                   "-2147483648..2147483647");
        // Two limits apply in turn: the read above demands an offset that fits 32 bits, and this
        // step narrows it to the range of the register code before the conversion.
        offsets[k] = tuning::ccmOffsetCode(
            limitConfigNumber(kOffsetKeys[k], offset, tuning::kCcmOffsetLowest, tuning::kCcmOffsetHighest));
    }

    // With a calibrated sensor the white-balance firmware owns the matrix.
    if (sensor_type != 0 && !(sensor_type == 1 && cc_enable == 0)) return 0;
    // Reached with sensor_type 0, or with sensor_type 1 while cc_enable is 0. The coefficient
    // registers lie 4 bytes apart, so k = 8 lands 32 bytes after the first.
    for (int k = 0; k < 9; ++k) {
        writeRegisterLogged(&sim, reg::COL_CORR_COEFF0 + 4u * k, static_cast<uint32_t>(coefficients[k]));
    }
    // A negative code becomes its 32-bit two's complement in the cast, for instance -1 as
    // 0xFFFFFFFF.
    writeRegisterLogged(&sim, reg::COL_CORR_OFFSET_R, static_cast<uint32_t>(offsets[0]));
    writeRegisterLogged(&sim, reg::COL_CORR_OFFSET_G, static_cast<uint32_t>(offsets[1]));
    writeRegisterLogged(&sim, reg::COL_CORR_OFFSET_B, static_cast<uint32_t>(offsets[2]));
    return 0;
}

// The curve is computed once from gamma_value and written point by point to consecutive registers.
// The default 1.0 makes the exponent 1, a straight line; 2.0 would make it 0.5 and lift the dark
// values.
int readGammaSection(IspSim& sim) {
    selectConfigSection("GAMMA");
    const auto curve = tuning::gammaCurve(getConfigDoubleWhere(
        "gamma_value", 1.0, tuning::isUsableGamma,
        "must be a finite number above 0 (the output curve is x to the power 1 / gamma_value)"));
    for (int k = 0; k < tuning::kGammaPoints; ++k) {
        writeRegisterLogged(&sim, reg::ISP64_GAMMA_OUT_Y0 + 4u * k, static_cast<uint32_t>(curve[k]));
    }
    return 0;
}

// The matrix and the fixed mode bits do not depend on the configuration, so they are written
// before the section is selected. The keys then decide the enable bit and the four adjustment
// codes.
int readCprocSection(IspSim& sim) {
    for (int k = 0; k < 9; ++k) writeRegisterLogged(&sim, reg::CSM_COEFF0 + 4u * k, kColourSpaceMatrix[k]);
    tuning::orRegisterLogged(sim, reg::ISP_CTRL, kFullRangeLumaChroma);
    tuning::orRegisterLogged(sim, reg::ISP_CPROC_CTRL, kCprocFixedModes);

    selectConfigSection("CPROC");
    const int enable = getConfigInt("cproc_enable", 0);
    // Bit 0 is cleared from the register's present value and the key is ORed in, so the mode bits
    // set just above survive: 0x0E with cproc_enable 1 becomes 0x0F. This relies on those bits
    // being written first. The key is not masked; 0 and 1 touch bit 0 alone.
    writeRegisterLogged(&sim, reg::ISP_CPROC_CTRL,
                        static_cast<uint32_t>(enable) | (tuning::currentRegister(sim, reg::ISP_CPROC_CTRL) & ~1u));
    const int32_t contrast =
        tuning::cprocGainCode(getConfigNumberWithin("contrast", 1.0, 0.0, tuning::kCprocGainMax));
    const int32_t saturation =
        tuning::cprocGainCode(getConfigNumberWithin("saturation", 1.0, 0.0, tuning::kCprocGainMax));
    const int32_t brightness = tuning::cprocBrightnessCode(getConfigNumberWithin(
        "bright", 0.0, tuning::kCprocBrightnessLowest, tuning::kCprocBrightnessHighest));
    const int32_t hue = tuning::cprocHueCode(
        getConfigNumberWithin("hue", 0.0, tuning::kCprocHueLowest, tuning::kCprocHueHighest));
    // The mask limits each of these four updates to bits 0-7 of its register. Brightness and hue
    // have ranges of their own, while contrast and saturation share the gain conversion, with 1.0
    // as the default for both.
    tuning::replaceBitsLogged(sim, reg::ISP_CPROC_CONTRAST, kLowByte, static_cast<uint32_t>(contrast));
    tuning::replaceBitsLogged(sim, reg::ISP_CPROC_BRIGHTNESS, kLowByte, static_cast<uint32_t>(brightness));
    tuning::replaceBitsLogged(sim, reg::ISP_CPROC_SATURATION, kLowByte, static_cast<uint32_t>(saturation));
    tuning::replaceBitsLogged(sim, reg::ISP_CPROC_HUE, kLowByte, static_cast<uint32_t>(hue));
    // A full write, not an OR: it replaces whatever ISP_CTRL held, including bits set by earlier
    // sections. It contains bits 13 and 14 again, so the full-range setting made at the start
    // stays in force.
    writeRegisterLogged(&sim, reg::ISP_CTRL, kCprocControlWord);
    return 0;
}

// Reads the threshold without a limit so that the out-of-range case can be reported here.
int readCnrSection(IspSim& sim) {
    selectConfigSection("CNR");
    const double value = getConfigDouble("cnr_threshold", 0.2);
    // quirk: a negative threshold takes the largest code, as one above it does.
    if (!tuning::cnrThresholdFits(value))
        warnConfigValueReplaced("cnr_threshold", " is outside 0.." + configNumberText(tuning::kCnrThresholdMax),
                                configNumberText(tuning::kCnrThresholdMax));
    // The warning does not change `value`; the conversion receives it as configured and has to
    // settle on the largest code itself. Both chroma registers get the same code.
    const uint32_t threshold = static_cast<uint32_t>(tuning::cnrThresholdCode(value));
    writeRegisterLogged(&sim, reg::CNR_THRESHOLD_C1, threshold);
    writeRegisterLogged(&sim, reg::CNR_THRESHOLD_C2, threshold);
    return 0;
}

// Writes no register, which is why the simulator argument is unnamed; the settings go into shared
// variables instead.
int readCnr2Section(IspSim&) {
    selectConfigSection("CNR2");
    cnr2_enable = getConfigInt("cnr2_enable", 0);
    cnr2_strength = getConfigInt("cnr2_strength", 128);
    // Copies the sensor gain as it stands at this moment, so sensorGain must be set before this
    // section is read; a later change does not reach the copy.
    cnr2SensorGain = sensorGain;
    cnr2_max_noise_level = getConfigInt("cnr2_max_noise_level", 10000);
    return 0;
}
