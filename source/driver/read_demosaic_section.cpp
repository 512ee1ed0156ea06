// Section DEMOSAIC: the demosaic block with its sharpening, moire, purple-fringe and
// skin controls (0x3E00-0x3E40) and the filter block's chromatic-aberration
// registers (0x2580-0x2598).
#include <cstdint>

#include "driver/config_access.h"
#include "driver/read_tuning_sections.h"
#include "driver/report.h"
#include "driver/shared/sim_context.h"
#include "driver/shared/register_map.h"
#include "driver/shared/tuning_values.h"
#include "driver/shared/tuning_conversions.h"
#include "driver/tuning_demosaic_codes.h"

namespace {

// Registers of the demosaic block: reg::ISP_DMSC_*.
using namespace reg;
// Chromatic-aberration registers of the filter block; only the register log shows them.
constexpr uint32_t ISP_FILT_CAC_CTRL = 0x2580;
constexpr uint32_t ISP_FILT_CAC_COUNT_START = 0x2584;
constexpr uint32_t ISP_FILT_CAC_A = 0x2588;
constexpr uint32_t ISP_FILT_CAC_B = 0x258C;
constexpr uint32_t ISP_FILT_CAC_C = 0x2590;
constexpr uint32_t ISP_FILT_CAC_X_NORM = 0x2594;
constexpr uint32_t ISP_FILT_CAC_Y_NORM = 0x2598;

// This word and the next are written whole; no key of the section alters them.
constexpr uint32_t kLineThresholds = 0x0A102102;
constexpr uint32_t kDepurpleThresholds = 0x00084084;

// The low `bits` bits of a key's value at bit `shift`.
constexpr uint32_t field(int32_t value, unsigned shift, unsigned bits) {
    // Masking before the shift keeps an oversized or negative value out of the neighbouring
    // fields, but drops its upper bits without notice: 300 in 8 bits becomes 44, and -1 in 4 bits
    // becomes 15. `bits` must stay below 32, where the shift would be undefined.
    return (static_cast<uint32_t>(value) & ((1u << bits) - 1u)) << shift;
}

// Looks the name up in the section selected last, so the caller must have selected the right one.
int key(const char* name, int defaultValue) { return getConfigInt(name, defaultValue); }

// Skin chroma threshold pair, offset to unsigned 12-bit codes (+2047).
uint32_t skinChromaWord(int32_t minimum, int32_t maximum) {
    // The offset makes signed thresholds fit an unsigned field: -2047 becomes 0, 0 becomes 2047
    // and 2048 becomes 4095. The maximum sits in bits 12-23, the minimum in bits 0-11.
    return field(tuning::wrapAdd(maximum, 2047), 12, 12) | field(tuning::wrapAdd(minimum, 2047), 0, 12);
}

// Works group by group: reads the keys of one register or a few, packs them with field() and
// writes the words. Each key has a default, so the registers are written even when the section is
// empty. Some values are kept to the end for the report lines.
void writeDemosaicRegisters(IspSim& sim) {
    const int enable = key("isp_demosaic_enable", 1);
    writeReportLine("demosaic_en:%d\n", enable);
    const int threshold = key("demosaic_thr", 4);
    const int sharpenEnable = key("dmsc_sharpen_enable", 1);
    const int denoiseStrength = key("dmsc_denoise_strength", 0);
    const int demoireEnable = key("dmsc_demoire_enable", 1);
    const int depurpleEnable = key("dmsc_depurle_enable", 1);
    const int skinEnable = key("dmsc_skin_enable", 0);
    const int sharpenLineEnable = key("dmsc_sharpen_line_enable", 0);
    const int sharpenSize = key("dmsc_sharpen_size", 8);
    // Bit 0 is inverted: it is set only when isp_demosaic_enable is 0, and any other value leaves
    // the block running. The remaining switches contribute just their lowest bit, so 2 counts as
    // off. With the defaults the word is 0x0400080E: bits 1-3 on, size 8 at bit 8, threshold 4 at
    // bit 24.
    writeRegisterLogged(&sim, ISP_DMSC_CTRL,
                        (enable == 0 ? 1u : 0u) /* bypass */ | field(sharpenEnable, 1, 1) |
                            field(demoireEnable, 2, 1) | field(depurpleEnable, 3, 1) | field(skinEnable, 4, 1) |
                            field(sharpenLineEnable, 5, 1) | field(sharpenSize, 8, 5) |
                            field(denoiseStrength, 16, 6) | field(threshold, 24, 8));

    const int dirMin = key("dmsc_dir_thr_min", 0);
    const int dirMax = key("dmsc_dir_thr_max", 0);
    writeRegisterLogged(&sim, ISP_DMSC_DIR_THR, field(dirMax, 12, 12) | field(dirMin, 0, 12));

    const int demoireStrength = key("dmsc_demoire_strength", 0);
    const int demoireTrans = key("dmsc_demoire_trans", 2);
    const int demoireR1 = key("dmsc_demoire_r1", 0);
    const int demoireR2 = key("dmsc_demoire_r2", 256);
    // Strength 0 switches the moire weight off (255) and with it the transition.
    const int32_t demoireWeight = demoireStrength == 0 ? 255 : tuning::wrapSub(200, tuning::wrapMul(20, demoireStrength));
    // For strength 3 and the default transition, the weight is 200 - 60 = 140 and this field is 2
    // + 2 = 4. Strengths 1 to 10 take the weight from 180 down to 0.
    const int32_t demoireTransition = demoireStrength == 0 ? 0 : tuning::wrapAdd(demoireTrans, 2);
    writeRegisterLogged(&sim, ISP_DMSC_DEMOIRE,
                        field(demoireWeight, 0, 8) | field(demoireTransition, 8, 4) | field(demoireR1, 12, 9) |
                            field(demoireR2, 21, 9));

    // Has no field of its own and only supplies the defaults of the two edge thresholds, so it
    // must be read before them: 40 gives 40 and 56. A configured demoire_edge_t1 or
    // demoire_edge_t2 takes precedence.
    const int pattern = key("dmsc_demoire_pattern", 40);
    const int edgeT1 = key("demoire_edge_t1", pattern);
    const int edgeT2 = key("demoire_edge_t2", tuning::wrapAdd(pattern, 16));
    const int edgeR1 = key("demoire_edge_r1", 250);
    const int edgeR2 = key("demoire_edge_r2", 0);
    // The second threshold is not stored as such; the register holds the first one and a 4-bit
    // step derived from the pair. Changing demoire_edge_t1 alone therefore changes both fields.
    writeRegisterLogged(&sim, ISP_DMSC_DEMOIRE_EDGE,
                        field(edgeT1, 0, 9) | field(tuning::log2Step(edgeT1, edgeT2), 9, 4) | field(edgeR1, 13, 9) |
                            field(edgeR2, 22, 9));

    const int satShrink = key("dmsc_demoire_sat_shrink", 8);
    const int areaThr = key("dmsc_demoire_area_thr", 15);
    writeRegisterLogged(&sim, ISP_DMSC_DEMOIRE_AREA, field(areaThr, 8, 6) | field(satShrink, 0, 6));

    const int factorWhite = key("dmsc_sharpen_factor_white", 50);
    const int factorBlack = key("dmsc_sharpen_factor_black", 50);
    const int clipWhite = key("dmsc_sharpen_clip_white", 1000);
    const int clipBlack = key("dmsc_sharpen_clip_black", 1000);
    // White values go to the low field and black ones to bit 12 upwards, here and in the clip
    // word. The factors have 9 bits (up to 511), the clips 11 bits (up to 2047).
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_FACTOR, field(factorBlack, 12, 9) | field(factorWhite, 0, 9));
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_CLIP, field(clipBlack, 12, 11) | field(clipWhite, 0, 11));

    const int t1 = key("dmsc_sharpen_t1", 18);
    const int t2 = key("dmsc_sharpen_t2", 26);
    const int t3 = key("dmsc_sharpen_t3", 26);
    const int t4 = key("dmsc_sharpen_t4", 34);
    const int r1 = key("dmsc_sharpen_r1", 0);
    const int r2 = key("dmsc_sharpen_r2", 128);
    const int r3 = key("dmsc_sharpen_r3", 256);
    // Two threshold pairs share the word: t1 and t3 are stored directly in 11 bits, t2 and t4 only
    // as the 4-bit step from their partner. Bits 11 and 27 stay 0.
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_T,
                        field(t1, 0, 11) | field(tuning::log2Step(t1, t2), 12, 4) | field(t3, 16, 11) |
                            field(tuning::log2Step(t3, t4), 28, 4));
    // Three 9-bit fields without gaps; the defaults 0, 128 and 256 give 0x04010000.
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_R, field(r1, 0, 9) | field(r2, 9, 9) | field(r3, 18, 9));

    const int lineStrength = key("dmsc_sharpen_line_strength", 8);
    const int lineThr = key("dmsc_sharpen_line_thr", 24);
    const int lineShift = key("dmsc_sharpen_line_thr_shift1", 3);
    // The threshold ends at bit 21 and the shift starts at bit 24, so bits 22 and 23 stay 0.
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_LINE,
                        field(lineStrength, 0, 12) | field(lineThr, 12, 10) | field(lineShift, 24, 4));
    const int lineR1 = key("dmsc_sharpen_line_r1", 0);
    const int lineR2 = key("dmsc_sharpen_line_r2", 256);
    writeRegisterLogged(&sim, ISP_DMSC_SHARPEN_LINE_R, field(lineR2, 9, 9) | field(lineR1, 0, 9));

    writeRegisterLogged(&sim, ISP_DMSC_LINE_T, kLineThresholds);
    writeRegisterLogged(&sim, ISP_DMSC_DEPURPLE_T, kDepurpleThresholds);

    const int depurpleStrength = key("dmsc_depurple_strength", 0);
    const int depurpleShrink = key("dmsc_depurple_sat_shrink", 8);
    const int depurpleMode = key("dmsc_depurple_cbcr_mode", 3);
    // -116 - 12 p: 140 for strength 0.
    const int32_t depurpleLevel = tuning::wrapSub(-116, tuning::wrapMul(12, depurpleStrength));
    // The level is negative and is stored as its low 8 bits: strength 5 gives -176, stored as 80.
    // Strengths 0 to 11 run from 140 down to 8 before the field wraps round. With the defaults the
    // word is 0x388C.
    writeRegisterLogged(&sim, ISP_DMSC_DEPURPLE,
                        field(depurpleLevel, 0, 8) | field(depurpleShrink, 8, 4) | field(depurpleMode, 12, 2));

    const int cbMin = key("dmsc_skin_cb_thr_min", 0);
    const int cbMax = key("dmsc_skin_cb_thr_max", 0);
    const int crMin = key("dmsc_skin_cr_thr_min", 0);
    const int crMax = key("dmsc_skin_cr_thr_max", 0);
    const int yMin = key("dmsc_skin_y_thr_min", 0);
    const int yMax = key("dmsc_skin_y_thr_max", 4095);
    writeRegisterLogged(&sim, ISP_DMSC_SKIN_CB_THR, skinChromaWord(cbMin, cbMax));
    writeRegisterLogged(&sim, ISP_DMSC_SKIN_CR_THR, skinChromaWord(crMin, crMax));
    // The luma limits are plain unsigned 12-bit values without the chroma offset; the defaults 0
    // and 4095 cover the whole range.
    writeRegisterLogged(&sim, ISP_DMSC_SKIN_Y_THR, field(yMax, 12, 12) | field(yMin, 0, 12));

    // The report shows the values as configured, before field() cuts them to their width.
    writeReportLine("dmsc_demoire_strength:%d\n", demoireStrength);
    writeReportLine("dmsc_depurple_strength:%d\n", depurpleStrength);
    writeReportLine("dmsc_dir_thr_min:%d\n", dirMin);
    writeReportLine("dmsc_dir_thr_max:%d\n", dirMax);
}

void writeCacBlock(IspSim& sim) {
    // This section's own cac_enable, apart from the SENSOR key of the same name.
    const int enable = key("cac_enable", 0);
    // These zeros stand when the block is disabled: the coefficient keys are then not read, yet
    // the coefficient registers are still written, with words built from zeros.
    double red[3] = {0.0, 0.0, 0.0};
    double blue[3] = {0.0, 0.0, 0.0};
    if (enable != 0) {
        const auto coefficient = [](const char* name) {
            // The bounds follow from the truncation: -16.0625 * 16 is -257, so anything above it
            // truncates to -256 or more, and anything below 16 to at most 255. For example, 1.5
            // becomes 24.
            return getConfigDoubleWhere(name, 0.0, tuning::filtCacCoefficientFits,
                                        "must be above -16.0625 and below 16 (trunc(value * 16) fills a 9-bit "
                                        "signed field)");
        };
        red[0] = coefficient("a_red");
        red[1] = coefficient("b_red");
        red[2] = coefficient("c_red");
        blue[0] = coefficient("a_blue");
        blue[1] = coefficient("b_blue");
        blue[2] = coefficient("c_blue");
    }
    // The configured frame size, not that of a loaded file.
    const auto geometry = tuning::filtCacGeometry(simConfig.width, simConfig.height);
    const uint32_t norm = (static_cast<uint32_t>(geometry.shift) << 16) + static_cast<uint32_t>(geometry.norm);
    // Bit 1 is set whether or not the block is enabled, so enable 0 writes 2 and enable 1 writes
    // 3.
    writeRegisterLogged(&sim, ISP_FILT_CAC_CTRL, static_cast<uint32_t>(enable) | 2u);
    // The vertical centre goes into the upper half, the horizontal one into the lower.
    writeRegisterLogged(&sim, ISP_FILT_CAC_COUNT_START,
                        (static_cast<uint32_t>(geometry.vCentre) << 16) + static_cast<uint32_t>(geometry.hCentre));
    writeRegisterLogged(&sim, ISP_FILT_CAC_A, tuning::filtCacCoefficientWord(red[0], blue[0]));
    writeRegisterLogged(&sim, ISP_FILT_CAC_B, tuning::filtCacCoefficientWord(red[1], blue[1]));
    writeRegisterLogged(&sim, ISP_FILT_CAC_C, tuning::filtCacCoefficientWord(red[2], blue[2]));
    // Both axes get the same word, the shift from bit 16 upwards and the norm below it.
    writeRegisterLogged(&sim, ISP_FILT_CAC_X_NORM, norm);
    writeRegisterLogged(&sim, ISP_FILT_CAC_Y_NORM, norm);
}

}  // namespace

// Gives code outside this file access to the block without the demosaic registers. It selects no
// section itself, so the keys come from whichever section is current at the call.
void writeFilterCacRegisters(IspSim& sim) { writeCacBlock(sim); }

// The section must be selected before the two writers run, as both read their keys from the
// current one.
int readDemosaicSection(IspSim& sim) {
    writeReportLine("\n\n-------------------------[Module: Demosaic V2]-------------------------\n");
    selectConfigSection("DEMOSAIC");
    writeDemosaicRegisters(sim);
    writeFilterCacRegisters(sim);
    return 0;
}
