// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): set-up, WDR3 tables and mix.
#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"

#include <algorithm>
#include <cmath>

namespace algmod::drcbayer {
namespace {

// Prepares what the stage needs before it touches a pixel: lookup tables that depend on constants
// alone, and parameters that depend on frame size and bit widths. The tables are built on first
// use and then shared, while setupParameters must succeed before makeBlockGrid can turn its block
// sizes and flags into per-position lookups for the same frame size. mixStrength works from the
// tuning values only.
constexpr CurveTable kHistogram = {0,     64,    128,   256,    512,    1024,   2048,   4096,   8192,   16384,
                                   32768, 65536, 98304, 131072, 196608, 262144, 383216, 524288, 786432, 1048575};
// Entry k serves the segment that ends at edge k: 128 to 256 is 2^7 wide, so entry 3 is 7.
constexpr CurveTable kShift = {0, 6, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 15, 16, 16, 17, 17, 18, 18};
constexpr CurveTable kShiftNorm = {0, 0, 0, 0, 0, 0, 1, 2, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
constexpr CurveTable kEntropy = {0, 0, 0, 2, 3, 6, 11, 22, 39, 67, 111, 177, 227, 266, 321, 355, 377, 355, 221, 0};
constexpr CurveTable kTarget = {0,      314572, 367001, 419430, 471858, 524288, 576717,
                                629156, 681574, 734003, 786445, 838874, 869544, 891304,
                                921973, 943734, 972454, 996163, 1026833, 1048575};
constexpr CurveTable kGlobal = {0,     32,    64,     128,    256,    512,    1024,   2048,   4096,    8192,
                                16384, 32768, 51200, 102400, 256000, 440320, 686320, 972800, 1003520, 1048575};

constexpr int32_t kValueWeights[4] = {16, 5, 5, 6};  // sum 32
constexpr int32_t kMergeWeight = 128;
constexpr int32_t kPixelSlopeEntropy = 204;
constexpr int32_t kPixelBaseEntropy = 716;
constexpr int32_t kSigmaValue = 1025;
constexpr int32_t kUnitArea = 0x100000;  // 2^20

int32_t truncated(double value) { return static_cast<int32_t>(value); }

// 64 - trunc(min(64, 64 x + 0.5)) with x the edge as a fraction of the 10-bit scale.
int32_t weightFromFraction(double scaled) { return 64 - truncated(std::min(64.0, scaled * 64.0 + 0.5)); }

}  // namespace

Wdr3Tables makeWdr3Tables() {
    Wdr3Tables t;
    t.histogram = kHistogram;
    t.shift = kShift;
    t.shiftNorm = kShiftNorm;
    t.entropy = kEntropy;
    t.target = kTarget;
    t.global = kGlobal;
    for (int k = 0; k < kCurvePoints; ++k) {
        const int32_t edge = kHistogram[k];
        const int32_t edge10 = edge >> 10;
        t.edge10[k] = edge10;
        // At edge 64 with target 314572, gammaPre is 31514 and gammaUp 283121: the first leans to
        // the input, the second to the target.
        t.gammaPre[k] = std::min(kWdr3Max20, truncated(kTarget[k] * 0.1 + edge * 0.9));
        t.gammaUp[k] = std::min(kWdr3Max20, truncated(kTarget[k] * 0.9 + edge * 0.1));
        t.gammaDown[k] = truncated(std::pow(edge / 1048575.0, 2.0) * 1024.0);
        // Edge 0 would divide by zero in invertCurve, so entry 0 is filled after the loop, once
        // entry 1 exists. The + 1 in invertLinear covers edges below 1024, whose edge10 is 0. A
        // global value of 102400 at edge 131072 gives 800.
        if (k > 0) {
            t.invertLinear[k] = truncated(262144.0 / (edge10 + 1));
            t.invertCurve[k] = (kGlobal[k] << 10) / edge;
        }
        // An edge10 of 256 gives 64 - trunc(16.5) = 48 here and 64 - trunc(34.8) = 30 below: the
        // power 0.45 makes the weight fall faster near zero.
        t.distanceWeight[k] = weightFromFraction(edge10 * 0.0009765625);
        t.differenceWeight[k] = weightFromFraction(std::pow(edge10 * 0.0009765625, 0.45));
    }
    t.invertLinear[0] = 0x40000;
    t.invertCurve[0] = t.invertCurve[1];
    t.distanceWeight[kCurvePoints - 1] = 0;
    t.differenceWeight[kCurvePoints - 1] = 0;
    return t;
}

const Wdr3Tables& wdr3Tables() {
    static const Wdr3Tables tables = makeWdr3Tables();
    return tables;
}

bool setupParameters(int32_t width, int32_t height, int32_t inBits, int32_t outBits, int32_t globalStrength,
                     Wdr3Params& params) {
    // Below 32 a block side would be 0, and the divisions by it further down would fail.
    if (width < kWdr3MinimumSide || height < kWdr3MinimumSide) return false;
    Wdr3Params p;
    // The value weights sum to 32, which adds 5 bits to a grey value; at 20 input bits this shift
    // is 5 and takes them off again.
    p.m_wdr3_value_shift = inBits - 15;
    p.m_wdr3_output_shift = inBits - outBits;
    p.m_wdr3_block_width = width / kBlocksPerSide;
    p.m_wdr3_block_height = height / kBlocksPerSide;
    // A block of more than 2^20 pixels leaves a factor of 0 (no statistics), never a fault.
    p.m_wdr3_block_area_factor =
        static_cast<int32_t>(kUnitArea / (int64_t{p.m_wdr3_block_width} * p.m_wdr3_block_height));
    std::copy(std::begin(kValueWeights), std::end(kValueWeights), p.m_wdr3_value_weight);
    p.m_wdr3_merge_weight = kMergeWeight;
    p.m_wdr3_global_strength = globalStrength;
    p.m_wdr3_pixel_slope_entropy = kPixelSlopeEntropy;
    p.m_wdr3_pixel_base_entropy = kPixelBaseEntropy;
    p.m_wdr3_sigma_width = kUnitArea / p.m_wdr3_block_width;
    p.m_wdr3_sigma_height = kUnitArea / p.m_wdr3_block_height;
    p.m_wdr3_sigma_value = kSigmaValue;
    const int32_t widerColumns = width - kBlocksPerSide * p.m_wdr3_block_width;
    const int32_t tallerRows = height - kBlocksPerSide * p.m_wdr3_block_height;
    // The remainder is below 32 and goes one sample each to the first blocks. Height 1080 gives 33
    // rows per block and 24 left over: 24 x 34 + 8 x 33 = 1080.
    for (int i = 0; i < kBlocksPerSide; ++i) {
        p.m_wdr3_block_flag_width[i] = i < widerColumns ? 1 : 0;
        p.m_wdr3_block_flag_height[i] = i < tallerRows ? 1 : 0;
    }
    params = p;
    return true;
}

BlockGrid makeBlockGrid(const Wdr3Params& params, int32_t width, int32_t height) {
    return {makeBlockAxis(width, params.m_wdr3_block_width, params.m_wdr3_block_flag_width),
            makeBlockAxis(height, params.m_wdr3_block_height, params.m_wdr3_block_flag_height)};
}

int32_t mixStrength(const Wdr4Tuning& tuning) {
    const int64_t mix = int64_t{tuning.lowStrength} + tuning.exposureRatio;
    // Low strength 200 with exposure ratio 100 sums to 300 and gives 240. There is no lower limit:
    // a negative sum is returned as it is.
    if (mix > 256) return tuning.exposureRatio < 256 ? 240 : 256;
    return static_cast<int32_t>(mix);
}

}  // namespace algmod::drcbayer
