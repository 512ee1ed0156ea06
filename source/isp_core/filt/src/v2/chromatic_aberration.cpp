// Demosaic filter v2.2: chromatic-aberration shifts and the vertical and horizontal steps.
#include "isp_core/filt/src/v2/chromatic_aberration.h"

#include <cstdlib>
#include <vector>

#include "isp_core/filt/src/v2/demosaic_estimators.h"
#include "vpp_core/fixed_point.h"

namespace dmsc {
namespace {

// A coefficient field: values above 255 stand for v - 512.
int32_t coefficient(uint32_t word, unsigned shift, unsigned width) {
    const int32_t v = static_cast<int32_t>(fixp::field(word, shift, width));
    return v > 255 ? v - 512 : v;
}

// Segments of the square-root approximation: slope c, shift b, offset e from `start`.
struct RootSegment {
    int32_t first, last, slope, shift, offset, start;
};
constexpr RootSegment kRootSegments[] = {
    {0, 0, 0, 0, 0, 0},          {1, 3, 21, 0, 11, 0},          {4, 7, 14, 0, 32, 4},
    {8, 15, 19, 1, 46, 8},       {16, 31, 26, 2, 65, 16},       {32, 47, 20, 2, 91, 32},
    {48, 63, 17, 2, 111, 48},    {64, 95, 29, 3, 128, 64},      {96, 127, 24, 3, 157, 96},
    {128, 159, 22, 3, 181, 128}, {160, 191, 19, 3, 203, 160},   {192, 223, 18, 3, 222, 192},
    {224, 255, 16, 3, 240, 224},
};

// Per-axis distance term u (or v): ((((d * 16) >> n) & 0x1FF) * f + 16) >> 5, 8 bits.
int32_t normalisedDistance(int32_t distance, int32_t factor, int32_t shift) {
    return (((((distance * 16) >> shift) & 0x1FF) * factor + 16) >> 5) & 0xFF;
}

bool isRedColumn(int type) { return type == kRedSite || type == kGreenInBlueRow; }
bool holdsColour(int type, CacColour colour) { return isRedColumn(type) == (colour == CacColour::kRed); }

struct Limits {
    int32_t low, high;
};

// Taken in the order written: mode 0 wins over the green-site rule.
Limits verticalLimits(int32_t mode, bool greenSite) {
    if (mode == 0) return {96, 160};
    if (mode == 1 || greenSite) return {80, 176};
    return {64, 192};
}

int32_t verticalSample(const CacConfig& config, ConstPlane plane, const std::vector<int>& rows, int x, int y,
                       int type, CacColour colour) {
    const bool green = isGreenSite(type);
    const Limits limits = verticalLimits(config.verticalLimitMode, green);
    int32_t h = fixp::clip(cacShift(config, x, y, colour, CacAxis::kVertical), limits.low, limits.high);
    if (green) h -= 16;  // half a same-colour step: the neighbours sit at odd distances
    const int32_t o = -(green ? 1 : 0) - 2 * (h / 32);
    const int i1 = fixp::clip(o + 12, 0, 8);
    const int i2 = fixp::clip(o + 10, 0, 8);
    // Window rows y - 4 .. y + 4 sit at rows[y .. y + 8] (the table is padded by 4).
    const int32_t s1 = plane.at(x, rows[y + i1]);
    const int32_t s2 = plane.at(x, rows[y + i2]);
    const int32_t frac = h & 31;
    return (s2 * frac + 16 + s1 * (32 - frac)) >> 5;
}

// Horizontal shift used at an interpolated site: that of the same-colour neighbours.
int32_t interpolatedShift(const CacConfig& config, int x, int y, int width, CacColour colour) {
    if (x == 0) return cacShift(config, 1, y, colour, CacAxis::kHorizontal);
    if (x == width - 1) return cacShift(config, width - 2, y, colour, CacAxis::kHorizontal);
    return (cacShift(config, x - 1, y, colour, CacAxis::kHorizontal) +
            cacShift(config, x + 1, y, colour, CacAxis::kHorizontal)) /
           2;
}

int32_t horizontalSample(const CacConfig& config, ConstPlane plane, const std::vector<int>& columns, int x,
                         int y, bool direct, CacColour colour) {
    const int32_t f = direct ? cacShift(config, x, y, colour, CacAxis::kHorizontal)
                             : interpolatedShift(config, x, y, plane.width, colour);
    const Limits limits = (config.horizontalWide && !direct) ? Limits{48, 208} : Limits{64, 192};
    int32_t h;
    if (f > limits.high)
        h = limits.high;
    else if (f < limits.low)
        h = limits.low;
    else
        h = direct ? f : f - 16;
    const int32_t o = 2 * (h / 32) + (direct ? 0 : 1);
    const int i1 = fixp::clip(13 - o, 0, 10);
    const int i2 = fixp::clip(11 - o, 0, 10);
    // Window columns x - 5 .. x + 5 sit at columns[x .. x + 10] (the table is padded by 5).
    const int32_t s1 = plane.at(columns[x + i1], y);
    const int32_t s2 = plane.at(columns[x + i2], y);
    const int32_t frac = h & 31;
    return (s1 * (32 - frac) + s2 * frac) / 32;
}

// Green reference choices of the horizontal step.
enum GreenRef : int8_t { kAcrossPair, kColumnPair, kFourMean, kCentre, kCornerMean };

// kGreenRefTable[type][colour: 0 red, 1 blue][0: vertical flag, 1: horizontal flag, 2: neither]
constexpr GreenRef kGreenRefTable[4][2][3] = {
    /* type 0 */ {{kAcrossPair, kColumnPair, kFourMean}, {kColumnPair, kAcrossPair, kFourMean}},
    /* type 1 */ {{kCentre, kCornerMean, kCornerMean}, {kCornerMean, kCentre, kCornerMean}},
    /* type 2 */ {{kColumnPair, kAcrossPair, kFourMean}, {kAcrossPair, kColumnPair, kFourMean}},
    /* type 3 */ {{kCornerMean, kCentre, kCornerMean}, {kCentre, kCornerMean, kCornerMean}},
};

}  // namespace

CacConfig decodeCacConfig(uint32_t cacCtrl, const uint32_t (&active)[7]) {
    CacConfig c;
    c.enable = fixp::field(cacCtrl, 0, 1) != 0;
    c.verticalLimitMode = static_cast<int32_t>(fixp::field(active[0], 1, 2));
    c.horizontalWide = fixp::field(active[0], 3, 1) != 0;
    c.x0 = static_cast<int32_t>(fixp::field(active[1], 0, 16));
    c.y0 = static_cast<int32_t>(fixp::field(active[1], 16, 16));
    CacCoefficients* colours[2] = {&c.red, &c.blue};
    const unsigned shifts[2] = {0, 16};
    const unsigned widths[2] = {9, 16};
    for (int k = 0; k < 2; ++k) {
        colours[k]->a = coefficient(active[2], shifts[k], widths[k]);
        colours[k]->b = coefficient(active[3], shifts[k], widths[k]);
        colours[k]->c = coefficient(active[4], shifts[k], widths[k]);
    }
    c.xFactor = static_cast<int32_t>(fixp::field(active[5], 0, 5));
    c.xShift = static_cast<int32_t>(fixp::field(active[5], 16, 5));
    c.yFactor = static_cast<int32_t>(fixp::field(active[6], 0, 5));
    c.yShift = static_cast<int32_t>(fixp::field(active[6], 16, 5));
    return c;
}

int32_t cacSquareRoot(int32_t a) {
    // Range class: bring a into 0..255, two bits of the root per factor 4.
    const int rangeClass = a < 256 ? 0 : (a < 1024 ? 1 : 2);
    if (rangeClass == 1) a /= 4;
    if (rangeClass == 2) a /= 16;
    const RootSegment* seg = &kRootSegments[0];
    for (const RootSegment& s : kRootSegments) {
        if (a >= s.first && a <= s.last) {
            seg = &s;
            break;
        }
    }
    const int32_t f = ((seg->slope * (a - seg->start)) >> seg->shift) / 2 + 1 + 2 * seg->offset;
    const int32_t h = f > 511 ? 255 : f / 2;
    if (rangeClass == 0) return (h / 2 + 1) / 2;
    if (rangeClass == 1) return (h + 1) / 2;
    return h;
}

int32_t cacShift(const CacConfig& config, int x, int y, CacColour colour, CacAxis axis) {
    if (!config.enable) return 128;
    const int32_t u = normalisedDistance(std::abs(x - config.x0), config.xFactor, config.xShift);
    const int32_t v = normalisedDistance(std::abs(y - config.y0), config.yFactor, config.yShift);
    const int32_t r2 = (((u * u) >> 4) + ((v * v) >> 4)) & 0xFFF;
    const CacCoefficients& k = colour == CacColour::kRed ? config.red : config.blue;
    const int32_t gain = k.a + ((k.c * (r2 >> 4)) >> 8) + ((k.b * cacSquareRoot(r2)) >> 8);
    if (axis == CacAxis::kVertical) {
        const int32_t t = (gain * (y < config.y0 ? -v : v)) >> 8;
        return t > 64 ? 192 : (t < -64 ? 64 : t + 128);
    }
    const int32_t t = (gain * (x < config.x0 ? -u : u)) >> 8;
    return t > 80 ? 208 : (t < -80 ? 48 : t + 128);
}

void cacVerticalStep(const CacConfig& config, int pattern, ConstPlane separationRed, ConstPlane separationBlue,
                     Plane outRed, Plane outBlue) {
    const std::vector<int> rows = mirrorTable(separationRed.height, 4);
    for (int y = 0; y < separationRed.height; ++y) {
        for (int x = 0; x < separationRed.width; ++x) {
            const int type = colourType(pattern, x, y);
            outRed.at(x, y) = holdsColour(type, CacColour::kRed)
                                  ? verticalSample(config, separationRed, rows, x, y, type, CacColour::kRed)
                                  : kCacPlaceholder;
            outBlue.at(x, y) = holdsColour(type, CacColour::kBlue)
                                   ? verticalSample(config, separationBlue, rows, x, y, type, CacColour::kBlue)
                                   : kCacPlaceholder;
        }
    }
}

void cacHorizontalStep(const CacConfig& config, int pattern, int32_t demosaicThreshold, ConstPlane verticalRed,
                       ConstPlane verticalBlue, ConstPlane separationGreen, ConstPlane gradientV,
                       ConstPlane gradientH, Plane outRed, Plane outBlue) {
    const int width = verticalRed.width;
    const int height = verticalRed.height;
    const std::vector<int> columns = mirrorTable(width, 5);
    const bool flagsOn = demosaicThreshold < 255;
    for (int y = 0; y < height; ++y) {
        const int up = mirrorIndex(y - 1, height - 1);
        const int down = mirrorIndex(y + 1, height - 1);
        for (int x = 0; x < width; ++x) {
            const int type = colourType(pattern, x, y);
            const int left = columns[x + 4];
            const int right = columns[x + 6];

            const int32_t gv = (gradientV.at(x, y)) / 16;
            const int32_t gh = (gradientH.at(x, y)) / 16;
            const bool flagH = flagsOn && gh - gv > 2 * demosaicThreshold;
            const bool flagV = flagsOn && gv - gh > 2 * demosaicThreshold;
            const int flag = flagV ? 0 : (flagH ? 1 : 2);

            const ConstPlane& g = separationGreen;
            const int32_t n = g.at(x, up), s = g.at(x, down), w = g.at(left, y), e = g.at(right, y);
            const int32_t columnPair = (n + s + 1) / 2;
            const int32_t acrossPair = (w + e + 1) / 2;
            auto reference = [&](GreenRef r) -> int32_t {
                switch (r) {
                    case kAcrossPair: return acrossPair;
                    case kColumnPair: return columnPair;
                    case kFourMean: return (columnPair + acrossPair + 1) / 2;
                    case kCentre: return g.at(x, y);
                    default: return (g.at(left, up) + g.at(right, up) + g.at(left, down) + g.at(right, down) + 2) / 4;
                }
            };

            const bool redDirect = holdsColour(type, CacColour::kRed);
            outRed.at(x, y) = horizontalSample(config, verticalRed, columns, x, y, redDirect, CacColour::kRed) -
                              reference(kGreenRefTable[type][0][flag]) + kDifferenceOffset;
            outBlue.at(x, y) = horizontalSample(config, verticalBlue, columns, x, y, !redDirect, CacColour::kBlue) -
                               reference(kGreenRefTable[type][1][flag]) + kDifferenceOffset;
        }
    }
}

}  // namespace dmsc
