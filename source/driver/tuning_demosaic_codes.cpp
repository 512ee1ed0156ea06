// Register codes of the demosaic section.
#include "driver/tuning_demosaic_codes.h"

#include <cmath>

#include "driver/shared/tuning_conversions.h"

namespace tuning {

int32_t log2Step(int32_t a, int32_t b) {
    const int64_t step = static_cast<int64_t>(b) - a;
    for (int32_t k = 1; k <= 11; ++k) {
        if (step == (int64_t{1} << k)) return k;
    }
    return 0;
}

FiltCacGeometry filtCacGeometry(int32_t width, int32_t height) {
    FiltCacGeometry g{};
    g.hCentre = width / 2;
    g.vCentre = height / 2;
    const double hc = g.hCentre;
    const double vc = g.vCentre;
    g.radius = truncToInt32(std::ceil(std::sqrt(hc * hc + vc * vc)));
    static const int32_t kShiftThresholds[] = {2047, 1023, 511, 255, 127, 63, 31};
    g.shift = 0;
    for (int i = 0; i < 7; ++i) {
        if (g.radius > kShiftThresholds[i]) {
            g.shift = 7 - i;
            break;
        }
    }
    // A frame size of 0x0 (size taken from the input file) has radius 0: the norm
    // then takes its cap instead of dividing by zero.
    if (g.radius <= 0) {
        g.norm = 31;
    } else {
        const int64_t quotient = ((int64_t{1} << (g.shift + 9)) - 1) / g.radius;
        g.norm = quotient < 31 ? static_cast<int32_t>(quotient) : 31;
    }
    return g;
}

bool filtCacCoefficientFits(double coefficient) {
    const int32_t code = truncToInt32(coefficient * 16.0);
    return fitsInt32(coefficient * 16.0) && code >= -256 && code <= 255;
}

uint32_t filtCacCoefficientWord(double red, double blue) {
    const uint32_t blueCode = static_cast<uint32_t>(truncToInt32(blue * 16.0)) & 0x1FFu;
    const uint32_t redCode = static_cast<uint32_t>(truncToInt32(red * 16.0)) & 0x1FFu;
    return (blueCode << 16) + redCode;
}

}  // namespace tuning
