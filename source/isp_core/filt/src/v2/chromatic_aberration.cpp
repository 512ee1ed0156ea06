// Demosaic filter v2.2: chromatic-aberration shifts and the vertical and horizontal steps.
#include "isp_core/filt/src/v2/chromatic_aberration.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "isp_core/filt/src/v2/demosaic_estimators.h"
#include "vpp_core/fixed_point.h"

namespace dmsc {
namespace {

// A coefficient field: values above 255 stand for v - 512.
int32_t coefficient(uint32_t word, unsigned shift, unsigned width) {
    // For a 9-bit field this is two's complement: 511 becomes -1 and 256 becomes -256, while 0 to
    // 255 stay as they are.
    const int32_t v = static_cast<int32_t>(fixp::field(word, shift, width));
    return v > 255 ? v - 512 : v;
}

// Segments of the square-root approximation: slope c, shift b, offset e from `start`.
struct RootSegment {
    int32_t first, last, slope, shift, offset, start;
};
// The ranges join without gaps from 0 to 255, which cacSquareRoot relies on: its scan stops at the
// first range holding the value, and a value in no range falls back to the zero segment.
constexpr RootSegment kRootSegments[] = {
    {0, 0, 0, 0, 0, 0},          {1, 3, 21, 0, 11, 0},          {4, 7, 14, 0, 32, 4},
    {8, 15, 19, 1, 46, 8},       {16, 31, 26, 2, 65, 16},       {32, 47, 20, 2, 91, 32},
    {48, 63, 17, 2, 111, 48},    {64, 95, 29, 3, 128, 64},      {96, 127, 24, 3, 157, 96},
    {128, 159, 22, 3, 181, 128}, {160, 191, 19, 3, 203, 160},   {192, 223, 18, 3, 222, 192},
    {224, 255, 16, 3, 240, 224},
};

// Per-axis distance term u (or v): ((((d * 16) >> n) & 0x1FF) * f + 16) >> 5, 8 bits.
int32_t normalisedDistance(int32_t distance, int32_t factor, int32_t shift) {
    // Distance 100 with shift 4 and factor 16 gives 1600 >> 4 = 100, then (1600 + 16) >> 5 = 50.
    // Both masks wrap instead of saturating, so the factor and shift must suit the frame size: a
    // scaled distance of 512 comes out as 0.
    return (((((distance * 16) >> shift) & 0x1FF) * factor + 16) >> 5) & 0xFF;
}

// Red samples and the greens of blue rows share columns, so every column carries exactly one of
// the two colours; the remaining types are the blue columns.
bool isRedColumn(int type) { return type == kRedSite || type == kGreenInBlueRow; }
// Comparing the two truth values serves both colours: for blue, a column that is not red gives
// false == false, hence true.
bool holdsColour(int type, CacColour colour) { return isRedColumn(type) == (colour == CacColour::kRed); }

struct Limits {
    int32_t low, high;
};

// Taken in the order written: mode 0 wins over the green-site rule.
Limits verticalLimits(int32_t mode, bool greenSite) {
    // Around the neutral 128 these allow 2, 3 and 4 rows either way. Green sites stop at 3 because
    // their samples sit at odd distances: a limit of 192 would need a row beyond the nine-row
    // window, and the clipped index would land on a row without the colour.
    if (mode == 0) return {96, 160};
    if (mode == 1 || greenSite) return {80, 176};
    return {64, 192};
}

// The shift from the pixel's squared radius r2, its square root and its signed distance
// along the step's axis: gain = a + c * r2 / 16 / 256 + b * root / 256, then gain * distance / 256
// held at +-64 vertically and +-80 horizontally.
int32_t shiftFromTerms(const CacCoefficients& k, int32_t r2, int32_t root, int32_t signedDistance, CacAxis axis) {
    // With a = 64, b = c = 0 and distance 100 the gain is 64 and t = 6400 >> 8 = 25, so the shift
    // is 153; distance -100 gives 103.
    const int32_t gain = k.a + ((k.c * (r2 >> 4)) >> 8) + ((k.b * root) >> 8);
    const int32_t t = (gain * signedDistance) >> 8;
    if (axis == CacAxis::kVertical) return t > 64 ? 192 : (t < -64 ? 64 : t + 128);
    return t > 80 ? 208 : (t < -80 ? 48 : t + 128);
}

}  // namespace

// Works from a ready 3x3 window; CacRows::horizontalRow evaluates the same references in place, so
// a change of rounding here has to be made there too. type must be 0 to 3 and flag 0 to 2, as both
// index the table unchecked.
GreenPair greenForRedBlue(int type, int flag, const int32_t (&o)[3][3]) {
    const int32_t columnPair = (o[0][1] + o[2][1] + 1) / 2;
    const int32_t acrossPair = (o[1][0] + o[1][2] + 1) / 2;
    const auto reference = [&](GreenRef r) -> int32_t {
        switch (r) {
            case kAcrossPair: return acrossPair;
            case kColumnPair: return columnPair;
            // This rounds twice: pairs 10, 11 and 10, 10 give 11 and 10, then 11, whereas one
            // rounded mean of the four would give 10.
            case kFourMean: return (columnPair + acrossPair + 1) / 2;
            case kCentre: return o[1][1];
            default: return (o[0][0] + o[0][2] + o[2][0] + o[2][2] + 2) / 4;
        }
    };
    return {reference(kGreenRefTable[type][0][flag]), reference(kGreenRefTable[type][1][flag])};
}

CacConfig decodeCacConfig(uint32_t cacCtrl, const uint32_t (&active)[7]) {
    CacConfig c;
    // The enable bit comes from the directly read control word; the limit modes below come from
    // the active copy.
    c.enable = fixp::field(cacCtrl, 0, 1) != 0;
    c.verticalLimitMode = static_cast<int32_t>(fixp::field(active[0], 1, 2));
    c.horizontalWide = fixp::field(active[0], 3, 1) != 0;
    c.x0 = static_cast<int32_t>(fixp::field(active[1], 0, 16));
    c.y0 = static_cast<int32_t>(fixp::field(active[1], 16, 16));
    CacCoefficients* colours[2] = {&c.red, &c.blue};
    // Each coefficient word holds red from bit 0 and blue from bit 16, so one loop fills both
    // sets.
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

// Scales the input into the table's range, evaluates one line segment in finer units, then scales
// back. For 100: segment 96 gives f = 12 / 2 + 1 + 314 = 321, h = 160, result 40. For 400 and 1600
// the reduced value is again 100, and h = 160 yields 80 and 160.
int32_t cacSquareRoot(int32_t a) {
    // Range class: bring a into 0..255, two bits of the root per factor 4.
    const int rangeClass = a < 256 ? 0 : (a < 1024 ? 1 : 2);
    if (rangeClass == 1) a /= 4;
    if (rangeClass == 2) a /= 16;
    // The default also serves inputs outside 0 to 4095, which match no segment and return 0.
    const RootSegment* seg = &kRootSegments[0];
    for (const RootSegment& s : kRootSegments) {
        if (a >= s.first && a <= s.last) {
            seg = &s;
            break;
        }
    }
    const int32_t f = ((seg->slope * (a - seg->start)) >> seg->shift) / 2 + 1 + 2 * seg->offset;
    // An input reduced to 255 gives f = 512; the cap keeps the result at 255, so it fits the 8-bit
    // table of CacRows.
    const int32_t h = f > 511 ? 255 : f / 2;
    if (rangeClass == 0) return (h / 2 + 1) / 2;
    if (rangeClass == 1) return (h + 1) / 2;
    return h;
}

// Direct evaluation for a single pixel. CacRows::rowShifts computes the same value from
// precomputed terms, so the two must stay in step.
int32_t cacShift(const CacConfig& config, int x, int y, CacColour colour, CacAxis axis) {
    if (!config.enable) return 128;
    const int32_t u = normalisedDistance(std::abs(x - config.x0), config.xFactor, config.xShift);
    const int32_t v = normalisedDistance(std::abs(y - config.y0), config.yFactor, config.yShift);
    // Each square is shifted before the sum, and the sum wraps at 4096: u = v = 200 gives 2500 +
    // 2500 = 5000, which becomes 904.
    const int32_t r2 = (((u * u) >> 4) + ((v * v) >> 4)) & 0xFFF;
    const int32_t signedDistance = axis == CacAxis::kVertical ? (y < config.y0 ? -v : v) : (x < config.x0 ? -u : u);
    return shiftFromTerms(colour == CacColour::kRed ? config.red : config.blue, r2, cacSquareRoot(r2), signedDistance,
                          axis);
}

// Precomputes what does not depend on the row: mirrored indices, the root table and the horizontal
// distance terms. One object serves one frame size and configuration.
CacRows::CacRows(const CacConfig& config, int pattern, int32_t demosaicThreshold, int width, int height)
    : config_(config),
      pattern_(pattern),
      threshold_(demosaicThreshold),
      width_(width),
      height_(height),
      rows_(mirrorTable(height, 4)),
      columns_(mirrorTable(width, 5)),
      root_(4096),
      uSquared_(static_cast<std::size_t>(width)),
      uSigned_(static_cast<std::size_t>(width)) {
    for (int a = 0; a < 4096; ++a) root_[a] = static_cast<uint8_t>(cacSquareRoot(a));
    for (std::vector<int32_t>& s : shift_) s.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int32_t u = normalisedDistance(std::abs(x - config.x0), config.xFactor, config.xShift);
        uSquared_[x] = (u * u) >> 4;
        uSigned_[x] = x < config.x0 ? -u : u;
    }
}

// Needed where shift_ has no entry, namely column 1 of a frame one pixel wide.
int32_t CacRows::shiftOf(int x, int y, CacColour colour, CacAxis axis) const {
    return cacShift(config_, x, y, colour, axis);
}

// Fills shift_ for both colours and must run before a row is resampled. Both steps overwrite the
// same buffers, so one object cannot process two rows at once.
void CacRows::rowShifts(int y, CacAxis axis) {
    if (!config_.enable) {
        for (std::vector<int32_t>& s : shift_) std::fill(s.begin(), s.end(), 128);
        return;
    }
    const int32_t v = normalisedDistance(std::abs(y - config_.y0), config_.yFactor, config_.yShift);
    const int32_t vSquared = (v * v) >> 4;
    const int32_t vSigned = y < config_.y0 ? -v : v;
    for (int k = 0; k < 2; ++k) {
        const CacCoefficients& coefficients = k == 0 ? config_.red : config_.blue;
        for (int x = 0; x < width_; ++x) {
            // The mask reproduces cacShift's wrap and also keeps the index within the 4096 entries
            // of root_.
            const int32_t r2 = (uSquared_[x] + vSquared) & 0xFFF;
            const int32_t distance = axis == CacAxis::kVertical ? vSigned : uSigned_[x];
            shift_[k][x] = shiftFromTerms(coefficients, r2, root_[r2], distance, axis);
        }
    }
}

int32_t CacRows::separation(const int32_t* const (&rows)[9], int y, int k, int x, int planeType) const {
    // The colour comes from the row's own index: in a frame of one row the mirrored rows
    // do not keep the parity of their window position.
    const int type = colourType(pattern_, x, rows_[y + k]);
    // Either green type asks for all greens, whereas red and blue must match exactly.
    const bool match = planeType == kRedSite || planeType == kBlueSite ? type == planeType : isGreenSite(type);
    return match ? rows[k][x] : 0;
}

// Blends two samples of the column's own colour lying two rows apart, weighted by the shift's low
// five bits.
void CacRows::verticalRow(int y, const int32_t* const (&rows)[9], int32_t* red, int32_t* blue) {
    rowShifts(y, CacAxis::kVertical);
    int32_t* out[2] = {red, blue};
    for (int x = 0; x < width_; ++x) {
        const int type = colourType(pattern_, x, y);
        const bool green = isGreenSite(type);
        const int k = holdsColour(type, CacColour::kRed) ? 0 : 1;
        out[1 - k][x] = kCacPlaceholder;  // no sample of the other colour in this column

        const Limits limits = verticalLimits(config_.verticalLimitMode, green);
        // Limiting comes before the half-step subtraction, so green sites end up with h from 64 to
        // 160.
        int32_t h = fixp::clip(shift_[k][x], limits.low, limits.high);
        if (green) h -= 16;  // half a same-colour step: the neighbours sit at odd distances
        // At 128 a red or blue site gets o = -8 and i1 = 4, its own row, with frac 0, so the
        // sample passes unchanged. A green site gets h = 112, o = -7, rows 5 and 3 and frac 16:
        // the mean of the samples below and above.
        const int32_t o = -(green ? 1 : 0) - 2 * (h / 32);
        const int i1 = fixp::clip(o + 12, 0, 8);
        // The lower clip acts only at the largest shift, where frac is 0 and s2 has no weight.
        const int i2 = fixp::clip(o + 10, 0, 8);
        const int planeType = k == 0 ? kRedSite : kBlueSite;
        const int32_t s1 = separation(rows, y, i1, x, planeType);
        const int32_t s2 = separation(rows, y, i2, x, planeType);
        const int32_t frac = h & 31;
        out[k][x] = (s2 * frac + 16 + s1 * (32 - frac)) >> 5;
    }
}

// Needs verticalRow's result for the same row only, complete before the call. The outputs must not
// overlap the vertical inputs, since columns up to five to the left are read after they would have
// been overwritten.
void CacRows::horizontalRow(int y, const int32_t* const (&rows)[9], const int32_t* verticalRed,
                            const int32_t* verticalBlue, const int32_t* gradientV, const int32_t* gradientH,
                            int32_t* red, int32_t* blue) {
    rowShifts(y, CacAxis::kHorizontal);
    const bool flagsOn = threshold_ < 255;
    const int32_t* vertical[2] = {verticalRed, verticalBlue};
    int32_t* out[2] = {red, blue};
    constexpr int kUp = 3, kRow = 4, kDown = 5;  // window rows y - 1, y, y + 1
    for (int x = 0; x < width_; ++x) {
        const int type = colourType(pattern_, x, y);
        const int left = columns_[x + 4], right = columns_[x + 6];

        const int32_t gv = gradientV[x] / 16, gh = gradientH[x] / 16;
        // With threshold 10, row values gv = 50 and gh = 20 differ by 30, more than 20, so flagV
        // is set and the table index is 0. A non-negative threshold cannot set both flags.
        const bool flagH = flagsOn && gh - gv > 2 * threshold_;
        const bool flagV = flagsOn && gv - gh > 2 * threshold_;
        const int flag = flagV ? 0 : (flagH ? 1 : 2);

        // Green reference from the 3x3 of the separation image's green plane.
        auto green = [&](int k, int column) { return separation(rows, y, k, column, kGreenInRedRow); };
        // Positions without green read as 0, so the reference must suit the site: the pairs hold
        // greens at red and blue sites, the centre and corners at green sites.
        const int32_t columnPair = (green(kUp, x) + green(kDown, x) + 1) / 2;
        const int32_t acrossPair = (green(kRow, left) + green(kRow, right) + 1) / 2;
        auto reference = [&](GreenRef r) -> int32_t {
            switch (r) {
                case kAcrossPair: return acrossPair;
                case kColumnPair: return columnPair;
                case kFourMean: return (columnPair + acrossPair + 1) / 2;
                case kCentre: return green(kRow, x);
                default:
                    return (green(kUp, left) + green(kUp, right) + green(kDown, left) + green(kDown, right) + 2) / 4;
            }
        };

        for (int k = 0; k < 2; ++k) {
            const CacColour colour = k == 0 ? CacColour::kRed : CacColour::kBlue;
            const bool direct = holdsColour(type, colour);
            int32_t f;
            // A column without the colour has no shift of its own sample to use, so it averages
            // those of its two neighbours; at the frame edge the single inner neighbour stands in.
            if (direct)
                f = shift_[k][x];
            else if (x == 0)
                f = width_ > 1 ? shift_[k][1] : shiftOf(1, y, colour, CacAxis::kHorizontal);
            else if (x == width_ - 1)
                f = shift_[k][width_ - 2];
            else
                f = (shift_[k][x - 1] + shift_[k][x + 1]) / 2;
            const Limits limits = (config_.horizontalWide && !direct) ? Limits{48, 208} : Limits{64, 192};
            int32_t h;
            if (f > limits.high)
                h = limits.high;
            else if (f < limits.low)
                h = limits.low;
            else
                h = direct ? f : f - 16;
            // A direct column at 128 gives o = 8 and i1 = 5, the pixel itself. Otherwise h = 112
            // gives o = 7, columns 6 and 4 and frac 16, the mean of both neighbours. The parity of
            // o thus keeps kCacPlaceholder columns out of the blend.
            const int32_t o = 2 * (h / 32) + (direct ? 0 : 1);
            // Window columns x - 5 .. x + 5 sit at columns_[x .. x + 10].
            const int i1 = fixp::clip(13 - o, 0, 10);
            const int i2 = fixp::clip(11 - o, 0, 10);
            const int32_t s1 = vertical[k][columns_[x + i1]];
            const int32_t s2 = vertical[k][columns_[x + i2]];
            const int32_t frac = h & 31;
            // Truncates, unlike the vertical blend, which adds 16 first.
            const int32_t val = (s1 * (32 - frac) + s2 * frac) / 32;
            // The offset keeps the difference of two 12-bit values positive.
            out[k][x] = val - reference(kGreenRefTable[type][k][flag]) + kDifferenceOffset;
        }
    }
}

namespace {

// The nine mirrored rows around row y of a whole plane.
void windowRows(ConstPlane plane, const std::vector<int>& rowTable, int y, const int32_t* (&rows)[9]) {
    // The entries point into the plane itself; near the borders several may name the same row.
    for (int k = 0; k < 9; ++k) rows[k] = plane.row(rowTable[y + k]);
}

}  // namespace

// The outputs must be separate from the mosaic, because later rows still read up to four rows
// back.
void cacVerticalStep(const CacConfig& config, int pattern, ConstPlane mosaic, Plane outRed, Plane outBlue) {
    // The vertical step never reads the threshold, so 255 is only a filler.
    CacRows steps(config, pattern, 255, mosaic.width, mosaic.height);
    const std::vector<int> rowTable = mirrorTable(mosaic.height, 4);
    const int32_t* rows[9];
    for (int y = 0; y < mosaic.height; ++y) {
        windowRows(mosaic, rowTable, y, rows);
        steps.verticalRow(y, rows, outRed.row(y), outBlue.row(y));
    }
}

// Takes the planes written by cacVerticalStep with the same configuration and pattern; the mosaic
// is needed again for the green references.
void cacHorizontalStep(const CacConfig& config, int pattern, int32_t demosaicThreshold, ConstPlane mosaic,
                       ConstPlane verticalRed, ConstPlane verticalBlue, ConstPlane gradientV, ConstPlane gradientH,
                       Plane outRed, Plane outBlue) {
    CacRows steps(config, pattern, demosaicThreshold, mosaic.width, mosaic.height);
    const std::vector<int> rowTable = mirrorTable(mosaic.height, 4);
    const int32_t* rows[9];
    for (int y = 0; y < mosaic.height; ++y) {
        windowRows(mosaic, rowTable, y, rows);
        steps.horizontalRow(y, rows, verticalRed.row(y), verticalBlue.row(y), gradientV.row(y), gradientH.row(y),
                            outRed.row(y), outBlue.row(y));
    }
}

}  // namespace dmsc
