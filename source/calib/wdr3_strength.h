// WDR3 firmware strength update: frame statistics of the previous frame to the
// strength, maximum gain and global strength of the block.
#pragma once

#include <cstdint>
#include <string>

#include "calib/wdr3_layout.h"

namespace wdr3 {

// The statistics the Bayer tone-mapping stage left (sum of grey values >> 10 and sum
// of their squares >> 20) turned into mean, deviation, contrast and darkness.
struct Wdr3FrameStats {
    uint32_t average;  // ISP_WDR3_FRAME_AVERAGE as read
    uint32_t std;      // ISP_WDR3_FRAME_STD as read
    float mean;        // on the 10-bit grey scale
    float deviation;   // 0 when rounding makes the variance negative
    int32_t contrast;  // 0..128, deviation against 1.3 x mean
    int32_t dark;      // 1023 - mean
};

// Statistics over the 32 x 32 whole blocks of the layout (block width x height x
// 1024 samples), in single precision as the firmware computes them.
Wdr3FrameStats frameStats(const Wdr3BlockLayout& layout, uint32_t average, uint32_t std);

// The configured limits (from wdr3FirmwareConfig).
struct Wdr3Limits {
    int32_t strength;
    int32_t maxGain;
    int32_t globalStrength;
};

// Strength, max gain and global strength derived from the statistics, each lowered to
// its configured limit; the other parameters stay as programmed.
Wdr3Parameters updatedParameters(const Wdr3Parameters& programmed, const Wdr3FrameStats& stats,
                                 const Wdr3Limits& limits);

// The console lines of the update: basic statistics and the ten parameters.
std::string updateReport(const Wdr3Limits& limits, const Wdr3FrameStats& stats,
                         const Wdr3Parameters& params);

}  // namespace wdr3
