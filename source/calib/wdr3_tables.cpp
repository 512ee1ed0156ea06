// WDR3 firmware lookup tables.
#include "calib/wdr3_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driver/shared/tuning_conversions.h"

namespace wdr3 {

namespace {

using tuning::truncToInt32;

// Builds the 14-point tables once and hands out the same constant set on each request. The
// histogram entries are the grey levels at which the derived tables are sampled, so index k means
// the same grey level throughout. The curve and gamma base serve only as inputs to the derived
// tables and are left out of the console listing.
Wdr3Tables buildTables() {
    Wdr3Tables t{};
    t.histogram = {0, 4, 8, 16, 32, 64, 96, 128, 192, 256, 384, 512, 768, 1023};
    t.curve = {0, 2, 4, 8, 16, 32, 50, 100, 250, 430, 680, 950, 980, 1023};
    t.gammaBase = {0, 205, 307, 410, 512, 615, 675, 718, 778, 820, 880, 923, 983, 1023};
    t.entropy = {0, 22, 39, 67, 111, 177, 227, 266, 321, 355, 377, 355, 221, 0};
    // The last interval is 255 wide but shifts by 8, as the hardware expects.
    t.shift = {0, 2, 2, 3, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};

    for (int k = 0; k < kLutPoints; ++k) {
        const int32_t h = t.histogram[k];
        const int32_t g = t.gammaBase[k];
        const double grey = h / 1023.0;
        // Point 0 has grey level 0 and needs its own value to avoid dividing by zero.
        t.invertLinear[k] = k == 0 ? 4092 : truncToInt32(4092.0 / h);
        t.invertCurve[k] = k == 0 ? 0 : (t.curve[k] * 1024) / h;
        // Blends base and identity one to nine, and the next line nine to one: at k = 1 they give
        // 24 and 184.
        t.gammaPre[k] = std::min(1023, truncToInt32(0.1 * g + 0.9 * h));
        t.gammaUp[k] = std::min(1023, truncToInt32(0.9 * g + 0.1 * h));
        t.gammaDown[k] = truncToInt32(grey * grey * 1023.0);
        // Adding 0.5 before truncation rounds to nearest. At grey level 512 this weight is 32,
        // while the power of 0.45 below already brings the other down to 17.
        t.distanceWeight[k] = 64 - truncToInt32(std::min(64.0, grey * 64.0 + 0.5));
        t.differenceWeight[k] = 64 - truncToInt32(std::min(64.0, std::pow(grey, 0.45) * 64.0 + 0.5));
    }
    // Has to follow the loop, which computes entry 1 (2 * 1024 / 4 = 512) after entry 0.
    t.invertCurve[0] = t.invertCurve[1];
    t.distanceWeight[kLutPoints - 1] = 0;
    t.differenceWeight[kLutPoints - 1] = 0;
    return t;
}

void appendLut(std::string& out, const char* label, const Lut& lut) {
    out += label;
    char number[16];
    for (int32_t v : lut) {
        std::snprintf(number, sizeof number, "%d ", v);
        out += number;
    }
}

}  // namespace

const Wdr3Tables& wdr3Tables() {
    // Built on the first call; the reference stays valid until the program ends.
    static const Wdr3Tables tables = buildTables();
    return tables;
}

std::string wdr3TablesListing(const Wdr3Tables& t) {
    std::string out = "\nLUT:  ";
    appendLut(out, "\nWDR3_Histogram_LUT:  ", t.histogram);
    appendLut(out, "\nWDR3_Invert_Linear_LUT:  ", t.invertLinear);
    appendLut(out, "\nWDR3_Invert_Curve_LUT:  ", t.invertCurve);
    appendLut(out, "\nWDR3_gamma_pre:  ", t.gammaPre);
    appendLut(out, "\nWDR3_gamma_up:  ", t.gammaUp);
    appendLut(out, "\nWDR3_gamma_down:  ", t.gammaDown);
    appendLut(out, "\nWDR3_entropy:  ", t.entropy);
    appendLut(out, "\nWDR3_LUT_distance_weight:  ", t.distanceWeight);
    appendLut(out, "\nWDR3_LUT_difference_weight:  ", t.differenceWeight);
    out += "\n\n";
    return out;
}

}  // namespace wdr3
