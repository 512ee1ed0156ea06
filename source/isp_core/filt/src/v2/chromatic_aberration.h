// Demosaic filter v2.2: lateral chromatic-aberration correction (isp_cac_* 0x3E50-0x3E68),
// the vertical and the horizontal resampling of red and blue.
//
// Shifts are in 1/16 pixel offset by 128 (128 = none; 160 takes the sample two rows or
// columns toward lower indices, one same-colour step of the mosaic). Both steps also fill
// in red and blue where the mosaic has no sample of that colour, so they run with the
// correction disabled too (every shift then 128).
#pragma once

#include <cstdint>
#include <vector>

#include "isp_core/filt/src/v2/demosaic_window.h"
#include "isp_core/filt/src/v2/filt_config.h"

namespace dmsc {

enum class CacColour { kRed, kBlue };
enum class CacAxis { kVertical, kHorizontal };

// Value of the vertical step at sites whose column holds no sample of the colour.
constexpr int32_t kCacPlaceholder = 111;

// Green reference choices for the colour differences of red and blue.
enum GreenRef : int8_t { kAcrossPair, kColumnPair, kFourMean, kCentre, kCornerMean };

// kGreenRefTable[type][colour: 0 red, 1 blue][0: vertical flag, 1: horizontal flag, 2: neither]
// (the vertical flag: the row's gradient is the larger one, interpolate along the row).
constexpr GreenRef kGreenRefTable[4][2][3] = {
    /* type 0 */ {{kAcrossPair, kColumnPair, kFourMean}, {kColumnPair, kAcrossPair, kFourMean}},
    /* type 1 */ {{kCentre, kCornerMean, kCornerMean}, {kCornerMean, kCentre, kCornerMean}},
    /* type 2 */ {{kColumnPair, kAcrossPair, kFourMean}, {kAcrossPair, kColumnPair, kFourMean}},
    /* type 3 */ {{kCornerMean, kCentre, kCornerMean}, {kCentre, kCornerMean, kCornerMean}},
};

// Green for red and green for blue at a site of colour type `type`, by the table, from the
// 3x3 green window o[row][column] around it: the pairs (W + E + 1) / 2 and (N + S + 1) / 2,
// their mean (x + y + 1) / 2, the centre, or the corner mean (sum + 2) / 4.
struct GreenPair {
    int32_t red, blue;
};
GreenPair greenForRedBlue(int type, int flag, const int32_t (&o)[3][3]);

// Decodes isp_cac_ctrl (read directly) and the seven active words: control, count
// start, a, b, c, x norm, y norm.
CacConfig decodeCacConfig(uint32_t cacCtrl, const uint32_t (&active)[7]);

// About 4 * sqrt(a) for a 12-bit a, 0..255, by a 13-segment line approximation.
int32_t cacSquareRoot(int32_t a);

// Shift of pixel (x, y) for one colour: 64..192 vertically, 48..208 horizontally.
int32_t cacShift(const CacConfig& config, int x, int y, CacColour colour, CacAxis axis);

// The two steps, row by row. The separation image they read is the mosaic with every
// sample of another colour taken as 0; they get the mosaic as the nine rows around the
// row being computed, `rows[k]` = row y - 4 + k with mirrored borders (the mirrored row's
// own samples, from column 0). Shifts are evaluated per row and colour; the square root
// comes from a table.
class CacRows {
public:
    // demosaicThreshold is ISP_DMSC_CTRL bits 24-31.
    CacRows(const CacConfig& config, int pattern, int32_t demosaicThreshold, int width, int height);

    // Vertical step, row y: red and blue resampled along their columns (the vertical CAC
    // image); kCacPlaceholder in the columns without that colour.
    void verticalRow(int y, const int32_t* const (&rows)[9], int32_t* red, int32_t* blue);

    // Horizontal step, row y: the vertical result of the row resampled along it, less a
    // green reference from the mosaic's greens: R - G + 4096 and B - G + 4096.
    // gradientV and gradientH hold (g2 + g6) / 2 and (g0 + g4) / 2 of the row's pixels.
    void horizontalRow(int y, const int32_t* const (&rows)[9], const int32_t* verticalRed,
                       const int32_t* verticalBlue, const int32_t* gradientV, const int32_t* gradientH,
                       int32_t* red, int32_t* blue);

private:
    int32_t shiftOf(int x, int y, CacColour colour, CacAxis axis) const;
    void rowShifts(int y, CacAxis axis);
    // Sample of the separation plane of `planeType` at column x of window row k (row y - 4 + k).
    int32_t separation(const int32_t* const (&rows)[9], int y, int k, int x, int planeType) const;

    CacConfig config_;
    int pattern_;
    int32_t threshold_;
    int width_, height_;
    std::vector<int> rows_;     // mirrored row of y - 4 .. y + 4 at [y .. y + 8]
    std::vector<int> columns_;  // mirrored column of x - 5 .. x + 5 at [x .. x + 10]
    std::vector<uint8_t> root_;      // cacSquareRoot of every 12-bit value
    std::vector<int32_t> uSquared_;  // per column: (u * u) >> 4
    std::vector<int32_t> uSigned_;   // per column: u, negative left of the centre
    std::vector<int32_t> shift_[2];  // the current row's shifts per colour
};

// Whole-plane forms of the two steps.
void cacVerticalStep(const CacConfig& config, int pattern, ConstPlane mosaic, Plane outRed, Plane outBlue);
void cacHorizontalStep(const CacConfig& config, int pattern, int32_t demosaicThreshold, ConstPlane mosaic,
                       ConstPlane verticalRed, ConstPlane verticalBlue, ConstPlane gradientV, ConstPlane gradientH,
                       Plane outRed, Plane outBlue);

}  // namespace dmsc
