// Colour correction (ColCorr, 0x05D0-0x05F0 and 0x0648-0x0650): per-pixel matrix arithmetic.
#include "isp_core/col_corr/src/default/col_corr_kernel.h"

#include "vpp_core/fixed_point.h"

namespace algmod::colcorr {
namespace {

constexpr int kWorkBits = 12;

// quirk: the limit tests bits instead of comparing: bit 17 (sign) gives 0, any of
// bits 12..16 gives 4095. Equal to clip(v, 0, 4095) for every 12-bit input.
inline int32_t saturate12(int64_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    if (v & (1u << 17)) return 0;
    if (v & 0x1F000u) return 4095;
    return static_cast<int32_t>(v & 0xFFFu);
}

}  // namespace

void correctRow(const Config& config, int depth, const int32_t* const in[3], int32_t* const out[3], int width) {
    const int64_t c[9] = {config.col_corr_coeff0, config.col_corr_coeff1, config.col_corr_coeff2,
                          config.col_corr_coeff3, config.col_corr_coeff4, config.col_corr_coeff5,
                          config.col_corr_coeff6, config.col_corr_coeff7, config.col_corr_coeff8};
    const int64_t offset[3] = {config.col_corr_offset_r, config.col_corr_offset_g, config.col_corr_offset_b};
    for (int x = 0; x < width; ++x) {
        const int64_t rgb[3] = {fixp::changeDepth(in[0][x], depth, kWorkBits),
                                fixp::changeDepth(in[1][x], depth, kWorkBits),
                                fixp::changeDepth(in[2][x], depth, kWorkBits)};
        for (int r = 0; r < 3; ++r) {
            // Each Q3.7 product is cut to Q.2 (>> 5) before the sum; the offset joins
            // in the same Q.2 scale, and the sum is rounded to 12 bits.
            const int64_t sum = ((rgb[0] * c[3 * r]) >> 5) + ((rgb[1] * c[3 * r + 1]) >> 5) +
                                ((rgb[2] * c[3 * r + 2]) >> 5) + 4 * offset[r];
            out[r][x] = static_cast<int32_t>(fixp::changeDepth(saturate12(fixp::roundShift64(sum, 2)), kWorkBits, depth));
        }
    }
}

}  // namespace algmod::colcorr
