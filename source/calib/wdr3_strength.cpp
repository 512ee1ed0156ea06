// WDR3 firmware strength update.
#include "calib/wdr3_strength.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "driver/shared/tuning_conversions.h"

namespace wdr3 {

using tuning::truncToInt32;
using tuning::wrapMul;
using tuning::wrapSub;

// Derives the block's strength, maximum gain and global strength from two accumulated frame sums.
// frameStats scales the sums back to a mean and a deviation and reduces them to the integers
// contrast and dark; updatedParameters combines those two and applies the configured limits;
// updateReport prints the inputs and the result. Nothing is kept between calls, so the caller must
// pass the layout that matches the statistics.
Wdr3FrameStats frameStats(const Wdr3BlockLayout& layout, uint32_t average, uint32_t std) {
    Wdr3FrameStats s{};
    s.average = average;
    s.std = std;
    // Samples of the whole blocks, formed in 32-bit integers.
    const int32_t samples = wrapMul(wrapMul(layout.blockHeight, layout.blockWidth), 1024);
    // For blocks of 60 x 33 this is 2027520 samples. The layout must have non-empty blocks, or the
    // divisions below have a zero divisor.
    const float n = static_cast<float>(samples);
    // The stage stored sum >> 10 and sum of squares >> 20: scale back before dividing.
    s.mean = static_cast<float>(static_cast<int64_t>(average) * 1024) / n;
    const float meanSquare = static_cast<float>(static_cast<int64_t>(std) * 1048576) / n;
    // The two sums are rounded apart, so a flat frame can leave the variance slightly below
    // 0; that is no deviation, not the square root's not-a-number.
    const float variance = meanSquare - s.mean * s.mean;
    s.deviation = variance < 0.0f ? 0.0f : std::sqrt(variance);
    const double reference = static_cast<double>(s.mean) * 1.3;
    // The floor of 1.0 prevents a division by zero on a black frame. With mean 500 and deviation
    // 325 the reference is 650, the ratio 0.5 and the contrast 64.
    double ratio = static_cast<double>(s.deviation) / std::max(reference, 1.0);
    if (ratio > 1.0) ratio = 1.0;
    s.contrast = truncToInt32(ratio * 128.0);
    // Falls as the frame gets brighter: a mean of 500 gives 523.
    s.dark = truncToInt32(1023.0f - s.mean);
    return s;
}

Wdr3Parameters updatedParameters(const Wdr3Parameters& programmed, const Wdr3FrameStats& s,
                                 const Wdr3Limits& limits) {
    Wdr3Parameters p = programmed;
    // 128 = x1; the products are 32-bit register arithmetic with arithmetic shifts.
    const int32_t damped = truncToInt32(static_cast<float>(s.contrast) * 0.9f);
    // With contrast 64 and dark 523, damped is 57 and the strength is 57 * 523 * 128 >> 17 = 29.
    // At contrast 128 and dark 1023 it is 114, so the result still fits its 8-bit field.
    const int32_t strength = wrapMul(wrapMul(damped, s.dark), 128) >> 17;
    // The same example gives 523 * 64 * 36 >> 17 = 9.
    const int32_t maxGain = wrapMul(wrapMul(s.dark, s.contrast), 36) >> 17;
    // Runs against the other two: more contrast means less global strength, down to 0 at contrast
    // 128.
    const int32_t globalStrength = wrapSub(128, s.contrast);
    // The limits only lower a value: a limit of 20 turns 29 into 20, while a limit of 100 leaves
    // 29.
    p.strength = std::min(limits.strength, strength);
    p.maxGain = std::min(limits.maxGain, maxGain);
    p.globalStrength = std::min(limits.globalStrength, globalStrength);
    return p;
}

std::string updateReport(const Wdr3Limits& limits, const Wdr3FrameStats& s, const Wdr3Parameters& p) {
    std::string out = "Basic stats:\n";
    char line[256];
    std::snprintf(line, sizeof line, "Configuration: strength = %d, max_gain = %d, global_strength = %d\n",
                  limits.strength, limits.maxGain, limits.globalStrength);
    out += line;
    // The raw register value follows in brackets; the 64-bit cast keeps readings of 2^31 and above
    // positive.
    std::snprintf(line, sizeof line, "WDR3_frame_avg:%f (%lld)\n", static_cast<double>(s.mean),
                  static_cast<long long>(s.average));
    out += line;
    std::snprintf(line, sizeof line, "WDR3_frame_std:%f (%lld)\n", static_cast<double>(s.deviation),
                  static_cast<long long>(s.std));
    out += line;
    std::snprintf(line, sizeof line, "Frame contrast:%d\n", s.contrast);
    out += line;
    out += "\nParameter calculation:\n";
    // The order of these rows is the order of the printed lines, which differs from the struct's.
    const struct {
        const char* name;
        int32_t value;
    } rows[] = {
        {"m_wdr3_strength", p.strength},
        {"m_wdr3_global_strength", p.globalStrength},
        {"m_wdr3_local_strength", p.localStrength},
        {"m_wdr3_max_gain", p.maxGain},
        {"m_wdr3_pixel_slope_merge", p.pixelSlopeMerge},
        {"m_wdr3_pixel_base_merge", p.pixelBaseMerge},
        {"m_wdr3_pixel_slope_adjust", p.pixelSlopeAdjust},
        {"m_wdr3_pixel_base_adjust", p.pixelBaseAdjust},
        {"m_wdr3_pixel_slope_entropy", p.pixelSlopeEntropy},
        {"m_wdr3_pixel_base_entropy", p.pixelBaseEntropy},
    };
    for (const auto& row : rows) {
        std::snprintf(line, sizeof line, "%s:%d\n", row.name, row.value);
        out += line;
    }
    return out;
}

}  // namespace wdr3
