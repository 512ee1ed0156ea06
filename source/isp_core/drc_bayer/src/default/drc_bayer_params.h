// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): the set-up of an enabled frame, the
// stage parameters from the frame size and bit widths, the WDR3 tables, the tuning values
// of the WDR4 section and the mixed value of a pixel.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/drc_bayer/src/shared/block_grid.h"
#include "isp_core/drc_bayer/src/shared/segment_lut.h"

namespace algmod::drcbayer {

constexpr int kCurvePoints = 20;  // bins, curve points and table entries
using CurveTable = std::array<int32_t, kCurvePoints>;
constexpr int32_t kWdr3Max20 = 0xFFFFF;  // top of the 20-bit scale

// The WDR3 tables (WDR3_LUT_*_t): the constant ones and those derived from them in double
// precision, truncated toward zero.
struct Wdr3Tables {
    CurveTable histogram;         // bin edges on the 20-bit scale
    CurveTable shift;             // segment shifts of those edges
    CurveTable edge10;            // the edges on the 10-bit scale (edge >> 10)
    CurveTable shiftNorm;         // segment shifts of the 10-bit edges
    CurveTable entropy;
    CurveTable target;            // input of gammaPre and gammaUp only
    CurveTable global;            // input of invertCurve only
    CurveTable gammaPre;          // min(0xFFFFF, target 0.1 + edge 0.9)
    CurveTable gammaUp;           // min(0xFFFFF, target 0.9 + edge 0.1)
    CurveTable gammaDown;         // (edge / 1048575)^2 x 1024
    CurveTable invertLinear;      // 2^18 / (edge10 + 1); entry 0 is 0x40000
    CurveTable invertCurve;       // (global << 10) / edge; entry 0 equals entry 1
    CurveTable distanceWeight;    // 64 - round(64 edge10 / 1024); entry 19 is 0
    CurveTable differenceWeight;  // 64 - round(64 (edge10 / 1024)^0.45); entry 19 is 0

    SegmentScale scale20() const { return {histogram.data(), shift.data(), kCurvePoints}; }
    SegmentScale scale10() const { return {edge10.data(), shiftNorm.data(), kCurvePoints}; }
};

// The tables as the set-up writes them. They depend on constants only, so every set-up
// writes the same values: they are built once and shared.
Wdr3Tables makeWdr3Tables();
const Wdr3Tables& wdr3Tables();

// The stage parameters (Ints of the stage object).
struct Wdr3Params {
    int32_t m_wdr3_value_shift = 0;        // drcBayerInBits - 15
    int32_t m_wdr3_output_shift = 0;       // drcBayerInBits - drcBayerOutBits
    int32_t m_wdr3_block_width = 0;        // W / 32
    int32_t m_wdr3_block_height = 0;       // H / 32
    int32_t m_wdr3_block_area_factor = 0;  // 2^20 / (bw bh)
    int32_t m_wdr3_value_weight[4] = {};   // weights of the sorted window samples
    int32_t m_wdr3_merge_weight = 0;       // 128 = the neighbourhood alone
    int32_t m_wdr3_global_strength = 0;
    int32_t m_wdr3_pixel_slope_entropy = 0;
    int32_t m_wdr3_pixel_base_entropy = 0;
    int32_t m_wdr3_sigma_width = 0;        // 2^20 / bw: distances in 1024ths of a block
    int32_t m_wdr3_sigma_height = 0;       // 2^20 / bh
    int32_t m_wdr3_sigma_value = 0;
    int32_t m_wdr3_block_flag_width[kBlocksPerSide] = {};   // 1: block column one wider
    int32_t m_wdr3_block_flag_height[kBlocksPerSide] = {};  // 1: block row one taller
};

constexpr int32_t kWdr3MinimumSide = 32;  // one sample per block column and row

// setupParameters: the parameters of a frame of width x height (at least 32 x 32; a
// smaller frame has no blocks and is refused with false, leaving `params` untouched).
bool setupParameters(int32_t width, int32_t height, int32_t inBits, int32_t outBits, int32_t globalStrength,
                     Wdr3Params& params);

BlockGrid makeBlockGrid(const Wdr3Params& params, int32_t width, int32_t height);

// The process-wide values of the WDR4 section the stage reads.
struct Wdr4Tuning {
    int32_t globalStrength = 64;    // WDR4_global_strength
    int32_t highStrength = 60;      // WDR4_high_strength
    int32_t strength = 128;         // WDR4_strength
    int32_t lowStrength = 0;        // WDR4_low_strength
    int32_t linearLowStrength = 4;  // wdr4LinearLowStrength
    int32_t contrast = 128;         // WDR4_contrast
    int32_t flatStrength = 1;       // WDR4_flat_strength
    int32_t flatThreshold = 1;      // WDR4_flat_thr
    int32_t exposureRatio = 0;      // wdr4ExposureRatio
    int32_t ratioLsvs = 1;          // wdr4RatioLsvs
};

// Weight of the grey value against its gamma-pre value: low strength + exposure ratio;
// above 256 it becomes 240, or 256 when the exposure ratio alone reaches 256.
int32_t mixStrength(const Wdr4Tuning& tuning);

// y_m = (gammaPre(v limited to 0..0xFFFFF) (256 - mix) + v mix) >> 8 in 64 bits.
inline int64_t mixedValue(uint32_t v, int32_t mix, const Wdr3Tables& tables) {
    const int64_t unlimited = v;
    const int64_t vc = unlimited > kWdr3Max20 ? kWdr3Max20 : unlimited;
    const int32_t gp = segmentInterpolate(tables.gammaPre.data(), tables.scale20(), vc);
    return (int64_t{gp} * (256 - mix) + unlimited * mix) >> 8;
}

}  // namespace algmod::drcbayer
