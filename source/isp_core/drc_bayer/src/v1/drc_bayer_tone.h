// Earlier Bayer tone mapping (DrcBayer): the passes of an enabled frame over the register
// fields: block statistics with one 14-point curve per block, the stage's own parameters
// and strength, and the gain of every pixel from the previous frame's nine neighbouring
// block curves.
#pragma once

#include <cstdint>

#include "isp_core/drc_bayer/src/shared/bayer_window.h"
#include "isp_core/drc_bayer/src/shared/block_grid.h"
#include "isp_core/drc_bayer/src/shared/block_statistics.h"
#include "isp_core/drc_bayer/src/v1/drc_bayer_fields.h"
#include "vpp_core/image_component.h"

struct globalRegiVari;

namespace algmod::v1 {

// The widths of a frame: the input image's depth and the stage's working and output widths
// (drcBayerInBits, drcBayerOutBits).
struct Wdr3Widths {
    int inputBits;
    int workBits;
    int outBits;
};

// lut(T, x) on the 10-bit grey scale of the fields.
int32_t wdr3Lookup(const Wdr3StageParams& p, const Wdr3Lut& table, int32_t x);

// Grey of pixel x of a row: the 2 x 2 window aligned to the working width, sorted, weighted,
// shifted by the luminance shift and clipped to 0..1023.
int32_t wdr3Grey(const Wdr3StageParams& p, const drcbayer::WindowRows& rows, int32_t width, int32_t x,
                 const Wdr3Widths& widths);

// Why the block layout of `p` cannot run on a frame (empty when it can): a block size of 0,
// or 32 blocks that end before the frame does.
const char* wdr3LayoutProblem(const Wdr3StageParams& p, int32_t width, int32_t height);

drcbayer::BlockGrid wdr3BlockGrid(const Wdr3StageParams& p, int32_t width, int32_t height);

struct Wdr3FrameSums {
    int64_t sum;
    int64_t sumSquares;
};

// The statistics pass and the block curves: every pixel's grey v into `grey` (when given),
// histograms, block means and entropies, then the curves (statistics.blocks[b].bins[0..13])
// and merged entropies. Prints the wrong-block-size line of every block counted short.
Wdr3FrameSums collectBlockStatistics(const Wdr3StageParams& p, const drcbayer::BlockGrid& grid,
                                     const drcbayer::SamplePlane& input, const Wdr3Widths& widths,
                                     drcbayer::BlockStatistics& statistics, ImageComponent* grey);

// The stage's own parameters (wdr3CurveUpdate): those the WDR3 firmware programs, for the
// output window's size (ISP_OUT_H_SIZE_SHD, ISP_OUT_V_SIZE_SHD), with pixel bases 0 and
// luminance shift workBits - 5. `enable` keeps the decoded value.
Wdr3StageParams defaultParameters(const globalRegiVari& registers, int32_t enable, const Wdr3Widths& widths);

// The firmware's strength update on this frame's sums (sum >> 10 and sumSquares >> 20, as
// the statistics registers hold them): strength and max gain limited by the configured
// values, the global strength set to the configured one.
struct Wdr3StrengthLimits {
    int32_t strength;
    int32_t maxGain;
    int32_t globalStrength;
};
void computeWdr3Strength(Wdr3StageParams& p, const Wdr3FrameSums& sums, const Wdr3StrengthLimits& limits);

// The previous enabled frame's block means and curves.
struct Wdr3PreviousBlocks {
    const int32_t* mean;
    const int32_t (*curve)[kWdr3Points];
};

// The gain pass into `output` (its depth taken from the plane). On the first enabled frame
// every sample is only reduced to the output width.
void applyLocalGains(const Wdr3StageParams& p, const drcbayer::BlockGrid& grid, const drcbayer::SamplePlane& input,
                     const Wdr3Widths& widths, bool firstFrame, const Wdr3PreviousBlocks& previous,
                     ImageComponent& output);

}  // namespace algmod::v1
