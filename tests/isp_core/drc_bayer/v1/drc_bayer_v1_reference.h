// A naive model of the earlier Bayer tone mapping, written straight from its description:
// whole-frame loops, 64-bit arithmetic, linear table searches. The stage must match it
// sample for sample on frames where no 32-bit intermediate wraps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drcbayer_v1_reference {

constexpr int kPoints = 14;
using Table = int64_t[kPoints];

struct Params {
    int64_t blockWidth, blockHeight, areaFactor, luminanceShift, outputShift;
    int64_t weights[4];
    int64_t strength, maxGain, globalStrength, localStrength;
    int64_t baseAdjust, slopeAdjust, baseMerge, slopeMerge, baseEntropy, slopeEntropy;
    int64_t sigmaWidth, sigmaHeight, sigmaValue;
    int widthFlags[32], heightFlags[32];
    Table histogram, shift, entropy, gammaPre, gammaUp, gammaDown, distance, difference, invertCurve, invertLinear;
};

// The parameters the stage programs itself for a frame of width x height (20-bit working
// width, 12-bit output), before its strength update; the tables are those the WDR3
// firmware documents.
Params selfProgrammed(int width, int height);

struct Frame {
    int width, height, bits;
    std::vector<int32_t> samples;
    int64_t at(int x, int y) const { return samples[static_cast<size_t>(y) * width + x]; }
};

struct Statistics {
    int64_t sum = 0, sumSquares = 0;
    std::vector<int64_t> grey;       // v of every pixel
    int64_t mean[1024] = {};
    int64_t curve[1024][kPoints] = {};
};

Statistics measure(const Frame& frame, const Params& p);

// The strength update on this frame's sums (A = sum >> 10, S = sumSquares >> 20).
void updateStrength(Params& p, const Statistics& s, int64_t strengthLimit, int64_t maxGainLimit,
                    int64_t globalStrength);

// Output samples on a 16-bit image (12-bit values << 4).
std::vector<int64_t> apply(const Frame& frame, const Params& p, bool firstFrame, const Statistics& previous);

}  // namespace drcbayer_v1_reference
