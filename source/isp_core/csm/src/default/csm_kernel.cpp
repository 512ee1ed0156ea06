// Colour-space matrix (Csm, 0x0570-0x0590 and ISP_CTRL bits 13-14): full-range RGB to YCbCr arithmetic.
#include "isp_core/csm/src/default/csm_kernel.h"

namespace algmod::csm {
namespace {

constexpr int kWorkBits = 10;
constexpr int64_t kChromaZero = 512;  // 10-bit chroma offset

// Logical shifts that give 0 for a shift of 32 or more (a depth outside the datapath).
inline uint32_t shiftUp(uint32_t u, int n) { return n >= 32 ? 0u : u << n; }
inline uint32_t shiftDown(uint32_t u, int n) { return n >= 32 ? 0u : u >> n; }

inline int64_t toWork(int32_t sample, int depth) {
    const uint32_t u = static_cast<uint32_t>(sample);
    return depth > kWorkBits ? shiftDown(u, depth - kWorkBits) : shiftUp(u, kWorkBits - depth);
}

inline int32_t fromWork(int32_t value, int depth) {
    const uint32_t u = static_cast<uint32_t>(value);
    return static_cast<int32_t>(depth > kWorkBits ? shiftUp(u, depth - kWorkBits) : shiftDown(u, kWorkBits - depth));
}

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
        const int64_t r = toWork(in[0][x], depth);
        const int64_t g = toWork(in[1][x], depth);
        const int64_t b = toWork(in[2][x], depth);
        // Q2.7 products summed, rounded by half a step and floor-shifted back to 10 bits.
        const int64_t y = (c[0] * r + c[1] * g + c[2] * b + 64) >> 7;
        const int64_t cb = ((c[3] * r + c[4] * g + c[5] * b + 64) >> 7) + kChromaZero;
        const int64_t cr = ((c[6] * r + c[7] * g + c[8] * b + 64) >> 7) + kChromaZero;
        out[0][x] = fromWork(saturate10(y), depth);
        out[1][x] = fromWork(saturate10(cb), depth);
        out[2][x] = fromWork(saturate10(cr), depth);
    }
}

}  // namespace algmod::csm
