// Gain-derived codes shared with the per-frame driver.
#include "driver/tuning_gain_codes.h"

#include <algorithm>
#include <cstdlib>

#include "driver/shared/tuning_conversions.h"

namespace tuning {

double denoise2dSigmaFromGain(float sensorGain) {
    static const int64_t kGainEighths[] = {0, 16, 32, 64, 300, 4000};
    static const int64_t kSigmaCode[] = {3, 4, 8, 16, 32, 48};
    const double limited = std::min(static_cast<double>(sensorGain), 500.0);
    const int64_t g = truncToInt32(limited * 8.0 + 0.5);
    // Largest segment start at or below the gain; a negative gain uses segment 0.
    int j = 0;
    for (int k = 0; k <= 4; ++k) {
        if (kGainEighths[k] <= g) j = k;
    }
    const int64_t d = kSigmaCode[j + 1] - kSigmaCode[j];
    const int64_t sign = d > 0 ? 1 : -1;
    // Interpolation in 64ths, halved by >> 5, then rounded to the code by (2y + 1 + t) >> 1.
    int64_t t = ((g - kGainEighths[j]) * std::llabs(d) * 64) / (kGainEighths[j + 1] - kGainEighths[j]);
    t = (t >> 5) * sign;
    int64_t v = (2 * kSigmaCode[j] + 1 + t) >> 1;
    v = std::clamp<int64_t>(v, 0, 255);
    return static_cast<double>(v) * 0.25;
}

}  // namespace tuning

