// Readers of the tuning sections, in the order applyConfiguration runs them. Each
// selects its section, reads its keys with their defaults, writes its registers
// through writeRegisterLogged and sets its process-wide values
// (driver/shared/tuning_values_sections.h). Each has the signature of a
// configuration step and returns 0; AE's result ends the configuration.
#pragma once

#include <cstdint>

struct IspSim;

int readStitchingSection(IspSim& sim);        // STITCHING
int readEdgeEnhancementSection(IspSim& sim);  // EDGE_ENHANCEMENT: values only
int readWdr4Section(IspSim& sim);             // WDR4; its enable reaches DENOISE2D through
                                              // wdr3FirmwareConfig.enable
int readDenoise3dSection(IspSim& sim);        // DENOISE3D (report lines)
int readDenoise2dSection(IspSim& sim);        // DENOISE2D, after WDR4
int readGwdrSection(IspSim& sim);             // GWDR: values only
int readDrcSection(IspSim& sim);              // DRC: copies of the stitching values
int readBlsSection(IspSim& sim);              // BLS
int readAwbGainSection(IspSim& sim);          // AWB_gain
int readCcmSection(IspSim& sim);              // CCM
int readDpccSection(IspSim& sim);             // DPCC
int readGammaSection(IspSim& sim);            // GAMMA
int readV3amSection(IspSim& sim);             // V3AM: values only
int readCprocSection(IspSim& sim);            // CPROC and the colour-space matrix
int readCnrSection(IspSim& sim);              // CNR
int readCnr2Section(IspSim& sim);             // CNR2: values only
int readDemosaicSection(IspSim& sim);         // DEMOSAIC (report lines)
int programHistogramDefaults(IspSim& sim);    // histogram window, no section
int readDefogSection(IspSim& sim);            // DEFOG: values only
int readGreenBalanceSection(IspSim& sim);     // Green_Balance: values only
int readVsmSection(IspSim& sim);              // VSM
int programCompandCurves(IspSim& sim);        // companding curves from two SENSOR keys
int readAeSection(IspSim& sim);               // AE, after the calibration load

// The chromatic-aberration registers of the filter block (0x2580-0x2598) from the current
// section's keys and the [read] frame size; every DEMOSAIC reader ends with them.
void writeFilterCacRegisters(IspSim& sim);
// The EDGE_ENHANCEMENT keys both programs read from the current section, in their order:
// enable, strength, the driver mode and sensor gain, the gains and the detail.
void readEdgeEnhancementKeys();
// The STITCHING keys hdr_awb_gain_{r,b,g}_{0,1,2} (1.0 when absent) and, unless the
// white-balance firmware owns them, their gain words 0x33C8-0x33DC with a console line each.
void readStitchingExposureGains(IspSim& sim);
// The STITCHING control word (enable, [read] Bayer pattern, stitching_mode), the HDR mode
// word and, with stitching on, the HDR bits of ISP_SENSOR_CTRL and ISP_ACQ_PROP and
// stitchingActive; every write logged.
void writeStitchingControl(IspSim& sim, int hdrMode);
// A ratio key of the current section; one that is not a positive number keeps the
// default, with a warning.
double readStitchingRatio(const char* key, double defaultValue);
// The STITCHING keys both programs read from the current section: ratioLS, ratioLSVS
// (ratios as readStitchingRatio reads them), base_frame, transLStart, transLEnd,
// transVSStart and transVSEnd (the very-short transition's defaults differ by program);
// with base_frame 1 ratioLSVS becomes ratioLSVS / ratioLS.
void readStitchingRatiosAndTransitions(double transVSStartDefault, double transVSEndDefault);
// ISP_STITCHING0_RATIO_LS and ISP_STITCHING0_RATIO_LSVS of ratioLS and ratioLSVS as
// read. A 12-bit half whose formula exceeds 4095 is capped there rather than spilling into
// the next field, with a WARNING naming the key and the formula's value.
struct StitchingRatioWords {
    uint32_t ls, lsvs;
};
StitchingRatioWords stitchingRatioWords();
// `stitching_mode` as the STITCHING reader read it, for the DRC reader's copy.
extern int configuredStitchingMode;
