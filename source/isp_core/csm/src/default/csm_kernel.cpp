// Colour-space matrix (Csm, 0x0570-0x0590 and ISP_CTRL bits 13-14): full-range RGB to YCbCr arithmetic.
#include "isp_core/csm/src/default/csm_kernel.h"

#include "vpp_core/fixed_point.h"

namespace algmod::csm {
namespace {

constexpr int kWorkBits = 10;
constexpr int64_t kChromaZero = 512;  // 10-bit chroma offset

// quirk: the limit tests bits: bit 13 (sign) gives 0, any of bits 10..12 gives 1023.
// Equal to clip(v, 0, 1023) for every value the 10-bit matrix can produce.
inline int32_t saturate10(int64_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    if (v & (1u << 13)) return 0;
    if (v & 0x1C00u) return 1023;
    return static_cast<int32_t>(v & 0x3FFu);
}

}  // namespace

void convertRow(const Config& config, int depth, const int32_t* const in[3], int32_t* const out[3], int width) {
    const int64_t c[9] = {config.csm_coeff0, config.csm_coeff1, config.csm_coeff2, config.csm_coeff3, config.csm_coeff4,
                          config.csm_coeff5, config.csm_coeff6, config.csm_coeff7, config.csm_coeff8};
    for (int x = 0; x < width; ++x) {
        const int64_t r = fixp::changeDepth(in[0][x], depth, kWorkBits);
        const int64_t g = fixp::changeDepth(in[1][x], depth, kWorkBits);
        const int64_t b = fixp::changeDepth(in[2][x], depth, kWorkBits);
        // Q2.7 products summed and rounded back to 10 bits.
        const int64_t y = fixp::roundShift64(c[0] * r + c[1] * g + c[2] * b, 7);
        const int64_t cb = fixp::roundShift64(c[3] * r + c[4] * g + c[5] * b, 7) + kChromaZero;
        const int64_t cr = fixp::roundShift64(c[6] * r + c[7] * g + c[8] * b, 7) + kChromaZero;
        out[0][x] = static_cast<int32_t>(fixp::changeDepth(saturate10(y), kWorkBits, depth));
        out[1][x] = static_cast<int32_t>(fixp::changeDepth(saturate10(cb), kWorkBits, depth));
        out[2][x] = static_cast<int32_t>(fixp::changeDepth(saturate10(cr), kWorkBits, depth));
    }
}

}  // namespace algmod::csm
