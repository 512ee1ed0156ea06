// Demosaic filter v2.2: register fields of ISP_DMSC_* (0x3E00-0x3E40) and isp_cac_ctrl
// (0x3E50), decoded by table, and the filter configuration derived from them.
#pragma once

#include <cstdint>

#include "driver/shared/register_map.h"
#include "isp_core/common/register_fields.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace dmsc {

// Register addresses of the block (defined with the register map).
using reg::ISP_DMSC_CTRL;
using reg::ISP_DMSC_DIR_THR;
using reg::ISP_DMSC_DEMOIRE_AREA;
using reg::ISP_DMSC_DEMOIRE;
using reg::ISP_DMSC_DEMOIRE_EDGE;
using reg::ISP_DMSC_SHARPEN_FACTOR;
using reg::ISP_DMSC_SHARPEN_CLIP;
using reg::ISP_DMSC_SHARPEN_T;
using reg::ISP_DMSC_SHARPEN_R;
using reg::ISP_DMSC_SHARPEN_LINE;
using reg::ISP_DMSC_SHARPEN_LINE_R;
using reg::ISP_DMSC_LINE_T;
using reg::ISP_DMSC_DEPURPLE_T;
using reg::ISP_DMSC_DEPURPLE;
using reg::ISP_DMSC_SKIN_CB_THR;
using reg::ISP_DMSC_SKIN_CR_THR;
using reg::ISP_DMSC_SKIN_Y_THR;
using reg::ISP_CAC_CTRL;  // 0x3E50-0x3E68: ctrl, count start, a, b, c, x norm, y norm

// One member per hardware field, named after it.
struct DmscRegisters {
    int32_t dmsc_bypass = 0;
    int32_t dmsc_sharpen_enable = 0;
    int32_t dmsc_demoire_enable = 0;
    int32_t dmsc_depurple_enable = 0;
    int32_t dmsc_skin_enable = 0;
    int32_t dmsc_sharpen_line_enable = 0;
    int32_t dmsc_sharpen_size = 0;
    int32_t dmsc_denoise_strength = 0;
    int32_t demosaic_thr = 0;
    int32_t dmsc_dir_thr_min = 0;
    int32_t dmsc_dir_thr_max = 0;
    int32_t dmsc_demoire_sat_shrink = 0;
    int32_t dmsc_demoire_area_thr = 0;
    int32_t dmsc_demoire_t = 0;
    int32_t dmsc_demoire_s = 0;
    int32_t dmsc_demoire_r1 = 0;
    int32_t dmsc_demoire_r2 = 0;
    int32_t dmsc_demoire_edge_t1 = 0;
    int32_t dmsc_demoire_edge_shift = 0;
    int32_t dmsc_demoire_edge_r1 = 0;
    int32_t dmsc_demoire_edge_r2 = 0;
    int32_t dmsc_sharpen_factor_white = 0;
    int32_t dmsc_sharpen_factor_black = 0;
    int32_t dmsc_sharpen_clip_white = 0;
    int32_t dmsc_sharpen_clip_black = 0;
    int32_t dmsc_sharpen_t1 = 0;
    int32_t dmsc_sharpen_s1 = 0;
    int32_t dmsc_sharpen_t3 = 0;
    int32_t dmsc_sharpen_s2 = 0;
    int32_t dmsc_sharpen_r1 = 0;
    int32_t dmsc_sharpen_r2 = 0;
    int32_t dmsc_sharpen_r3 = 0;
    int32_t dmsc_sharpen_line_strength = 0;
    int32_t dmsc_sharpen_line_thr = 0;
    int32_t dmsc_sharpen_line_shift = 0;
    int32_t dmsc_sharpen_line_r1 = 0;
    int32_t dmsc_sharpen_line_r2 = 0;
    int32_t dmsc_k[9] = {};
    int32_t dmsc_depurple_thr = 0;
    int32_t dmsc_depurple_sat_shrink = 0;
    int32_t dmsc_depurple_mode = 0;
    int32_t dmsc_skin_cb_min = 0;
    int32_t dmsc_skin_cb_max = 0;
    int32_t dmsc_skin_cr_min = 0;
    int32_t dmsc_skin_cr_max = 0;
    int32_t dmsc_skin_y_min = 0;
    int32_t dmsc_skin_y_max = 0;
    int32_t isp_cac_ctrl = 0;  // read directly, not through the active copy
};

// Decodes every field of the table from the register file.
void decodeDmscRegisters(const globalRegiVari& registers, DmscRegisters& fields);

// The estimators' configuration from the decoded fields and the frame's Bayer pattern.
FiltConfig makeFiltConfig(const DmscRegisters& fields, int bayerPattern);

}  // namespace dmsc
