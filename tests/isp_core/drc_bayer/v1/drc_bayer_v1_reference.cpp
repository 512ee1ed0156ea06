// A naive model of the earlier Bayer tone mapping.
#include "drc_bayer_v1_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace drcbayer_v1_reference {
namespace {

// The design tables of the WDR3 firmware, as it documents them.
const int64_t kH[kPoints] = {0, 4, 8, 16, 32, 64, 96, 128, 192, 256, 384, 512, 768, 1023};
// Each shift is the base-2 logarithm of the segment that ends at that point: 32 to 64 is 32 wide,
// hence 5. The last segment is 255 wide but uses 8, so its fraction stops at 1020. Entry 0 is
// never read, because segments are numbered from 1.
const int64_t kShift[kPoints] = {0, 2, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
const int64_t kEntropy[kPoints] = {0, 22, 39, 67, 111, 177, 227, 266, 321, 355, 377, 355, 221, 0};
// 4092 divided by the histogram point and rounded down, with the first point taken as 1: 4092 / 96
// = 42. This lets apply() divide by a tone through a lookup.
const int64_t kInvertLinear[kPoints] = {4092, 1023, 511, 255, 127, 63, 42, 31, 21, 15, 10, 7, 5, 4};
const int64_t kInvertCurve[kPoints] = {512, 512, 512, 512, 512, 512, 533, 800, 1333, 1720, 1813, 1900, 1306, 1024};
const int64_t kGammaPre[kPoints] = {0, 24, 37, 55, 80, 119, 153, 187, 250, 312, 433, 553, 789, 1023};
const int64_t kGammaUp[kPoints] = {0, 184, 277, 370, 464, 559, 617, 659, 719, 763, 830, 881, 961, 1023};
// The square of the histogram point over 1024, rounded down (384 gives 144), except for the last
// entry, which is 1023.
const int64_t kGammaDown[kPoints] = {0, 0, 0, 0, 1, 4, 9, 16, 36, 64, 144, 256, 576, 1023};
const int64_t kDistance[kPoints] = {64, 64, 63, 63, 62, 60, 58, 56, 52, 48, 40, 32, 16, 0};
const int64_t kDifference[kPoints] = {64, 59, 57, 54, 51, 46, 42, 39, 34, 30, 23, 17, 8, 0};

void copy(const int64_t (&from)[kPoints], Table& to) { std::copy(std::begin(from), std::end(from), to); }

int64_t clip(int64_t v) { return std::min<int64_t>(1023, std::max<int64_t>(0, v)); }

// A value equal to a point belongs to the segment below it: 8 gives 2, and 0 gives 1. Values past
// the last point use the last segment. The result is never 0, so callers can read entry k - 1
// without a check.
int segment(const Params& p, int64_t x) {
    for (int k = 1; k < kPoints; ++k)
        if (x <= p.histogram[k]) return k;
    return kPoints - 1;
}
// Position inside segment k in 1/1024 steps. For x = 40 the segment is 5 (32 to 64), and (8 *
// 1024) >> 5 = 256, a quarter of the way.
int64_t fraction(const Params& p, int k, int64_t x) { return ((x - p.histogram[k - 1]) * 1024) >> p.shift[k]; }
// Linear interpolation between the two points around x, rounded down. With gammaPre and x = 40,
// (80 * 768 + 119 * 256) >> 10 = 89.
int64_t lut(const Params& p, const Table& table, int64_t x) {
    const int k = segment(p, x);
    const int64_t t = fraction(p, k, x);
    return (table[k - 1] * (1024 - t) + table[k] * t) >> 10;
}

// Block index and first position of every position of an axis.
void walk(int length, int64_t nominal, const int (&flags)[32], std::vector<int>& block, std::vector<int>& start) {
    // Positions beyond the last block keep block 31 and start 0. Their distance from the start is
    // then at least a block size, so measure() leaves them out.
    block.assign(length, 31);
    start.assign(length, 0);
    int position = 0;
    for (int b = 0; b < 32; ++b) {
        // A flag makes the block one position longer. With a nominal size of 2 and six flags,
        // blocks 0 to 5 cover positions 0 to 17 and block 6 starts at 18.
        const int size = static_cast<int>(nominal) + flags[b];
        for (int i = 0; i < size && position < length; ++i, ++position) {
            block[position] = b;
            start[position] = position - i;
        }
    }
}

// Weighted sum of a 2 x 2 window brought to 20 bits. The last column and row reuse the window
// before them, so no window reaches outside the frame.
int64_t grey(const Frame& f, const Params& p, int x, int y) {
    const int x0 = x == f.width - 1 ? f.width - 2 : x, y0 = y == f.height - 1 ? f.height - 2 : y;
    int64_t s[4];
    int n = 0;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            const int xx = std::min(std::max(x0 + dx, 0), f.width - 1), yy = std::min(std::max(y0 + dy, 0), f.height - 1);
            s[n++] = f.bits <= 20 ? f.at(xx, yy) << (20 - f.bits) : f.at(xx, yy) >> (f.bits - 20);
        }
    // Weights go by rank, not by position: the first weight applies to the largest sample.
    std::sort(s, s + 4, [](int64_t a, int64_t b) { return a > b; });
    return clip((p.weights[0] * s[0] + p.weights[1] * s[1] + p.weights[2] * s[2] + p.weights[3] * s[3]) >>
                p.luminanceShift);
}

}  // namespace

// Width and height must be at least 32, as a smaller size gives a block size of 0 and the
// divisions below need a non-zero one. Value initialization leaves baseAdjust and baseMerge at 0,
// which apply() relies on for an unshifted result.
Params selfProgrammed(int width, int height) {
    Params p{};
    p.blockWidth = width >> 5;
    p.blockHeight = height >> 5;
    // A reciprocal of the block area scaled by 2^20, so later code multiplies and shifts instead
    // of dividing. Blocks of 2 x 1 give 524288.
    p.areaFactor = 1048576 / (p.blockWidth * p.blockHeight);
    p.sigmaWidth = 1048576 / p.blockWidth;
    p.sigmaHeight = 1048576 / p.blockHeight;
    p.sigmaValue = 1025;
    // The weights below add up to 32, so a shift of 15 takes off 5 bits for them and 10 more to
    // bring 20-bit samples to 10 bits.
    p.luminanceShift = 15;
    p.outputShift = 8;
    const int64_t weights[4] = {16, 5, 5, 6};
    std::copy(weights, weights + 4, p.weights);
    p.strength = 128;
    p.maxGain = 16;
    p.globalStrength = 128;
    p.localStrength = 128;
    p.slopeMerge = 128;
    p.slopeAdjust = 128;
    p.slopeEntropy = 204;
    p.baseEntropy = 716;
    for (int i = 0; i < 32; ++i) {
        // Leftover columns go one each to the first blocks: a width of 70 leaves 6, so blocks 0 to
        // 5 are 3 wide and the rest 2.
        p.widthFlags[i] = i < width - 32 * p.blockWidth ? 1 : 0;
        p.heightFlags[i] = i < height - 32 * p.blockHeight ? 1 : 0;
    }
    copy(kH, p.histogram);
    copy(kShift, p.shift);
    copy(kEntropy, p.entropy);
    copy(kGammaPre, p.gammaPre);
    copy(kGammaUp, p.gammaUp);
    copy(kGammaDown, p.gammaDown);
    copy(kDistance, p.distance);
    copy(kDifference, p.difference);
    copy(kInvertCurve, p.invertCurve);
    copy(kInvertLinear, p.invertLinear);
    return p;
}

// Two passes: the first gathers sums and histograms per block, the second turns them into curves
// that also depend on the neighbours. Only p's tables, layout and entropy settings matter here, so
// the result does not change with updateStrength().
Statistics measure(const Frame& f, const Params& p) {
    Statistics s;
    std::vector<int> colBlock, colStart, rowBlock, rowStart;
    walk(f.width, p.blockWidth, p.widthFlags, colBlock, colStart);
    walk(f.height, p.blockHeight, p.heightFlags, rowBlock, rowStart);
    std::vector<int64_t> sum(1024, 0), hist(1024 * kPoints, 0);
    s.grey.resize(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int64_t v = grey(f, p, x, y);
            s.grey[static_cast<size_t>(y) * f.width + x] = v;
            // The extra column or row of a longer block is not counted, so a full block holds
            // exactly blockWidth * blockHeight pixels, the number areaFactor divides by. The grey
            // value is stored before this test and so exists for every pixel.
            if (x - colStart[x] >= p.blockWidth || y - rowStart[y] >= p.blockHeight) continue;
            const int64_t g = lut(p, p.gammaPre, v);
            const int b = 32 * rowBlock[y] + colBlock[x];
            s.sum += g;
            s.sumSquares += g * g;
            sum[b] += g;
            // Bin 0 stays empty, because segment() starts at 1.
            hist[b * kPoints + segment(p, g)] += 1;
        }
    std::vector<int64_t> entropy(1024), cdf(1024 * kPoints);
    for (int b = 0; b < 1024; ++b) {
        s.mean[b] = (sum[b] * p.areaFactor) >> 20;
        int64_t e = 0, running = 0;
        for (int i = 0; i < kPoints; ++i) {
            // The bin's share of the block in 1/1024, capped because a block of 2 x 1 pixels in
            // one bin would reach 1024.
            e += lut(p, p.entropy, std::min<int64_t>(1023, (hist[b * kPoints + i] * p.areaFactor) >> 10));
            running += hist[b * kPoints + i];
            cdf[b * kPoints + i] = std::min<int64_t>(1023, (running * p.areaFactor) >> 10);
        }
        entropy[b] = e;
        // A separate array, so the 1-2-1 smoothing reads unsmoothed neighbours throughout. The two
        // end points are kept as they are.
        int64_t smoothed[kPoints];
        for (int i = 0; i < kPoints; ++i)
            smoothed[i] = i == 0 || i == kPoints - 1 ? cdf[b * kPoints + i]
                                                     : (cdf[b * kPoints + i - 1] + 2 * cdf[b * kPoints + i] +
                                                        cdf[b * kPoints + i + 1]) >> 2;
        std::copy(smoothed, smoothed + kPoints, &cdf[b * kPoints]);
    }
    // Starts only when all 1024 blocks are finished, since each curve reads the smoothed
    // distributions and entropies around it.
    for (int m = 0; m < 32; ++m)
        for (int n = 0; n < 32; ++n) {
            const int b = 32 * m + n;
            int64_t large[kPoints] = {}, entropySum = 0;
            for (int mm = m - 1; mm <= m + 1; ++mm)
                for (int nn = n - 1; nn <= n + 1; ++nn) {
                    // Outside the grid the nearest edge block is repeated, so a corner block
                    // counts itself four times among the nine.
                    const int nb = 32 * std::min(std::max(mm, 0), 31) + std::min(std::max(nn, 0), 31);
                    for (int i = 0; i < kPoints; ++i) large[i] += cdf[nb * kPoints + i];
                    entropySum += entropy[nb];
                }
            const int64_t ls = p.localStrength;
            // 14 / 128 stands in for a ninth and falls slightly short: nine values of 1023 average
            // to 1007. A localStrength of 128 uses the neighbourhood alone, 0 the block alone.
            const int64_t mergedEntropy = ((128 - ls) * entropy[b] + ((entropySum * 14) >> 7) * ls) >> 7;
            const int64_t factor = p.baseEntropy - ((s.mean[b] * p.slopeEntropy) >> 10);
            // A higher mean lowers the factor and so the strength. Mean 512 gives 716 - 102 = 614;
            // with an entropy of 1000 that makes 599, and gammaDown turns it into 364.
            const int64_t strength = lut(p, p.gammaDown, clip((mergedEntropy * factor) >> 10));
            for (int i = 0; i < kPoints; ++i) {
                const int64_t l = (large[i] * 14) >> 7;
                const int64_t merged = i == 0 ? l : (cdf[b * kPoints + i] * (128 - ls) + ls * l) >> 7;
                // High strength follows the block's own distribution, low strength the fixed
                // gammaUp curve.
                s.curve[b][i] = (merged * strength + p.gammaUp[i] * (1024 - strength)) >> 10;
            }
        }
    return s;
}

void updateStrength(Params& p, const Statistics& s, int64_t strengthLimit, int64_t maxGainLimit,
                    int64_t globalStrength) {
    // Pixels counted over all 1024 blocks. The shifts on the sums below drop the same low bits as
    // the frame registers do.
    const float n = static_cast<float>(p.blockHeight * p.blockWidth * 1024);
    const float avg = static_cast<float>((s.sum >> 10) * 1024) / n;
    const float msq = static_cast<float>((s.sumSquares >> 20) * 1048576) / n;
    const float deviation = std::sqrt(msq - avg * avg);
    // The floor of 1.0 keeps a black frame from dividing by zero.
    double ratio = static_cast<double>(deviation) / std::max(static_cast<double>(avg) * 1.3, 1.0);
    if (ratio > 1.0) ratio = 1.0;
    const int64_t contrast = static_cast<int64_t>(ratio * 128.0);
    const int64_t dark = static_cast<int64_t>(1023.0f - avg);
    // Every step rounds down, so a change of float precision can move the result by one. Mean 512
    // and deviation 256 give contrast 49 and dark 511, then (44 * 511 * 128) >> 17 = 21 before the
    // limit.
    p.strength = std::min(strengthLimit, (static_cast<int64_t>(static_cast<float>(contrast) * 0.9f) * dark * 128) >> 17);
    p.maxGain = std::min(maxGainLimit, (dark * contrast * 36) >> 17);
    p.globalStrength = globalStrength;
}

// Grey values come from this frame, but means and curves from the one before. On a first frame,
// previous is not read.
std::vector<int64_t> apply(const Frame& f, const Params& p, bool firstFrame, const Statistics& previous) {
    std::vector<int> colBlock, colStart, rowBlock, rowStart;
    walk(f.width, p.blockWidth, p.widthFlags, colBlock, colStart);
    walk(f.height, p.blockHeight, p.heightFlags, rowBlock, rowStart);
    std::vector<int64_t> out(static_cast<size_t>(f.width) * f.height);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const int64_t a = f.bits <= 20 ? f.at(x, y) << (20 - f.bits) : f.at(x, y) >> (f.bits - 20);
            int64_t o;
            if (firstFrame) {
                o = a >> p.outputShift;
            } else {
                const int m = rowBlock[y], n = colBlock[x];
                const int64_t gp = lut(p, p.gammaPre, grey(f, p, x, y));
                const int k = segment(p, gp);
                const int64_t t = fraction(p, k, gp);
                int64_t gain[9], weight[9];
                int j = 0;
                for (int mm = m - 1; mm <= m + 1; ++mm)
                    for (int nn = n - 1; nn <= n + 1; ++nn, ++j) {
                        const int b = 32 * std::min(std::max(mm, 0), 31) + std::min(std::max(nn, 0), 31);
                        // Distance to the centre of the neighbour, measured with the nominal block
                        // size even where blocks are longer. The neighbour's position is not
                        // clamped, only the block whose curve is used.
                        const int64_t dy = std::llabs(y - rowStart[y] - (mm - m) * p.blockHeight - (p.blockHeight >> 1));
                        const int64_t dx = std::llabs(x - colStart[x] - (nn - n) * p.blockWidth - (p.blockWidth >> 1));
                        const int64_t dv = std::llabs(gp - previous.mean[b]);
                        gain[j] = (previous.curve[b][k] * t + previous.curve[b][k - 1] * (1024 - t)) >> 10;
                        // Each lookup gives at most 64, so a weight is at most 64. One block size
                        // away the scaled distance reaches about 1023 and the weight is 0; a pixel
                        // at the centre of a 60-wide block therefore ignores its side neighbours.
                        weight[j] = (lut(p, p.distance, clip((dx * p.sigmaWidth) >> 10)) *
                                     lut(p, p.distance, clip((dy * p.sigmaHeight) >> 10)) *
                                     lut(p, p.difference, clip((p.sigmaValue * dv) >> 10))) >> 12;
                    }
                int64_t weightSum = 0, gainSum = 0;
                for (int i = 0; i < 9; ++i) {
                    weightSum += weight[i];
                    gainSum += weight[i] * gain[i];
                }
                // Entry 4 is the pixel's own block, used when all weights vanish. Otherwise a
                // rounded-down reciprocal replaces the division: weights adding to 48 give 85, and
                // nine gains of 600 come out as 597.
                const int64_t g = weightSum < 1 ? gain[4]
                                                : (static_cast<int64_t>(4096.0 / std::min<int64_t>(weightSum, 256)) * gainSum) >> 12;
                // The mapped tone over the input tone, with 1024 meaning no change.
                const int64_t local = ((p.invertLinear[k - 1] * (1024 - t) + p.invertLinear[k] * t) * g) >> 12;
                const int64_t global = (p.invertCurve[k - 1] * (1024 - t) + p.invertCurve[k] * t) >> 10;
                // 131072 is 128 << 10, so a global value of 1024 or a globalStrength of 0 leaves
                // the factor at 128, meaning no change. Global 512 at strength 64 gives 96, three
                // quarters. The cap is in the same 1/128 units.
                const int64_t finalGain = std::min(
                    ((((global - 1024) * p.globalStrength + 131072) >> 10) * ((local * 128) >> 10)) >> 7, p.maxGain * 128);
                const int64_t factor = 1024 - std::min<int64_t>(1024, ((p.slopeMerge * gp) >> 7) + p.baseMerge);
                // The brighter the pixel, the weaker the mapping: at strength 84, slopeMerge 128
                // and baseMerge 0, a tone of 256 gives (84 * 768) >> 10 = 63.
                int64_t finalStrength = std::min<int64_t>(128, (p.strength * factor) >> 10);
                // At strength 0 the mix below returns the sample itself, so black and full-scale
                // tones get no gain.
                if (gp == 0 || gp >= 1023) finalStrength = 0;
                const int64_t mixed = ((((finalGain * a) >> 7) * finalStrength) + (128 - finalStrength) * a) >> 7;
                const int64_t adjusted = std::max<int64_t>(0, ((mixed * p.slopeAdjust) >> 7) + p.baseAdjust);
                o = adjusted >> p.outputShift;
            }
            out[static_cast<size_t>(y) * f.width + x] = std::min<int64_t>(o, 4095) << 4;
        }
    return out;
}

}  // namespace drcbayer_v1_reference
