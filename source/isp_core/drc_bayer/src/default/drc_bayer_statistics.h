// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): the statistics pass of an enabled
// frame (grey image, frame average and deviation, block sums and histograms) and the
// block passes that turn them into block averages and 20-point block curves.
#pragma once

#include <cstdint>

#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"
#include "isp_core/drc_bayer/src/shared/bayer_window.h"
#include "isp_core/drc_bayer/src/shared/block_statistics.h"
#include "vpp_core/image_component.h"

namespace algmod::drcbayer {

// What one enabled frame's steps share.
struct Wdr3Frame {
    const Wdr3Params& params;
    const Wdr3Tables& tables;
    const BlockGrid& grid;
    const Wdr4Tuning& tuning;
    int inputBits;  // luma depth of the input image
    int workBits;   // drcBayerInBits: the scale of grey values and samples (20)
    int outBits;    // drcBayerOutBits (12)
};

// The frame's results for the WDR3 firmware: 64-bit, their low 32 bits go to the registers.
struct FrameStatistics {
    int64_t average;    // sum of the 10-bit mixed values >> 10 (not divided by the count)
    int64_t deviation;  // sum of their squares >> 20
};

// Grey value v of pixel x of the row whose window rows are given, on the work scale: the
// sorted 2 x 2 window weighted 16, 5, 5, 6 and shifted by m_wdr3_value_shift.
uint32_t greyValue(const Wdr3Frame& frame, const WindowRows& rows, int32_t width, int32_t x);

// computeBlockStatistics: the statistics pass over every pixel (the grey value of every
// pixel, >> 10, into `grey`, sums and histograms of the counted ones into `statistics`, which the
// caller has cleared), the console line "avg = %d std = %d\n", then block passes 1-3.
// Afterwards each block holds its average and, in place of its histogram, its curve.
FrameStatistics computeBlockStatistics(const Wdr3Frame& frame, const SamplePlane& input, ImageComponent& grey,
                                       BlockStatistics& statistics);

// The statistics pass alone (no console line), and the block passes alone: the parts of
// computeBlockStatistics, for tests.
FrameStatistics measureFrame(const Wdr3Frame& frame, const SamplePlane& input, ImageComponent& grey,
                             BlockStatistics& statistics);
void buildBlockCurves(const Wdr3Frame& frame, BlockStatistics& statistics);

}  // namespace algmod::drcbayer
