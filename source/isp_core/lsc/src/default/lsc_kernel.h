// Lens-shading correction (Lsc, 0x2200-0x2268): the sector interpolator of the gain grids and
// the correction of one plane.
#pragma once

#include <cstdint>

#include "vpp_core/image_component.h"
#include "vpp_core/logger.h"

namespace algmod::lsc {

constexpr int kGridPoints = 17;  // support points per grid row and column
constexpr int kSectors = 16;     // sectors per direction
constexpr int kColours = 4;      // table order R, Gr, B, Gb
constexpr int kGridSets = 2;
constexpr int kUnityGainCode = 1024;  // grid entries: 12 bits, 10 fractional

enum Colour : int { kR = 0, kGr = 1, kB = 2, kGb = 3 };

// One set of grids: [colour][grid row][grid column].
using GainGrids = int32_t[kColours][kGridPoints][kGridPoints];

// What the interpolator needs of the decoded registers.
struct Sectors {
    int32_t xGrad[kSectors];  // 12-bit gradients, 8..15 mirror 7..0
    int32_t yGrad[kSectors];
    int32_t xSize[kSectors];  // 10-bit sector sizes, mirrored alike
    int32_t ySize[kSectors];
};

// Table colour of sample (x, y) for pattern 0 RGGB, 1 GRBG, 2 GBRG, 3 BGGR (above 3 acts as 3).
int bayerColour(int pattern, int x, int y);

// The line-based interpolator of the hardware: gain of sample (x, y) with 12 fractional bits,
// advanced incrementally. Samples must be asked in raster order from (0, 0); (0, 0) resets it.
// Per-line INFO lines go to `logger` when it prints INFO (null: none).
class Interpolator {
public:
    Interpolator(const GainGrids& grids, const Sectors& sectors, int pattern, const Logger* logger)
        : grids_(grids), sectors_(sectors), pattern_(pattern), logger_(logger) {}

    int64_t factor(int x, int y);

private:
    void loadColumns();          // support values of grid rows sY and sY + 1
    void advanceColumns();       // one line further inside the Y sector
    void loadRow(int sector);    // support values of grid columns sector and sector + 1
    void logLine(const char* format, int y) const;

    const GainGrids& grids_;
    const Sectors& sectors_;
    int pattern_;
    const Logger* logger_;
    bool logging_ = false;

    int sY_ = 0;
    int64_t nextY_ = 0;
    int64_t line_ = 0;
    int64_t column_[kColours][kGridPoints] = {};  // 14-bit support value, gain x 4
    int columnSign_[kColours][kGridPoints] = {};
    int64_t columnIncrement_[kColours][kGridPoints] = {};
    int sX_ = 0;
    int64_t nextX_ = 0;
    int64_t row_[kColours] = {};  // column value << 10, advanced per sample
    int rowSign_[kColours] = {};
    int64_t rowIncrement_[kColours] = {};
};

// Depths of one plane's correction.
struct Depths {
    int input;
    int calc;  // `lscCalcBits`
    int output;
};

// Corrects every sample of `input` into `output` and writes the applied gain, (g x 4) & 0xFFC0,
// into `gain`. Prints "===> IspLsc4::calculateLscCorrectedComponent finished." at the end.
void correctComponent(Interpolator& interpolator, const Depths& depths, const ImageComponent& input,
                      ImageComponent& output, ImageComponent& gain, const Logger* logger);

}  // namespace algmod::lsc
