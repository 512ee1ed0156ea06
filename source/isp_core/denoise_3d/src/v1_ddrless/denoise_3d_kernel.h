// 3-D temporal denoise (Denoise3D, 0x3700-0x3750): the per-pixel steps at 12 bits: bilinear
// demosaic with a 10-bit green, the curved green and its directional edge map, the two
// edge-aware recursive filters, the motion map, its dilation, the temporal blend and the
// Bayer write-back. Frames are row-major; RGB frames interleave R, G, B.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isp_core/denoise_3d/src/v1_ddrless/denoise_3d_params.h"
#include "vpp_core/fixed_point.h"

namespace algmod::dnr3d {

constexpr int kWorkBits = 12;
constexpr int32_t kWorkMax = 4095;
constexpr int32_t kMapMax = 1023;     // edge, motion and curved-green values: 10 bits
constexpr int32_t kUnitWeight = 1024; // weights of the filters, x1024
constexpr int32_t kBlendUnit = 128;   // strength and curve blends, in 1/128

// Input sample of `depth` bits brought to 12 bits (kept as 16 bits), and back.
inline uint16_t toWorkBits(int32_t sample, int depth) {
    return static_cast<uint16_t>(fixp::changeDepth(sample, depth, kWorkBits));
}
inline int32_t fromWorkBits(uint32_t value, int depth) {
    return static_cast<int32_t>(fixp::changeDepth(value, kWorkBits, depth));
}

// Row y of the bilinear demosaic of `bayer12` (width x height): interleaved RGB into `rgb`
// and the 10-bit green sample (green sites: the sample; red and blue sites: the mean of the
// left and right neighbours) into `green10`; either may be null. Neighbours outside the frame
// are mirrored without repeating the edge; a one-sample dimension repeats its only line.
// Returns the row's sum of R + 2 G + B.
uint64_t demosaicRow(const uint16_t* bayer12, int width, int height, int pattern, int y, uint16_t* rgb,
                     uint16_t* green10);

// Green through a 17-point curve over 0..1023 (segments of 64), blended with the linear
// value: (linear (128 - blend) + curve blend) >> 7, clipped to 0..1023 (below 0 only for a
// blend above 128).
int32_t curvedGreen(int32_t linear, const int32_t curve[kCurvePoints], int32_t blend);

// Edge map: over the 4x4 window of `curved` with rows y-1..y+2 and columns x-1..x+2 (clamped),
// the largest magnitude of six sign masks (two halves by rows, by columns, the middle band
// by rows and by columns, and two diagonal-ish splits), scaled by rangeS / 1024 into 1..1023.
void edgeMap(const uint16_t* curved, int width, int height, int32_t rangeS, uint16_t* edges);

// Row filter: along every row, each pixel blends in the previous output by a weight that
// falls with the edge map and the difference to the previous input pixel. In place on `rgb`.
// The weight is kept within 0..1024 (outside it only for a negative edge gain or a strength
// above 1024), so the recursion stays a mean of its inputs.
void rowFilter(uint16_t* rgb, const uint16_t* edges, int width, int height, int32_t edgeGain, int32_t deltaInv,
               int32_t strength);

// Column filter: the same down every column, the difference measured against the previous
// output pixel. In place on `rgb`.
void columnFilter(uint16_t* rgb, const uint16_t* edges, int width, int height, int32_t edgeGain, int32_t deltaInv,
                  int32_t strength);

// Motion map, row by row: the curved sums of the current and the reference green over the
// square window of radius min(motionRadius, 2) (clamped), their squared difference scaled by
// motionGain into 0..1023; then, with dilationEnable, the largest motion of columns x-5..x+5.
class MotionMap {
public:
    MotionMap(const uint16_t* green10, const uint16_t* referenceGreen10, int width, int height, const Params& params);
    void row(int y, int32_t* motion);

private:
    int32_t curvedSum(uint64_t sum) const;

    const uint16_t* green_;
    const uint16_t* referenceGreen_;
    int width_, height_;
    const Params& params_;
    int radius_;
    std::vector<uint32_t> columnSums_, referenceColumnSums_;
    std::vector<int32_t> raw_;
};

// Temporal blend of one row: each pixel moves towards the reference by a weight that falls
// with the motion and with the largest channel difference (kept within 0..1024).
void temporalBlendRow(uint16_t* rgb, const uint16_t* referenceRgb, const int32_t* motion, int width,
                      const Params& params);

// Write-back of one site: (s filtered + (128 - s) original) >> 7, limited to 4095. The
// products are 64-bit so no strength overflows them.
// quirk: a strength above 128 extrapolates, and a sum below 0 gives 4095 (the datapath
// shifts it as an unsigned word and then takes the minimum).
inline uint32_t blendSite(int32_t strength, uint32_t filtered, uint32_t original) {
    const int64_t sum = int64_t{strength} * filtered + (int64_t{kBlendUnit} - strength) * original;
    if (sum < 0) return kWorkMax;
    const int64_t out = sum >> 7;
    return static_cast<uint32_t>(out > kWorkMax ? kWorkMax : out);
}

// Channel (0 R, 1 G, 2 B) of site (x, y).
int siteChannel(int pattern, int x, int y);

}  // namespace algmod::dnr3d
