// Denoise pre-filter (Dpf, 0x2800-0x2870): bilateral filter and pass-through.
#include "isp_core/dpf/src/default/dpf_kernel.h"

#include <algorithm>
#include <vector>

#include "isp_core/common/parallel_rows.h"
#include "vpp_core/fixed_point.h"

namespace algmod::dpf {
namespace {

constexpr int kWorkBits = 12;
constexpr int kMargin = 8;  // window columns reach x - 6 (red/blue) and x - 4 (green)

// Segmented noise-level curve: start of each of the 16 segments and the shift that turns
// (point difference x offset) into half units over the segment's length.
constexpr int kSegmentStart[16] = {0, 16, 32, 48, 64, 96, 128, 160, 192, 256, 320, 384, 512, 640, 768, 896};
constexpr int kSegmentShift[16] = {2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5};

// Weight index per kernel position (1 .. 6 = wX1 .. wX6, 7 = the centre, 0 = unused), rows
// dy = -4 .. 0; the rows below mirror these.
constexpr int kGreenLayout[5][9] = {
    {6, 0, 5, 0, 4, 0, 5, 0, 6}, {0, 5, 0, 3, 0, 3, 0, 5, 0}, {5, 0, 3, 0, 2, 0, 3, 0, 5},
    {0, 3, 0, 1, 0, 1, 0, 3, 0}, {4, 0, 2, 0, 7, 0, 2, 0, 4},
};
constexpr int kRedBlueLayout[3][7] = {{6, 5, 4, 3, 4, 5, 6}, {5, 4, 2, 1, 2, 4, 5}, {5, 3, 1, 7, 1, 3, 5}};
constexpr uint32_t kCentreKernelWeight = 16;
constexpr uint64_t kCentreWeight = 64;

// Green window rows 0 .. 8 = input rows y - 4 .. y + 4: (line image, row index relative to
// y + 2). Red/blue rows 0 .. 4 = green rows 0, 2, 4, 6, 8 (input rows y - 4, y - 2, ... y + 4).
struct WindowRow {
    int lineImage;
    int rowOffset;
};
constexpr WindowRow kWindowRows[9] = {{4, -4}, {4, -3}, {4, -2}, {4, -1}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}};
constexpr int kRedBlueRows[5] = {0, 2, 4, 6, 8};

// Index outside 0 .. n - 1 folded back onto the same parity, as the line buffers repeat rows
// and columns at the edges.
int foldIndex(int i, int n) {
    if (i < 0) return (i & 1) != 0 ? 1 : 0;
    if (i > n - 1) return ((i - (n - 1)) & 1) == 0 ? n - 1 : n - 2;
    return i;
}

int clampTo(int i, int n) { return std::clamp(i, 0, n - 1); }

struct WindowGeometry {
    int rowStart, rowEnd, columnStart, columnEnd;  // [start, end) of window rows and columns
    bool contains(int r, int c) const { return r >= rowStart && r < rowEnd && c >= columnStart && c < columnEnd; }
};

WindowGeometry greenGeometry(int x, int y, int width, int height) {
    return {y < 4 ? 4 - y : 0, y > height - 7 ? height - y + 2 : 9, x < 4 ? 4 - x : 0,
            x > width - 5 ? width - x + 4 : 9};
}

WindowGeometry redBlueGeometry(int x, int y, int width, int height, int narrow) {
    return {y < 4 ? 2 - (y >> 1) : 0, y > height - 7 ? ((height - y - 3) / 2) + 3 : 5,
            x < 8 - 2 * narrow ? 3 - x / 2 : narrow, x > width + 2 * narrow - 7 ? ((width - x - 1) / 2) + 4 : 7 - narrow};
}

// The nine window rows of one output row at 12 bits, columns -8 .. W + 7.
class RowWindow {
public:
    RowWindow(const Inputs& inputs, int width, int height)
        : inputs_(inputs), width_(width), height_(height), stride_(width + 2 * kMargin) {
        rows_.resize(static_cast<size_t>(9) * static_cast<size_t>(stride_));
    }

    void load(int y) {
        for (int r = 0; r < 9; ++r) {
            const ImageComponent& plane = *inputs_.line[kWindowRows[r].lineImage];
            const int row = clampTo(foldIndex(y + 2 + kWindowRows[r].rowOffset, height_), plane.getHeight());
            const int32_t* source = plane.getPixel(0, row);
            const int bits = plane.getBits();
            uint32_t* out = rows_.data() + static_cast<size_t>(r) * stride_ + kMargin;
            const int inside = std::min(width_, plane.getWidth());
            for (int c = 0; c < inside; ++c) out[c] = fixp::changeDepth(source[c], bits, kWorkBits);
            // Columns beyond the frame (and beyond a narrower plane) fold back by parity.
            for (int c = -kMargin; c < width_ + kMargin; ++c) {
                if (c >= 0 && c < inside) continue;
                out[c] = fixp::changeDepth(source[clampTo(foldIndex(c, width_), plane.getWidth())], bits, kWorkBits);
            }
        }
    }

    const uint32_t* row(int r) const { return rows_.data() + static_cast<size_t>(r) * stride_ + kMargin; }

private:
    const Inputs& inputs_;
    int width_, height_, stride_;
    std::vector<uint32_t> rows_;
};

// A neighbour position of a kernel: window row r (0 .. 8, green-window numbering), column
// offset dx, and the kernel's own row and column for the taking-part test.
struct Tap {
    int windowRow, dx;
    uint32_t kernel;
    int kernelRow, kernelColumn;
};

// The taps of both kernels except the centre, whose weight is always 64.
struct TapLists {
    std::vector<Tap> green, redBlue;
};

// With the narrow red/blue kernel (`narrow` 1) its outer columns 0 and 6 are left out of the
// list, so no pixel, whole window or not, takes them.
TapLists buildTaps(const Kernels& kernels, int narrow) {
    TapLists taps;
    for (int r = 0; r < 9; ++r)
        for (int c = r & 1; c < 9; c += 2)  // r + c even
            if (r != 4 || c != 4) taps.green.push_back({r, c - 4, kernels.green[r][c], r, c});
    for (int r = 0; r < 5; ++r)
        for (int c = narrow; c < 7 - narrow; ++c)
            if (r != 2 || c != 3) taps.redBlue.push_back({kRedBlueRows[r], 2 * (c - 3), kernels.redBlue[r][c], r, c});
    return taps;
}

// Weighted mean of the centre and the taking-part taps, rounded half up. With kWhole every tap
// takes part (a pixel away from the edges); otherwise only those inside `geometry`.
template <bool kWhole>
uint64_t weightedMean(const RowWindow& window, const std::vector<Tap>& taps, int x, const WindowGeometry& geometry,
                      uint32_t centre, const Strength& strength) {
    uint64_t sum = uint64_t{centre} * kCentreWeight, weights = kCentreWeight;
    for (const Tap& t : taps) {
        if (!kWhole && !geometry.contains(t.kernelRow, t.kernelColumn)) continue;
        const uint32_t v = window.row(t.windowRow)[x + t.dx];
        const uint64_t w = tapWeight(t.kernel, centre, v, strength);
        sum += v * w;
        weights += w;
    }
    return (sum + (weights >> 1)) / weights;  // weights >= 64
}

}  // namespace

bool filterRuns(uint32_t mode) {
    const uint32_t allColoursOff = kModeBlueOff | kModeGreenBlueOff | kModeGreenRedOff | kModeRedOff;
    return (mode & kModeEnable) != 0 && (mode & allColoursOff) != allColoursOff;
}

int32_t nllValue(const int32_t (&points)[kNllPoints], bool linearSegments, int x) {
    int segment = 0, start = 0, shift = 4;
    if (linearSegments) {
        segment = x >> 6;
        start = 64 * segment;
    } else {
        while (segment < 15 && kSegmentStart[segment + 1] <= x) ++segment;
        start = kSegmentStart[segment];
        shift = kSegmentShift[segment];
    }
    const int64_t t = points[segment], n = points[segment + 1];
    // Half units: 2t + slope x offset / 2, then rounded half up to whole units.
    return static_cast<int32_t>((2 * t + ((((n - t) * (x - start)) >> shift) >> 1) + 1) >> 1);
}

uint32_t normaliserOf(uint32_t shadingGain, uint32_t gain, bool& zeroGain) {
    // Unsigned 32-bit as the datapath.
    const uint32_t q = (shadingGain * gain) >> 8;
    zeroGain = q < 256;
    return zeroGain ? 256u : 65536u / q;
}

Strength pixelStrength(const uint32_t (&lut)[kNllLutSize], uint32_t centre, uint32_t inverseStrength,
                       uint32_t normaliser) {
    const uint32_t index = std::min<uint32_t>((centre * normaliser) >> 10, kNllLutSize - 1);
    const uint32_t s0 = (lut[index] * ((inverseStrength * normaliser) >> 6)) >> 7;
    const int shift = s0 > 2047 ? 4 : (s0 > 511 ? 2 : 0);
    return {s0 >> shift, shift};
}

uint64_t tapWeight(uint32_t kernel, int64_t centre, int64_t value, const Strength& strength) {
    int64_t d = (centre - value) >> 2;
    if (d < 0) d = -d - 1;  // quirk: C - v = 3 and C - v = -4 both give 0
    const uint64_t p = (static_cast<uint64_t>(d) * strength.value) >> (7 - strength.shift);
    const uint64_t range = p >= 70 ? 0 : std::min<uint64_t>(70 - p, 64);
    return std::min<uint64_t>((kernel * range) >> 4, 63);
}

Kernels buildKernels(const Config& config) {
    const uint32_t green[8] = {0,
                               fixp::field(config.isp_dpf_s_weight_g_1_4, 0, 5),
                               fixp::field(config.isp_dpf_s_weight_g_1_4, 8, 5),
                               fixp::field(config.isp_dpf_s_weight_g_1_4, 16, 5),
                               fixp::field(config.isp_dpf_s_weight_g_1_4, 24, 5),
                               fixp::field(config.isp_dpf_s_weight_g_5_6, 0, 5),
                               fixp::field(config.isp_dpf_s_weight_g_5_6, 8, 5),
                               kCentreKernelWeight};
    const uint32_t redBlue[8] = {0,
                                 fixp::field(config.isp_dpf_s_weight_rb_1_4, 0, 5),
                                 fixp::field(config.isp_dpf_s_weight_rb_1_4, 8, 5),
                                 fixp::field(config.isp_dpf_s_weight_rb_1_4, 16, 5),
                                 fixp::field(config.isp_dpf_s_weight_rb_1_4, 24, 5),
                                 fixp::field(config.isp_dpf_s_weight_rb_5_6, 0, 5),
                                 fixp::field(config.isp_dpf_s_weight_rb_5_6, 8, 5),
                                 kCentreKernelWeight};
    Kernels k{};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) k.green[r][c] = green[kGreenLayout[r <= 4 ? r : 8 - r][c]];
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) k.redBlue[r][c] = redBlue[kRedBlueLayout[r <= 2 ? r : 4 - r][c]];
    return k;
}

Gains selectGains(const Config& config) {
    if ((config.isp_dpf_mode & kModeNfGains) != 0)
        return {{config.isp_dpf_nf_gain_r, config.isp_dpf_nf_gain_gr, config.isp_dpf_nf_gain_gb, config.isp_dpf_nf_gain_b}};
    if ((config.isp_dpf_mode & kModeAwbGains) != 0 && config.reg_awb_enable == 1)
        return {{config.reg_awb_gain_r, config.reg_awb_gain_gr, config.reg_awb_gain_gb, config.reg_awb_gain_b}};
    return {{256, 256, 256, 256}};
}

uint64_t filterFrame(const Config& config, const Inputs& inputs, bool firstRowCentreOnly, ImageComponent& output) {
    const ImageComponent& line0 = *inputs.line[0];
    const int width = line0.getWidth(), height = line0.getHeight();
    const int outWidth = std::min(width, output.getWidth());
    const int outRows = std::min(height - 2, output.getHeight());
    const uint32_t mode = config.isp_dpf_mode;
    const int phase = config.reg_bayer_pat & 3;
    const int narrow = (mode & kModeNarrowRedBlue) != 0 ? 1 : 0;
    const TapLists taps = buildTaps(buildKernels(config), narrow);
    // The full windows: every row, and the wide or narrow red/blue columns.
    const WindowGeometry wholeGreen{0, 9, 0, 9};
    const WindowGeometry wholeRedBlue{0, 5, narrow, 7 - narrow};
    const Gains gains = selectGains(config);
    const bool shading = (mode & kModeShadingGains) != 0 && config.isp_lsc_ctrl != 0 && inputs.gain != nullptr;

    uint32_t lut[kNllLutSize];
    for (int i = 0; i < kNllLutSize; ++i)
        lut[i] = static_cast<uint32_t>(nllValue(config.isp_dpf_nll_coeff, (mode & kModeLinearNll) != 0, i));
    const uint32_t strengthOf[4] = {config.isp_dpf_inv_stren_r, config.isp_dpf_inv_stren_g,
                                    config.isp_dpf_inv_stren_g, config.isp_dpf_inv_stren_b};

    RowWindow window(inputs, width, height);
    uint64_t zeroGains = 0;
    // Rows are independent: one parallel loop, a copy of the row window per thread, the
    // count summed in integer.
#pragma omp parallel for if (worthParallel(static_cast<size_t>(outWidth) * outRows, 8)) schedule(dynamic, rowChunk(outRows)) firstprivate(window) reduction(+ : zeroGains)
    for (int y = 0; y < outRows; ++y) {
        window.load(y);
        const int32_t* shadingRow =
            shading ? inputs.gain->getPixel(0, clampTo(y + 2, inputs.gain->getHeight())) : nullptr;
        // The colour switches follow the row: red rows hold R and GR, blue rows GB and B.
        const bool redRow = rowHasRed(phase, y);
        const bool centreRowOnly = y == 0 && firstRowCentreOnly;
        int32_t* out = output.getPixel(0, y);
        for (int x = 0; x < outWidth; ++x) {
            const int colour = dpfColour(phase, x, y);
            const bool green = colour == kGR || colour == kGB;
            const uint32_t centre = window.row(4)[x];
            const uint32_t gain = gains.byColour[dpfColour(phase, x - 7, y)];  // quirk: seven columns left
            const uint32_t shadingGain =
                shading ? fixp::changeDepth(shadingRow[clampTo(x, inputs.gain->getWidth())], inputs.gain->getBits(), 10)
                        : 256u;
            bool zeroGain = false;
            const uint32_t normaliser = normaliserOf(shadingGain, gain, zeroGain);
            zeroGains += zeroGain ? 1 : 0;
            const Strength strength = pixelStrength(lut, centre, strengthOf[colour], normaliser);

            const uint32_t skipBit = green ? (redRow ? kModeGreenRedOff : kModeGreenBlueOff)
                                           : (redRow ? kModeRedOff : kModeBlueOff);
            uint64_t result = centre;
            if ((mode & skipBit) == 0) {
                WindowGeometry g = green ? greenGeometry(x, y, width, height)
                                         : redBlueGeometry(x, y, width, height, narrow);
                if (centreRowOnly) g.rowEnd = g.rowStart + 1;
                const WindowGeometry& whole = green ? wholeGreen : wholeRedBlue;
                const std::vector<Tap>& list = green ? taps.green : taps.redBlue;
                const bool all = g.rowStart == whole.rowStart && g.rowEnd == whole.rowEnd &&
                                 g.columnStart == whole.columnStart && g.columnEnd == whole.columnEnd;
                result = all ? weightedMean<true>(window, list, x, g, centre, strength)
                             : weightedMean<false>(window, list, x, g, centre, strength);
            }
            out[x] = static_cast<int32_t>(
                fixp::changeDepth(static_cast<int32_t>(std::min<uint64_t>(result, 4095)), kWorkBits, output.getBits()));
        }
    }
    return zeroGains;
}

void passThrough(const Inputs& inputs, ImageComponent& output) {
    const ImageComponent& line4 = *inputs.line[4];
    const int width = std::min(inputs.line[0]->getWidth(), output.getWidth());
    const int rows = std::min(inputs.line[0]->getHeight() - 2, output.getHeight());
    for (int y = 0; y < rows; ++y) {
        const int32_t* in = line4.getPixel(0, clampTo(y + 2, line4.getHeight()));
        int32_t* out = output.getPixel(0, y);
        for (int x = 0; x < width; ++x) {
            const uint32_t sample = fixp::changeDepth(in[clampTo(x, line4.getWidth())], line4.getBits(), kWorkBits) & 0xFFFu;
            out[x] = static_cast<int32_t>(fixp::changeDepth(sample, kWorkBits, output.getBits()));
        }
    }
}

}  // namespace algmod::dpf
