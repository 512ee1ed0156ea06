// Bayer block tone mapping (DrcBayer, 0x3500-0x3610): apply step and bit reductions.
#include "isp_core/drc_bayer/src/default/drc_bayer_apply.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "isp_core/common/parallel_rows.h"

namespace algmod::drcbayer {
namespace {

constexpr int kNeighbours = 3;              // -1, 0, +1 block around the pixel's own
constexpr int32_t kMaxWeightSum = 256;      // INV covers weight sums 1..256
constexpr int kInverseShift = 18;           // INV[w] = 2^18 / w, rounded
constexpr int32_t kUnityGain = 1024;        // local and global gains: 1024 = 1.0
constexpr int kDifferenceLutSize = 2048;    // brightness differences looked up directly

int32_t limit1023(int64_t value) { return static_cast<int32_t>(value < 0 ? 0 : (value > 1023 ? 1023 : value)); }

// The output sample o (outBits wide) at the output plane's depth.
int32_t toOutputDepth(uint32_t o, int outBits, int outputDepth) {
    o &= (1u << outBits) - 1u;
    return static_cast<int32_t>(outputDepth >= outBits ? o << (outputDepth - outBits) : o >> (outBits - outputDepth));
}

// Everything fixed for the frame: the reciprocals, the per-column neighbour blocks and
// distance weights, the difference weights by brightness difference.
struct ApplyTables {
    int32_t inverse[kMaxWeightSum + 1];
    std::vector<int32_t> columnBlock;   // 3 per column: neighbour block column, limited
    std::vector<int32_t> columnWeight;  // 3 per column: weight_w
    int32_t differenceWeight[kDifferenceLutSize];
};

int32_t distanceWeight(const Wdr3Tables& t, int64_t distance, int32_t sigma) {
    return segmentInterpolate(t.distanceWeight.data(), t.scale10(), limit1023((distance * sigma) >> 10));
}

int32_t differenceWeight(const Wdr3Tables& t, int64_t difference, int32_t sigma) {
    return segmentInterpolate(t.differenceWeight.data(), t.scale10(), limit1023((difference * sigma) >> 10));
}

// Distance from position p to the centre of the neighbour block `offset` blocks away,
// counted in nominal block sizes from the start of p's own block (also outside the grid).
int64_t centreDistance(int32_t p, int32_t start, int offset, int32_t nominal) {
    return std::llabs(int64_t{p} - (int64_t{start} + int64_t{offset} * nominal + (nominal >> 1)));
}

void buildApplyTables(const Wdr3Frame& frame, ApplyTables& a) {
    const Wdr3Params& p = frame.params;
    a.inverse[0] = 0;
    for (int w = 1; w <= kMaxWeightSum; ++w) a.inverse[w] = inverseWeightSum(w);
    const BlockAxis& columns = frame.grid.columns;
    const int32_t width = columns.length();
    a.columnBlock.resize(static_cast<size_t>(width) * kNeighbours);
    a.columnWeight.resize(static_cast<size_t>(width) * kNeighbours);
    for (int32_t x = 0; x < width; ++x)
        for (int d = 0; d < kNeighbours; ++d) {
            const int offset = d - 1;
            const int32_t n = columns.block[static_cast<size_t>(x)] + offset;
            const size_t i = static_cast<size_t>(x) * kNeighbours + static_cast<size_t>(d);
            a.columnBlock[i] = n < 0 ? 0 : (n > kBlocksPerSide - 1 ? kBlocksPerSide - 1 : n);
            a.columnWeight[i] = distanceWeight(frame.tables,
                                               centreDistance(x, columns.start[static_cast<size_t>(x)], offset,
                                                              columns.nominal),
                                               p.m_wdr3_sigma_width);
        }
    for (int dv = 0; dv < kDifferenceLutSize; ++dv)
        a.differenceWeight[dv] = differenceWeight(frame.tables, dv, p.m_wdr3_sigma_value);
}

}  // namespace

int32_t inverseWeightSum(int32_t w) { return static_cast<int32_t>(((w >> 1) + 262144.0) / w); }

uint32_t blendWithLinearPath(uint32_t toned, uint32_t lin, int32_t strength, uint32_t maxWork) {
    // The linear part is a signed 32-bit product: above a strength of 128 it is negative and
    // takes the linear path's share off the tone-mapped one.
    const int32_t linearPart = wrap32((128 - int64_t{strength}) * (int64_t{lin} << 8));
    const int64_t mixed = (int64_t{strength} * toned + linearPart) >> 7;
    return std::min(static_cast<uint32_t>(mixed), maxWork);
}

int32_t nextPowerOfTwo(int32_t value) {
    for (int32_t power = 1; power <= 128; power <<= 1)
        if (power >= value) return power;
    return 256;
}

void reduceToOutputBits(const SamplePlane& input, int inputBits, int workBits, int outBits, ImageComponent& output) {
    const uint32_t maxOut = (1u << outBits) - 1u;
    const int shift = workBits - outBits;
    const int depth = output.getBits();
    forEachRow(input.height, static_cast<size_t>(input.width), 1, [&](int32_t y) {
        const int32_t* in = input.row(y);
        int32_t* out = output.getPixel(0, y);
        for (int32_t x = 0; x < input.width; ++x)
            out[x] = toOutputDepth(std::min(alignSample(in[x], inputBits, workBits) >> shift, maxOut), outBits, depth);
    });
}

void copyToDepth(const SamplePlane& input, int inputBits, ImageComponent& output) {
    const int depth = output.getBits();
    const int32_t width = output.getWidth();
    forEachRow(output.getHeight(), static_cast<size_t>(width), 1, [&](int32_t y) {
        const int32_t* in = input.row(y);
        int32_t* out = output.getPixel(0, y);
        for (int32_t x = 0; x < width; ++x)
            out[x] = inputBits >= depth ? in[x] >> (inputBits - depth) : shiftLeft32(in[x], depth - inputBits);
    });
}

void applyToneMapping(const Wdr3Frame& frame, const SamplePlane& input, bool firstFrame, const PreviousBlocks& previous,
                      ImageComponent& output) {
    if (firstFrame) {
        reduceToOutputBits(input, frame.inputBits, frame.workBits, frame.outBits, output);
        return;
    }
    const Wdr3Params& p = frame.params;
    const Wdr3Tables& t = frame.tables;
    const Wdr4Tuning& tuning = frame.tuning;
    const SegmentScale scale20 = t.scale20();
    const BlockAxis& rows = frame.grid.rows;
    const int32_t width = input.width;

    auto tables = std::make_unique<ApplyTables>();
    buildApplyTables(frame, *tables);
    const ApplyTables& a = *tables;

    const int32_t mix = mixStrength(tuning);
    const int64_t pow2ratio = nextPowerOfTwo(tuning.ratioLsvs);
    // Gains with 128 = 1.0; at most 256.
    const int32_t maxGain =
        wrap32(std::min<int64_t>(256, int64_t{tuning.linearLowStrength} + 2 * int64_t{tuning.exposureRatio}) * 128);
    const uint32_t maxWork = (1u << frame.workBits) - 1u;
    const uint32_t maxOut = (1u << frame.outBits) - 1u;
    const int outputShift = p.m_wdr3_output_shift;
    const int depth = output.getBits();
    const int32_t highStrength = tuning.highStrength;
    const int32_t strength = tuning.strength;

    // The neighbours' curves and averages are the previous frame's: the rows are independent.
    forEachRow(input.height, static_cast<size_t>(width), 64, [&](int32_t y) {
        const int32_t m = rows.block[static_cast<size_t>(y)];
        int32_t rowBase[kNeighbours], rowWeight[kNeighbours];
        for (int d = 0; d < kNeighbours; ++d) {
            const int32_t mm = m + d - 1;
            rowBase[d] = kBlocksPerSide * (mm < 0 ? 0 : (mm > kBlocksPerSide - 1 ? kBlocksPerSide - 1 : mm));
            rowWeight[d] = distanceWeight(t, centreDistance(y, rows.start[static_cast<size_t>(y)], d - 1, rows.nominal),
                                          p.m_wdr3_sigma_height);
        }
        const WindowRows window = windowRows(input, y);
        const int32_t* in = input.row(y);
        int32_t* out = output.getPixel(0, y);
        for (int32_t x = 0; x < width; ++x) {
            const int64_t ym = mixedValue(greyValue(frame, window, width, x), mix, t);
            const int j = segmentIndex(scale20, ym);
            const int32_t f2 = wrap32(((ym - t.histogram[j - 1]) * kUnityGain) >> t.shift[j]);
            const int64_t ym10 = ym >> 10;

            int32_t weightSum = 0, ownMapped = 0;
            int64_t gainSum = 0;
            const int32_t* colBlock = &a.columnBlock[static_cast<size_t>(x) * kNeighbours];
            const int32_t* colWeight = &a.columnWeight[static_cast<size_t>(x) * kNeighbours];
            for (int dm = 0; dm < kNeighbours; ++dm)
                for (int dn = 0; dn < kNeighbours; ++dn) {
                    const int idx = rowBase[dm] + colBlock[dn];
                    const int* curve = previous.curve[idx];
                    // The neighbour's curve at y_m, on the 10-bit scale.
                    const int32_t mapped =
                        wrap32(int64_t{curve[j]} * f2 + int64_t{curve[j - 1]} * (kUnityGain - f2)) >> 20;
                    const int64_t dv = std::llabs(ym10 - previous.average[idx]);
                    const int32_t weightV =
                        dv < kDifferenceLutSize ? a.differenceWeight[dv] : differenceWeight(t, dv, p.m_wdr3_sigma_value);
                    // Each factor is at most 64: the weight is at most 64.
                    const int32_t weight = (rowWeight[dm] * colWeight[dn] * weightV) >> 12;
                    weightSum += weight;
                    gainSum += wrap32(int64_t{weight} * mapped);
                    if (dm == 1 && dn == 1) ownMapped = mapped;
                }
            // Weighted mean of the mapped values; a sum above 256 is used as 256.
            const int64_t gain =
                weightSum <= 0 ? ownMapped
                               : (int64_t{a.inverse[std::min(weightSum, kMaxWeightSum)]} * gainSum) >> kInverseShift;
            // Mapped value over y_m (1024 = 1.0) and the global curve's gain.
            const int32_t invLinear = wrap32(int64_t{t.invertLinear[j - 1]} * (kUnityGain - f2) +
                                             int64_t{t.invertLinear[j]} * f2);
            const int32_t localGain = wrap32((int64_t{invLinear} * gain) >> kInverseShift);
            const int32_t globalGain = blendSegment(t.invertCurve.data(), j, f2);
            const int32_t globalFactor =
                wrap32(int64_t{wrap32(int64_t{globalGain} - kUnityGain)} * p.m_wdr3_global_strength + 0x20000) >> 10;
            int32_t finalGain = wrap32(int64_t{globalFactor} * (shiftLeft32(localGain, 7) >> 10)) >> 7;
            if (finalGain > maxGain) finalGain = maxGain;

            const uint32_t sample = alignSample(in[x], frame.inputBits, frame.workBits);
            // Linear path on 12 bits.
            const uint32_t lin = std::min(static_cast<uint32_t>((pow2ratio * sample) >> 8), 4095u);
            // The gained sample blended with the unchanged one.
            const int64_t blended =
                ((((int64_t{finalGain} * sample) >> 7) * (128 - int64_t{highStrength})) + int64_t{highStrength} * sample) >>
                7;
            const uint32_t toned = std::min(static_cast<uint32_t>(blended), maxWork);
            const uint32_t mixedOut = blendWithLinearPath(toned, lin, strength, maxWork);
            out[x] = toOutputDepth(std::min(mixedOut >> outputShift, maxOut), frame.outBits, depth);
        }
    });
}

}  // namespace algmod::drcbayer
