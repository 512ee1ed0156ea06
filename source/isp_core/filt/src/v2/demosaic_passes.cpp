// Demosaic filter v2.2: separation, first and second pass, CAC steps and green add.
#include "isp_core/filt/src/v2/demosaic_passes.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include <omp.h>

#include "isp_core/common/parallel_rows.h"
#include "isp_core/filt/src/v2/chromatic_aberration.h"
#include "isp_core/filt/src/v2/demosaic_estimators.h"
#include "vpp_core/fixed_point.h"

namespace dmsc {
namespace {

// The 12-bit mosaic as a band of rows, padded by 4 mirrored samples on every side: logical
// row r (-4 .. height + 3) holds the mirrored row's samples. The band slides down the
// frame, so only a few dozen rows are ever held.
class MosaicBand {
public:
    static constexpr int kPad = 4;
    static constexpr int kCapacity = 64;  // rows held; the passes need 11 at a time

    // `firstRow`: the first logical row the band will be asked for.
    MosaicBand(const Mosaic& mosaic, int firstRow)
        : mosaic_(mosaic),
          stride_(static_cast<std::ptrdiff_t>(mosaic.samples.width) + 2 * kPad),
          columns_(mirrorTable(mosaic.samples.width, kPad)),
          samples_(static_cast<std::size_t>(stride_) * kCapacity),
          base_(firstRow),
          end_(firstRow) {}

    // Makes logical rows first..last available; `first` never decreases between calls.
    void hold(int first, int last) {
        if (last - base_ >= kCapacity) {
            const int keep = std::max(first, base_);
            const std::size_t rows = static_cast<std::size_t>(end_ - keep);
            std::memmove(samples_.data(), slot(keep), rows * static_cast<std::size_t>(stride_) * sizeof(int32_t));
            base_ = keep;
        }
        for (; end_ <= last; ++end_) fill(end_);
    }
    // Column 0 of logical row r.
    const int32_t* row(int r) const { return slot(r) + kPad; }
    Window window(int x, int y) const { return {row(y) + x, stride_}; }

private:
    int32_t* slot(int r) { return samples_.data() + static_cast<std::ptrdiff_t>(r - base_) * stride_; }
    const int32_t* slot(int r) const { return samples_.data() + static_cast<std::ptrdiff_t>(r - base_) * stride_; }

    void fill(int r) {
        const int32_t* in = mosaic_.samples.row(mirrorIndex(r, mosaic_.samples.height - 1));
        int32_t* out = slot(r);
        const int bits = mosaic_.bits;
        for (std::ptrdiff_t i = 0; i < stride_; ++i) {
            const int32_t v = in[columns_[i]];
            // Brought to 12 bits and held in the 12-bit range the sample path carries.
            const int32_t s = bits >= 12 ? v >> (bits - 12) : fixp::shiftLeft(v, static_cast<unsigned>(12 - bits));
            out[i] = fixp::clip<int32_t>(s, 0, kMaxSample);
        }
    }

    Mosaic mosaic_;
    std::ptrdiff_t stride_;
    std::vector<int> columns_;
    std::vector<int32_t> samples_;
    int base_;  // logical row in slot 0
    int end_;   // one past the last filled logical row
};

// Rows of the first pass that the later steps read: a 5-row ring, row r in slot r % 5.
// The second pass reads the green of rows y - 2 .. y + 2; every mirrored row index of that
// range lies in the same range, so five rows always suffice.
class FirstPassRows {
public:
    static constexpr int kDepth = 5;
    enum Field : int {
        kGreen,           // first-pass green G1, 0..4095
        kActivity,        // 0..2047
        kGradientV,       // (g2 + g6) / 2
        kGradientH,       // (g0 + g4) / 2
        kDemoireWeight,   // c
        kAltRed,          // moire alternative R - G + 4096
        kAltBlue,         // moire alternative B - G + 4096
        kPurple,          // purple measure 0..255
        kPurpleRed,       // depurple candidate R - G + 4096
        kPurpleBlue,      // depurple candidate B - G + 4096
        kFieldCount
    };
    explicit FirstPassRows(int width)
        : width_(width), samples_(static_cast<std::size_t>(width) * kDepth * kFieldCount) {}
    int32_t* row(Field field, int y) {
        return samples_.data() + (static_cast<std::size_t>(field) * kDepth + static_cast<std::size_t>(y % kDepth)) *
                                     static_cast<std::size_t>(width_);
    }

private:
    int width_;
    std::vector<int32_t> samples_;
};

constexpr MoireAlternative kNoAlternative{0, kDifferenceOffset, kDifferenceOffset};

// The debug values of one band of rows, kept to be handed on in pass order.
class RecordedTrace : public DemosaicTrace {
public:
    void begin(int width, int rows) override { values_.reserve(2 * static_cast<std::size_t>(width) * rows); }
    void pixel(int32_t demoireMeasure, int32_t eastGradient) override {
        values_.push_back(demoireMeasure);
        values_.push_back(eastGradient);
    }
    void end() override {}
    void replay(DemosaicTrace& trace) const {
        for (std::size_t i = 0; i < values_.size(); i += 2) trace.pixel(values_[i], values_[i + 1]);
    }

private:
    std::vector<int32_t> values_;
};

int32_t greenAt(const Window& p, int type, const Directional& g, int32_t cross, int32_t threshold) {
    if (isGreenSite(type)) return p(0, 0);
    const int32_t pairMax = std::max({(g[kEast] + g[kWest]) / 2, (g[kNorthEast] + g[kSouthWest]) / 2,
                                      (g[kNorth] + g[kSouth]) / 2, (g[kNorthWest] + g[kSouthEast]) / 2});
    return pairMax >= threshold ? decideGreen(g, greenEstimates(p)) : cross;
}

void firstPassRow(const FiltConfig& c, const MosaicBand& raw, int width, int y, FirstPassRows& rows,
                  DemosaicTrace* trace) {
    using F = FirstPassRows;
    int32_t* out[F::kFieldCount];
    for (int f = 0; f < F::kFieldCount; ++f) out[f] = rows.row(static_cast<F::Field>(f), y);
    for (int x = 0; x < width; ++x) {
        const int type = colourType(c.bayerPattern, x, y);
        const Window p = raw.window(x, y);
        const int32_t cross = crossAverage(p, type);
        const Directional g = gradients(p, type);
        const int32_t measure = demoireMeasure(p, type, c.demoireAreaThr);
        const DepurpleCandidate purple = depurpleCandidates(p, type, c.depurpleSatShrink);
        const int32_t threshold = directionThreshold(cross, c.dirThrMin, c.dirThrMax);
        const int32_t weight = c.demoireEnable ? rampWeight(c.demoire, measure) : 0;
        // The alternative colours only count where the demoire weight is above 0 (here and
        // in the green add, which weighs them by the same value).
        const MoireAlternative alt = weight != 0 ? moireInterpolation(p, type, c.demoireEdge) : kNoAlternative;
        const int32_t green = greenAt(p, type, g, cross, threshold);

        // quirk: the decision may exceed 4095; only this mix clips it.
        out[F::kGreen][x] = fixp::clip<int32_t>(((256 - weight) * green + weight * alt.green) >> 8, 0, kMaxSample);
        out[F::kActivity][x] = activity(p, type);
        out[F::kGradientV][x] = (g[kNorth] + g[kSouth]) / 2;
        out[F::kGradientH][x] = (g[kEast] + g[kWest]) / 2;
        out[F::kDemoireWeight][x] = weight;
        out[F::kAltRed][x] = alt.redMinusGreen;
        out[F::kAltBlue][x] = alt.blueMinusGreen;
        out[F::kPurple][x] = purple.purple;
        out[F::kPurpleRed][x] = purple.redMinusGreen;
        out[F::kPurpleBlue][x] = purple.blueMinusGreen;
        if (trace != nullptr) trace->pixel(measure, g[kEast]);
    }
}

// Skin-tone test on the raw samples around (x, y), borders clamped (not mirrored), and
// the first-pass green Gc.
bool isSkin(const FiltConfig& c, const MosaicBand& mosaic, int width, int height, int x, int y, int32_t gc) {
    const int xs[3] = {clampIndex(x - 1, width - 1), x, clampIndex(x + 1, width - 1)};
    const int ys[3] = {clampIndex(y - 1, height - 1), y, clampIndex(y + 1, height - 1)};
    auto r = [&](int dy, int dx) { return mosaic.row(ys[dy + 1])[xs[dx + 1]]; };
    const int32_t centre = r(0, 0);
    const int32_t diagonal = (r(-1, -1) + r(-1, 1) + r(1, -1) + r(1, 1)) / 4;
    const int32_t vertical = (r(-1, 0) + r(1, 0)) / 2;
    const int32_t horizontal = (r(0, -1) + r(0, 1)) / 2;
    int32_t blue = 0, red = 0;
    switch (colourType(c.bayerPattern, x, y)) {
        case kRedSite: blue = diagonal; red = centre; break;
        case kBlueSite: blue = centre; red = diagonal; break;
        case kGreenInRedRow: blue = vertical; red = horizontal; break;
        default: blue = horizontal; red = vertical; break;
    }
    // The chroma bounds are stored with an offset of 2047.
    return c.skinCbMin - 2047 < blue - gc && blue - gc < c.skinCbMax - 2047 &&  //
           c.skinCrMin - 2047 < red - gc && red - gc < c.skinCrMax - 2047 &&    //
           c.skinYMin < gc && gc < c.skinYMax;
}

// Sharpen, denoise and skin protection of the first-pass green of row y: 0..4095.
// `columns` is the mirror table of the row with a padding of 2.
void secondPassRow(const FiltConfig& c, const MosaicBand& mosaic, int width, int height,
                   const std::vector<int>& columns, int y, FirstPassRows& rows, int32_t* sharpened) {
    using F = FirstPassRows;
    const int lastY = height - 1;
    const int32_t* green[5];
    for (int k = 0; k < 5; ++k) green[k] = rows.row(F::kGreen, mirrorIndex(y - 2 + k, lastY));
    const int32_t* activityRow = rows.row(F::kActivity, y);
    const int32_t* gradientV = rows.row(F::kGradientV, y);
    const int32_t* gradientH = rows.row(F::kGradientH, y);
    const uint32_t keep = static_cast<uint32_t>(32 - c.denoiseStrength);
    const uint32_t mix = static_cast<uint32_t>(c.denoiseStrength);
    int32_t q[25];
    for (int x = 0; x < width; ++x) {
        // The 5x5 window of G1 with mirrored borders, copied.
        for (int r = 0; r < 5; ++r)
            for (int k = 0; k < 5; ++k) q[r * 5 + k] = green[r][columns[x + k]];
        const Window window{q + 12, 5};
        const int32_t gc = q[12];
        const Sharpening s = sharpen(window, activityRow[x], gradientV[x], gradientH[x], c);
        const bool skin = c.skinEnable && isSkin(c, mosaic, width, height, x, y, gc);
        // Denoise mix modulo 2^32, shifted logically: a strength above 32 wraps to a
        // large positive value that the clip below takes to 4095.
        const uint32_t mixed = keep * static_cast<uint32_t>(gc) + mix * static_cast<uint32_t>(s.mean5);
        int32_t v = static_cast<int32_t>(mixed >> 5);
        if (c.sharpenEnable && !skin) v += s.value;
        sharpened[x] = fixp::clip<int32_t>(v, 0, kMaxSample);
    }
}

// Purple weight w (0..256) of the measure p around the threshold d, compared unsigned.
int32_t purpleWeight(int32_t p, int32_t d) {
    if (static_cast<uint32_t>(p) < static_cast<uint32_t>(d - 8)) return 0;
    if (static_cast<uint32_t>(p) > static_cast<uint32_t>(d + 8)) return 256;
    return (p - d + 8) * 16;
}

void greenAddRow(const FiltConfig& c, int y, FirstPassRows& rows, const int32_t* sharpened, const int32_t* cacRed,
                 const int32_t* cacBlue, const RgbPlanes& out) {
    using F = FirstPassRows;
    const int32_t* weight = rows.row(F::kDemoireWeight, y);
    const int32_t* altRed = rows.row(F::kAltRed, y);
    const int32_t* altBlue = rows.row(F::kAltBlue, y);
    const int32_t* purple = rows.row(F::kPurple, y);
    const int32_t* purpleRed = rows.row(F::kPurpleRed, y);
    const int32_t* purpleBlue = rows.row(F::kPurpleBlue, y);
    int32_t* outRed = out.red.row(y);
    int32_t* outGreen = out.green.row(y);
    int32_t* outBlue = out.blue.row(y);
    for (int x = 0; x < out.red.width; ++x) {
        const Rgb rgb = greenAddPixel(c, {sharpened[x], weight[x], cacRed[x], cacBlue[x], altRed[x], altBlue[x],
                                          purple[x], purpleRed[x], purpleBlue[x]});
        // 12-bit results to the 16-bit output: << (16 - 12).
        outRed[x] = rgb.red << 4;
        outGreen[x] = rgb.green << 4;
        outBlue[x] = rgb.blue << 4;
    }
}

}  // namespace

Rgb greenAddPixel(const FiltConfig& c, const GreenAddInputs& in) {
    const int32_t e = in.demoireWeight;
    const int32_t satKeep = 32 - c.demoireSatShrink;
    // The CAC difference weighed against the desaturated moire alternative (x e / 256).
    auto mix = [&](int32_t cac, int32_t alt) {
        return ((cac - kDifferenceOffset) * (256 - e) + (((alt - kDifferenceOffset) * satKeep) >> 5) * e) >> 8;
    };
    int32_t er = mix(in.cacRed, in.altRed);
    int32_t eb = mix(in.cacBlue, in.altBlue);
    if (c.depurpleEnable) {
        const int32_t w = purpleWeight(in.purple, c.depurpleThr);
        // Division truncating toward zero.
        if (c.depurpleMode & 1) er = (w * (in.purpleRed - kDifferenceOffset) + (256 - w) * er) / 256;
        if (c.depurpleMode & 2) eb = ((256 - w) * eb + w * (in.purpleBlue - kDifferenceOffset)) / 256;
    }
    const int32_t gs = in.sharpenedGreen;
    return {fixp::clip<int32_t>(gs + er, 0, kMaxSample), fixp::clip<int32_t>(gs, 0, kMaxSample),
            fixp::clip<int32_t>(gs + eb, 0, kMaxSample)};
}

void demosaicFrame(const FiltConfig& config, const CacConfig& cac, const Mosaic& mosaic, const RgbPlanes& out,
                   DemosaicTrace* trace, const StepAnnouncer& announce) {
    auto step = [&announce](const char* name) {
        if (announce) announce(name);
    };
    const int width = mosaic.samples.width, height = mosaic.samples.height;
    // The separation image is read straight from the mosaic (other colours as 0).
    step("separation");
    if (trace != nullptr) trace->begin(width, height);
    step("vertical chromatic aberration correction");
    step("horizontal chromatic aberration correction");
    step("green add");

    // The passes run row by row, the first pass two rows ahead of the others, so every
    // intermediate image lives in a few rows. Each value is the one the whole-frame order
    // gives. Bands of rows run in parallel, each with its own rows, starting two first-pass
    // rows early; the debug values are collected per band and handed on in pass order.
    // On one thread the whole frame is one band.
    const bool parallel = algmod::worthParallel(static_cast<std::size_t>(width) * height) && omp_get_max_threads() > 1;
    const int team = parallel ? omp_get_max_threads() : 1;
    const int bandRows = team > 1 ? std::max(16, (height + 4 * team - 1) / (4 * team)) : std::max(height, 1);
    const int bands = (height + bandRows - 1) / bandRows;
    // One band hands its values on at once; several keep theirs until the frame is done.
    const bool recording = trace != nullptr && bands > 1;
    std::vector<RecordedTrace> recorded(recording ? static_cast<std::size_t>(bands) : 0);
    const std::vector<int> greenColumns = mirrorTable(width, 2);
#pragma omp parallel if (parallel)
    {
        FirstPassRows first(width);
        CacRows cacRows(cac, config.bayerPattern, config.demosaicThreshold, width, height);
        std::vector<int32_t> line(static_cast<std::size_t>(width) * 5);
        int32_t* sharpened = line.data();
        int32_t* verticalRed = sharpened + width;
        int32_t* verticalBlue = verticalRed + width;
        int32_t* cacRed = verticalBlue + width;
        int32_t* cacBlue = cacRed + width;
#pragma omp for schedule(dynamic, 1)
        for (int b = 0; b < bands; ++b) {
            const int y0 = b * bandRows, y1 = std::min(height, y0 + bandRows);
            DemosaicTrace* bandTrace = recording ? &recorded[static_cast<std::size_t>(b)] : trace;
            if (recording) bandTrace->begin(width, y1 - y0);
            int firstDone = std::max(0, y0 - 2);
            MosaicBand band(mosaic, std::max(-MosaicBand::kPad, firstDone - MosaicBand::kPad));
            for (int y = y0; y < y1; ++y) {
                // Rows y - 4 .. y + 4 for the CAC steps, up to y + 6 for the first pass of row y + 2.
                band.hold(y - 4, y + 6);
                for (; firstDone <= std::min(y + 2, height - 1); ++firstDone)
                    firstPassRow(config, band, width, firstDone, first,
                                 firstDone >= y0 && firstDone < y1 ? bandTrace : nullptr);
                secondPassRow(config, band, width, height, greenColumns, y, first, sharpened);
                const int32_t* rows[9];
                for (int k = 0; k < 9; ++k) rows[k] = band.row(y - 4 + k);
                cacRows.verticalRow(y, rows, verticalRed, verticalBlue);
                cacRows.horizontalRow(y, rows, verticalRed, verticalBlue, first.row(FirstPassRows::kGradientV, y),
                                      first.row(FirstPassRows::kGradientH, y), cacRed, cacBlue);
                greenAddRow(config, y, first, sharpened, cacRed, cacBlue, out);
            }
        }
    }
    for (const RecordedTrace& t : recorded) t.replay(*trace);
    if (trace != nullptr) trace->end();
}

}  // namespace dmsc
