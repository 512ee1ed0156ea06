// Dynamic-range compression (Drc, no registers): choice of one virtual exposure per block of
// a 64 x 32 grid and the per-pixel fusion of the four exposures with weights spread from it.
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/drc/src/default/drc_kernel.h"
#include "vpp_core/image_component.h"

namespace algmod::drc {

constexpr int kBlockRows = 32;
constexpr int kBlockColumns = 64;
constexpr int kHistogramBins = 32;

// Index of the exposure whose histogram is flattest: the smallest score, ties going to the
// higher index.
int selectExposure(const int64_t (&scores)[kExposures]);

// Score of one 32-bin histogram against a flat one: (sum |bin - target| + 16) / 32.
int64_t histogramScore(const int64_t (&bins)[kHistogramBins], int64_t target);

// Fusion weight of a block at |dy| block rows and |dx| block columns (capped at 7 and 8).
int32_t weightKernel(int dy, int dx);

// Blocks of width / 64 x height / 32 samples.
struct BlockGrid {
    int width = 0;   // of one block
    int height = 0;
    int64_t area() const { return int64_t{width} * height; }
    bool usable() const { return width > 0 && height > 0; }
};
BlockGrid blockGrid(int frameWidth, int frameHeight);

// The selected exposure of every block, [row * 64 + column], from histograms over every
// second row of the block.
std::vector<int> selectBlockExposures(const ImageComponent& input, const BlockGrid& grid, const ExposurePlan& plan,
                                      const CurveTables& tables);

// Weights W0..W3 of every block: the kernel over all blocks, each added to the weight of the
// exposure that block selected, times `bri` for exposure 0 and (bri + 1) >> 1 for exposure 1.
struct BlockWeights {
    int64_t w[kExposures];
    int64_t sum;
};
std::vector<BlockWeights> buildBlockWeights(const std::vector<int>& selection, int bri);

// The compressed frame: each sample fused from its four exposures with the weights of the
// neighbouring blocks, interpolated between block anchors, mapped back through the inverse
// curve and shifted to 20 bits.
void fuseExposures(const ImageComponent& input, ImageComponent& output, const BlockGrid& grid,
                   const ExposurePlan& plan, const CurveTables& tables, const std::vector<BlockWeights>& weights);

}  // namespace algmod::drc
