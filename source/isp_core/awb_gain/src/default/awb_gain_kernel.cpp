// White-balance gain (Awb_gain, 0x0538/0x053C): gain decoding and the per-sample arithmetic.
#include "isp_core/awb_gain/src/default/awb_gain_kernel.h"

#include <algorithm>

#include "isp_core/common/bayer.h"
#include "isp_core/common/parallel_rows.h"
#include "vpp_core/fixed_point.h"

namespace algmod::awbgain {
namespace {

constexpr unsigned kGainBits = 10;
constexpr unsigned kGainFractionBits = 8;  // Q2.8

// Depth change by a shift: left in unsigned arithmetic (wraps like the datapath), right
// arithmetic. Shifts of 32 or more are cut to 31 (depths are below 31 in every build).
int32_t alignDepth(int32_t value, int from, int to) {
    if (from < to) return fixp::shiftLeft(value, static_cast<unsigned>(std::min(to - from, 31)));
    return fixp::floorShift(value, static_cast<unsigned>(std::min(from - to, 31)));
}

}  // namespace

void decodeGains(Config& config) {
    const uint32_t rb = static_cast<uint32_t>(config.isp64_awb_gain_gain_rb);
    const uint32_t g = static_cast<uint32_t>(config.isp64_awb_gain_gain_g);
    config.isp64_awb_gain_gain_r = static_cast<int32_t>(fixp::field(rb, 16, kGainBits));
    config.isp64_awb_gain_gain_b = static_cast<int32_t>(fixp::field(rb, 0, kGainBits));
    config.isp64_awb_gain_gain_gr = static_cast<int32_t>(fixp::field(g, 16, kGainBits));
    config.isp64_awb_gain_gain_gb = static_cast<int32_t>(fixp::field(g, 0, kGainBits));
}

void applyGains(const Config& config, const Depths& depths, const SampleRows& input, ImageComponent& output) {
    // Gain per colour position (bayer::Position order: R, green on red rows, green on blue rows, B).
    const uint32_t gainAt[4] = {
        static_cast<uint32_t>(config.isp64_awb_gain_gain_r), static_cast<uint32_t>(config.isp64_awb_gain_gain_gr),
        static_cast<uint32_t>(config.isp64_awb_gain_gain_gb), static_cast<uint32_t>(config.isp64_awb_gain_gain_b)};
    const bool gainsOn = config.isp64_awb_gain_regs_awb_enable == 1;
    const unsigned o = static_cast<unsigned>(depths.work);
    const int32_t workMax = static_cast<int32_t>((1u << o) - 1u);
    const int pattern = config.isp64_awb_gain_regs_bayer_pat;
    const int width = std::min(input.width, output.getWidth());
    const int height = std::min(input.height, output.getHeight());
    forEachRow(height, static_cast<size_t>(width), 1, [&](int r) {
        const int32_t* in = input.first + r * input.stride;
        int32_t* out = output.getPixel(0, r);
        const uint32_t rowGain[2] = {gainAt[bayer::colourAt(pattern, 0, r)], gainAt[bayer::colourAt(pattern, 1, r)]};
        for (int c = 0; c < width; ++c) {
            const int32_t m = alignDepth(in[c], depths.input, depths.work);
            int32_t t = m;
            if (gainsOn) {
                // 32-bit product, rounded, back to the working depth.
                const uint32_t product = static_cast<uint32_t>(m) * rowGain[c & 1] + (1u << (kGainFractionBits - 1));
                t = fixp::floorShift(static_cast<int32_t>(product), kGainFractionBits);
                // quirk: overflow is detected by the two bits above the working depth only.
                if ((static_cast<uint32_t>(t) >> o) & 3u) t = workMax;
            }
            out[c] = alignDepth(t, depths.work, depths.output);
        }
    });
}

}  // namespace algmod::awbgain
