// Demosaic filter v2.2: field table of ISP_DMSC_* and isp_cac_ctrl, and the derived config.
#include "isp_core/filt/src/v2/filt_registers.h"

namespace dmsc {
namespace {

using Field = algmod::RegisterField<DmscRegisters>;
using R = DmscRegisters;

// Turns the raw words of the demosaic block into the configuration its filters run on, in two
// steps. decodeDmscRegisters cuts each word into plain integers, driven by this table of name,
// address, lowest bit, width and destination member, and by a second table for the blur kernel.
// makeFiltConfig then copies those integers into a FiltConfig, so it must run after the decode; on
// a fresh DmscRegisters it would see only zeros. Neither function keeps state. A new scalar
// setting needs a member in DmscRegisters, a row here and an assignment in makeFiltConfig.
constexpr Field kDmscFields[] = {
    {"dmsc_bypass", ISP_DMSC_CTRL, 0, 1, false, &R::dmsc_bypass},
    {"dmsc_sharpen_enable", ISP_DMSC_CTRL, 1, 1, false, &R::dmsc_sharpen_enable},
    {"dmsc_demoire_enable", ISP_DMSC_CTRL, 2, 1, false, &R::dmsc_demoire_enable},
    {"dmsc_depurple_enable", ISP_DMSC_CTRL, 3, 1, false, &R::dmsc_depurple_enable},
    {"dmsc_skin_enable", ISP_DMSC_CTRL, 4, 1, false, &R::dmsc_skin_enable},
    {"dmsc_sharpen_line_enable", ISP_DMSC_CTRL, 5, 1, false, &R::dmsc_sharpen_line_enable},
    {"dmsc_sharpen_size", ISP_DMSC_CTRL, 8, 5, false, &R::dmsc_sharpen_size},
    {"dmsc_denoise_strength", ISP_DMSC_CTRL, 16, 6, false, &R::dmsc_denoise_strength},
    {"demosaic_thr", ISP_DMSC_CTRL, 24, 8, false, &R::demosaic_thr},
    {"dmsc_dir_thr_min", ISP_DMSC_DIR_THR, 0, 12, false, &R::dmsc_dir_thr_min},
    {"dmsc_dir_thr_max", ISP_DMSC_DIR_THR, 12, 12, false, &R::dmsc_dir_thr_max},
    {"dmsc_demoire_sat_shrink", ISP_DMSC_DEMOIRE_AREA, 0, 6, false, &R::dmsc_demoire_sat_shrink},
    {"dmsc_demoire_area_thr", ISP_DMSC_DEMOIRE_AREA, 8, 6, false, &R::dmsc_demoire_area_thr},
    {"dmsc_demoire_t", ISP_DMSC_DEMOIRE, 0, 8, false, &R::dmsc_demoire_t},
    {"dmsc_demoire_s", ISP_DMSC_DEMOIRE, 8, 4, false, &R::dmsc_demoire_s},
    {"dmsc_demoire_r1", ISP_DMSC_DEMOIRE, 12, 9, false, &R::dmsc_demoire_r1},
    {"dmsc_demoire_r2", ISP_DMSC_DEMOIRE, 21, 9, false, &R::dmsc_demoire_r2},
    {"dmsc_demoire_edge_t1", ISP_DMSC_DEMOIRE_EDGE, 0, 9, false, &R::dmsc_demoire_edge_t1},
    {"dmsc_demoire_edge_shift", ISP_DMSC_DEMOIRE_EDGE, 9, 4, false, &R::dmsc_demoire_edge_shift},
    {"dmsc_demoire_edge_r1", ISP_DMSC_DEMOIRE_EDGE, 13, 9, false, &R::dmsc_demoire_edge_r1},
    {"dmsc_demoire_edge_r2", ISP_DMSC_DEMOIRE_EDGE, 22, 9, false, &R::dmsc_demoire_edge_r2},
    {"dmsc_sharpen_factor_white", ISP_DMSC_SHARPEN_FACTOR, 0, 9, false, &R::dmsc_sharpen_factor_white},
    {"dmsc_sharpen_factor_black", ISP_DMSC_SHARPEN_FACTOR, 12, 9, false, &R::dmsc_sharpen_factor_black},
    {"dmsc_sharpen_clip_white", ISP_DMSC_SHARPEN_CLIP, 0, 11, false, &R::dmsc_sharpen_clip_white},
    {"dmsc_sharpen_clip_black", ISP_DMSC_SHARPEN_CLIP, 12, 11, false, &R::dmsc_sharpen_clip_black},
    // quirk: t1 is read with 9 bits although the configuration writes an 11-bit field.
    {"dmsc_sharpen_t1", ISP_DMSC_SHARPEN_T, 0, 9, false, &R::dmsc_sharpen_t1},
    {"dmsc_sharpen_s1", ISP_DMSC_SHARPEN_T, 12, 4, false, &R::dmsc_sharpen_s1},
    {"dmsc_sharpen_t3", ISP_DMSC_SHARPEN_T, 16, 11, false, &R::dmsc_sharpen_t3},
    {"dmsc_sharpen_s2", ISP_DMSC_SHARPEN_T, 28, 4, false, &R::dmsc_sharpen_s2},
    {"dmsc_sharpen_r1", ISP_DMSC_SHARPEN_R, 0, 9, false, &R::dmsc_sharpen_r1},
    {"dmsc_sharpen_r2", ISP_DMSC_SHARPEN_R, 9, 9, false, &R::dmsc_sharpen_r2},
    {"dmsc_sharpen_r3", ISP_DMSC_SHARPEN_R, 18, 9, false, &R::dmsc_sharpen_r3},
    {"dmsc_sharpen_line_strength", ISP_DMSC_SHARPEN_LINE, 0, 12, false, &R::dmsc_sharpen_line_strength},
    {"dmsc_sharpen_line_thr", ISP_DMSC_SHARPEN_LINE, 12, 10, false, &R::dmsc_sharpen_line_thr},
    {"dmsc_sharpen_line_shift", ISP_DMSC_SHARPEN_LINE, 24, 4, false, &R::dmsc_sharpen_line_shift},
    {"dmsc_sharpen_line_r1", ISP_DMSC_SHARPEN_LINE_R, 0, 9, false, &R::dmsc_sharpen_line_r1},
    {"dmsc_sharpen_line_r2", ISP_DMSC_SHARPEN_LINE_R, 9, 9, false, &R::dmsc_sharpen_line_r2},
    {"dmsc_depurple_thr", ISP_DMSC_DEPURPLE, 0, 8, false, &R::dmsc_depurple_thr},
    {"dmsc_depurple_sat_shrink", ISP_DMSC_DEPURPLE, 8, 4, false, &R::dmsc_depurple_sat_shrink},
    {"dmsc_depurple_mode", ISP_DMSC_DEPURPLE, 12, 2, false, &R::dmsc_depurple_mode},
    {"dmsc_skin_cb_min", ISP_DMSC_SKIN_CB_THR, 0, 12, false, &R::dmsc_skin_cb_min},
    {"dmsc_skin_cb_max", ISP_DMSC_SKIN_CB_THR, 12, 12, false, &R::dmsc_skin_cb_max},
    {"dmsc_skin_cr_min", ISP_DMSC_SKIN_CR_THR, 0, 12, false, &R::dmsc_skin_cr_min},
    {"dmsc_skin_cr_max", ISP_DMSC_SKIN_CR_THR, 12, 12, false, &R::dmsc_skin_cr_max},
    {"dmsc_skin_y_min", ISP_DMSC_SKIN_Y_THR, 0, 12, false, &R::dmsc_skin_y_min},
    {"dmsc_skin_y_max", ISP_DMSC_SKIN_Y_THR, 12, 12, false, &R::dmsc_skin_y_max},
    {"isp_cac_ctrl", ISP_CAC_CTRL, 0, 32, false, &R::isp_cac_ctrl},
};

// Blur kernel coefficients k0..k8, 6 bits each: k0..k4 in ISP_DMSC_LINE_T, k5..k8 in
// ISP_DMSC_DEPURPLE_T. A member pointer cannot name an array element, hence a table of
// their own.
struct KernelField {
    // Several coefficients share one word, so the address alone does not identify an entry.
    uint32_t address;
    // Lowest bit of the coefficient; the width is not stored because the decode loop uses 6 for
    // all nine.
    unsigned shift;
};
// The position in this table is the coefficient index, so the order of entries matters. Entry 6,
// for example, is bits 6 to 11 of ISP_DMSC_DEPURPLE_T. That register is a different word from
// ISP_DMSC_DEPURPLE, which holds the depurple threshold, shrink and mode.
constexpr KernelField kKernelFields[9] = {
    {ISP_DMSC_LINE_T, 0},      {ISP_DMSC_LINE_T, 6},      {ISP_DMSC_LINE_T, 12},
    {ISP_DMSC_LINE_T, 18},     {ISP_DMSC_LINE_T, 24},     {ISP_DMSC_DEPURPLE_T, 0},
    {ISP_DMSC_DEPURPLE_T, 6},  {ISP_DMSC_DEPURPLE_T, 12}, {ISP_DMSC_DEPURPLE_T, 18},
};

}  // namespace

// Fills the scalar members from the field table and dmsc_k from the kernel table; both passes are
// needed for a complete result.
void decodeDmscRegisters(const globalRegiVari& registers, DmscRegisters& fields) {
    algmod::decodeFields(registers, kDmscFields, fields);
    // Five coefficients fit in the first word at 6 bits each (bits 0 to 29) and the sixth starts
    // again at bit 0 of the second, so address and shift come from the table rather than from k. A
    // word of 0x00000083 in ISP_DMSC_LINE_T gives k0 = 3 and k1 = 2.
    for (int k = 0; k < 9; ++k)
        fields.dmsc_k[k] = algmod::fieldValue(registerBits(registers, kKernelFields[k].address),
                                              kKernelFields[k].shift, 6, false);
}

// Copies values without scaling or range checks: thresholds, shifts and strengths arrive as the
// registers hold them, and a minimum is not compared with its maximum. One-bit fields become
// booleans. isp_cac_ctrl is decoded but not carried over, so a caller that needs it reads it from
// DmscRegisters.
FiltConfig makeFiltConfig(const DmscRegisters& f, int bayerPattern) {
    FiltConfig c;
    c.bypass = f.dmsc_bypass != 0;
    c.sharpenEnable = f.dmsc_sharpen_enable != 0;
    c.demoireEnable = f.dmsc_demoire_enable != 0;
    c.depurpleEnable = f.dmsc_depurple_enable != 0;
    c.skinEnable = f.dmsc_skin_enable != 0;
    c.sharpenLineEnable = f.dmsc_sharpen_line_enable != 0;
    c.sharpenSize = f.dmsc_sharpen_size;
    c.denoiseStrength = f.dmsc_denoise_strength;
    c.demosaicThreshold = f.demosaic_thr;
    c.dirThrMin = f.dmsc_dir_thr_min;
    c.dirThrMax = f.dmsc_dir_thr_max;
    c.demoireSatShrink = f.dmsc_demoire_sat_shrink;
    c.demoireAreaThr = f.dmsc_demoire_area_thr;
    // This group, demoireEdge and line are filled by position, in the order threshold, shift, r1,
    // r2. Reordering the members of their type would silently swap values, since all four come
    // from int32_t fields.
    c.demoire = {f.dmsc_demoire_t, f.dmsc_demoire_s, f.dmsc_demoire_r1, f.dmsc_demoire_r2};
    c.demoireEdge = {f.dmsc_demoire_edge_t1, f.dmsc_demoire_edge_shift, f.dmsc_demoire_edge_r1,
                     f.dmsc_demoire_edge_r2};
    c.sharpenFactorWhite = f.dmsc_sharpen_factor_white;
    c.sharpenFactorBlack = f.dmsc_sharpen_factor_black;
    c.sharpenClipWhite = f.dmsc_sharpen_clip_white;
    c.sharpenClipBlack = f.dmsc_sharpen_clip_black;
    // The texture members take the general sharpen fields t, s and r, not the sharpen_line ones.
    // With its 9-bit field textureT1 stays within 0..511, while textureT3 can reach 2047; a
    // configured t1 of 600 arrives here as 600 - 512 = 88.
    c.textureT1 = f.dmsc_sharpen_t1;
    c.textureS1 = f.dmsc_sharpen_s1;
    c.textureT3 = f.dmsc_sharpen_t3;
    c.textureS2 = f.dmsc_sharpen_s2;
    c.textureR1 = f.dmsc_sharpen_r1;
    c.textureR2 = f.dmsc_sharpen_r2;
    c.textureR3 = f.dmsc_sharpen_r3;
    c.lineStrength = f.dmsc_sharpen_line_strength;
    c.line = {f.dmsc_sharpen_line_thr, f.dmsc_sharpen_line_shift, f.dmsc_sharpen_line_r1, f.dmsc_sharpen_line_r2};
    // Index k keeps its meaning from the register table through dmsc_k to blurKernel.
    for (int k = 0; k < 9; ++k) c.blurKernel[k] = f.dmsc_k[k];
    c.depurpleThr = f.dmsc_depurple_thr;
    c.depurpleSatShrink = f.dmsc_depurple_sat_shrink;
    c.depurpleMode = f.dmsc_depurple_mode;
    c.skinCbMin = f.dmsc_skin_cb_min;
    c.skinCbMax = f.dmsc_skin_cb_max;
    c.skinCrMin = f.dmsc_skin_cr_min;
    c.skinCrMax = f.dmsc_skin_cr_max;
    c.skinYMin = f.dmsc_skin_y_min;
    c.skinYMax = f.dmsc_skin_y_max;
    // The only value that does not come from the block's registers: the caller supplies it for the
    // frame.
    c.bayerPattern = bayerPattern;
    return c;
}

}  // namespace dmsc
