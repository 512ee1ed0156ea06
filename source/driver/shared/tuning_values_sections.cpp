// Process-wide values of the tuning sections, with the defaults of their keys.
#include "driver/shared/tuning_values_sections.h"

// Defines the tuning sections' globals with the values the stages and firmware see when no reader
// has set them. Several are copies of, or derived from, others here or sensorGain, and nothing in
// this file links them. A changed default must therefore be repeated by hand in its dependants.
int stitching_enable = 0;
int stitchingActive = 0;
int stitching_motion_enable = 0;
int stitching_motion_thr = 0;
int stitching_VS_dark_thr = 0;
int ls_extend_bit = -1;
int vs_extend_bit = -1;
int base_frame = 0;
double ratioLS = 0.5;
// With base_frame 1 this is divided by ratioLS: 2.0 / 0.5 gives 4.0. At base_frame 0 it stays 2.0,
// which is why drcRatioLsvs starts at 2.0 too.
double ratioLSVS = 2.0;
double transLStart = 0.2;
double transLEnd = 0.9;
double transVSStart = 0.95;
double transVSEnd = 1.0;
double transVSStart2 = 0.0;
double transVSEnd2 = 0.1;
double stitchingVsNormFactor = 0.0;
int stitchingBlackLevel = 0;

int drc_enable = 0;
int drc_bri = 0;
int drc_2dol_extend_bit = 0;
int drcStitchingMode = 0;
double drcRatioLs = 0.5;
double drcRatioLsvs = 2.0;
// The sum of ls_extend_bit and vs_extend_bit, both -1 by default, so -2 here means no extension on
// either side.
int drcExtendBits = -2;

int green_balance_enable = 0;
float green_balance_thr = 0.5f;

int WDR4_global_strength = 64;
int WDR4_high_strength = 60;
int WDR4_strength = 128;
int WDR4_low_strength = 0;
int wdr4LinearLowStrength = 4;
int WDR4_contrast = 128;
int WDR4_flat_strength = 1;
int WDR4_flat_thr = 1;
int wdr4ExposureRatio = 0;
int wdr4RatioLsvs = 1;
int wdr4CurveUpdate = 1;
int wdr3DefaultStrength = 84;
int wdr3DefaultMaxGain = 32;
// Filled by position, so the order must follow the struct: enable 1, strength 84, maxGain 32,
// globalStrength 64, useDriver 0.
Wdr3FirmwareConfig wdr3FirmwareConfig = {1, 84, 32, 64, 0};

int denoise3dDriverMode = 0;
float denoise3dSensorGain = 8.0f;
int denoise3dStrength = 100;
int thr_edge_inv_factor = 0;
int thr_motion_inv_factor = 64;
int denoise3dEdgeVUpper = 64;
int DENOISE3D_thr_delta_t_factor = 16;

double denoise2dSigma = 0.0;
int pregamma_strength = 0;
int GWDR_enable = 0;
int DEFOG_enable = 0;

int edge_enhan_enable = 0;
int edge_enhan_strength = 128;
int eeDriverMode = 0;
float eeSensorGain = 8.0f;
int edge_enhan_uv_gain = 512;
int edge_enhan_y_gain = 10000;
int edge_enhan_more_detail = 1800;
int EE_y_up_gain_fw = 10000;
int EE_y_down_gain_fw = 10000;
float EE_contrast = 1.0f;
float EE_saturation = 1.0f;
float EE_saturation_dark = 0.0f;

int V3AM_enable = 0;
float V3AM_ae_time = 0.02f;
float V3AM_ae_again = 1.0f;
float V3AM_ae_dgain = 1.0f;
float V3AM_ae_target = 50.0f;
float V3AM_awb_weights[kV3amLightSources] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.2f};

int cnr2_enable = 0;
int cnr2_strength = 128;
int cnr2_max_noise_level = 10000;
float cnr2SensorGain = 8.0f;

int hist_mode = 1;
int set_point = 80;
int ae_enable = 0;
float aecDigitalGain = 1.0f;

