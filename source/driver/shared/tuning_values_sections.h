// Process-wide values of the tuning sections (STITCHING, DRC, BLS, Green_Balance,
// WDR4, DENOISE3D, DENOISE2D, GWDR, DEFOG, EDGE_ENHANCEMENT, V3AM, CNR2, AE) and of the
// exposure firmware: set once at configuration (unless noted) and read by the stages,
// the per-frame driver and the firmware. Each holds, before configuration, the
// default its key has.
#pragma once

#include <cstdint>

// ---- STITCHING ----
extern int stitching_enable;         // HDR stitching on; also read by the BLS and WDR4 readers
extern int stitchingActive;          // 1 once stitching is enabled: white-balance firmware writes the
                                     // stitching gain registers instead of 0x0538/0x053C
extern int stitching_motion_enable;
extern int stitching_motion_thr;
extern int stitching_VS_dark_thr;
extern int ls_extend_bit;            // -1: no extension
extern int vs_extend_bit;            // -1: no extension
extern int base_frame;               // 1: ratioLSVS is divided by ratioLS
extern double ratioLS;               // long/short exposure ratio (positive)
extern double ratioLSVS;             // long-short/very-short ratio (positive)
extern double transLStart;
extern double transLEnd;
extern double transVSStart;
extern double transVSEnd;
extern double transVSStart2;         // the stitching stage may lower it and write it back
extern double transVSEnd2;           // the stitching stage caps it at 0.2 and writes it back
extern double stitchingVsNormFactor; // very-short normalisation, 0 without extension bits
extern int stitchingBlackLevel;      // `bls_a` of BLS >> 8

// ---- DRC (copies of the stitching values for the compression stage) ----
extern int drc_enable;
extern int drc_bri;
extern int drc_2dol_extend_bit;
extern int drcStitchingMode;         // copy of `stitching_mode`
extern double drcRatioLs;            // copy of ratioLS
extern double drcRatioLsvs;          // copy of ratioLSVS after the base_frame division
extern int drcExtendBits;            // ls_extend_bit + vs_extend_bit

// ---- Green_Balance ----
extern int green_balance_enable;     // the white-balance gain stage acts when it is 1
extern float green_balance_thr;

// ---- WDR4 (WDR3 block tone mapping and its firmware) ----
extern int WDR4_global_strength;     // set to 0 by defog
extern int WDR4_high_strength;
extern int WDR4_strength;            // the key only with stitching, else 128
extern int WDR4_low_strength;        // the key (default 90) only with stitching, else 0
extern int wdr4LinearLowStrength;    // the key WDR4_low_strength (default 4) without stitching, else 0
extern int WDR4_contrast;
extern int WDR4_flat_strength;
extern int WDR4_flat_thr;
extern int wdr4ExposureRatio;        // trunc(ratioLSVS / ratioLS) with stitching, else 0
extern int wdr4RatioLsvs;            // trunc(ratioLSVS) with stitching, else 1
extern int wdr4CurveUpdate;          // the stage recomputes its curves each frame while set
extern int wdr3DefaultStrength;
extern int wdr3DefaultMaxGain;

// What drives the WDR3 firmware; filled once by the WDR4 reader.
struct Wdr3FirmwareConfig {
    int32_t enable;          // WDR4_enable, written whole to ISP_WDR3_CTRL
    int32_t strength;        // limit of the computed strength
    int32_t maxGain;         // limit of the computed maximum gain
    int32_t globalStrength;  // limit of the computed global strength
    int32_t useDriver;       // WDR4_use_driver: run the firmware at every frame start
};
extern Wdr3FirmwareConfig wdr3FirmwareConfig;

// ---- DENOISE3D ----
extern int denoise3dDriverMode;      // 1 once the reader ran: the stage takes the values below
extern float denoise3dSensorGain;    // copy of sensorGain; refreshed every frame
extern int denoise3dStrength;        // 0 when the stage is disabled
extern int thr_edge_inv_factor;
extern int thr_motion_inv_factor;
extern int denoise3dEdgeVUpper;      // 64 enabled, 0 disabled
extern int DENOISE3D_thr_delta_t_factor;

// ---- DENOISE2D, GWDR, DEFOG ----
extern double denoise2dSigma;        // 0: derived from the gain at the first frame start
extern int pregamma_strength;        // default 0 with WDR4 enabled, else 127; at most 127
extern int GWDR_enable;              // cleared by defog
extern int DEFOG_enable;

// ---- EDGE_ENHANCEMENT ----
extern int edge_enhan_enable;
extern int edge_enhan_strength;
extern int eeDriverMode;             // 1 once the reader ran: the stage takes the values here
extern float eeSensorGain;           // copy of sensorGain; refreshed every frame
extern int edge_enhan_uv_gain;
extern int edge_enhan_y_gain;
extern int edge_enhan_more_detail;
extern int EE_y_up_gain_fw;
extern int EE_y_down_gain_fw;
extern float EE_contrast;
extern float EE_saturation;
extern float EE_saturation_dark;

// ---- V3AM (the combined 3A stage's built-in firmware) ----
extern int V3AM_enable;
extern float V3AM_ae_time;           // input exposure time, seconds
extern float V3AM_ae_again;          // input analog gain
extern float V3AM_ae_dgain;          // input digital gain (printed only)
extern float V3AM_ae_target;
// White-point weights of the light sources 0-5, in key order: V3AM_awb_d50,
// V3AM_awb_d65, V3AM_awb_tl84, V3AM_awb_cwf, V3AM_awb_a, V3AM_awb_h.
constexpr int kV3amLightSources = 6;
extern float V3AM_awb_weights[kV3amLightSources];

// ---- CNR2 ----
extern int cnr2_enable;
extern int cnr2_strength;
extern int cnr2_max_noise_level;
extern float cnr2SensorGain;         // copy of sensorGain made at configuration only

// ---- AE and the exposure firmware ----
extern int hist_mode;                // non-zero: histogram model of the exposure search
extern int set_point;                // brightness target, 8-bit scale
extern int ae_enable;                // exactly 1 runs the exposure loop
extern float aecDigitalGain;         // exposure / 100; multiplies every input sample
