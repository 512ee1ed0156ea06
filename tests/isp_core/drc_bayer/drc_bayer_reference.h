// Bayer block tone mapping: a plain reference of the statistics, block curves and apply
// step, written straight from the rules in 64-bit arithmetic with no precomputed tables,
// walking the frame block by block. It stands for the expected values of the kernel tests
// (inputs in range, where no 32-bit intermediate overflows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isp_core/drc_bayer/src/default/drc_bayer_params.h"

namespace drcbayer_reference {

struct Frame {
    int width = 0, height = 0;
    int bits = 20;                 // input luma depth
    std::vector<int32_t> samples;  // row-major
    int32_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};

struct Statistics {
    std::vector<int64_t> grey;  // v >> 10 of every pixel (the grey image holds 10 bits)
    int64_t average = 0, deviation = 0;
    int64_t blockAverage[1024] = {};
    int64_t curve[1024][20] = {};
};

Statistics statistics(const Frame& frame, const algmod::drcbayer::Wdr4Tuning& tuning);

// Output samples at 16 bits (the 12-bit result << 4).
std::vector<int64_t> apply(const Frame& frame, const algmod::drcbayer::Wdr4Tuning& tuning, bool firstFrame,
                           const int64_t (&lastAverage)[1024], const int64_t (&lastCurve)[1024][20]);

}  // namespace drcbayer_reference
