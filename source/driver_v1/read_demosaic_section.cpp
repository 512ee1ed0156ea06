// Section DEMOSAIC of the earlier program: the earlier filter's control (0x05A4), levels,
// factors, luminance weight and mode (0x2500-0x254C), its edge factors and the
// chromatic-aberration block both programs share.
#include <cstdint>
#include <string>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/report.h"
#include "driver/shared/register_map.h"
#include "driver/shared/sim_context.h"
#include "driver/tuning_register_writes.h"
#include "driver_v1/v1_readers.h"
#include "driver/shared/v1_tuning_values.h"

namespace {

// Programs the demosaic registers from the DEMOSAIC keys. Two level keys pick rows of the tables
// below; those rows serve as defaults for the individual filter keys, and some level combinations
// then override the result. readDemosaicSection drives the sequence: control register, levels
// through programFiltLevels, luminance weight, chromatic aberration, false colour. The order
// matters for ISP_FILT_MODE, which programFiltLevels writes whole and the false-colour fields are
// ORed into last.
constexpr uint32_t ISP_FILT_THRESH_BL0 = 0x2528;
constexpr uint32_t ISP_FILT_THRESH_BL1 = 0x252C;
constexpr uint32_t ISP_FILT_THRESH_SH0 = 0x2530;
constexpr uint32_t ISP_FILT_THRESH_SH1 = 0x2534;
constexpr uint32_t ISP_FILT_LUM_WEIGHT = 0x2538;
constexpr uint32_t ISP_FILT_FAC_SH1 = 0x253C;
constexpr uint32_t ISP_FILT_FAC_SH0 = 0x2540;
constexpr uint32_t ISP_FILT_FAC_MID = 0x2544;
constexpr uint32_t ISP_FILT_FAC_BL0 = 0x2548;
constexpr uint32_t ISP_FILT_FAC_BL1 = 0x254C;

constexpr uint32_t kDemosaicBypass = 1u << 10;  // ISP_DEMOSAIC bit 10
// Clears bits 0-7 for the threshold and bit 10 for the bypass; bits 8, 9 and 11 upwards keep what
// the register held.
constexpr uint32_t kDemosaicKeptBits = 0xFFFFFB00u;
constexpr uint32_t kFiltModeFixedBit = 2;      // isp_filt_mode bit 1 is always set
constexpr int kLevels = 11;                    // levels 1..11 (keys 0..10)
constexpr int kDefaultDenoiseKey = 2;
constexpr int kDefaultSharpenKey = 3;

// Thresholds and modes of a denoise level. Levels 10 and 11 take their stage-1 selection
// from the sharpen level (stage1ForSharpen).
struct DenoiseLevel {
    int sh0, sh1, bl0, bl1, stage1, chrV, chrH;
};
// Indexed by level - 1. A stage1 of -1 is a marker and not a register value: programFiltLevels
// replaces it before using it as the default.
constexpr DenoiseLevel kDenoiseLevels[kLevels] = {
    {0, 0, 0, 0, 8, 1, 0},         {18, 33, 8, 2, 6, 3, 3},      {26, 44, 13, 5, 4, 3, 3},
    {36, 51, 23, 10, 2, 3, 3},     {41, 67, 26, 15, 3, 3, 3},    {75, 100, 50, 20, 3, 3, 3},
    {90, 120, 60, 26, 2, 3, 3},    {120, 150, 80, 51, 2, 3, 3},  {170, 200, 140, 100, 2, 3, 3},
    {250, 300, 180, 150, -1, 3, 3}, {1023, 1023, 1023, 1023, -1, 3, 3},
};

// Reached only for denoise levels 10 and 11, whose rows hold -1. With sharpen level 5, level 10
// gives 2 and level 11 gives 1. Both levels are 1-based.
int stage1ForSharpen(int level, int sharpenLevel) {
    if (level == 10) return sharpenLevel <= 4 ? 1 : 2;
    return sharpenLevel <= 4 ? 0 : (sharpenLevel <= 6 ? 1 : 2);
}

// Sharpening factors of a sharpen level.
struct SharpenLevel {
    int sh0, sh1, mid, bl0, bl1;
};
// Indexed by sharpenLevel - 1; each factor fits the 6-bit mask applied later, the largest being
// 63.
constexpr SharpenLevel kSharpenLevels[kLevels] = {
    {4, 4, 4, 2, 0},      {7, 8, 6, 2, 0},      {10, 12, 8, 4, 0},    {12, 16, 10, 6, 2},
    {16, 22, 12, 8, 4},   {20, 27, 16, 10, 4},  {26, 32, 19, 12, 6},  {30, 38, 23, 16, 8},
    {36, 44, 29, 21, 13}, {42, 48, 34, 26, 20}, {48, 63, 40, 36, 32},
};

// quirk: at sharpen levels 9 and 10 the threshold sh0 is fixed and sh1 limited.
constexpr int kStrongSharpenSh0 = 19;
constexpr int kStrongSharpenSh1Max = 138;

// A key value limited to the field of `bits` bits it is shifted into, with a warning; the
// value would otherwise spill into the neighbouring fields.
uint32_t fieldValue(const char* key, int value, int bits) {
    // A width of 6 bits limits the value to 0..63.
    return static_cast<uint32_t>(limitConfigInteger(key, value, 0, (1 << bits) - 1));
}

// A level key 0..10; anything else (also negative) is the default, with a warning.
int levelKey(const char* key, int defaultValue) {
    const int value = getConfigInt(key, defaultValue);
    writeReportLine("%s:%d\n", key, value);
    // The unsigned comparison covers both ends at once: -1 becomes a huge number and fails like 11
    // does. The result indexes the level tables, so nothing outside 0..10 may pass.
    if (static_cast<unsigned>(value) <= static_cast<unsigned>(kLevels - 1)) return value;
    warnConfigValueReplaced(key, " is outside 0.." + std::to_string(kLevels - 1),
                            "the default " + std::to_string(defaultValue));
    return defaultValue;
}

// A filter key the levels override (`how` says why): named when it is set and the value
// used differs from it.
uint32_t overriddenKey(const char* key, uint32_t given, uint32_t used, const std::string& how) {
    // A default taken from the level tables is replaced without a warning, because the user did
    // not ask for that value.
    if (used != given && configKeyIsSet(key)) warnConfigValueReplaced(key, " is " + how, std::to_string(used));
    return used;
}

uint32_t masked(int value, uint32_t mask) { return static_cast<uint32_t>(value) & mask; }

// The false-colour removal fields of isp_filt_mode (bits 12 and up).
uint32_t falseColourBits() {
    const int enable = getConfigInt("false_color_remove_en", 0);
    // With removal off the three keys are not read, yet these defaults still go into the fields.
    int detect = 5, process = 5, level = 8;
    if (enable != 0) {
        detect = getConfigInt("false_color_detect_thresh", 5);
        process = getConfigInt("false_color_proc_thresh", 5);
        level = getConfigInt("false_color_removal_level", 8);
    }
    // Built from the top down: before the final shift the enable is bit 0, detect bits 1-6,
    // process bits 7-12 and level bits 13-19. After it the level ends at bit 31, so the word is
    // full. With removal off the result is 0x1028A000.
    const uint32_t fields = (((fieldValue("false_color_removal_level", level, 7) << 6 |
                               fieldValue("false_color_proc_thresh", process, 6))
                                  << 6 |
                              fieldValue("false_color_detect_thresh", detect, 6))
                                 << 1 |
                             fieldValue("false_color_remove_en", enable, 1));
    return fields << 12;
}

}  // namespace

namespace v1 {

// Both levels must be 1..11, as they index the tables unchecked; the caller adds 1 to the checked
// keys. The keys are read from the section selected at the time of the call.
void programFiltLevels(IspSim& sim, int level, int sharpenLevel) {
    const DenoiseLevel& d = kDenoiseLevels[level - 1];
    const int stage1Default = d.stage1 >= 0 ? d.stage1 : stage1ForSharpen(level, sharpenLevel);
    int sh0 = getConfigInt("isp_filt_thresh_sh0", d.sh0);
    int sh1 = getConfigInt("isp_filt_thresh_sh1", d.sh1);
    const int bl0 = getConfigInt("isp_filt_thresh_bl0", d.bl0);
    const int bl1 = getConfigInt("isp_filt_thresh_bl1", d.bl1);
    const int stage1 = getConfigInt("stage1_select", stage1Default);
    const int chrV = getConfigInt("chr_v_mode", d.chrV);
    const int chrH = getConfigInt("chr_h_mode", d.chrH);
    writeReportLine("isp_filt_thresh_sh0:%d\n", sh0);
    writeReportLine("isp_filt_thresh_sh1:%d\n", sh1);
    writeReportLine("isp_filt_thresh_bl0:%d\n", bl0);
    writeReportLine("isp_filt_thresh_bl1:%d\n", bl1);
    writeReportLine("stage1_select:%d\n", stage1);
    writeReportLine("chr_v_mode:%d\n", chrV);
    writeReportLine("chr_h_mode:%d\n", chrH);
    // Masked before the overrides, so that these compare and change the value as it would reach
    // the register. The threshold report lines above show the values as read.
    uint32_t thresholdSh0 = masked(sh0, 0x3FF), thresholdSh1 = masked(sh1, 0x3FF);

    const SharpenLevel& s = kSharpenLevels[sharpenLevel - 1];
    uint32_t facSh0 = masked(getConfigInt("isp_filt_fac_sh0", s.sh0), 0x3F);
    uint32_t facSh1 = masked(getConfigInt("isp_filt_fac_sh1", s.sh1), 0x3F);
    uint32_t facMid = masked(getConfigInt("isp_filt_fac_mid", s.mid), 0x3F);
    uint32_t facBl0 = masked(getConfigInt("isp_filt_fac_bl0", s.bl0), 0x3F);
    uint32_t facBl1 = masked(getConfigInt("isp_filt_fac_bl1", s.bl1), 0x3F);
    // Levels are 1-based here, their keys 0-based.
    const std::string atSharpen = "filt_sharpen_level " + std::to_string(sharpenLevel - 1);
    // These are keys 8 and 9; the top sharpen level, key 10, keeps its thresholds.
    if (sharpenLevel == 9 || sharpenLevel == 10) {
        thresholdSh0 = overriddenKey("isp_filt_thresh_sh0", thresholdSh0, kStrongSharpenSh0, "fixed at " + atSharpen);
        // Only lowers the threshold: at denoise level 8 the default 150 becomes 138, while 44 at
        // level 3 stays.
        if (thresholdSh1 > kStrongSharpenSh1Max)
            thresholdSh1 = overriddenKey("isp_filt_thresh_sh1", thresholdSh1, kStrongSharpenSh1Max,
                                         "limited to " + std::to_string(kStrongSharpenSh1Max) + " at " + atSharpen);
    }
    // Strong denoising softens the black-edge factors of the stronger sharpen levels.
    if (level > 8) {
        const std::string softened = "softened at filt_denoise_level " + std::to_string(level - 1) + " with " + atSharpen;
        // With the defaults of sharpen level 9, bl0 goes from 21 to 10 and bl1 from 13 to 3.
        if (sharpenLevel >= 9) {
            facBl0 = overriddenKey("isp_filt_fac_bl0", facBl0, facBl0 >> 1, softened);
            facBl1 = overriddenKey("isp_filt_fac_bl1", facBl1, facBl1 >> 2, softened);
        } else if (sharpenLevel >= 6) {
            // Multiplying before the shift keeps the precision: at sharpen level 6 the default bl0
            // of 10 becomes 30 >> 2 = 7, and bl1 goes from 4 to 1. Sharpen levels below 6 are not
            // softened.
            facBl0 = overriddenKey("isp_filt_fac_bl0", facBl0, (3 * facBl0) >> 2, softened);
            facBl1 = overriddenKey("isp_filt_fac_bl1", facBl1, facBl1 >> 2, softened);
        }
    }
    writeReportLine("isp_filt_fac_sh0:%d\n", static_cast<int>(facSh0));
    writeReportLine("isp_filt_fac_sh1:%d\n", static_cast<int>(facSh1));
    writeReportLine("isp_filt_fac_mid:%d\n", static_cast<int>(facMid));
    writeReportLine("isp_filt_fac_bl0:%d\n", static_cast<int>(facBl0));
    writeReportLine("isp_filt_fac_bl1:%d\n", static_cast<int>(facBl1));

    writeRegisterLogged(&sim, ISP_FILT_THRESH_SH0, thresholdSh0);
    writeRegisterLogged(&sim, ISP_FILT_THRESH_SH1, thresholdSh1);
    writeRegisterLogged(&sim, ISP_FILT_THRESH_BL0, masked(bl0, 0x3FF));
    writeRegisterLogged(&sim, ISP_FILT_THRESH_BL1, masked(bl1, 0x3FF));
    writeRegisterLogged(&sim, ISP_FILT_FAC_SH0, facSh0);
    writeRegisterLogged(&sim, ISP_FILT_FAC_SH1, facSh1);
    writeRegisterLogged(&sim, ISP_FILT_FAC_MID, facMid);
    writeRegisterLogged(&sim, ISP_FILT_FAC_BL0, facBl0);
    writeRegisterLogged(&sim, ISP_FILT_FAC_BL1, facBl1);

    const int filtEnable = getConfigInt("filt_enable", 1);
    // Writes the whole register, which clears bits 12 and up for the false-colour fields. The
    // default levels give 0x4F3: enable and fixed bit, 3 in each chroma mode, 4 as the stage-1
    // selection.
    writeRegisterLogged(&sim, reg::ISP_FILT_MODE,
                        fieldValue("filt_enable", filtEnable, 1) | kFiltModeFixedBit | masked(chrV, 3) << 4 |
                            masked(chrH, 3) << 6 | masked(stage1, 0xF) << 8);
    writeReportLine("filt_enable:%d\n", filtEnable);
}

// A disabled demosaic sets the bypass bit but skips nothing: the filter registers are programmed
// all the same. The result is 0 on each path.
int readDemosaicSection(IspSim& sim) {
    writeReportLine("\n\n-------------------------[Module: Demosaic]-------------------------\n");
    selectConfigSection("DEMOSAIC");
    const int enable = getConfigInt("isp_demosaic_enable", 1);
    writeReportLine("demosaic_en:%d\n", enable);
    const int threshold = getConfigInt("demosaic_thr", 4);
    writeRegisterLogged(&sim, reg::ISP_DEMOSAIC,
                        (tuning::currentRegister(sim, reg::ISP_DEMOSAIC) & kDemosaicKeptBits) |
                            (enable == 0 ? kDemosaicBypass : 0u) | masked(threshold, 0xFF));

    white_edge_factor = getConfigInt("white_edge_factor", 16);
    black_edge_factor = getConfigInt("black_edge_factor", 16);

    const int level = levelKey("filt_denoise_level", kDefaultDenoiseKey);
    const int sharpenLevel = levelKey("filt_sharpen_level", kDefaultSharpenKey);
    // The keys count from 0 and the levels from 1, so the default keys 2 and 3 select levels 3 and
    // 4.
    programFiltLevels(sim, level + 1, sharpenLevel + 1);

    const int weightMin = getConfigInt("lum_wgt_min", 64);
    const int weightGain = getConfigInt("lum_wgt_gain", 3);
    const int weightK = getConfigInt("lum_wgt_k", 32);
    // The defaults pack to 0x32040: gain 3 from bit 16, k 32 from bit 8, minimum 64 from bit 0.
    const uint32_t weight = masked(weightGain, 7) << 16 | masked(weightK, 0xFF) << 8 | masked(weightMin, 0xFF);
    writeRegisterLogged(&sim, ISP_FILT_LUM_WEIGHT, weight);
    writeReportLine("lum_wgt_mode:0x%x\n", weight);

    writeFilterCacRegisters(sim);
    // An OR can only set bits, so this relies on programFiltLevels having cleared the upper
    // fields; run before it, the false-colour settings would be overwritten.
    writeRegisterLogged(&sim, reg::ISP_FILT_MODE, tuning::currentRegister(sim, reg::ISP_FILT_MODE) | falseColourBits());
    return 0;
}

}  // namespace v1
