// Earlier Bayer tone mapping (DrcBayer): every field of the WDR3 register words as the
// stage decodes them, and the same fields packed back into the words.
#pragma once

#include <array>
#include <cstdint>

#include "isp_core/drc_bayer/src/shared/block_grid.h"
#include "isp_core/drc_bayer/src/shared/segment_lut.h"
#include "isp_core/drc_bayer/src/shared/wdr3_register_words.h"

namespace algmod::v1 {

constexpr int kWdr3Points = 14;
using Wdr3Lut = std::array<int32_t, kWdr3Points>;

// The pixel bases are held as byte - 128 (128 in the register is 0).
constexpr int32_t kPixelBaseOffset = 128;

struct Wdr3StageParams {
    int32_t enable = 0;
    int32_t luminanceShift = 0;
    int32_t outputShift = 0;
    int32_t blockWidth = 0;
    int32_t blockHeight = 0;
    int32_t areaFactor = 0;
    int32_t weights[4] = {};  // largest sample first
    int32_t maxGain = 0, globalStrength = 0, localStrength = 0, strength = 0;
    int32_t baseAdjust = 0, slopeAdjust = 0, baseMerge = 0, slopeMerge = 0;
    int32_t baseEntropy = 0, slopeEntropy = 0;
    int32_t sigmaWidth = 0, sigmaHeight = 0, sigmaValue = 0;
    int32_t widthFlags[drcbayer::kBlocksPerSide] = {};
    int32_t heightFlags[drcbayer::kBlocksPerSide] = {};
    Wdr3Lut histogram{}, entropy{}, gammaPre{}, gammaUp{}, gammaDown{}, distance{}, difference{}, invertCurve{},
        invertLinear{}, shift{};

    // The 10-bit grey scale of the tables: breakpoints and segment shifts.
    drcbayer::SegmentScale scale() const { return {histogram.data(), shift.data(), kWdr3Points}; }
};

Wdr3StageParams decodeWdr3Params(const drcbayer::Wdr3RegisterWords& words);

// The words of `params` with the register layouts; the statistics words 0x3534 and 0x3538
// are taken from `statistics` unchanged.
drcbayer::Wdr3RegisterWords encodeWdr3Params(const Wdr3StageParams& params,
                                             const drcbayer::Wdr3RegisterWords& statistics);

}  // namespace algmod::v1
