// Demosaic filter v2.2: separation, first and second pass, CAC steps and green add.
#include "isp_core/filt/src/v2/demosaic_passes.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "isp_core/filt/src/v2/chromatic_aberration.h"
#include "isp_core/filt/src/v2/demosaic_estimators.h"
#include "vpp_core/fixed_point.h"

namespace dmsc {
namespace {

// A frame-sized plane of 32-bit samples owned by one demosaic call.
class WorkPlane {
public:
    WorkPlane(int width, int height)
        : width_(width), height_(height), samples_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}
    int32_t* row(int y) { return samples_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    const int32_t* row(int y) const { return samples_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    Plane edit() { return {samples_.data(), width_, height_, width_}; }
    ConstPlane view() const { return {samples_.data(), width_, height_, width_}; }

private:
    int width_, height_;
    std::vector<int32_t> samples_;
};

// What the first pass leaves for the later steps, per pixel.
struct FirstPassPlanes {
    FirstPassPlanes(int w, int h)
        : green(w, h), activity(w, h), gradientV(w, h), gradientH(w, h), demoireWeight(w, h), altRed(w, h),
          altBlue(w, h), purple(w, h), purpleBlue(w, h), purpleRed(w, h) {}
    WorkPlane green;                  // first-pass green G1, 0..4095
    WorkPlane activity;               // 0..2047
    WorkPlane gradientV, gradientH;   // (g2 + g6) / 2 and (g0 + g4) / 2
    WorkPlane demoireWeight;          // c
    WorkPlane altRed, altBlue;        // moire alternatives R - G, B - G (+ 4096)
    WorkPlane purple;                 // purple measure 0..255
    WorkPlane purpleBlue, purpleRed;  // depurple candidates B - G, R - G (+ 4096)
};

// The separation image: each sample in the plane of its own colour, 0 in the others.
void separate(int pattern, ConstPlane mosaic, WorkPlane& red, WorkPlane& green, WorkPlane& blue) {
    for (int y = 0; y < mosaic.height; ++y) {
        int32_t* planes[4] = {red.row(y), green.row(y), blue.row(y), green.row(y)};  // by colour type
        int32_t* all[3] = {red.row(y), green.row(y), blue.row(y)};
        for (int x = 0; x < mosaic.width; ++x) {
            for (int32_t* p : all) p[x] = 0;
            planes[colourType(pattern, x, y)][x] = mosaic.at(x, y);
        }
    }
}

int32_t greenAt(const Window& p, int type, const Directional& g, int32_t cross, int32_t threshold) {
    if (isGreenSite(type)) return p(0, 0);
    const int32_t pairMax = std::max({(g[kEast] + g[kWest]) / 2, (g[kNorthEast] + g[kSouthWest]) / 2,
                                      (g[kNorth] + g[kSouth]) / 2, (g[kNorthWest] + g[kSouthEast]) / 2});
    return pairMax >= threshold ? decideGreen(g, greenEstimates(p)) : cross;
}

void firstPass(const FiltConfig& c, ConstPlane mosaic, FirstPassPlanes& out, DemosaicTrace* trace) {
    const PaddedPlane raw(mosaic, 4, Border::kMirror);
    for (int y = 0; y < mosaic.height; ++y) {
        int32_t* green = out.green.row(y);
        for (int x = 0; x < mosaic.width; ++x) {
            const int type = colourType(c.bayerPattern, x, y);
            const Window p = raw.window(x, y);
            const int32_t cross = crossAverage(p, type);
            const Directional g = gradients(p, type);
            const int32_t measure = demoireMeasure(p, type, c.demoireAreaThr);
            const DepurpleCandidate purple = depurpleCandidates(p, type, c.depurpleSatShrink);
            const int32_t threshold = directionThreshold(cross, c.dirThrMin, c.dirThrMax);
            const int32_t weight = c.demoireEnable ? rampWeight(c.demoire, measure) : 0;
            const MoireAlternative alt = moireInterpolation(p, type, c.demoireEdge);
            const int32_t g1 = greenAt(p, type, g, cross, threshold);

            // quirk: the decision may exceed 4095; only this mix clips it.
            green[x] = fixp::clip<int32_t>(((256 - weight) * g1 + weight * alt.green) >> 8, 0, kMaxSample);
            out.activity.row(y)[x] = activity(p, type);
            out.gradientV.row(y)[x] = (g[kNorth] + g[kSouth]) / 2;
            out.gradientH.row(y)[x] = (g[kEast] + g[kWest]) / 2;
            out.demoireWeight.row(y)[x] = weight;
            out.altRed.row(y)[x] = alt.redMinusGreen;
            out.altBlue.row(y)[x] = alt.blueMinusGreen;
            out.purple.row(y)[x] = purple.purple;
            out.purpleBlue.row(y)[x] = purple.blueMinusGreen;
            out.purpleRed.row(y)[x] = purple.redMinusGreen;
            if (trace != nullptr) trace->pixel(measure, g[kEast]);
        }
    }
}

// Skin-tone test on the clamped raw window R9 and the first-pass green Gc.
bool isSkin(const FiltConfig& c, const Window& r, int type, int32_t gc) {
    const int32_t centre = r(0, 0);
    const int32_t diagonal = (r(-1, -1) + r(-1, 1) + r(1, -1) + r(1, 1)) / 4;
    const int32_t vertical = (r(-1, 0) + r(1, 0)) / 2;
    const int32_t horizontal = (r(0, -1) + r(0, 1)) / 2;
    int32_t blue = 0, red = 0;
    switch (type) {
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

// Sharpen, denoise and skin protection of the first-pass green; returns 0..4095 per pixel.
void secondPass(const FiltConfig& c, ConstPlane mosaic, const FirstPassPlanes& first, WorkPlane& sharpened) {
    const PaddedPlane green(first.green.view(), 2, Border::kMirror);
    const PaddedPlane raw(mosaic, 1, Border::kClamp);  // only the 3x3 centre of R9 is read
    const uint32_t keep = static_cast<uint32_t>(32 - c.denoiseStrength);
    const uint32_t mix = static_cast<uint32_t>(c.denoiseStrength);
    for (int y = 0; y < mosaic.height; ++y) {
        int32_t* out = sharpened.row(y);
        for (int x = 0; x < mosaic.width; ++x) {
            const Window q = green.window(x, y);
            const int32_t gc = q(0, 0);
            const Sharpening s =
                sharpen(q, first.activity.row(y)[x], first.gradientV.row(y)[x], first.gradientH.row(y)[x], c);
            const bool skin = c.skinEnable && isSkin(c, raw.window(x, y), colourType(c.bayerPattern, x, y), gc);
            // Denoise mix modulo 2^32, shifted logically: a strength above 32 wraps to a
            // large positive value that the clip below takes to 4095.
            int32_t v = static_cast<int32_t>((keep * static_cast<uint32_t>(gc) + mix * static_cast<uint32_t>(s.mean5)) >> 5);
            if (c.sharpenEnable && !skin) v += s.value;
            out[x] = fixp::clip<int32_t>(v, 0, kMaxSample);
        }
    }
}

// Purple weight w (0..256) of the measure p around the threshold d, compared unsigned.
int32_t purpleWeight(int32_t p, int32_t d) {
    if (static_cast<uint32_t>(p) < static_cast<uint32_t>(d - 8)) return 0;
    if (static_cast<uint32_t>(p) > static_cast<uint32_t>(d + 8)) return 256;
    return (p - d + 8) * 16;
}

void greenAdd(const FiltConfig& c, const FirstPassPlanes& first, const WorkPlane& sharpened,
              const WorkPlane& cacRed, const WorkPlane& cacBlue, const RgbPlanes& out) {
    const int32_t satKeep = 32 - c.demoireSatShrink;
    for (int y = 0; y < out.red.height; ++y) {
        for (int x = 0; x < out.red.width; ++x) {
            const int32_t gs = sharpened.row(y)[x];
            const int32_t e = first.demoireWeight.row(y)[x];
            const int32_t altRed = first.altRed.row(y)[x] - kDifferenceOffset;
            const int32_t altBlue = first.altBlue.row(y)[x] - kDifferenceOffset;
            int32_t er = ((cacRed.row(y)[x] - kDifferenceOffset) * (256 - e) + ((altRed * satKeep) >> 5) * e) >> 8;
            int32_t eb = ((cacBlue.row(y)[x] - kDifferenceOffset) * (256 - e) + ((altBlue * satKeep) >> 5) * e) >> 8;
            if (c.depurpleEnable) {
                const int32_t w = purpleWeight(first.purple.row(y)[x], c.depurpleThr);
                if (c.depurpleMode & 1) er = (w * (first.purpleRed.row(y)[x] - kDifferenceOffset) + (256 - w) * er) / 256;
                if (c.depurpleMode & 2)
                    eb = ((256 - w) * eb + w * (first.purpleBlue.row(y)[x] - kDifferenceOffset)) / 256;
            }
            // 12-bit results to the 16-bit output: << (16 - 12).
            out.red.at(x, y) = fixp::clip<int32_t>(gs + er, 0, kMaxSample) << 4;
            out.green.at(x, y) = gs << 4;
            out.blue.at(x, y) = fixp::clip<int32_t>(gs + eb, 0, kMaxSample) << 4;
        }
    }
}

}  // namespace

void demosaicFrame(const FiltConfig& config, const CacConfig& cac, ConstPlane mosaic, const RgbPlanes& out,
                   DemosaicTrace* trace, const StepAnnouncer& announce) {
    auto step = [&announce](const char* name) {
        if (announce) announce(name);
    };
    const int w = mosaic.width, h = mosaic.height;
    step("separation");
    WorkPlane sepRed(w, h), sepGreen(w, h), sepBlue(w, h);
    separate(config.bayerPattern, mosaic, sepRed, sepGreen, sepBlue);
    if (trace != nullptr) trace->begin(w, h);

    FirstPassPlanes first(w, h);
    firstPass(config, mosaic, first, trace);
    if (trace != nullptr) trace->end();

    WorkPlane sharpened(w, h);
    secondPass(config, mosaic, first, sharpened);

    step("vertical chromatic aberration correction");
    WorkPlane verticalRed(w, h), verticalBlue(w, h);
    cacVerticalStep(cac, config.bayerPattern, sepRed.view(), sepBlue.view(), verticalRed.edit(), verticalBlue.edit());
    step("horizontal chromatic aberration correction");
    WorkPlane cacRed(w, h), cacBlue(w, h);
    cacHorizontalStep(cac, config.bayerPattern, config.demosaicThreshold, verticalRed.view(), verticalBlue.view(),
                      sepGreen.view(), first.gradientV.view(), first.gradientH.view(), cacRed.edit(), cacBlue.edit());

    step("green add");
    greenAdd(config, first, sharpened, cacRed, cacBlue, out);
}

}  // namespace dmsc
