// Demosaic filter of the earlier build: the eleven steps over whole planes.
#include "isp_core/filt/src/v1/filt_steps.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "isp_core/filt/src/v2/chromatic_aberration.h"

namespace algmod::v1::filt {
namespace {

using dmsc::colourType;
using dmsc::isGreenSite;
using Plane32 = std::vector<int32_t>;
using Flags = std::vector<uint8_t>;

constexpr int kPad = 5;  // the widest window reaches five samples past the centre
constexpr int32_t kWorkMax = 4095;
constexpr int32_t kDifferenceOffset = 4096;
constexpr int kOutShift = 4;  // 16-bit output minus 12 bits
constexpr int64_t kGainLimit = int64_t{1} << 40;

const char* const kStepTitles[11] = {
    "1. Separation",
    "2. Texture detection 1",
    "3. Texture detection 2",
    "4. Green interpolation",
    "5. Green low-pass stage 1",
    "6. Green low-pass/high-pass stage",
    "7. Green interpolation for red and blue subtraction",
    "8. Chromatic aberration, vertical",
    "9. Chromatic aberration, horizontal",
    "10. CbCr horizontal filtering",
    "11. Green add, clip and out.",
};

// Low-pass kernels of step 5 by selector (8..15: the identity): corners, edge
// neighbours, centre; each sums to 64.
struct Kernel3 {
    int32_t corner, edge, centre;
};
constexpr Kernel3 kStage1Kernels[9] = {{6, 8, 8},  {5, 8, 12}, {4, 8, 16}, {5, 6, 20}, {4, 6, 24},
                                       {3, 5, 32}, {3, 4, 36}, {2, 3, 44}, {0, 0, 64}};

// Seven-tap kernels of step 10, each summing to 32.
constexpr int32_t kChromaKernels[5][7] = {
    {0, 0, 0, 32, 0, 0, 0}, {0, 0, 8, 16, 8, 0, 0}, {0, 0, 10, 12, 10, 0, 0},
    {0, 4, 8, 8, 8, 4, 0},  {4, 5, 5, 4, 5, 5, 4},
};

// Direction flags of a pixel: bit i of `vertical` / `horizontal` for the line y - 1 + i.
struct DirectionFlags {
    // A bit is set in at most one of the two, because the threshold is never negative and the step
    // 2 tests for the same line exclude each other. Neither set means undecided, and step 4 then
    // averages both directions on the three inner lines.
    uint8_t vertical = 0, horizontal = 0;
};

// True where the column holds red samples: a green site in a blue row has red above and below it.
// Step 8 uses this to pick the one colour it can interpolate vertically.
bool redColumn(int code) { return code == dmsc::kRedSite || code == dmsc::kGreenInBlueRow; }

// A plane with a border of kPad samples on every side filled by the parity-preserving
// rule (0 where it lands outside): the windows then read it directly. The rule depends
// on each coordinate alone, so the border holds exactly what every window would fetch.
class PaddedPlane {
public:
    // Valid for x from -kPad to width + kPad - 1, and likewise for y; nothing is checked. Sample
    // (-5, -5) is element 0, and a row is width + 10 elements long.
    int32_t at(int x, int y) const {
        return data_[static_cast<std::size_t>(y + kPad) * stride_ + static_cast<std::size_t>(x + kPad)];
    }

private:
    friend class Grid;
    std::size_t stride_ = 0;
    std::vector<int32_t> data_;
};

// The frame's planes and their two border rules.
class Grid {
public:
    // Each table has kPad extra entries in front, so coordinate c is found at index c + kPad. The
    // parity tables serve windows over mosaic-like planes, the clamped one serves planes that have
    // a value at every pixel.
    Grid(int width, int height) : width_(width), height_(height) {
        for (int c = -kPad; c < width + kPad; ++c) {
            columns_.push_back(parityIndex(c, width));
            clamped_.push_back(std::clamp(c, 0, width - 1));
        }
        for (int r = -kPad; r < height + kPad; ++r) rows_.push_back(parityIndex(r, height));
    }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t size() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    // The plane with its parity-preserving border.
    PaddedPlane pad(const Plane32& plane) const {
        PaddedPlane p;
        p.stride_ = columns_.size();
        p.data_.resize(p.stride_ * rows_.size());
        int32_t* out = p.data_.data();
        // Walks the bordered rows and columns in the order at() computes its index, so the running
        // pointer and the index agree. The inner samples map to themselves; a table entry of -1
        // yields 0.
        for (int r : rows_)
            for (int c : columns_) *out++ = c < 0 || r < 0 ? 0 : plane[at(c, r)];
        return p;
    }
    // Sample (x, y), either coordinate up to kPad outside, by the parity-preserving rule.
    int32_t parity(const PaddedPlane& plane, int x, int y) const { return plane.at(x, y); }
    // Sample (x, y) of row y (inside), the column clamped to the frame.
    int32_t clampedColumn(const Plane32& plane, int x, int y) const {
        // Takes x from -kPad to width + kPad - 1. The row is not mapped, so y must lie inside the
        // frame.
        return plane[at(clamped_[static_cast<std::size_t>(x + kPad)], y)];
    }

private:
    int width_, height_;
    std::vector<int> columns_, rows_, clamped_;
};

// ---- step 1 ----
struct Separation {
    Plane32 red, green, blue;
};

// Gives each colour a plane of full frame size with 0 at the sites of the other colours. Later
// steps therefore have to pick their taps by site, or the zeros would enter the sums.
Separation separate(const Settings& s, const Grid& grid, dmsc::ConstPlane mosaic) {
    Separation sep{Plane32(grid.size(), 0), Plane32(grid.size(), 0), Plane32(grid.size(), 0)};
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const int64_t raw = mosaic.at(x, y);
            // Below 12 bits the sample moves up, as the current filter does; a sample
            // beyond its depth is held at 4095 like the current filter's.
            const int64_t shifted = s.inputBits >= 12 ? raw >> (s.inputBits - 12) : raw * (int64_t{1} << (12 - s.inputBits));
            // After the shift an 8-bit 255 stands at 4080, a 10-bit 1023 at 4092 and a 16-bit
            // 65535 at 4095.
            const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(shifted, 0, kWorkMax));
            const int code = colourType(s.pattern, x, y);
            Plane32& plane = isGreenSite(code) ? sep.green : (code == dmsc::kRedSite ? sep.red : sep.blue);
            plane[grid.at(x, y)] = v;
        }
    return sep;
}

// ---- step 2 ----
std::vector<DirectionFlags> detectDirections(const Settings& s, const Grid& grid, const PaddedPlane& green) {
    std::vector<DirectionFlags> flags(grid.size());
    // All flags stay clear, so steps 4 and 7 treat every line as undecided.
    if (s.threshold >= 255) return flags;  // 255 switches the direction decision off
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            int32_t w[5][5];
            // The green plane is at 12 bits; dropping four bits compares it at 8 bits, whatever
            // the input depth was.
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c) w[r][c] = grid.parity(green, x + c - 2, y + r - 2) >> 4;
            // a() compares two columns in one row, b() two rows in one column. The offsets are
            // relative to the pixel and are chosen so that both ends are green sites; a red or
            // blue site would contribute its 0 from step 1.
            const auto a = [&w](int r, int c1, int c2) { return complementMagnitude(w[r + 2][c1 + 2] - w[r + 2][c2 + 2]); };
            const auto b = [&w](int c, int r1, int r2) { return complementMagnitude(w[r2 + 2][c + 2] - w[r1 + 2][c + 2]); };
            int32_t h[3], v[3];
            if (!isGreenSite(colourType(s.pattern, x, y))) {
                // Index i stands for the line y - 1 + i. In all twelve sums, here and in the
                // green-site branch, the weights add up to 3 (whole terms count 1, halved terms
                // 1/2), so h and v can be compared directly with one threshold.
                h[0] = a(-2, -1, 1) + a(-1, -2, 0) / 2 + a(-1, 0, 2) / 2 + a(0, -1, 1);
                h[1] = a(-1, -2, 0) / 2 + a(-1, 0, 2) / 2 + a(0, -1, 1) + a(1, -2, 0) / 2 + a(1, 0, 2) / 2;
                h[2] = a(0, -1, 1) + a(1, -2, 0) / 2 + a(1, 0, 2) / 2 + a(2, -1, 1);
                v[0] = b(-1, -2, 0) + b(0, -1, 1) + b(1, -2, 0);
                v[1] = b(-1, -2, 0) / 2 + b(1, -2, 0) / 2 + b(0, -1, 1) + b(-1, 0, 2) / 2 + b(1, 0, 2) / 2;
                v[2] = b(-1, 0, 2) + b(0, -1, 1) + b(1, 0, 2);
            } else {
                h[0] = a(-2, -2, 0) / 2 + a(-2, 0, 2) / 2 + a(-1, -1, 1) + a(0, -2, 0) / 2 + a(0, 0, 2) / 2;
                h[1] = a(-1, -1, 1) + a(0, -2, 0) / 2 + a(0, 0, 2) / 2 + a(1, -1, 1);
                h[2] = a(0, -2, 0) / 2 + a(0, 0, 2) / 2 + a(1, -1, 1) + a(2, -2, 0) / 2 + a(2, 0, 2) / 2;
                v[0] = b(-1, -1, 1) + b(0, -2, 0) + b(1, -1, 1);
                v[1] = b(-1, -1, 1) + b(0, -2, 0) / 2 + b(0, 0, 2) / 2 + b(1, -1, 1);
                v[2] = b(-1, -1, 1) + b(0, 0, 2) + b(1, -1, 1);
            }
            DirectionFlags& f = flags[grid.at(x, y)];
            for (int i = 0; i < 3; ++i) {
                // A larger change along the row than along the column marks the line as vertical.
                // With threshold 8, h = 40 and v = 20 the difference 20 exceeds 16 and the bit is
                // set; a difference of exactly 16 leaves it clear.
                if (2 * s.threshold < h[i] - v[i]) f.vertical |= static_cast<uint8_t>(1u << i);
                if (2 * s.threshold < v[i] - h[i]) f.horizontal |= static_cast<uint8_t>(1u << i);
            }
        }
    return flags;
}

// ---- step 3 ----
struct Texture {
    Flags horizontalSmoother;  // X: gh < gv
    Flags textureClass;        // Y: 0..4
    Flags falseColour;         // Z
};

// Maps the brightness m, four times the 8-bit window mean, to a weight of 0..255: bits 8-15 of the
// word are subtracted from the mean, bits 16-18 choose a gain and bits 0-7 are added as a base.
// For word 0x00012040 and m = 400, l is 100 - 32 = 68, the gain is 1, u is 136 and the weight is
// 136 + 64 = 200.
int32_t luminanceWeight(uint32_t word, int32_t m) {
    const int32_t l = m / 4 - static_cast<int32_t>((word >> 8) & 0xFFu);
    int32_t gained;
    switch ((word >> 16) & 7u) {
        case 0: gained = l / 2; break;
        case 1: gained = l; break;
        case 2: gained = (3 * l) / 2; break;
        case 3: gained = 2 * l; break;
        case 4: gained = 3 * l; break;
        case 5: gained = 4 * l; break;
        default: gained = 6 * l; break;
    }
    // Below the subtracted level only the base remains. The doubling saturates: 127 gives 254, and
    // 128 or more gives 255.
    const int32_t u = l < 0 ? 0 : (gained < 128 ? 2 * gained : 255);
    return std::clamp(u + static_cast<int32_t>(word & 0xFFu), 0, 255);
}

// Works on the mosaic itself with all its colours, not on the separated planes, and classifies
// every pixel from one 5 x 5 window. Its results are read by the sharpening of step 6 and by step
// 10.
Texture detectTexture(const Settings& s, const Grid& grid, dmsc::ConstPlane mosaic) {
    Texture t{Flags(grid.size()), Flags(grid.size()), Flags(grid.size())};
    // The mosaic with its border, for the parity fetch; a sample beyond its depth is held
    // at the depth's maximum, so the window sums stay far inside int32.
    const int32_t sampleMax = static_cast<int32_t>((1u << s.inputBits) - 1u);
    Plane32 samples(grid.size());
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) samples[grid.at(x, y)] = std::clamp(mosaic.at(x, y), 0, sampleMax);
    // The parity rule matters here: a plainly clamped border would repeat one colour next to
    // itself and show up as a false gradient.
    const PaddedPlane input = grid.pad(samples);
    // Needs a depth of at least 8 bits, which the stage's input check ensures; a smaller one would
    // make the shift negative.
    const int shift = s.inputBits - 8;  // to 8 bits
    const bool detect = falseColourRemoval(s.mode);
    const int32_t detectThreshold = 16 * falseColourDetect(s.mode);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            int32_t w[5][5];
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c)
                    w[r][c] = grid.parity(input, x + c - 2, y + r - 2) >> shift;
            int32_t row[5], col[5];
            for (int k = 0; k < 5; ++k) {
                // The weights 1/2, 1, 1, 1, 1/2 give even and odd positions the same share, so the
                // alternating colours do not disturb the sum: 100, 60, 100, 60, 100 and 60, 100,
                // 60, 100, 60 both yield 320.
                row[k] = w[k][0] / 2 + w[k][1] + w[k][2] + w[k][3] + w[k][4] / 2;
                col[k] = w[0][k] / 2 + w[1][k] + w[2][k] + w[3][k] + w[4][k] / 2;
            }
            // Each bracket sets a pair of neighbouring columns against the next pair. A pair
            // contains both column phases of the mosaic, so a flat coloured area cancels out and
            // only a real change across the columns remains; gv does the same with rows.
            const int32_t gh = complementMagnitude(col[0] + col[1] - col[2] - col[3]) +
                               complementMagnitude(col[1] + col[2] - col[3] - col[4]);
            const int32_t gv = complementMagnitude(row[2] + row[3] - row[0] - row[1]) +
                               complementMagnitude(row[3] + row[4] - row[1] - row[2]);
            const int32_t m = col[0] / 8 + col[1] / 4 + col[2] / 4 + col[3] / 4 + col[4] / 8;
            const int32_t lw = luminanceWeight(s.lumWeight, m);
            // The weight enters as 0..127, so dark or bright areas can be rated differently at
            // equal gradients: weight 200 and a gradient sum of 512 give 100 * 512 / 128 = 400.
            // The product is formed in 64 bits.
            const int64_t e = (int64_t{lw / 2} * (int64_t{gv} + gh)) / 128;
            const std::size_t i = grid.at(x, y);
            t.horizontalSmoother[i] = gh < gv ? 1 : 0;
            // Class 2 is the middle and is kept when no test fires; a value equal to a threshold
            // does not pass it. The upper thresholds are tested first and therefore win if the
            // ranges overlap. With 300, 200, 100 and 50 for Sh1, Sh0, Bl0 and Bl1, a value of 250
            // is class 3, 100 is class 2 and 70 is class 1.
            uint8_t textureClass = 2;
            if (e > s.threshSh1)
                textureClass = 4;
            else if (e > s.threshSh0)
                textureClass = 3;
            else if (e < s.threshBl1)
                textureClass = 0;
            else if (e < s.threshBl0)
                textureClass = 1;
            t.textureClass[i] = textureClass;
            // The flags then stay 0; step 10 tests the same mode setting and does not read them.
            if (!detect) continue;
            const auto at = [&w](int r, int c) { return w[r + 2][c + 2]; };
            int32_t measure;
            if (isGreenSite(colourType(s.pattern, x, y))) {
                // At a green site the diagonal neighbours and the ring two samples out are green
                // too. Four times the centre, the four corners and half of the eight ring samples
                // carry equal weight, so flat green cancels in both differences.
                const int32_t corners = at(-1, -1) + at(-1, 1) + at(1, -1) + at(1, 1);
                const int32_t ring = at(-2, -2) + at(-2, 0) + at(-2, 2) + at(0, -2) + at(0, 2) + at(2, -2) +
                                     at(2, 0) + at(2, 2);
                measure = std::max(complementMagnitude(4 * at(0, 0) - corners),
                                   complementMagnitude(corners - ring / 2));
            } else {
                // At a red or blue site the nearest greens are the four direct neighbours, and the
                // next eight sit at offsets of one and two. Half the ring balances the cross.
                const int32_t cross = at(0, -1) + at(0, 1) + at(-1, 0) + at(1, 0);
                const int32_t ring = at(-2, -1) + at(-2, 1) + at(-1, -2) + at(-1, 2) + at(1, -2) + at(1, 2) +
                                     at(2, -1) + at(2, 1);
                measure = complementMagnitude(cross - ring / 2);
            }
            t.falseColour[i] = (detectThreshold < measure || detectThreshold < (std::max(gh, gv) >> 1)) ? 1 : 0;
        }
    return t;
}

// ---- step 4 ----
// Gk(x, y), k = 0..4: green of row y + k - 2 decided with the flags of pixel (x, y).
using GreenLines = std::array<Plane32, 5>;

// Fills five planes per pixel instead of one so that step 5 can filter vertically without leaving
// index (x, y): the rows above and below are already stored there, decided with this pixel's own
// flags.
GreenLines interpolateGreen(const Settings& s, const Grid& grid, const PaddedPlane& green,
                            const std::vector<DirectionFlags>& flags) {
    GreenLines g;
    for (Plane32& plane : g) plane.assign(grid.size(), 0);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const auto q = [&](int r, int c) { return grid.parity(green, x + c, y + r); };
            const auto hv = [&](int r) { return (q(r, -1) + q(r, 1) + 1) / 2; };
            const auto vv = [&](int r) { return (q(r - 1, 0) + q(r + 1, 0) + 1) / 2; };
            const DirectionFlags f = flags[grid.at(x, y)];
            const std::size_t i = grid.at(x, y);
            // Each of the three inner lines uses its own flag bit and keeps the sample where the
            // site is green. An undecided line takes the rounded mean of both estimates: 110 and
            // 100 give 211 / 2 = 105.
            for (int r = -1; r <= 1; ++r) {
                const int plane = r + 1;
                int32_t v;
                if (isGreenSite(colourType(s.pattern, x, y + r)))
                    v = q(r, 0);
                else if (f.horizontal & (1u << plane))
                    v = hv(r);
                else if (f.vertical & (1u << plane))
                    v = vv(r);
                else
                    v = (vv(r) + hv(r) + 1) / 2;
                g[static_cast<std::size_t>(r + 2)][i] = v;
            }
            // quirk: the outer lines take q(-1, 0) and q(1, 0), the nearer rows, under Vf.
            for (int r : {-2, 2}) {
                // Flags exist for the three inner lines, so the outer ones borrow the bit of the
                // line next to them. Without a vertical flag they take the row mean, also when
                // undecided.
                const int plane = r < 0 ? 0 : 2;
                int32_t v;
                if (isGreenSite(colourType(s.pattern, x, y + r)))
                    v = q(r, 0);
                else if (f.vertical & (1u << plane))
                    v = q(r < 0 ? -1 : 1, 0);
                else
                    v = hv(r);
                g[static_cast<std::size_t>(r + 2)][i] = v;
            }
        }
    return g;
}

// ---- steps 5 and 6 ----
// Green filtered and sharpened, + 4096, at 12 bits: the provisional output green.
Plane32 filterGreen(const Settings& s, const Grid& grid, const GreenLines& g, const Texture& texture) {
    // Selectors above 8 use the last entry, the identity.
    const Kernel3& k = kStage1Kernels[std::min(stage1Select(s.mode), 8)];
    const int32_t kernel[3][3] = {{k.corner, k.edge, k.corner}, {k.edge, k.centre, k.edge}, {k.corner, k.edge, k.corner}};
    Plane32 q(grid.size()), u(grid.size());
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            // Plane line + i supplies the kernel's row i, so the three sums cover planes 0-2, 1-3
            // and 2-4. Only columns can leave the frame here, and those are clamped.
            int32_t sum[3] = {0, 0, 0};  // lines above, at, below
            for (int line = 0; line < 3; ++line)
                for (int i = 0; i < 3; ++i)
                    for (int c = -1; c <= 1; ++c)
                        sum[line] += kernel[i][c + 1] * grid.clampedColumn(g[static_cast<std::size_t>(line + i)], x + c, y);
            // Green at four times the 12-bit scale.
            q[grid.at(x, y)] = sum[1] >> 4;
            u[grid.at(x, y)] = (sum[0] + sum[2]) >> 4;
        }
    // Indexed by the texture class: class 0, the weakest texture, takes facBl1 and class 4 takes
    // facSh1.
    const int32_t classFactor[5] = {s.facBl1, s.facBl0, s.facMid, s.facSh0, s.facSh1};
    Plane32 out(grid.size());
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const auto uc = [&](int c) { return grid.clampedColumn(u, x + c, y); };
            const auto mc = [&](int c) { return grid.clampedColumn(q, x + c, y); };
            // For flat green v, q is 4 v and u, the sum of two lines, is 8 v. The weights then
            // give (10 * 8 v + 12 * 4 v) / 32 = 4 v, the same scale as q, so the high-pass is 0
            // and v = 1000 leaves the function as 5096, that is 1000 + 4096.
            const int32_t lp = (3 * uc(-1) + 4 * uc(0) + 3 * uc(1) + 4 * mc(-1) + 4 * mc(0) + 4 * mc(1) + 16) / 32;
            const int32_t hp = q[grid.at(x, y)] - lp;
            const int64_t factor = classFactors(s.mode) ? classFactor[texture.textureClass[grid.at(x, y)]] : s.facMid;
            // Pixels brighter than their surroundings take the white factor, the others the black
            // one; at hp = 0 the choice has no effect.
            const int64_t edge = hp >= 1 ? s.whiteEdgeFactor : s.blackEdgeFactor;
            // Formed in 64 bits: a large edge factor would leave int32. The x16 gain is
            // held within 2^40, far beyond what any high-pass can keep inside the final
            // clip, so the product stays in range; the arithmetic shift rounds toward
            // minus infinity.
            const int64_t gain = std::clamp<int64_t>((edge * factor) / 16, -kGainLimit, kGainLimit);
            // A gain of 4 adds the high-pass exactly once: edge factor 16 and class factor 4 give
            // 16 * 4 / 16 = 4, and hp = 20 yields sharp = 20. Smaller gains soften the picture's
            // detail less than the low-pass alone, larger ones overshoot.
            const int64_t sharp = (gain * hp) >> 2;
            // 16386: the offset 4096 at four times the scale, and 2 to round the shift.
            out[grid.at(x, y)] = static_cast<int32_t>(std::clamp<int64_t>(lp + 16386 + sharp, 0, 65535) >> 2);
        }
    return out;
}

// ---- step 7 ----
// Green at twice the 12-bit scale for the red and the blue differences.
struct GreenForColour {
    Plane32 red, blue;
};

// The weights sum to 2 in every mode, so three lines of 100 give 200 whichever mode is set. Step 9
// relies on that doubled scale.
int32_t combineLines(int vsel, int32_t above, int32_t centre, int32_t below) {
    switch (vsel) {
        case 0: return 2 * centre;
        case 1: return ((above + 2 * centre + below) * 4) / 8;
        case 2: return (5 * (above + below) + 6 * centre) / 8;
        default: return (4 * centre + 6 * (above + below)) / 8;
    }
}

GreenForColour greenForColours(const Settings& s, const Grid& grid, const PaddedPlane& green,
                               const std::vector<DirectionFlags>& flags) {
    GreenForColour f{Plane32(grid.size()), Plane32(grid.size())};
    // Step 8 derives its mode in the same way. The two must stay equal, so that red or blue and
    // the green subtracted from it have gone through corresponding vertical smoothing.
    const int vsel = filterEnabled(s.mode) ? verticalMode(s.mode) : 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const DirectionFlags d = flags[grid.at(x, y)];
            int32_t red[3], blue[3];
            for (int l = -1; l <= 1; ++l) {
                int32_t o[3][3];
                // The 3 x 3 window is centred on line y + l, and its colour site is that of the
                // line. The direction, however, comes from the flags of pixel (x, y), as in step
                // 4.
                for (int r = -1; r <= 1; ++r)
                    for (int c = -1; c <= 1; ++c) o[r + 1][c + 1] = grid.parity(green, x + c, y + l + r);
                const unsigned bit = 1u << (l + 1);
                // The shared table's first column is the flag to interpolate along the row.
                const int flag = (d.horizontal & bit) ? 0 : ((d.vertical & bit) ? 1 : 2);
                const dmsc::GreenPair pair = dmsc::greenForRedBlue(colourType(s.pattern, x, y + l), flag, o);
                red[l + 1] = pair.red;
                blue[l + 1] = pair.blue;
            }
            f.red[grid.at(x, y)] = combineLines(vsel, red[0], red[1], red[2]);
            f.blue[grid.at(x, y)] = combineLines(vsel, blue[0], blue[1], blue[2]);
        }
    return f;
}

// ---- step 8 ----
struct ColourPlanes {
    Plane32 red, blue;
};

struct Limits {
    int32_t low, high;
};

// Writes per pixel only the colour its column contains and leaves the other plane at 0 there; step
// 9 fills those gaps from the neighbouring columns.
ColourPlanes cacVertical(const Settings& s, const Grid& grid, const PaddedPlane& red, const PaddedPlane& blue) {
    ColourPlanes v{Plane32(grid.size(), 0), Plane32(grid.size(), 0)};
    const int cm = s.cac.verticalLimitMode;
    const int vsel = filterEnabled(s.mode) ? verticalMode(s.mode) : 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const int code = colourType(s.pattern, x, y);
            const bool isRed = redColumn(code);
            const dmsc::CacColour colour = isRed ? dmsc::CacColour::kRed : dmsc::CacColour::kBlue;
            const PaddedPlane& source = isRed ? red : blue;
            const int32_t g = isGreenSite(code) ? 1 : 0;
            // A shift of 128 means no displacement and 16 units are one row. At a red or blue site
            // 128 gives f = 0 and tap 4, the pixel's own row; 144 gives f = 16 and the mean of the
            // own row and the one two rows up.
            const int32_t s0 = dmsc::cacShift(s.cac, x, y, colour, dmsc::CacAxis::kVertical);
            Limits limits{96, 160}, fallbackLimits{96, 160};
            if (cm != 0) {
                const bool narrow = cm == 1 || g == 1;
                limits = narrow ? Limits{80, 176} : Limits{64, 192};
                fallbackLimits = narrow ? Limits{96, 160} : Limits{80, 176};
            }
            int32_t sh = std::clamp(s0, limits.low, limits.high);
            // Beyond these limits the smoothing taps would need rows outside the nine-row window,
            // so only the linear value is used. The test looks at the unclamped shift, since
            // clamping would hide part of the excess.
            const bool fallback = (cm == 2 || (cm == 1 && g == 1)) && (s0 > fallbackLimits.high || s0 < fallbackLimits.low);
            // At a green site the colour's rows lie one off the centre. Taking 16 off turns the
            // neutral 128 into 112, with f = 16 and taps 3 and 5: the mean of the rows above and
            // below.
            if (g == 1) sh -= 16;
            int32_t t[9];
            for (int k = 0; k < 9; ++k) t[k] = grid.parity(source, x, y - 4 + k);
            const int32_t f = sh & 31, n = sh / 16;
            // All three offsets move in steps of two rows, which keeps the taps on rows of the
            // column's colour; the -g aligns them to the odd rows at green sites.
            const int32_t jA = -g - 2 * ((n - 1) / 2), jC = -g - 2 * (sh / 32), jE = -g - 2 * ((n + 1) / 2);
            const auto tap = [&t](int32_t j) { return t[std::clamp(j, 0, 8)]; };
            const int32_t lin = (tap(jC + 10) * f + 16 + tap(jC + 12) * (32 - f)) >> 5;
            // quirk: in limit mode 3 at a green site a cubic tap clamps at the window's end
            // and may take a row of the other colour.
            const int32_t a = tap(jA + 12) + tap(jE + 12) + 1, b = tap(jA + 10) + tap(jE + 10) + 1;
            // For f of 16 and more the extra term turns the weights into 48 - f and f - 16, which
            // again sum to 32. The result is at twice the sample scale, because a and b each add
            // two taps.
            const int32_t cub = ((16 - f) * a + (16 + f) * b + (f >= 16 ? 32 * (a - b) : 0)) >> 5;
            int32_t value = lin;
            if (vsel != 0 && !fallback) {
                int32_t total;
                // The blends allow for cub being doubled: the weights come to 32 for a flat input
                // in all three modes, so flat v returns v after the division.
                if (vsel == 1)
                    total = (cub + 2 * lin + 2) * 8;
                else if (vsel == 2)
                    total = 12 * lin + 10 * cub + 16;
                else
                    total = 12 * cub + 8 * lin + 16;
                value = total / 32;
            }
            (isRed ? v.red : v.blue)[grid.at(x, y)] = value;
        }
    return v;
}

// ---- step 9 ----
// R - G + 4096 and B - G + 4096.
ColourPlanes cacHorizontal(const Settings& s, const Grid& grid, const ColourPlanes& verticalPlanes,
                           const GreenForColour& greenFor) {
    // Padded anew, and again by parity: each plane is filled in every second column only, and a
    // clamped border could land on an empty one.
    const PaddedPlane vertical[2] = {grid.pad(verticalPlanes.red), grid.pad(verticalPlanes.blue)};
    ColourPlanes h{Plane32(grid.size()), Plane32(grid.size())};
    const int width = grid.width();
    // The row's horizontal shifts per colour, with column 1 even in a frame one column wide.
    const int shiftColumns = std::max(width, 2);
    std::vector<int32_t> shifts[2] = {std::vector<int32_t>(static_cast<std::size_t>(shiftColumns)),
                                      std::vector<int32_t>(static_cast<std::size_t>(shiftColumns))};
    for (int y = 0; y < grid.height(); ++y) {
        for (int k = 0; k < 2; ++k)
            for (int x = 0; x < shiftColumns; ++x)
                shifts[k][static_cast<std::size_t>(x)] =
                    dmsc::cacShift(s.cac, x, y, k == 0 ? dmsc::CacColour::kRed : dmsc::CacColour::kBlue,
                                   dmsc::CacAxis::kHorizontal);
        for (int x = 0; x < width; ++x) {
            const bool redNative = redColumn(colourType(s.pattern, x, y));
            for (int k = 0; k < 2; ++k) {
                const bool native = (k == 0) == redNative;
                const std::vector<int32_t>& shift = shifts[k];
                int32_t s0;
                // A shift is taken from columns that hold the colour. For the other colour that is
                // the mean of both neighbours, or the single inner neighbour at the frame's edge.
                if (native)
                    s0 = shift[static_cast<std::size_t>(x)];
                else if (x == 0)
                    s0 = shift[1];
                else if (x == width - 1)
                    s0 = shift[static_cast<std::size_t>(width - 2)];
                else
                    s0 = (shift[static_cast<std::size_t>(x - 1)] + shift[static_cast<std::size_t>(x + 1)]) / 2;
                const Limits limits = (s.cac.horizontalWide && !native) ? Limits{48, 208} : Limits{64, 192};
                int32_t sh = std::clamp(s0, limits.low, limits.high);
                if (!native && s0 >= limits.low && s0 <= limits.high) sh -= 16;
                const int32_t step = 2 * (sh / 32) + (native ? 0 : 1);
                const PaddedPlane& source = vertical[k];
                // Confines both taps to x - 5 .. x + 5, the width of the border. The neutral 128
                // gives i1 = 5, the pixel itself, for the native colour; for the other it gives i1
                // = 6 and i2 = 4 with f = 16, the mean of the two neighbours.
                const int i1 = std::clamp(13 - step, 0, 10), i2 = std::clamp(11 - step, 0, 10);
                const int32_t f = sh & 31;
                const int32_t t1 = grid.parity(source, x - 5 + i1, y), t2 = grid.parity(source, x - 5 + i2, y);
                // Green is at twice the scale, which the factor 16 over 32 undoes: taps of 1000
                // and a green2 of 1600 give (32000 + 16 * 6592) / 32 = 4296, that is 1000 - 800 +
                // 4096.
                const int32_t green2 = (k == 0 ? greenFor.red : greenFor.blue)[grid.at(x, y)];
                (k == 0 ? h.red : h.blue)[grid.at(x, y)] = (t1 * (32 - f) + 16 * (8192 - green2) + t2 * f) / 32;
            }
        }
    }
    return h;
}

// ---- step 10 ----
int chromaKernel(int hm, int textureClass, int smootherCount) {
    // Higher indices are wider kernels. Mode 0 keeps the sample and mode 1 uses one fixed kernel;
    // modes 2 and 3 adapt. Weak texture (classes 0 and 1) gets the wide ones, otherwise the width
    // grows with the number of horizontally smoother pixels among the three.
    if (hm == 0) return 0;
    if (hm == 1) return 2;
    const bool strong = hm == 3;
    if (textureClass == 0) return 4;
    if (textureClass == 1) return strong ? 4 : 3;
    if (smootherCount == 0) return 1;
    if (smootherCount == 3) return strong ? 4 : 3;
    return strong ? 3 : 2;
}

ColourPlanes filterChroma(const Settings& s, const Grid& grid, const ColourPlanes& h, const Texture& texture) {
    ColourPlanes out{Plane32(grid.size()), Plane32(grid.size())};
    // In mode 0 the loop below stores the centre tap, so neither the kernel nor the false-colour
    // correction changes anything.
    const int hm = horizontalMode(s.mode);
    const bool removal = falseColourRemoval(s.mode);
    const int32_t floor = 16 * falseColourFloor(s.mode);
    // Capped at 32, where (best - centre) * 32 + 32 * centre equals 32 * best, a full replacement.
    // A level of 4 gives 16 and moves the value halfway.
    const int32_t gain = std::min(4 * falseColourLevel(s.mode), 32);
    Plane32 smoother(grid.size());
    // Widened to a Plane32 because clampedColumn() reads that type. At the frame's edge the edge
    // pixel is counted twice.
    for (std::size_t i = 0; i < grid.size(); ++i) smoother[i] = texture.horizontalSmoother[i];
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const std::size_t i = grid.at(x, y);
            const int count = grid.clampedColumn(smoother, x - 1, y) + smoother[i] + grid.clampedColumn(smoother, x + 1, y);
            const int32_t* kernel = kChromaKernels[chromaKernel(hm, texture.textureClass[i], count)];
            for (int k = 0; k < 2; ++k) {
                const Plane32& source = k == 0 ? h.red : h.blue;
                int32_t taps[7];
                for (int t = 0; t < 7; ++t) taps[t] = grid.clampedColumn(source, x - 3 + t, y);
                int32_t acc;
                if (!removal || texture.falseColour[i] == 0) {
                    acc = 16;
                    for (int t = 0; t < 7; ++t) acc += kernel[t] * taps[t];
                } else {
                    const int32_t centre = taps[3];
                    // Looks for the tap closest to 4095 among those above 4094, and only if the
                    // centre is above it as well; otherwise best stays the centre. On equal
                    // distance the earlier find is kept.
                    int32_t best = centre, bestDistance = complementMagnitude(centre - 4095);
                    for (int t = 0; t < 7; ++t)
                        if (complementMagnitude(taps[t] - 4095) < bestDistance && centre > 4094 && taps[t] > 4094) {
                            best = taps[t];
                            bestDistance = complementMagnitude(taps[t] - 4095);
                        }
                    // Centres up to floor + 4095 pass unchanged, and larger ones are not pulled
                    // below that level. With floor 32, gain 16, centre 4400 and best 4200 the sum
                    // is -3200 + 140800 = 137600, so the result is 4300, above the limit of 4127.
                    acc = centre > floor + 4095 ? std::max(32 * (floor + 4095), (best - centre) * gain + 32 * centre)
                                                : 32 * centre;
                }
                (k == 0 ? out.red : out.blue)[i] = hm == 0 ? taps[3] : acc / 32;
            }
        }
    return out;
}

}  // namespace

// Maps a coordinate outside 0..n-1 to one of the two border samples of matching parity, so a
// window keeps its colour pattern. For n = 8, -1 gives 1, -2 gives 0, 8 gives 6 and 9 gives 7.
// With n = 1 the odd distances have no partner and return -1, which pad() turns into 0.
int parityIndex(int c, int n) {
    if (c < 0) c = (c & 1) == 0 ? 0 : 1;
    else if (c > n - 1) c = ((c - (n - 1)) & 1) == 0 ? n - 1 : n - 2;
    return c >= 0 && c < n ? c : -1;
}

void filterFrame(const Settings& s, dmsc::ConstPlane mosaic, const RgbOut& out,
                 const std::function<void(const char*)>& announce) {
    const auto step = [&announce](int n) {
        // The callback may be empty; calling an empty std::function would throw.
        if (announce) announce(kStepTitles[n - 1]);
    };
    const Grid grid(mosaic.width, mosaic.height);
    step(1);
    const Separation sep = separate(s, grid, mosaic);
    // This one bordered plane serves steps 2, 4 and 7.
    const PaddedPlane green = grid.pad(sep.green);
    step(2);
    const std::vector<DirectionFlags> flags = detectDirections(s, grid, green);
    step(3);
    const Texture texture = detectTexture(s, grid, mosaic);
    step(4);
    const GreenLines lines = interpolateGreen(s, grid, green, flags);
    const bool filtered = filterEnabled(s.mode);
    step(5);
    // Steps 5 and 6 are done by one function, so both titles come before it. All eleven titles are
    // announced even when the filter is off.
    step(6);
    // Without the filter the green low-pass and its sharpening have no effect.
    const Plane32 sharpened = filtered ? filterGreen(s, grid, lines, texture) : Plane32();
    step(7);
    const GreenForColour greenFor = greenForColours(s, grid, green, flags);
    step(8);
    const ColourPlanes vertical = cacVertical(s, grid, grid.pad(sep.red), grid.pad(sep.blue));
    step(9);
    const ColourPlanes horizontal = cacHorizontal(s, grid, vertical, greenFor);
    step(10);
    const ColourPlanes chroma = filtered ? filterChroma(s, grid, horizontal, texture) : ColourPlanes();
    step(11);
    // With the filter off, sharpened and chroma are empty and must not be indexed; this choice and
    // the one for g below follow the same flag.
    const ColourPlanes& differences = filtered ? chroma : horizontal;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x) {
            const std::size_t i = grid.at(x, y);
            // The filtered green carries the offset 4096 and the interpolated one does not; plane
            // 2 is the pixel's own row.
            const int32_t g = filtered ? sharpened[i] - kDifferenceOffset : lines[2][i];
            // Clipped at 12 bits before the shift: g = 1000 and a difference of 4296 give 1200,
            // stored as 19200.
            out.red.at(x, y) = std::clamp(g + differences.red[i] - kDifferenceOffset, 0, kWorkMax) << kOutShift;
            out.green.at(x, y) = std::clamp(g, 0, kWorkMax) << kOutShift;
            out.blue.at(x, y) = std::clamp(g + differences.blue[i] - kDifferenceOffset, 0, kWorkMax) << kOutShift;
        }
}

}  // namespace algmod::v1::filt
