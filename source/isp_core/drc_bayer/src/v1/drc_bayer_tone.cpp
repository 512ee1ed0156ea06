// Earlier Bayer tone mapping (DrcBayer): the passes of an enabled frame.
#include "isp_core/drc_bayer/src/v1/drc_bayer_tone.h"

#include <array>
#include <climits>
#include <cstddef>
#include <memory>

#include "calib/wdr3_layout.h"
#include "calib/wdr3_strength.h"
#include "driver/shared/register_file.h"
#include "driver/shared/register_map.h"
#include "isp_core/drc_bayer/src/shared/wdr3_arith.h"
#include "isp_core/drc_bayer/src/shared/segment_lut.h"
#include "vpp_core/team_chunks.h"

namespace algmod::v1 {
namespace {

using namespace drcbayer;

// Maps samples through local tone curves that lag one frame behind. collectBlockStatistics turns
// each pixel into a grey value, passes it through gammaPre, gathers block histograms and shapes
// them into one curve per block. applyLocalGains repeats the same grey step and blends the gains
// of a 3 x 3 neighbourhood of previous-frame blocks by distance and difference. Between the two,
// computeWdr3Strength may adjust the strength from the new frame sums. wdr3LayoutProblem has to
// accept the parameters before wdr3BlockGrid and the passes use them.
constexpr int32_t kGreyMax = 1023;
constexpr int32_t kUnit = kWdr3Normalize;  // 1024
constexpr int32_t kStrengthUnit = 128;     // gains and strengths: 128 = x1
constexpr int kMaxWeightSum = 256;
constexpr int32_t kLuminanceShiftBelowWork = 5;

constexpr int32_t clipGrey(int64_t v) { return v < 0 ? 0 : (v > kGreyMax ? kGreyMax : static_cast<int32_t>(v)); }
constexpr int64_t absolute(int64_t v) { return v < 0 ? -v : v; }

// inv[n] = trunc(4096.0 / n) for a weight sum n of 1..256.
const std::array<int32_t, kMaxWeightSum + 1>& inverseTable() {
    // Built on the first call. Entry 0 stays 0 and is not used, since applyLocalGains handles a
    // sum below 1 separately; n = 3 gives 1365 and n = 256 gives 16.
    static const std::array<int32_t, kMaxWeightSum + 1> table = [] {
        std::array<int32_t, kMaxWeightSum + 1> t{};
        for (int n = 1; n <= kMaxWeightSum; ++n) t[n] = static_cast<int32_t>(4096.0 / n);
        return t;
    }();
    return table;
}

// (T[k-1] (1024 - t) + T[k] t) >> 10 at a segment already found.
int32_t blendAt(const Wdr3Lut& table, int k, int32_t t) { return blendSegment(table.data(), k, t); }

}  // namespace

int32_t wdr3Lookup(const Wdr3StageParams& p, const Wdr3Lut& table, int32_t x) {
    return segmentInterpolate(table.data(), p.scale(), x);
}

int32_t wdr3Grey(const Wdr3StageParams& p, const WindowRows& rows, int32_t width, int32_t x, const Wdr3Widths& widths) {
    uint32_t s[4];
    // The window comes back ordered by size, so a weight belongs to a rank and not to a position
    // in the window.
    sortedWindow(rows, x, width, widths.inputBits, widths.workBits, s);
    // A shift of the whole word or more leaves nothing.
    if (p.luminanceShift >= 32) return 0;
    // quirk: with the firmware's luminance shift of 7 the grey of 20-bit samples reaches the
    // clip value 1023 from samples of 4092 on.
    return clipGrey(weightedWindow(s, p.weights, p.luminanceShift));
}

// Returns a text for the log, or an empty string that the caller takes as accepted. A set flag
// widens one block by a pixel: blocks of 60 cover 1920 columns without flags, and a frame 1930
// wide needs ten flags set. A layout larger than the frame passes.
const char* wdr3LayoutProblem(const Wdr3StageParams& p, int32_t width, int32_t height) {
    if (p.blockWidth <= 0 || p.blockHeight <= 0) return "a block size of 0";
    int64_t columns = 0, rows = 0;
    for (int i = 0; i < kBlocksPerSide; ++i) {
        columns += p.blockWidth + p.widthFlags[i];
        rows += p.blockHeight + p.heightFlags[i];
    }
    if (columns < width || rows < height) return "a block layout smaller than the frame";
    return "";
}

BlockGrid wdr3BlockGrid(const Wdr3StageParams& p, int32_t width, int32_t height) {
    return {makeBlockAxis(width, p.blockWidth, p.widthFlags), makeBlockAxis(height, p.blockHeight, p.heightFlags)};
}

Wdr3FrameSums collectBlockStatistics(const Wdr3StageParams& p, const BlockGrid& grid, const SamplePlane& input,
                                     const Wdr3Widths& widths, BlockStatistics& statistics, ImageComponent* grey) {
    const SegmentScale scale = p.scale();
    Wdr3FrameSums sums{0, 0};
    for (int32_t y = 0; y < input.height; ++y) {
        const WindowRows window = windowRows(input, y);
        const bool rowCounted = grid.rows.counted(y);
        BlockRecord* blockRow = statistics.blocks + kBlocksPerSide * grid.rows.block[static_cast<size_t>(y)];
        for (int32_t x = 0; x < input.width; ++x) {
            const int32_t v = wdr3Grey(p, window, input.width, x, widths);
            if (grey != nullptr) *grey->getPixel(x, y) = v;
            if (!rowCounted || !grid.columns.counted(x)) continue;
            const int32_t g = segmentInterpolate(p.gammaPre.data(), scale, v);
            sums.sum += g;
            sums.sumSquares += int64_t{g} * g;
            BlockRecord& block = blockRow[grid.columns.block[static_cast<size_t>(x)]];
            block.sum = wrap32(int64_t{block.sum} + g);
            block.count += 1;
            // segmentIndex starts at 1, so no pixel is counted in bin 0.
            block.bins[segmentIndex(scale, g)] += 1;
        }
    }
    statistics.frameSum = sums.sum;
    statistics.frameSumSquares = sums.sumSquares;

    // Has to run before the loops below: it leaves the bins cumulative, which normaliseCumulative
    // expects, and fills in the averages and entropies. The expected count is the nominal block
    // area, without the flag pixels.
    summariseBlocks(statistics, kWdr3Points, p.areaFactor, wrap32(int64_t{p.blockWidth} * p.blockHeight),
                    p.entropy.data(), scale);
    auto smoothed = std::make_unique<int32_t[][kMaxHistogramBins]>(kBlockCount);
    for (int b = 0; b < kBlockCount; ++b) {
        int32_t cdf[kMaxHistogramBins];
        normaliseCumulative(statistics.blocks[b], kWdr3Points, p.areaFactor, cdf);
        smoothInterior(cdf, kWdr3Points, smoothed[b]);
    }
    // Every block merges its neighbours' smoothed histograms before any is replaced.
    auto curves = std::make_unique<int32_t[][kWdr3Points]>(kBlockCount);
    auto mergedEntropy = std::make_unique<int32_t[]>(kBlockCount);
    for (int b = 0; b < kBlockCount; ++b) {
        int32_t large[kMaxHistogramBins], merged[kMaxHistogramBins];
        mergedEntropy[b] = mergeNeighbourhood(smoothed.get(), statistics, b / kBlocksPerSide, b % kBlocksPerSide,
                                              kWdr3Points, p.localStrength, large, merged);
        const int32_t index = entropyIndex(mergedEntropy[b], statistics.blocks[b].average, p.baseEntropy,
                                           p.slopeEntropy);
        const int32_t blockStrength = wdr3Lookup(p, p.gammaDown, index);
        // A strength of 1024 keeps the merged histogram and 0 keeps gammaUp. With merged 600,
        // gammaUp 400 and strength 256 the curve value is (600 x 256 + 400 x 768) >> 10 = 450.
        for (int i = 0; i < kWdr3Points; ++i)
            curves[b][i] = wrap32(int64_t{merged[i]} * blockStrength + int64_t{p.gammaUp[i]} * (kUnit - blockStrength)) >>
                           kWdr3NormalizeShift;
    }
    // Written back only now, because mergeNeighbourhood reads the neighbours' entropies from
    // `statistics` and must see the unmerged ones.
    for (int b = 0; b < kBlockCount; ++b) {
        for (int i = 0; i < kWdr3Points; ++i) statistics.blocks[b].bins[i] = curves[b][i];
        statistics.blocks[b].entropy = mergedEntropy[b];
    }
    return sums;
}

Wdr3StageParams defaultParameters(const globalRegiVari& registers, int32_t enable, const Wdr3Widths& widths) {
    // The layout follows the output size registers and not the image itself, so the caller still
    // has to check it against the frame.
    const uint32_t width = registerBits(registers, reg::ISP_OUT_H_SIZE_SHD) & 0x7FFFu;
    const uint32_t height = registerBits(registers, reg::ISP_OUT_V_SIZE_SHD) & 0x3FFFu;
    wdr3::Wdr3BlockLayout layout{};
    // Below 32 x 32 the layout stays empty (block size 0), which the stage refuses.
    wdr3::computeBlockLayout(width, height, &layout);
    wdr3::Wdr3Parameters start = wdr3::programmedParameters();
    start.pixelBaseMerge = kPixelBaseOffset;  // bases 0
    start.pixelBaseAdjust = kPixelBaseOffset;
    Wdr3RegisterWords words{};
    // The word index comes from the address: 0x3514 gives 0x14 / 4 = 5. Words absent from the list
    // stay 0.
    for (const wdr3::RegisterWord& w : wdr3::programmedRegisterWords(enable, layout, start, wdr3::wdr3Tables()))
        words[(w.address - kWdr3BlockBase) / 4] = w.value;
    Wdr3StageParams p = decodeWdr3Params(words);
    // The stage sets its sizes and factors whole; the register fields would cut them (a
    // sigma of 2^20 for blocks 1 pixel wide).
    p.blockWidth = layout.blockWidth;
    p.blockHeight = layout.blockHeight;
    p.areaFactor = layout.areaFactor;
    p.sigmaWidth = layout.sigmaWidth;
    p.sigmaHeight = layout.sigmaHeight;
    p.enable = enable;
    p.luminanceShift = widths.workBits - kLuminanceShiftBelowWork;
    p.outputShift = widths.workBits - widths.outBits;
    return p;
}

// Uses the same shifted sums that processEnabled stores in the statistics registers. Only the
// strength and the maximum gain come from the update; the global strength is taken from the limits
// as it is.
void computeWdr3Strength(Wdr3StageParams& p, const Wdr3FrameSums& sums, const Wdr3StrengthLimits& limits) {
    wdr3::Wdr3BlockLayout layout{};
    layout.blockWidth = p.blockWidth;
    layout.blockHeight = p.blockHeight;
    const wdr3::Wdr3FrameStats stats =
        wdr3::frameStats(layout, static_cast<uint32_t>(sums.sum >> 10), static_cast<uint32_t>(sums.sumSquares >> 20));
    wdr3::Wdr3Parameters current{};
    current.strength = p.strength;
    current.maxGain = p.maxGain;
    current.globalStrength = p.globalStrength;
    const wdr3::Wdr3Parameters updated = wdr3::updatedParameters(current, stats, {limits.strength, limits.maxGain, INT32_MAX});
    p.strength = updated.strength;
    p.maxGain = updated.maxGain;
    p.globalStrength = limits.globalStrength;
}

// Each row writes only its own output row and the shared tables are only read, so the rows may run
// in any order. `previous` must still hold the earlier frame's blocks.
void applyLocalGains(const Wdr3StageParams& p, const BlockGrid& grid, const SamplePlane& input,
                     const Wdr3Widths& widths, bool firstFrame, const Wdr3PreviousBlocks& previous,
                     ImageComponent& output) {
    const SegmentScale scale = p.scale();
    const std::array<int32_t, kMaxWeightSum + 1>& inverse = inverseTable();
    const int outputBits = output.getBits();
    const uint32_t outMax = (1u << widths.outBits) - 1u;
    // The final gain has 128 as x1, so maxGain counts whole multiples: 8 gives a limit of 1024.
    const int32_t maxFinalGain = wrap32(int64_t{p.maxGain} * kStrengthUnit);
#pragma omp parallel for schedule(dynamic, rowChunk(input.height))
    for (int32_t y = 0; y < input.height; ++y) {
        const WindowRows window = windowRows(input, y);
        const int32_t m = grid.rows.block[static_cast<size_t>(y)];
        const int32_t top = grid.rows.start[static_cast<size_t>(y)];
        const int32_t* in = input.row(y);
        int32_t* out = output.getPixel(0, y);
        for (int32_t x = 0; x < input.width; ++x) {
            const int64_t a = alignSample(in[x], widths.inputBits, widths.workBits);
            int64_t o;
            if (firstFrame) {
                o = a >> p.outputShift;
            } else {
                const int32_t n = grid.columns.block[static_cast<size_t>(x)];
                const int32_t left = grid.columns.start[static_cast<size_t>(x)];
                const int32_t v = wdr3Grey(p, window, input.width, x, widths);
                const int32_t gp = segmentInterpolate(p.gammaPre.data(), scale, v);
                // The one segment and fraction of gp serve the nine curves and both invert tables
                // below, which lie on the same breakpoints.
                const int k = segmentIndex(scale, gp);
                const int32_t t = segmentFraction(scale, k, gp);
                int32_t gain[9], weight[9];
                int j = 0;
                for (int mm = m - 1; mm <= m + 1; ++mm) {
                    for (int nn = n - 1; nn <= n + 1; ++nn, ++j) {
                        const int b = clampedBlockIndex(mm, nn);
                        // At the border the block index is clamped but the distance is not: it
                        // uses mm and nn as they are, so a repeated block counts at the place it
                        // would have outside the grid. For a pixel 10 rows into blocks 32 high the
                        // three centres are 26, 6 and 38 rows away.
                        const int64_t dy = absolute(int64_t{y} - top - int64_t{mm - m} * p.blockHeight - (p.blockHeight >> 1));
                        const int64_t dx = absolute(int64_t{x} - left - int64_t{nn - n} * p.blockWidth - (p.blockWidth >> 1));
                        const int64_t dv = absolute(int64_t{gp} - previous.mean[b]);
                        const int32_t* curve = previous.curve[b];
                        gain[j] = wrap32(int64_t{curve[k]} * t + int64_t{curve[k - 1]} * (kUnit - t)) >> kWdr3NormalizeShift;
                        const int32_t wh = wdr3Lookup(p, p.distance, clipGrey(wrap32(dy * p.sigmaHeight) >> 10));
                        const int32_t ww = wdr3Lookup(p, p.distance, clipGrey(wrap32(dx * p.sigmaWidth) >> 10));
                        const int32_t wv = wdr3Lookup(p, p.difference, clipGrey(wrap32(int64_t{p.sigmaValue} * dv) >> 10));
                        weight[j] = wrap32(int64_t{wrap32(int64_t{ww} * wh)} * wv) >> 12;
                    }
                }
                int32_t weightSum = 0;
                int64_t gainSum = 0;
                for (int i = 0; i < 9; ++i) {
                    weightSum = wrap32(int64_t{weightSum} + weight[i]);
                    gainSum += int64_t{weight[i]} * gain[i];
                }
                int64_t blockGain;
                // The neighbours can all be too far or too different, leaving no weight; entry 4
                // is the pixel's own block.
                if (weightSum < 1) {
                    blockGain = gain[4];
                } else {
                    if (weightSum > kMaxWeightSum) weightSum = kMaxWeightSum;
                    // Division by the sum through the reciprocal: sum 3 and gain sum 1500 give
                    // (1365 x 1500) >> 12 = 499, one below the exact 500.
                    blockGain = (int64_t{inverse[weightSum]} * gainSum) >> 12;
                }
                const int64_t linear = int64_t{wrap32(int64_t{p.invertLinear[k - 1]} * (kUnit - t) + int64_t{p.invertLinear[k]} * t)};
                const int32_t localGain = wrap32((linear * blockGain) >> 12);
                const int32_t globalGain = blendAt(p.invertCurve, k, t);
                // 131072 is 128 x 1024, the x1 term: a global gain of 1024 gives 128 whatever the
                // strength, and 2048 at strength 128 gives 256.
                const int32_t globalPart = wrap32(int64_t{globalGain - kUnit} * p.globalStrength + 131072) >> 10;
                const int32_t localPart = wrap32(int64_t{localGain} * kStrengthUnit) >> 10;
                int32_t finalGain = wrap32(int64_t{globalPart} * localPart) >> 7;
                if (finalGain > maxFinalGain) finalGain = maxFinalGain;
                int32_t merge = wrap32((int64_t{p.slopeMerge} * gp >> 7) + p.baseMerge);
                if (merge > kUnit) merge = kUnit;
                const int32_t pixelFactor = kUnit - merge;
                int32_t finalStrength = wrap32(int64_t{p.strength} * pixelFactor) >> 10;
                // A negative baseMerge can push pixelFactor above 1024: merge -128 gives 1152, and
                // strength 128 would become 144.
                if (finalStrength > kStrengthUnit) finalStrength = kStrengthUnit;
                // Both ends of the grey scale keep the sample without gain; the slope and base
                // below still apply.
                if (gp == 0 || gp >= kGreyMax) finalStrength = 0;
                // Strength 128 takes the full gain, 0 the plain sample: gain 256, a = 1000 and
                // strength 64 give (2000 x 64 + 64 x 1000) >> 7 = 1500.
                const int64_t mixed = ((((int64_t{finalGain} * a) >> 7) * finalStrength) + (kStrengthUnit - finalStrength) * a) >> 7;
                int64_t adjusted = ((mixed * p.slopeAdjust) >> 7) + p.baseAdjust;
                // baseAdjust may be as low as -128, and a negative value would turn into a large
                // one in the unsigned cast below.
                if (adjusted < 0) adjusted = 0;
                o = adjusted >> p.outputShift;
            }
            uint32_t limited = o > int64_t{outMax} ? outMax : static_cast<uint32_t>(o);
            limited &= outMax;
            // From 12 to 16 bits the largest value 4095 becomes 65520.
            out[x] = static_cast<int32_t>(outputBits >= widths.outBits ? limited << (outputBits - widths.outBits)
                                                                        : limited >> (widths.outBits - outputBits));
        }
    }
}

}  // namespace algmod::v1
