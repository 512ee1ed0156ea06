// WDR3 firmware lookup tables: the five fixed 14-point design tables over the 10-bit
// grey scale and the seven tables derived from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace wdr3 {

constexpr int kLutPoints = 14;
using Lut = std::array<int32_t, kLutPoints>;

struct Wdr3Tables {
    // Fixed design tables.
    Lut histogram;  // WDR3_Histogram_LUT: breakpoints of the grey scale
    Lut curve;      // WDR3_curve
    Lut gammaBase;  // WDR3_gamma_base
    Lut entropy;    // WDR3_entropy
    Lut shift;      // WDR3_Shift_LUT: log2 of each interval's width
    // Derived tables.
    Lut invertLinear;      // WDR3_Invert_Linear_LUT
    Lut invertCurve;       // WDR3_Invert_Curve_LUT
    Lut gammaPre;          // WDR3_gamma_pre
    Lut gammaUp;           // WDR3_gamma_up
    Lut gammaDown;         // WDR3_gamma_down
    Lut distanceWeight;    // WDR3_LUT_distance_weight
    Lut differenceWeight;  // WDR3_LUT_difference_weight
};

// The fixed tables and the tables derived from them (computed once).
const Wdr3Tables& wdr3Tables();

// The console listing of the tables: "\nLUT:  ", then each printed table's label and
// its 14 values as "%d ", then "\n\n".
std::string wdr3TablesListing(const Wdr3Tables& tables);

}  // namespace wdr3
