// 3-D temporal denoise (Denoise3D, 0x3700-0x3750): per-pixel steps at 12 bits.
#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_kernel.h"

#include <algorithm>
#include <cstdlib>

#include "isp_core/common/bayer.h"
#include "isp_core/common/parallel_rows.h"

namespace algmod::dnr3d {
namespace {

// Holds the integer arithmetic behind the filter: demosaicing, tone curve, edge map, the two
// recursive filters, motion map and temporal blend. Weights are scaled by 1024 and limited to
// 0..1024, so each blend is a weighted mean followed by a shift of 10. Edge strength or a large
// pixel difference lowers the share of the previous pixel, and motion or a large difference lowers
// that of the reference. The whole-plane functions split their work into independent rows or
// column bands; the row functions leave that to their caller.
constexpr int kCurveSegmentShift = 6;  // 17 points over 0..1023: segments of 64
constexpr int kMaxMotionRadius = 2;
constexpr int kDilationRadius = 5;

// Mirror without repeating the edge; a one-sample dimension has nothing to mirror.
inline int mirror(int i, int n) {
    // With n = 4, index -1 becomes 1 and 4 becomes 2. The parity is kept, so a mirrored neighbour
    // has the same Bayer colour as the one it stands for. With n = 1 the result falls to -1 and
    // ends at 0.
    if (i < 0) i = -i;
    if (i >= n) i = 2 * n - 2 - i;
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

inline int clampIndex(int i, int n) { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

inline int32_t clampWeight(int64_t w) { return static_cast<int32_t>(w < 0 ? 0 : (w > kUnitWeight ? kUnitWeight : w)); }

// min(deltaInv * (D >> 2), 1024), the product a 32-bit unsigned value.
inline int32_t differenceWeight(int32_t deltaInv, int32_t difference) {
    // The shift drops the 12-bit difference to 10 bits, so differences below 4 count as none. With
    // deltaInv 8, a difference of 200 gives 50 * 8 = 400.
    const uint32_t t = static_cast<uint32_t>(deltaInv) * (static_cast<uint32_t>(difference) >> 2);
    return static_cast<int32_t>(t < static_cast<uint32_t>(kUnitWeight) ? t : kUnitWeight);
}

// Weight of the previous pixel in the recursive filters, x1024: it falls with the edge map
// (edge gain x1024) and with the pixel difference.
inline int32_t recursionWeight(int32_t edge, int32_t edgeGain, int32_t deltaInv, int32_t difference, int32_t strength) {
    const int32_t tD = differenceWeight(deltaInv, difference);
    const int32_t tE = clampWeight((int64_t{edgeGain} * edge) >> 10);
    // Either term reaching 1024 makes the weight 0, and the pixel then passes unfiltered. With tE
    // = 200, tD = 400 and strength 1024 the weight is 824 * 624 * 1024 >> 20 = 502.
    return clampWeight((int64_t{kUnitWeight - tE} * (kUnitWeight - tD) * strength) >> 20);
}

inline int32_t channelDifference(const uint16_t* a, const int64_t* b) {
    // The second operand is an unclamped filter output, so the difference is formed in 64 bits and
    // capped only on return.
    int64_t d = 0;
    for (int k = 0; k < 3; ++k) {
        const int64_t delta = int64_t{a[k]} - b[k];
        d = std::max(d, delta < 0 ? -delta : delta);
    }
    return static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
}

inline int32_t channelDifference(const uint16_t* a, const uint16_t* b) {
    int32_t d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int32_t{a[k]} - int32_t{b[k]}));
    return d;
}

}  // namespace

uint64_t demosaicRow(const uint16_t* bayer12, int width, int height, int pattern, int y, uint16_t* rgb,
                     uint16_t* green10) {
    // The neighbour rows are mirrored, so the first row uses row 1 on both sides.
    const uint16_t* up = bayer12 + static_cast<size_t>(mirror(y - 1, height)) * width;
    const uint16_t* row = bayer12 + static_cast<size_t>(y) * width;
    const uint16_t* down = bayer12 + static_cast<size_t>(mirror(y + 1, height)) * width;
    uint64_t sum = 0;
    for (int x = 0; x < width; ++x) {
        const int w = mirror(x - 1, width), e = mirror(x + 1, width);
        const uint32_t c = row[x];
        const uint32_t cross = (uint32_t{up[x]} + down[x] + row[w] + row[e]) / 4;
        const uint32_t diagonal = (uint32_t{up[w]} + up[e] + down[w] + down[e]) / 4;
        const uint32_t horizontal = (uint32_t{row[w]} + row[e]) / 2;
        const uint32_t vertical = (uint32_t{up[x]} + down[x]) / 2;
        // There are two greens on purpose: g goes to the RGB plane and the sum, green only to the
        // 10-bit plane. At a red site with 1000 and 1100 left and right, 400 and 500 above and
        // below, g is 750 but green is 1050, stored as 262.
        uint32_t r, g, b, green;
        switch (bayer::colourAt(pattern, x, y)) {
            case bayer::kRed: r = c, g = cross, b = diagonal, green = horizontal; break;
            case bayer::kGreenRed: r = horizontal, g = c, b = vertical, green = c; break;
            case bayer::kGreenBlue: r = vertical, g = c, b = horizontal, green = c; break;
            default: r = diagonal, g = cross, b = c, green = horizontal; break;
        }
        // The sum is formed whichever outputs are requested, and from the RGB values rather than
        // from the 10-bit green.
        sum += uint64_t{r} + 2u * uint64_t{g} + b;
        if (rgb != nullptr) {
            rgb[3 * x] = static_cast<uint16_t>(r);
            rgb[3 * x + 1] = static_cast<uint16_t>(g);
            rgb[3 * x + 2] = static_cast<uint16_t>(b);
        }
        if (green10 != nullptr) green10[x] = static_cast<uint16_t>(green >> 2);
    }
    return sum;
}

int32_t curvedGreen(int32_t linear, const int32_t curve[kCurvePoints], int32_t blend) {
    // The limit keeps i at 15 or below, so curve[i + 1] stays within the 17 points.
    const int32_t v = std::min(linear, kMapMax);
    const int i = v >> kCurveSegmentShift;
    // 32-bit product with a logical shift, as the curve unit computes it.
    const uint32_t step = (static_cast<uint32_t>(v - (i << kCurveSegmentShift)) *
                           static_cast<uint32_t>(curve[i + 1] - curve[i])) >> kCurveSegmentShift;
    const uint32_t y = static_cast<uint32_t>(curve[i]) + step;
    // The mix is done in 64 bits because y can take any 32-bit unsigned value. With linear 100,
    // curve points 80 and 144 around it and equal shares, y is 80 + 36 = 116 and the result is
    // 108.
    const int64_t mixed = (int64_t{kBlendUnit - blend} * linear + int64_t{blend} * y) >> 7;
    return static_cast<int32_t>(mixed < 0 ? 0 : (mixed > kMapMax ? kMapMax : mixed));
}

void edgeMap(const uint16_t* curved, int width, int height, int32_t rangeS, uint16_t* edges) {
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        const uint16_t* rows[4];
        // The window spans rows y-1 to y+2, and columns likewise, so it is not centred on the
        // pixel; outside the frame the border sample repeats.
        for (int k = 0; k < 4; ++k) rows[k] = curved + static_cast<size_t>(clampIndex(y - 1 + k, height)) * width;
        for (int x = 0; x < width; ++x) {
            int32_t g[4][4];
            for (int l = 0; l < 4; ++l) {
                const int column = clampIndex(x - 1 + l, width);
                for (int k = 0; k < 4; ++k) g[k][l] = rows[k][column];
            }
            int32_t rowSum[4], columnSum[4];
            for (int k = 0; k < 4; ++k) {
                rowSum[k] = g[k][0] + g[k][1] + g[k][2] + g[k][3];
                columnSum[k] = g[0][k] + g[1][k] + g[2][k] + g[3][k];
            }
            const int32_t middleLeft = g[1][0] + g[1][1] + g[2][0] + g[2][1];
            const int32_t middleRight = g[1][2] + g[1][3] + g[2][2] + g[2][3];
            // The six sign masks: top/bottom halves, left/right halves, middle band against
            // the outer rows and columns, and the two splits of the middle band.
            const int32_t sums[6] = {
                rowSum[0] + rowSum[1] - rowSum[2] - rowSum[3],
                columnSum[0] + columnSum[1] - columnSum[2] - columnSum[3],
                rowSum[1] + rowSum[2] - rowSum[0] - rowSum[3],
                columnSum[1] + columnSum[2] - columnSum[0] - columnSum[3],
                rowSum[0] + middleLeft - middleRight - rowSum[3],
                rowSum[0] - middleLeft + middleRight - rowSum[3],
            };
            // Every mask has eight positive and eight negative samples, so a flat area gives 0.
            // Left columns at 100 and right columns at 200 make the second sum -800, the largest;
            // rangeS 512 scales it to 400.
            int32_t e = 0;
            for (int32_t s : sums) e = std::max(e, std::abs(s));
            const int64_t scaled = (int64_t{e} * rangeS) >> 10;
            // The map never holds 0: flat areas store 1, and the upper limit keeps the value
            // within the 10-bit range.
            edges[static_cast<size_t>(y) * width + x] = static_cast<uint16_t>(scaled < 1 ? 1 : (scaled > kMapMax ? kMapMax : scaled));
        }
    }
}

void rowFilter(uint16_t* rgb, const uint16_t* edges, int width, int height, int32_t edgeGain, int32_t deltaInv,
               int32_t strength) {
    // Rows recurse independently of each other.
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(height))
    for (int y = 0; y < height; ++y) {
        uint16_t* row = rgb + static_cast<size_t>(y) * width * 3;
        const uint16_t* edgeRow = edges + static_cast<size_t>(y) * width;
        // The first pixel seeds the recursion and stays unchanged. Reading it requires a width of
        // at least 1, which filterFrame ensures by returning early on an empty frame.
        uint16_t previousInput[3] = {row[0], row[1], row[2]};
        int64_t previousOutput[3] = {row[0], row[1], row[2]};  // before clamping
        for (int x = 1; x < width; ++x) {
            uint16_t* pixel = row + 3 * x;
            // The difference is taken between neighbouring input pixels, so the original value has
            // to be saved below before the pixel is overwritten.
            const int32_t c = recursionWeight(edgeRow[x], edgeGain, deltaInv, channelDifference(pixel, previousInput), strength);
            for (int k = 0; k < 3; ++k) {
                previousInput[k] = pixel[k];
                // With a weight of 512, a previous output of 1000 and a pixel of 1200 give 1100.
                // The unclamped result feeds the next step; only the stored sample is limited.
                const int64_t out = (c * previousOutput[k] + int64_t{kUnitWeight - c} * pixel[k]) >> 10;
                previousOutput[k] = out;
                pixel[k] = static_cast<uint16_t>(out < 0 ? 0 : (out > kWorkMax ? kWorkMax : out));
            }
        }
    }
}

void columnFilter(uint16_t* rgb, const uint16_t* edges, int width, int height, int32_t edgeGain, int32_t deltaInv,
                  int32_t strength) {
    if (width <= 0 || height <= 0) return;
    // Columns recurse independently of each other: bands of columns run in parallel, each
    // down the whole frame.
    constexpr int kBandColumns = 64;
    // Rounding up gives the remainder its own band: a width of 150 makes three, the last covering
    // columns 128 to 149.
    const int bands = (width + kBandColumns - 1) / kBandColumns;
#pragma omp parallel for if (worthParallel(static_cast<size_t>(width) * height)) schedule(dynamic, rowChunk(bands))
    for (int band = 0; band < bands; ++band) {
        const int x0 = band * kBandColumns, x1 = std::min(width, x0 + kBandColumns);
        // The previous output of every column of the band, before clamping; row 0 passes unchanged.
        int64_t previous[3 * kBandColumns];
        for (int i = 0; i < 3 * (x1 - x0); ++i) previous[i] = rgb[3 * x0 + i];
        // Rows must be taken in order, as each needs the outputs of the one above; the band walks
        // along each row before moving down.
        for (int y = 1; y < height; ++y) {
            uint16_t* row = rgb + static_cast<size_t>(y) * width * 3;
            const uint16_t* edgeRow = edges + static_cast<size_t>(y) * width;
            for (int x = x0; x < x1; ++x) {
                uint16_t* pixel = row + 3 * x;
                int64_t* prev = &previous[3 * (x - x0)];
                // Unlike the row filter, this compares the pixel with the previous output, not
                // with the previous input.
                const int32_t c =
                    recursionWeight(edgeRow[x], edgeGain, deltaInv, channelDifference(pixel, prev), strength);
                for (int k = 0; k < 3; ++k) {
                    const int64_t out = (c * prev[k] + int64_t{kUnitWeight - c} * pixel[k]) >> 10;
                    prev[k] = out;
                    pixel[k] = static_cast<uint16_t>(out < 0 ? 0 : (out > kWorkMax ? kWorkMax : out));
                }
            }
        }
    }
}

// The radius is held to 0..2, that is, windows from 1 x 1 to 5 x 5. The width-long buffers are
// scratch space rewritten by each call of row, so one object must not be shared between threads.
MotionMap::MotionMap(const uint16_t* green10, const uint16_t* referenceGreen10, int width, int height,
                     const Params& params)
    : green_(green10), referenceGreen_(referenceGreen10), width_(width), height_(height), params_(params),
      radius_(std::clamp(params.motionRadius, 0, kMaxMotionRadius)), columnSums_(width), referenceColumnSums_(width),
      raw_(width) {}

int32_t MotionMap::curvedSum(uint64_t sum) const {
    // rangeT brings the window sum back to the 10-bit range. For a 3 x 3 window, 116508 is about
    // 2^20 / 9: a flat 500 sums to 4500 and scales to 499.
    const uint64_t scaled = (sum * static_cast<uint64_t>(static_cast<uint32_t>(params_.rangeT))) >> 20;
    const int32_t v = static_cast<int32_t>(scaled < static_cast<uint64_t>(kMapMax) ? scaled : kMapMax);
    return curvedGreen(v, params_.temporalCurve, params_.temporalCurveBlend);
}

void MotionMap::row(int y, int32_t* motion) {
    std::fill(columnSums_.begin(), columnSums_.end(), 0u);
    std::fill(referenceColumnSums_.begin(), referenceColumnSums_.end(), 0u);
    for (int dy = -radius_; dy <= radius_; ++dy) {
        // Rows beyond the frame repeat the border row, so both windows hold the same number of
        // samples everywhere. Summing by column first lets neighbouring pixels share the vertical
        // work.
        const size_t offset = static_cast<size_t>(clampIndex(y + dy, height_)) * width_;
        for (int x = 0; x < width_; ++x) {
            columnSums_[x] += green_[offset + x];
            referenceColumnSums_[x] += referenceGreen_[offset + x];
        }
    }
    for (int x = 0; x < width_; ++x) {
        uint64_t current = 0, reference = 0;
        for (int dx = -radius_; dx <= radius_; ++dx) {
            const int column = clampIndex(x + dx, width_);
            current += columnSums_[column];
            reference += referenceColumnSums_[column];
        }
        const int64_t d = curvedSum(current) - curvedSum(reference);
        // The squared difference counts as at least 1 before the gain. With gain 1024 a difference
        // of 20 gives 400, and one of 32 gives 1024, which is limited to 1023.
        const int64_t scaled = (std::max<int64_t>(d * d, 1) * params_.motionGain) >> 10;
        raw_[x] = static_cast<int32_t>(scaled < 0 ? 0 : (scaled > kMapMax ? kMapMax : scaled));
    }
    if (params_.dilationEnable == 0) {
        std::copy(raw_.begin(), raw_.end(), motion);
        return;
    }
    for (int x = 0; x < width_; ++x) {
        int32_t m = 0;
        // The maximum over 11 pixels spreads motion sideways within the row. It reads raw_ and
        // writes elsewhere; done in place, widened values would spread on further.
        for (int dx = -kDilationRadius; dx <= kDilationRadius; ++dx) m = std::max(m, raw_[clampIndex(x + dx, width_)]);
        motion[x] = m;
    }
}

void temporalBlendRow(uint16_t* rgb, const uint16_t* referenceRgb, const int32_t* motion, int width,
                      const Params& params) {
    for (int x = 0; x < width; ++x) {
        uint16_t* current = rgb + 3 * x;
        const uint16_t* reference = referenceRgb + 3 * x;
        const int32_t tD = differenceWeight(params.deltaInvT, channelDifference(reference, current));
        // With no pixel difference, motion 400 and strength 1024, the weight is 624. A reference
        // of 1000 and a current value of 1200 then blend to 1078. As the weight stays within
        // 0..1024, the result lies between the two and needs no clamp.
        const int32_t w = clampWeight((int64_t{kUnitWeight - tD} * (kUnitWeight - motion[x]) * params.temporalStrength) >> 20);
        for (int k = 0; k < 3; ++k)
            current[k] = static_cast<uint16_t>((int64_t{w} * reference[k] + int64_t{kUnitWeight - w} * current[k]) >> 10);
    }
}

int siteChannel(int pattern, int x, int y) {
    static constexpr int kChannelOfPosition[4] = {0, 1, 1, 2};  // R, G on red rows, G on blue rows, B
    // The table is indexed by the value colourAt returns, so its order has to follow the numbering
    // of the Bayer colours.
    return kChannelOfPosition[bayer::colourAt(pattern, x, y)];
}

}  // namespace algmod::dnr3d
