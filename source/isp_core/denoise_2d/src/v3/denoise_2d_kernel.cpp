// 2-D block-matching denoise (2DNR, 0x3A00-0x3A04): per-pixel steps at 12 bits.
#include "isp_core/denoise_2d/src/v3/denoise_2d_kernel.h"

#include <cmath>
#include <limits>

#include "isp_core/common/bayer.h"
#include "isp_core/common/parallel_rows.h"
#include "isp_core/drc_bayer/src/shared/interpolate_curve.h"

namespace algmod::dnr2d {

// Supplies the tables and per-pixel arithmetic that the frame code and the row passes call around
// the block filter. A mosaic becomes RGB through demosaicBilinear, PregammaLuma turns that RGB
// into the luma used for matching, and weightCurveFor turns the sigma into the limits by which
// candidates are weighted. The functions keep no state and work on buffers of the caller;
// PregammaLuma holds a table filled by its constructor.
const uint32_t kPregammaX[kPregammaPoints] = {0,    8,    16,   32,   48,   80,   112,  144,  208,  240,  304,
                                              368,  432,  560,  624,  752,  816,  944,  1072, 1200, 1328, 1584,
                                              1712, 1840, 2096, 2352, 2608, 2864, 3120, 3376, 3632, 3888, 4144};
// Steep at the dark end, so small differences in shadows count for more in matching: the first 8
// input steps span 103 output steps, the last 256 only 92. The last x, 4144, lies past the 12-bit
// range, so input 4095 falls inside the last segment and gives 4077, not 4095.
const uint32_t kPregammaY[kPregammaPoints] = {0,    103,  203,  347,  452,  613,  739,  846,  1023, 1100, 1237,
                                              1358, 1467, 1661, 1747, 1907, 1981, 2119, 2246, 2365, 2477, 2683,
                                              2779, 2870, 3043, 3204, 3355, 3497, 3632, 3761, 3884, 4003, 4095};

// Starts at the weight of the block itself and fades to 1, so the weight makes no jump at sigmaSqr
// or where the table ends and 0 takes over.
const int32_t kWeightTable[kWeightTableSize] = {
    4095, 3577, 3123, 2727, 2381, 2079, 1816, 1585, 1384, 1209, 1056, 922, 805, 703, 614,
    536,  468,  409,  357,  312,  272,  238,  207,  181,  158,  138,  121, 105, 92,  80,
    70,   61,   53,   47,   41,   36,   31,   27,   24,   21,   18,   16,  14,  12,  11,
    9,    8,    7,    6,    5,    5,    4,    4,    3,    3,    2,    2,   2,   2,   1};

// The algmod:: qualifier is needed: without it the name would resolve to this function and recurse
// without end.
int32_t interpolateCurve(const uint32_t* xs, const uint32_t* ys, uint32_t x, int n, int bits) {
    return algmod::interpolateCurve(xs, ys, x, n, bits);
}

PregammaLuma::PregammaLuma() {
    // The bound is inclusive so that entry 4095, to which the lookup clips, is filled too.
    for (uint32_t v = 0; v <= kWorkMax; ++v)
        table_[v] = static_cast<uint16_t>(interpolateCurve(kPregammaX, kPregammaY, v, kPregammaPoints, kWorkBits));
}

// Example for sigma 5: sigmaSqr is 50, f is 7.5 and the factor is round(7552 / 56.25) = 134. A
// difference of 49 weighs 4095, one of 100 gives index (50 * 134) >> 10 = 6 and weighs 1816, and
// from 509 on the index reaches 60 and the weight is 0.
WeightCurve weightCurveFor(double sigma) {
    WeightCurve curve;
    const double sigmaSqr = 2.0 * sigma * sigma;
    // A sigma whose square does not fit (or is not a number) saturates instead of meeting an
    // undefined conversion.
    curve.sigmaSqr = !(sigmaSqr >= 0.0) ? 0
                     : sigmaSqr >= static_cast<double>(std::numeric_limits<int32_t>::max())
                         ? std::numeric_limits<int32_t>::max()
                         : static_cast<int32_t>(sigmaSqr);
    const float f = static_cast<float>(sigma * sigma * 0.3);
    // Sigma 0 makes the quotient infinite, which fails the range test below and saturates the
    // factor; then only candidates with difference 0 keep a weight.
    const double rounded = std::floor(static_cast<double>(7552.0f / (f * f)) + 0.5);
    // A factor past 32 bits (sigma below about 0.08) saturates: only blocks closer than
    // sigma_sqr keep a weight.
    curve.factor = rounded >= 0.0 && rounded < 4294967296.0 ? static_cast<uint32_t>(rounded)
                                                            : std::numeric_limits<uint32_t>::max();
    curve.shift = 10;
    return curve;
}

namespace {

// Mirror without repeating the edge; a one-sample dimension has nothing to mirror.
inline int mirror(int i, int n) {
    // Reflecting about the edge sample keeps the parity of the index, so the substitute has the
    // same Bayer colour as the missing neighbour: for n = 6, -1 becomes 1 and 6 becomes 4.
    // Repeating the edge would mix colours.
    if (i < 0) i = -i;
    if (i >= n) i = 2 * n - 2 - i;
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

}  // namespace

void demosaicBilinear(const uint16_t* bayer12, int width, int height, int pattern, uint16_t* rgb) {
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const uint16_t* up = bayer12 + static_cast<size_t>(mirror(y - 1, height)) * width;
        const uint16_t* row = bayer12 + static_cast<size_t>(y) * width;
        const uint16_t* down = bayer12 + static_cast<size_t>(mirror(y + 1, height)) * width;
        uint16_t* out = rgb + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, out += 3) {
            const int w = mirror(x - 1, width), e = mirror(x + 1, width);
            const uint32_t c = row[x];
            // At a red or blue site these four neighbours are green and the diagonal ones are of
            // the opposite colour. The sums are 32-bit, and the divisions truncate.
            const uint32_t cross = (uint32_t{up[x]} + down[x] + row[w] + row[e]) / 4;
            const uint32_t diagonal = (uint32_t{up[w]} + up[e] + down[w] + down[e]) / 4;
            const uint32_t horizontal = (uint32_t{row[w]} + row[e]) / 2;
            const uint32_t vertical = (uint32_t{up[x]} + down[x]) / 2;
            uint32_t r, g, b;
            // A green site has red beside it on a red row but above and below it on a blue row,
            // hence the swapped horizontal and vertical means.
            switch (bayer::colourAt(pattern, x, y)) {
                case bayer::kRed: r = c, g = cross, b = diagonal; break;
                case bayer::kGreenRed: r = horizontal, g = c, b = vertical; break;
                case bayer::kGreenBlue: r = vertical, g = c, b = horizontal; break;
                default: r = diagonal, g = cross, b = c; break;
            }
            out[0] = static_cast<uint16_t>(r);
            out[1] = static_cast<uint16_t>(g);
            out[2] = static_cast<uint16_t>(b);
        }
    }
}

void columnWeights(int32_t weights[kBlockSize]) {
    for (int i = 0; i < kBlockSize; ++i) {
        // Rises 1 3 5 7, then falls from 7 at i = 4 to 1 at i = 7. Taps i and i + 4 make 8 of 32,
        // which is what lets blocks 4 columns apart overlap evenly.
        const int tent = i < kBlockSize / 2 ? 2 * i + 1 : 15 - 2 * i;
        weights[i] = static_cast<int32_t>(tent / 32.0 * 4 * 1024 + 0.5);
    }
}

// Kept serial on purpose of the result: single-precision sums round once they grow large, so
// another order of addition could change the printed digits.
ChannelSums channelSums(const uint16_t* rgb, size_t pixels) {
    ChannelSums sums;
    for (size_t i = 0; i < pixels; ++i, rgb += 3) {
        sums.r += static_cast<float>(rgb[0]);
        sums.g += static_cast<float>(rgb[1]);
        sums.b += static_cast<float>(rgb[2]);
    }
    return sums;
}

// A full-scale pixel adds 16380, so 32 bits would overflow after about 262,000 such pixels.
uint64_t lumaWeightedSum(const uint16_t* rgb, size_t pixels) {
    uint64_t sum = 0;
    for (size_t i = 0; i < pixels; ++i, rgb += 3) sum += uint64_t{rgb[0]} + 2u * uint64_t{rgb[1]} + rgb[2];
    return sum;
}

int siteChannel(int pattern, int x, int y) {
    static constexpr int kChannelOfPosition[4] = {0, 1, 1, 2};  // R, G on red rows, G on blue rows, B
    // demosaicBilinear uses the same colourAt, so the channel chosen here is the one that held the
    // site's own sample.
    return kChannelOfPosition[bayer::colourAt(pattern, x, y)];
}

}  // namespace algmod::dnr2d
