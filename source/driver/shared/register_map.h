// Register map: byte addresses of the registers the driver, the firmware and the stages name.
//
// Each constant is the register's byte address in the register file (0x0000-0x3FFFC).
// A block with a run of registers names its first one; "_SHD" marks the active copy of a
// double-buffered register. Stages that decode a private block may keep their own names.
#pragma once

#include <cstdint>

namespace reg {

// ---- ISP main control, acquisition and output window (0x0000-0x05FC) ----
constexpr uint32_t ISP_SENSOR_CTRL = 0x0018;  // bits 8-9 HDR mode, 12 main path, 20-21 sensor id
constexpr uint32_t ISP_CTRL = 0x0400;         // bit 9: copy programmed registers to active copies
constexpr uint32_t ISP_ACQ_PROP = 0x0404;     // bits 3-4 Bayer pattern
constexpr uint32_t ISP_ACQ_H_OFFS = 0x0408;
constexpr uint32_t ISP_ACQ_V_OFFS = 0x040C;
constexpr uint32_t ISP_ACQ_H_SIZE = 0x0410;
constexpr uint32_t ISP_ACQ_V_SIZE = 0x0414;
constexpr uint32_t ISP64_AWB_GAIN_GAIN_G = 0x0538;
constexpr uint32_t ISP64_AWB_GAIN_GAIN_RB = 0x053C;
constexpr uint32_t ISP_AWB_WHITE_CNT = 0x0540;
constexpr uint32_t ISP_AWB_MEAN = 0x0544;
constexpr uint32_t CSM_COEFF0 = 0x0570;  // csm_coeff0-8: 0x0570-0x0590
constexpr uint32_t ISP_OUT_H_OFFS = 0x0594;
constexpr uint32_t ISP_OUT_V_OFFS = 0x0598;
constexpr uint32_t ISP_OUT_H_SIZE = 0x059C;
constexpr uint32_t ISP_OUT_V_SIZE = 0x05A0;
constexpr uint32_t ISP_DEMOSAIC = 0x05A4;  // earlier build's demosaic control
constexpr uint32_t ISP_OUT_H_OFFS_SHD = 0x05AC;
constexpr uint32_t ISP_OUT_V_OFFS_SHD = 0x05B0;
constexpr uint32_t ISP_OUT_H_SIZE_SHD = 0x05B4;
constexpr uint32_t ISP_OUT_V_SIZE_SHD = 0x05B8;
constexpr uint32_t ISP_MEAS_STATUS = 0x05C4;  // measurement done bits, ORed in by the stages
constexpr uint32_t COL_CORR_COEFF0 = 0x05D0;  // col_corr_coeff0-8: 0x05D0-0x05F0
constexpr uint32_t ISP64_GAMMA_OUT_EQU_SEGM = 0x05F4;
constexpr uint32_t ISP64_GAMMA_OUT_Y0 = 0x05F8;  // isp64_gamma_out_y0-16: 0x05F8-0x0638
constexpr uint32_t COL_CORR_OFFSET_R = 0x0648;
constexpr uint32_t COL_CORR_OFFSET_G = 0x064C;
constexpr uint32_t COL_CORR_OFFSET_B = 0x0650;
constexpr uint32_t CNR_THRESHOLD_C1 = 0x0658;
constexpr uint32_t CNR_THRESHOLD_C2 = 0x065C;

// ---- Colour processing (0x0800-0x0810) ----
constexpr uint32_t ISP_CPROC_CTRL = 0x0800;
constexpr uint32_t ISP_CPROC_CONTRAST = 0x0804;
constexpr uint32_t ISP_CPROC_BRIGHTNESS = 0x0808;
constexpr uint32_t ISP_CPROC_SATURATION = 0x080C;
constexpr uint32_t ISP_CPROC_HUE = 0x0810;

// ---- Main-path resizer (0x0C00-0x0C6C; self paths at 0x1000 and 0x1100) ----
constexpr uint32_t MRSZ_CTRL = 0x0C00;
constexpr uint32_t MRSZ_SCALE_LUT_ADDR = 0x0C28;
constexpr uint32_t MRSZ_SCALE_LUT = 0x0C2C;
constexpr uint32_t MRSZ_CTRL_SHD = 0x0C30;
constexpr uint32_t MRSZ_SCALE_HY_SHD = 0x0C34;
constexpr uint32_t MRSZ_SCALE_HCB_SHD = 0x0C38;
constexpr uint32_t MRSZ_SCALE_HCR_SHD = 0x0C3C;
constexpr uint32_t MRSZ_SCALE_VY_SHD = 0x0C40;
constexpr uint32_t MRSZ_SCALE_VC_SHD = 0x0C44;

// ---- Memory interface, main path (0x1300-0x1350) ----
constexpr uint32_t MI_CTRL = 0x1300;
constexpr uint32_t MI_MP_INIT = 0x1310;  // bit 3: main-path init request
constexpr uint32_t MI_MP_CTRL = 0x1314;
constexpr uint32_t MI_MP_Y_BASE = 0x1324;
constexpr uint32_t MI_MP_Y_SIZE = 0x1328;
constexpr uint32_t MI_MP_Y_LLENGTH = 0x1330;
constexpr uint32_t MI_MP_Y_PIC_WIDTH = 0x1334;
constexpr uint32_t MI_MP_Y_PIC_HEIGHT = 0x1338;
constexpr uint32_t MI_MP_Y_PIC_SIZE = 0x133C;
constexpr uint32_t MI_MP_CB_BASE = 0x1340;
constexpr uint32_t MI_MP_CB_SIZE = 0x1344;
constexpr uint32_t MI_MP_CR_BASE = 0x134C;
constexpr uint32_t MI_MP_CR_SIZE = 0x1350;

// ---- Auto focus (0x2000) ----
constexpr uint32_t ISP_AFM_CTRL = 0x2000;

// ---- Lens shading (0x2200-0x2268) ----
constexpr uint32_t ISP_LSC_CTRL = 0x2200;
constexpr uint32_t ISP_LSC_R_TABLE_ADDR = 0x2204;   // then gr, b, gb at +4
constexpr uint32_t ISP_LSC_GR_TABLE_ADDR = 0x2208;
constexpr uint32_t ISP_LSC_B_TABLE_ADDR = 0x220C;
constexpr uint32_t ISP_LSC_GB_TABLE_ADDR = 0x2210;
constexpr uint32_t ISP_LSC_R_TABLE_DATA = 0x2214;   // then gr, b, gb at +4
constexpr uint32_t ISP_LSC_GR_TABLE_DATA = 0x2218;
constexpr uint32_t ISP_LSC_B_TABLE_DATA = 0x221C;
constexpr uint32_t ISP_LSC_GB_TABLE_DATA = 0x2220;
constexpr uint32_t ISP_LSC_XGRAD_01 = 0x2224;
constexpr uint32_t ISP_LSC_YGRAD_01 = 0x2234;
constexpr uint32_t ISP_LSC_XSIZE_01 = 0x2244;
constexpr uint32_t ISP_LSC_YSIZE_01 = 0x2254;
constexpr uint32_t ISP_LSC_TABLE_SEL = 0x2264;
constexpr uint32_t ISP_LSC_STATUS = 0x2268;  // bit 0 enabled, bit 1 active grid set

// ---- Image stabilisation (0x2300-0x2330) ----
constexpr uint32_t IS_CTRL = 0x2300;
constexpr uint32_t ISP_IS_H_OFFS = 0x2308;
constexpr uint32_t ISP_IS_V_OFFS = 0x230C;
constexpr uint32_t ISP_IS_H_SIZE = 0x2310;
constexpr uint32_t ISP_IS_V_SIZE = 0x2314;
constexpr uint32_t ISP_IS_H_OFFS_SHD = 0x2324;
constexpr uint32_t ISP_IS_V_OFFS_SHD = 0x2328;
constexpr uint32_t ISP_IS_H_SIZE_SHD = 0x232C;
constexpr uint32_t ISP_IS_V_SIZE_SHD = 0x2330;

// ---- Histogram (0x2400-0x246C) ----
constexpr uint32_t ISP_HIST_PROP = 0x2400;
constexpr uint32_t ISP_HIST_H_OFFS = 0x2404;
constexpr uint32_t ISP_HIST_V_OFFS = 0x2408;
constexpr uint32_t ISP_HIST_H_SIZE = 0x240C;
constexpr uint32_t ISP_HIST_V_SIZE = 0x2410;
constexpr uint32_t ISP_HIST_BIN_0 = 0x2414;  // 16 bins: 0x2414-0x2450
constexpr uint32_t ISP_HIST_WEIGHT_00TO30 = 0x2454;  // sub-window weights: 0x2454-0x246C
constexpr uint32_t ISP_HIST_WEIGHT_44 = 0x246C;

// ---- Earlier-build filter and chromatic aberration (0x2500-0x2598) ----
constexpr uint32_t ISP_FILT_MODE = 0x2500;
constexpr uint32_t ISP_FILT_CAC_CTRL = 0x2580;

// ---- Exposure measurement (0x2600-0x26BC) ----
constexpr uint32_t AEM_CONF = 0x2600;
constexpr uint32_t ISP_EXP_H_OFFS = 0x2604;
constexpr uint32_t ISP_EXP_V_OFFS = 0x2608;
constexpr uint32_t ISP_EXP_H_SIZE = 0x260C;
constexpr uint32_t ISP_EXP_V_SIZE = 0x2610;
constexpr uint32_t ISP_EXP_MEAN_00 = 0x2614;  // 25 means: 0x2614-0x2674
constexpr uint32_t ISP_EXP_H_OFFS_SHD = 0x2678;
constexpr uint32_t ISP_EXP_V_OFFS_SHD = 0x267C;
constexpr uint32_t ISP_EXP_H_SIZE_SHD = 0x2680;
constexpr uint32_t ISP_EXP_V_SIZE_SHD = 0x2684;
constexpr uint32_t ISP_EXPV2_CTRL = 0x26A0;
constexpr uint32_t ISP_EXPV2_OFFS = 0x26A4;
constexpr uint32_t ISP_EXPV2_BLOCK_SIZE = 0x26A8;
constexpr uint32_t ISP_EXPV2_PARAM = 0x26AC;
constexpr uint32_t ISP_EXPV2_OFFS_SHD = 0x26B4;
constexpr uint32_t ISP_EXPV2_BLOCK_SIZE_SHD = 0x26B8;
constexpr uint32_t ISP_EXPV2_PARAM_SHD = 0x26BC;

// ---- Denoise pre-filter (0x2800-0x2870) ----
constexpr uint32_t ISP_DPF_MODE = 0x2800;
constexpr uint32_t ISP_DPF_INV_STREN_R = 0x2804;
constexpr uint32_t ISP_DPF_INV_STREN_G = 0x2808;
constexpr uint32_t ISP_DPF_INV_STREN_B = 0x280C;
constexpr uint32_t ISP_DPF_S_WEIGHT_G_1_4 = 0x2810;
constexpr uint32_t ISP_DPF_S_WEIGHT_G_5_6 = 0x2814;
constexpr uint32_t ISP_DPF_S_WEIGHT_RB_1_4 = 0x2818;
constexpr uint32_t ISP_DPF_S_WEIGHT_RB_5_6 = 0x281C;
constexpr uint32_t ISP_DPF_NLL_COEFF_0 = 0x2820;  // 17 points: 0x2820-0x2860
constexpr uint32_t ISP_DPF_NF_GAIN_R = 0x2864;
constexpr uint32_t ISP_DPF_NF_GAIN_GR = 0x2868;
constexpr uint32_t ISP_DPF_NF_GAIN_GB = 0x286C;
constexpr uint32_t ISP_DPF_NF_GAIN_B = 0x2870;

// ---- Defect-pixel cluster correction (0x2900-0x2968) ----
constexpr uint32_t ISP_DPCC_MODE = 0x2900;
constexpr uint32_t ISP_DPCC_BP_TABLE_ADDR = 0x2964;
constexpr uint32_t ISP_DPCC_BP_TABLE_DATA = 0x2968;

// ---- Tone-curve wide dynamic range (0x2A00-0x2A9C) ----
constexpr uint32_t ISP_WDR_CTRL = 0x2A00;
constexpr uint32_t ISP_WDR_TONECURVE_DY_0 = 0x2A04;   // 4 words: 0x2A04-0x2A10
constexpr uint32_t ISP_WDR_TONECURVE_YM_0 = 0x2A14;   // 33 points: 0x2A14-0x2A94
constexpr uint32_t ISP_WDR_DELTAMIN = 0x2A9C;

// ---- Weighted histogram and video stabilisation (0x2E00-0x2F20) ----
constexpr uint32_t ISP_HIST64_PROP = 0x2E04;
constexpr uint32_t ISP_VSM_MODE = 0x2F00;
constexpr uint32_t ISP_VSM_H_OFFS = 0x2F04;
constexpr uint32_t ISP_VSM_V_OFFS = 0x2F08;
constexpr uint32_t ISP_VSM_H_SIZE = 0x2F0C;
constexpr uint32_t ISP_VSM_V_SIZE = 0x2F10;
constexpr uint32_t ISP_VSM_H_SEGMENTS = 0x2F14;
constexpr uint32_t ISP_VSM_V_SEGMENTS = 0x2F18;
constexpr uint32_t ISP_VSM_DELTA_H = 0x2F1C;
constexpr uint32_t ISP_VSM_DELTA_V = 0x2F20;

// ---- Companding (0x3200-0x3288) ----
constexpr uint32_t ISP_COMPAND_CTRL = 0x3200;
constexpr uint32_t ISP_COMPAND_BLS_A = 0x3204;  // A-D: 0x3204-0x3210
constexpr uint32_t ISP_COMPAND_EXPAND_PX_0 = 0x3214;
constexpr uint32_t ISP_COMPAND_COMPRESS_PX_0 = 0x3240;
constexpr uint32_t ISP_COMPAND_EXPAND_Y_ADDR = 0x326C;
constexpr uint32_t ISP_COMPAND_EXPAND_Y_DATA = 0x3270;
constexpr uint32_t ISP_COMPAND_COMPRESS_Y_ADDR = 0x3274;
constexpr uint32_t ISP_COMPAND_COMPRESS_Y_DATA = 0x3278;
constexpr uint32_t ISP_COMPAND_EXPAND_X_ADDR = 0x327C;
constexpr uint32_t ISP_COMPAND_EXPAND_X_DATA = 0x3280;
constexpr uint32_t ISP_COMPAND_COMPRESS_X_ADDR = 0x3284;
constexpr uint32_t ISP_COMPAND_COMPRESS_X_DATA = 0x3288;

// ---- HDR stitching (0x3300-0x33F4) ----
constexpr uint32_t ISP_STITCHING0_CTRL = 0x3300;
constexpr uint32_t ISP_STITCHING0_EXP_BITS = 0x330C;
constexpr uint32_t ISP_STITCHING0_RATIO_LS = 0x3344;
constexpr uint32_t ISP_STITCHING0_RATIO_LSVS = 0x3348;
constexpr uint32_t ISP_STITCHING0_RATIO_LS_SHD = 0x334C;
constexpr uint32_t ISP_STITCHING0_RATIO_LSVS_SHD = 0x3350;
constexpr uint32_t ISP_STITCHING0_MODE = 0x336C;
constexpr uint32_t ISP_STITCHING0_EXP0_AWB_GAIN_G = 0x33C8;  // G/RB pairs of exposures 0-2: 0x33C8-0x33DC

// ---- WDR3 Bayer tone mapping (0x3500-0x3610) ----
constexpr uint32_t ISP_WDR3_CTRL = 0x3500;
constexpr uint32_t ISP_WDR3_STRENGTH = 0x3514;
constexpr uint32_t ISP_WDR3_PIXEL_SLOPE = 0x3518;
constexpr uint32_t ISP_WDR3_ENTROPY_SLOPE = 0x351C;
constexpr uint32_t ISP_WDR3_FRAME_AVERAGE = 0x3534;
constexpr uint32_t ISP_WDR3_FRAME_STD = 0x3538;
constexpr uint32_t ISP_WDR3_STRENGTH_SHD = 0x3608;
constexpr uint32_t ISP_WDR3_PIXEL_SLOPE_SHD = 0x360C;
constexpr uint32_t ISP_WDR3_ENTROPY_SLOPE_SHD = 0x3610;

// ---- 3-D denoise (0x3700-0x3784) ----
constexpr uint32_t ISP_DENOISE3D_CTRL = 0x3700;
constexpr uint32_t ISP_DENOISE3D_CTRL_SHD = 0x3774;

// ---- Edge enhancement (0x3900-0x3914) ----
constexpr uint32_t ISP_EE_CTRL = 0x3900;  // ISP_EdgeEnhancement_CTRL
constexpr uint32_t ISP_EE_Y_GAIN = 0x3904;
constexpr uint32_t ISP_EE_UV_GAIN = 0x3908;
constexpr uint32_t ISP_EE_CTRL_SHD = 0x390C;
constexpr uint32_t ISP_EE_Y_GAIN_SHD = 0x3910;
constexpr uint32_t ISP_EE_UV_GAIN_SHD = 0x3914;

// ---- 2-D denoise (0x3A00-0x3ADC) ----
constexpr uint32_t ISP_DENOISE2D_CTRL = 0x3A00;
constexpr uint32_t ISP_DENOISE2D_STRENGTH = 0x3A04;
constexpr uint32_t ISP_DENOISE2D_WEIGHT_0 = 0x3A08;      // 24 programmed words: 0x3A08-0x3A64
constexpr uint32_t ISP_DENOISE2D_WEIGHT_0_SHD = 0x3A68;  // 24 active words: 0x3A68-0x3AC4
constexpr uint32_t ISP_DENOISE2D_CTRL_SHD = 0x3AC8;
constexpr uint32_t ISP_DENOISE2D_STRENGTH_SHD = 0x3ACC;

// ---- Demosaic and chromatic aberration (0x3E00-0x3E68) ----
constexpr uint32_t ISP_DMSC_CTRL = 0x3E00;
constexpr uint32_t ISP_DMSC_DIR_THR = 0x3E04;
constexpr uint32_t ISP_DMSC_DEMOIRE_AREA = 0x3E08;
constexpr uint32_t ISP_DMSC_DEMOIRE = 0x3E0C;
constexpr uint32_t ISP_DMSC_DEMOIRE_EDGE = 0x3E10;
constexpr uint32_t ISP_DMSC_SHARPEN_FACTOR = 0x3E14;
constexpr uint32_t ISP_DMSC_SHARPEN_CLIP = 0x3E18;
constexpr uint32_t ISP_DMSC_SHARPEN_T = 0x3E1C;
constexpr uint32_t ISP_DMSC_SHARPEN_R = 0x3E20;
constexpr uint32_t ISP_DMSC_SHARPEN_LINE = 0x3E24;
constexpr uint32_t ISP_DMSC_SHARPEN_LINE_R = 0x3E28;
constexpr uint32_t ISP_DMSC_LINE_T = 0x3E2C;
constexpr uint32_t ISP_DMSC_DEPURPLE_T = 0x3E30;
constexpr uint32_t ISP_DMSC_DEPURPLE = 0x3E34;
constexpr uint32_t ISP_DMSC_SKIN_CB_THR = 0x3E38;
constexpr uint32_t ISP_DMSC_SKIN_CR_THR = 0x3E3C;
constexpr uint32_t ISP_DMSC_SKIN_Y_THR = 0x3E40;
constexpr uint32_t ISP_CAC_CTRL = 0x3E50;  // 0x3E50-0x3E68: ctrl, count start, a, b, c, x norm, y norm

}  // namespace reg
