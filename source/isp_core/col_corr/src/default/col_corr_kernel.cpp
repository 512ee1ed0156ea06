// Colour correction (ColCorr, 0x05D0-0x05F0 and 0x0648-0x0650): per-pixel matrix arithmetic.
#include "isp_core/col_corr/src/default/col_corr_kernel.h"

namespace algmod::colcorr {
namespace {

constexpr int kWorkBits = 12;

// Logical shifts that give 0 for a shift of 32 or more (a depth outside the datapath).
inline uint32_t shiftUp(uint32_t u, int n) { return n >= 32 ? 0u : u << n; }
inline uint32_t shiftDown(uint32_t u, int n) { return n >= 32 ? 0u : u >> n; }

// Sample at `depth` bits to the 12-bit working width (unsigned shifts, as the datapath).
inline int64_t toWork(int32_t sample, int depth) {
    const uint32_t u = static_cast<uint32_t>(sample);
    return depth > kWorkBits ? shiftDown(u, depth - kWorkBits) : shiftUp(u, kWorkBits - depth);
}

inline int32_t fromWork(int32_t value, int depth) {
    const uint32_t u = static_cast<uint32_t>(value);
    return static_cast<int32_t>(depth > kWorkBits ? shiftUp(u, depth - kWorkBits) : shiftDown(u, kWorkBits - depth));
}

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
        const int64_t rgb[3] = {toWork(in[0][x], depth), toWork(in[1][x], depth), toWork(in[2][x], depth)};
        for (int r = 0; r < 3; ++r) {
            // Each Q3.7 product is cut to Q.2 (>> 5) before the sum; the offset joins
            // in the same Q.2 scale with half an output step, then >> 2 to 12 bits.
            const int64_t sum = ((rgb[0] * c[3 * r]) >> 5) + ((rgb[1] * c[3 * r + 1]) >> 5) +
                                ((rgb[2] * c[3 * r + 2]) >> 5) + 4 * offset[r] + 2;
            out[r][x] = fromWork(saturate12(sum >> 2), depth);
        }
    }
}

}  // namespace algmod::colcorr
