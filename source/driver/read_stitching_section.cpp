// Sections STITCHING and DRC: HDR stitching control, white-balance gains and exposure
// ratios (0x3300-0x33DC), and the compression stage's copies of them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_values_sections.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/tuning_frontend_codes.h"
#include "driver/tuning_register_writes.h"
#include "isp_core/stitching/src/default/stitching.h"

// stitching_mode as configured, for the DRC reader's copy.
int configuredStitchingMode = 0;

namespace {

constexpr int kExposures = 3;
constexpr uint32_t kGainRegisterStride = 8;  // G/RB pair per exposure from 0x33C8
constexpr uint32_t kHdrModeStitch = 0x300;   // ISP_SENSOR_CTRL bits 8-9 = 3
// Bit 31 alone, merged by OR so that the other bits of ISP_ACQ_PROP stay as they are.
constexpr uint32_t kAcqPropStitching = 0x80000000u;

// White-balance gains of the three exposures as 10-bit codes, in key order r, b, g.
struct ExposureGains {
    // Named fields keep the key order r, b, g from being confused with the register order, where
    // the green word comes first.
    int32_t red, blue, green;
};

// Taking the array by reference fixes its length at kExposures, so a shorter one does not compile.
// Exposure 2 lands at 0x33C8 + 16 = 0x33D8 for green and 0x33DC for red and blue.
void writeExposureGains(IspSim& sim, const ExposureGains (&gains)[kExposures]) {
    for (int n = 0; n < kExposures; ++n) {
        const uint32_t greenAddress = reg::ISP_STITCHING0_EXP0_AWB_GAIN_G + kGainRegisterStride * n;
        const uint32_t greenWord = tuning::stitchingGainGreenWord(gains[n].green);
        const uint32_t redBlueWord = tuning::stitchingGainRedBlueWord(gains[n].red, gains[n].blue);
        writeRegisterLogged(&sim, greenAddress, greenWord);
        writeRegisterLogged(&sim, greenAddress + 4, redBlueWord);
        std::printf("ISP_STITCHING0_EXP%d_AWB_GAIN_G:%d\n", n, static_cast<int>(greenWord));
        std::printf("ISP_STITCHING0_EXP%d_AWB_GAIN_RB:%d\n", n, static_cast<int>(redBlueWord));
    }
}

// An exposure's gain, clamped to its field's range with a warning; one whose conversion
// trunc(gain * 256 + 0.5) leaves the 32-bit range is refused.
double readExposureGain(const char* key) {
    constexpr double kDefaultGain = 1.0;
    // This check sees the gain before any clamping, so a huge value such as 1e9 fails it instead
    // of being cut to the maximum. A gain of -1.0 passes, since -255.5 fits 32 bits, and the limit
    // below then raises it to 0. A gain of 1.5 becomes trunc(384.5) = 384.
    const double gain = getConfigDoubleWhere(
        key, kDefaultGain, [](double g) { return tuning::fitsInt32(g * 256.0 + 0.5); },
        "its register conversion trunc(gain * 256 + 0.5) needs a gain within -8388608..8388607");
    return limitConfigNumber(key, gain, 0.0, tuning::kStitchingGainMax);
}

// A configured extension (a negative value lets the ratios decide it) that the stitcher
// cannot apply would leave every stitched frame black: refused at configuration.
int refuseUnsupportedExtension(const char* key, int bits) {
    // Negative values pass here too, as they ask for a derived extension. The caller stops with
    // the returned status when it is not 0.
    if (bits <= algmod::kMaxStitchExtensionBits) return 0;
    refuseConfigValue(key, "more than the stitching supports: 0.." + std::to_string(algmod::kMaxStitchExtensionBits) +
                               " bits, or a negative value to let the exposure ratios derive the extension");
    return refusedConfigValues();
}

}  // namespace

// A ratio must be a positive number: anything else would divide by zero or flip
// the register fields, so it keeps the default with a warning.
double readStitchingRatio(const char* key, double defaultValue) {
    const double value = getConfigDouble(key, defaultValue);
    // ratioLS is a divisor later, both with base_frame 1 and in the WDR4 reader, so a zero must be
    // stopped here. A configured ratioLS of 0 comes back as 0.5.
    if (tuning::isUsableRatio(value)) return value;
    warnConfigValueReplaced(key, " is not a positive ratio", "the default " + configNumberText(defaultValue));
    return defaultValue;
}

// Works on the currently selected section. Whatever uses ratioLSVS has to run after this, because
// the value may still change on the last line.
void readStitchingRatiosAndTransitions(double transVSStartDefault, double transVSEndDefault) {
    ratioLS = readStitchingRatio("ratioLS", 0.5);
    ratioLSVS = readStitchingRatio("ratioLSVS", 2.0);
    base_frame = getConfigInt("base_frame", 0);
    transLStart = getConfigDouble("transLStart", 0.2);
    transLEnd = getConfigDouble("transLEnd", 0.9);
    transVSStart = getConfigDouble("transVSStart", transVSStartDefault);
    transVSEnd = getConfigDouble("transVSEnd", transVSEndDefault);
    // With the defaults 2.0 and 0.5 this stores 4.0. The ratio registers, the normalisation
    // factor, the DRC copy and the WDR4 values all use the divided ratio, not the configured one.
    if (base_frame == 1) ratioLSVS = ratioLSVS / ratioLS;
}

namespace {

// `ratio` is the value the formula took: ratioLSVS after base_frame 1 divided it.
void warnCappedRatioField(const char* key, double ratio, const tuning::RatioFieldCap& cap) {
    if (!cap.capped) return;
    // Only ratioLSVS is changed by base_frame 1. The warning then adds the divided value, because
    // the capped number would not match what the user configured.
    const bool divided = base_frame == 1 && std::string(key) == "ratioLSVS";
    const std::string taken = divided ? " (" + configNumberText(ratio) + " once base_frame 1 divides it by ratioLS)" : "";
    warnConfigValueReplaced(key, taken + ": " + cap.formula + " = " + configNumberText(cap.value) +
                                     " does not fit its 12-bit ratio field",
                            "4095");
}

}  // namespace

// Needs ratioLS and ratioLSVS as readStitchingRatiosAndTransitions leaves them. It writes no
// register; the conversions report through the two cap records whether a field was cut, and the
// warnings follow from those.
StitchingRatioWords stitchingRatioWords() {
    tuning::RatioFieldCap lsCap, lsvsCap;
    const StitchingRatioWords words = {tuning::stitchingRatioLsWord(ratioLS, &lsCap),
                                       tuning::stitchingRatioLsvsWord(ratioLSVS, &lsvsCap)};
    warnCappedRatioField("ratioLS", ratioLS, lsCap);
    warnCappedRatioField("ratioLSVS", ratioLSVS, lsvsCap);
    return words;
}

// stitching_enable, bayer_pattern and configuredStitchingMode must be set before the call. Enable
// 1, pattern 2 and mode 1 give 1 + (2 << 3) + (1 << 9) = 529. The masks keep a value too large for
// its field out of the neighbouring bits.
void writeStitchingControl(IspSim& sim, int hdrMode) {
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_CTRL,
                        (static_cast<uint32_t>(stitching_enable) & 1u) |
                            (static_cast<uint32_t>(bayer_pattern) & 3u) << 3 |
                            (static_cast<uint32_t>(configuredStitchingMode) & 3u) << 9);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_MODE, static_cast<uint32_t>(hdrMode));
    // These steps only set bits: with stitching off, both registers and stitchingActive keep what
    // they had.
    if (stitching_enable != 0) {
        tuning::orRegisterLogged(sim, reg::ISP_SENSOR_CTRL, kHdrModeStitch);
        stitchingActive = 1;
        tuning::orRegisterLogged(sim, reg::ISP_ACQ_PROP, kAcqPropStitching);
    }
}

void readStitchingExposureGains(IspSim& sim) {
    static const char* const kGainKeys[kExposures][3] = {
        {"hdr_awb_gain_r_0", "hdr_awb_gain_b_0", "hdr_awb_gain_g_0"},
        {"hdr_awb_gain_r_1", "hdr_awb_gain_b_1", "hdr_awb_gain_g_1"},
        {"hdr_awb_gain_r_2", "hdr_awb_gain_b_2", "hdr_awb_gain_g_2"},
    };
    // All nine gains are read and converted even when the registers are left to the firmware, so a
    // bad gain is reported either way.
    ExposureGains gains[kExposures];
    for (int n = 0; n < kExposures; ++n) {
        gains[n].red = tuning::stitchingGainCode(readExposureGain(kGainKeys[n][0]));
        gains[n].blue = tuning::stitchingGainCode(readExposureGain(kGainKeys[n][1]));
        gains[n].green = tuning::stitchingGainCode(readExposureGain(kGainKeys[n][2]));
    }
    // With a calibrated sensor the white-balance firmware owns these registers.
    if (sensor_type == 0 || (sensor_type == 1 && awb_enable == 0)) writeExposureGains(sim, gains);
}

// The order matters: enable and mode feed the control word, and the extensions and ratios feed the
// normalisation factor. The WDR4, BLS and DRC readers use the values left here, so they must run
// later.
int readStitchingSection(IspSim& sim) {
    selectConfigSection("STITCHING");
    stitching_enable = getConfigInt("stitching_enable", 0);
    configuredStitchingMode = getConfigInt("stitching_mode", 0);
    const int hdrSensorType = getConfigInt("hdr_sensor_type", 0);

    writeStitchingControl(sim, hdrSensorType);

    ls_extend_bit = getConfigInt("ls_extend_bit", -1);
    vs_extend_bit = getConfigInt("vs_extend_bit", -1);
    // The extension limit applies only when stitching runs; with it off, any value is kept. A
    // refusal returns at once, leaving the gains and ratios below unread.
    if (stitching_enable != 0) {
        if (const int status = refuseUnsupportedExtension("ls_extend_bit", ls_extend_bit)) return status;
        if (const int status = refuseUnsupportedExtension("vs_extend_bit", vs_extend_bit)) return status;
    }
    stitching_motion_enable = getConfigInt("stitching_motion_enable", 0);
    stitching_motion_thr = getConfigInt("stitching_motion_thr", 0);
    stitching_VS_dark_thr = getConfigInt("stitching_VS_dark_thr", 0);

    readStitchingExposureGains(sim);

    readStitchingRatiosAndTransitions(0.95, 1.0);
    transVSStart2 = getConfigDouble("transVSStart2", 0.0);
    transVSEnd2 = getConfigDouble("transVSEnd2", 0.1);

    // Must follow the ratio read, since it takes ratioLSVS after any division by ratioLS.
    stitchingVsNormFactor =
        tuning::stitchingVsNormFactor(hdrSensorType, ls_extend_bit, vs_extend_bit, ratioLS, ratioLSVS);

    // Computed once and kept, so a capped field is warned about once although each word goes to
    // two registers.
    const StitchingRatioWords ratios = stitchingRatioWords();
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LS, ratios.ls);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LSVS, ratios.lsvs);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LS_SHD, ratios.ls);
    writeRegisterLogged(&sim, reg::ISP_STITCHING0_RATIO_LSVS_SHD, ratios.lsvs);
    return 0;
}

// Writes no register. The copies are taken at this moment, so a later change to the stitching
// values would not reach them.
int readDrcSection(IspSim&) {
    selectConfigSection("DRC");
    drc_enable = getConfigInt("drc_enable", 0);
    drc_bri = getConfigInt("drc_bri", 0);
    drcStitchingMode = configuredStitchingMode;
    drcRatioLs = ratioLS;
    drcRatioLsvs = ratioLSVS;
    // Without stitching the extensions are not checked, so their sum could overflow; wrapAdd
    // avoids a plain signed addition. When both keys are absent the sum is -2.
    drcExtendBits = tuning::wrapAdd(ls_extend_bit, vs_extend_bit);
    drc_2dol_extend_bit = getConfigInt("drc_2dol_extend_bit", 0);
    return 0;
}
