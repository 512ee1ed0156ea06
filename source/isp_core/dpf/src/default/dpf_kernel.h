// Denoise pre-filter (Dpf, 0x2800-0x2870): the bilateral filter on the Bayer mosaic and its
// pass-through, reading the defect-pixel stage's five line images and its gain image.
#pragma once

#include <cstdint>

#include "vpp_core/image_component.h"

namespace algmod::dpf {

constexpr int kNllPoints = 17;
constexpr int kNllLutSize = 1024;

// isp_dpf_mode bits.
enum ModeBit : uint32_t {
    kModeEnable = 1u << 0,
    kModeBlueOff = 1u << 1,
    kModeGreenBlueOff = 1u << 2,  // green on the blue rows
    kModeGreenRedOff = 1u << 3,   // green on the red rows
    kModeRedOff = 1u << 4,
    kModeNarrowRedBlue = 1u << 5,  // 5 instead of 7 red/blue columns
    kModeLinearNll = 1u << 6,      // 16 noise-level segments of 64 instead of the log-like ones
    kModeAwbGains = 1u << 7,
    kModeShadingGains = 1u << 8,
    kModeNfGains = 1u << 9,
};

// Colours as the pre-filter names them (the stage skeleton's colour positions).
enum Colour : int { kR = 0, kGR = 1, kGB = 2, kB = 3 };

// Decoded registers. Strengths, noise-level points and noise-function gains are the whole
// words of their active copies (no mask); start values are the register reset values.
struct Config {
    uint32_t isp_dpf_mode = 0;
    uint32_t isp_dpf_inv_stren_r = 64, isp_dpf_inv_stren_g = 64, isp_dpf_inv_stren_b = 64;
    uint32_t isp_dpf_s_weight_g_1_4 = 0x10101010, isp_dpf_s_weight_g_5_6 = 0x1010;
    uint32_t isp_dpf_s_weight_rb_1_4 = 0x10101010, isp_dpf_s_weight_rb_5_6 = 0x1010;
    int32_t isp_dpf_nll_coeff[kNllPoints] = {1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023,
                                             1023, 1023, 1023, 1023, 1023, 1023, 1023, 1023};
    uint32_t isp_dpf_nf_gain_r = 256, isp_dpf_nf_gain_gr = 256, isp_dpf_nf_gain_gb = 256, isp_dpf_nf_gain_b = 256;
    int reg_bayer_pat = 0;
    int reg_awb_enable = 0;
    uint32_t reg_awb_gain_r = 256, reg_awb_gain_gr = 256, reg_awb_gain_gb = 256, reg_awb_gain_b = 256;
    uint32_t isp_lsc_ctrl = 0;
};

// Whether the filter runs: enabled, and not every colour switched off.
bool filterRuns(uint32_t mode);

// Noise level at 10-bit intensity x (0 .. 1023), interpolated between the 17 points in half
// units and rounded half up.
int32_t nllValue(const int32_t (&points)[kNllPoints], bool linearSegments, int x);

// Colour of sample (x, y) for Bayer pattern code `phase`; x may be negative.
constexpr int dpfColour(int phase, int x, int y) { return (phase ^ (((y & 1) << 1) | (x & 1))) & 3; }
// Whether row y holds the red samples.
constexpr bool rowHasRed(int phase, int y) { return (y & 1) != 0 ? phase >= 2 : phase <= 1; }

// The spatial kernels from the weight registers: 5-bit weights, 16 at the centre, 0 where a
// position takes no part.
struct Kernels {
    uint32_t green[9][9];    // [dy + 4][dx + 4]; only dx + dy even
    uint32_t redBlue[5][7];  // [dy / 2 + 2][dx / 2 + 3]
};
Kernels buildKernels(const Config& config);

// The colour gains (0x100 = 1.0) by colour: noise-function gains with mode bit 9, else the
// white-balance gains with mode bit 7 and the white-balance block on, else 1.0.
struct Gains {
    uint32_t byColour[4];
};
Gains selectGains(const Config& config);

// Intensity normaliser 65536 / q with q = (shading gain x colour gain) >> 8 (both 0x100 = 1.0);
// a combined gain below 1.0 sets `zeroGain` and normalises with 256 (unity).
uint32_t normaliserOf(uint32_t shadingGain, uint32_t gain, bool& zeroGain);

// Noise strength of a pixel: S0 = (noise level x ((inverse strength x normaliser) >> 6)) >> 7
// at the normalised intensity, then S = S0 >> shift with shift 4 above 2047, 2 above 511, else 0.
struct Strength {
    uint64_t value;
    int shift;
};
Strength pixelStrength(const uint32_t (&lut)[kNllLutSize], uint32_t centre, uint32_t inverseStrength,
                       uint32_t normaliser);

// Weight of a neighbour with kernel entry `kernel` (5 bits): range weight 70 - p limited to
// 0 .. 64 from the 12-bit difference, times the kernel entry / 16, limited to 0 .. 63.
uint64_t tapWeight(uint32_t kernel, int64_t centre, int64_t value, const Strength& strength);

// Input 0 is the gain image (may be null: no shading gains), inputs 1 .. 5 line images 0 .. 4.
struct Inputs {
    const ImageComponent* gain = nullptr;
    const ImageComponent* line[5] = {};
};

// The filter over output rows 0 .. H - 3 of the line images (H their height), into `output`
// (as far as it reaches). `firstRowCentreOnly`: the first output row filters only along its
// own row (first frame of sensor 0). Returns the number of pixels whose combined gain was
// below 1.0 ("Zero Gain detected"; they use 1.0).
uint64_t filterFrame(const Config& config, const Inputs& inputs, bool firstRowCentreOnly, ImageComponent& output);

// Output row y := row y + 2 of line image 4, cut to 12 bits and widened back to the output depth.
void passThrough(const Inputs& inputs, ImageComponent& output);

}  // namespace algmod::dpf
