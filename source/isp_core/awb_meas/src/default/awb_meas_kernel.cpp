// White-balance measurement (AwbMeas): conversion, white test, divider and the pass.
#include "isp_core/awb_meas/src/default/awb_meas_kernel.h"

#include <algorithm>
#include <type_traits>

namespace algmod::awbmeas {
namespace {

inline int32_t clip8(int32_t v) { return std::clamp(v, 0, 255); }

inline void addSaturated(int64_t& sum, int32_t value) {
    // quirk: the sums saturate at 35 bits instead of wrapping.
    sum = std::min(sum + value, kSumLimit);
}

// The conversion and the white test, inlined into the pass.
inline Components convert(int32_t r, int32_t g, int32_t b, int32_t measMode) {
    if (measMode == 1) return {g >> 8, b >> 8, r >> 8};
    const int32_t t = (b >> 6) - (b >> 9);
    const int32_t gg = (g >> 9) + (g >> 8);
    const int32_t y = ((r >> 8) + (t >> 3) + (g >> 7) + 64) >> 2;
    const int32_t cr = ((((r >> 6) - (r >> 9)) >> 1) - (b >> 10) - gg + 512) >> 2;
    const int32_t cb = ((t >> 1) - (((r >> 6) + (r >> 9)) >> 3) - (gg >> 3) - (g >> 8) + 512) >> 2;
    return {clip8(y), clip8(cb), clip8(cr)};
}

// Each condition evaluated whole and combined with & (no early exit), so the pass runs
// without data-dependent branches.
inline int isWhite(const Config& config, const Components& c) {
    // 32 bits suffice: components are at most 2^23 (R/G/B of 31-bit samples), the
    // references and bounds 8 bits.
    const int32_t db = c.second - config.awb_ref_cb__max_b;
    const int32_t dr = c.third - config.awb_ref_cr__max_r;
    if (config.awb_meas_mode == 1) return (db < 0) & (dr < 0) & (c.first < config.awb_min_y__max_g);
    const int32_t csum = db + dr;
    return (c.first >= config.awb_min_y__max_g) & ((config.awb_max_en != 1) | (c.first <= config.awb_max_y)) &
           (db + config.awb_min_c >= 0) & (dr + config.awb_min_c >= 0) & (config.awb_max_csum - csum >= 0) &
           (csum + config.awb_max_csum >= 0);
}

}  // namespace

Components convertPixel(int32_t r, int32_t g, int32_t b, int32_t measMode) { return convert(r, g, b, measMode); }

int whitePixelTest(const Config& config, const Components& c) { return isWhite(config, c); }

uint64_t serialDivide(uint64_t sum, int32_t count) {
    constexpr uint64_t kBit34 = uint64_t{1} << 34;
    constexpr uint64_t kMask34 = kBit34 - 1;
    constexpr uint64_t kMask26 = (uint64_t{1} << 26) - 1;
    // quirk: Q is 35 bits wide, so bit 33 of the sum is shifted out before it is used.
    uint64_t q = (sum & kMask34) << 1;
    uint64_t p = (sum >> 34) & 1u;
    for (int step = 0; step < 34; ++step) {
        q = (q & kMask34) << 1;
        const uint64_t qTop = (q >> 34) & 1u;
        const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(p) - static_cast<uint32_t>(count));
        if (difference >= 0) {
            q += 1;
            p = ((static_cast<uint64_t>(static_cast<uint32_t>(difference)) & kMask26) << 1) + qTop;
        } else {
            p = ((p & kMask26) << 1) + qTop;
        }
    }
    return q;
}

Sums measure(const Config& settings, const RgbPlanes& planes, int width, int height) {
    const Config config = settings;  // a local copy: no reload through the reference per pixel
    Sums sums;
    // Window ends in 64 bits: offset + size must not wrap into a window of the wrong side.
    const int64_t x0 = config.awb_h_offs, x1 = x0 + config.awb_h_size;
    const int64_t y0 = config.awb_v_offs, y1 = y0 + config.awb_v_size;
    const int xBegin = static_cast<int>(std::clamp<int64_t>(x0, 0, width));
    const int xEnd = static_cast<int>(std::clamp<int64_t>(x1, 0, width));
    const int yBegin = static_cast<int>(std::clamp<int64_t>(y0, 0, height));
    const int yEnd = static_cast<int>(std::clamp<int64_t>(y1, 0, height));
    for (int y = yBegin; y < yEnd; ++y) {
        const int32_t *r = planes.row(0, y), *g = planes.row(1, y), *b = planes.row(2, y);
        // A row's sums are exact in 64 bits; added at once they saturate as pixel by pixel
        // would, as long as no component is negative (only R/G/B of negative samples).
        int64_t row0 = 0, row1 = 0, row2 = 0;
        uint32_t rowCount = 0;
        int32_t signs = 0;
        const auto scanRow = [&](auto measMode) {
            Config fixed = config;
            fixed.awb_meas_mode = measMode;  // a constant per instance: the test inlines to one form
            for (int x = xBegin; x < xEnd; ++x) {
                const Components c = convert(r[x], g[x], b[x], measMode);
                const int32_t white = isWhite(fixed, c);  // 0 or 1, added without a branch
                row0 += white * c.first;
                row1 += white * c.second;
                row2 += white * c.third;
                signs |= white * (c.first | c.second | c.third);
                rowCount += static_cast<uint32_t>(white);
            }
        };
        if (config.awb_meas_mode == 1)
            scanRow(std::integral_constant<int32_t, 1>{});
        else
            scanRow(std::integral_constant<int32_t, 0>{});
        sums.count += rowCount;
        if (signs >= 0) {
            sums.first = std::min(sums.first + row0, kSumLimit);
            sums.second = std::min(sums.second + row1, kSumLimit);
            sums.third = std::min(sums.third + row2, kSumLimit);
            continue;
        }
        for (int x = xBegin; x < xEnd; ++x) {
            const Components c = convert(r[x], g[x], b[x], config.awb_meas_mode);
            if (!isWhite(config, c)) continue;
            addSaturated(sums.first, c.first);
            addSaturated(sums.second, c.second);
            addSaturated(sums.third, c.third);
        }
    }
    return sums;
}

Result formResult(const Sums& sums) {
    if (sums.count == 0) return {0, 0x00FFFFFFu};  // no white pixel: the means read 255
    const int32_t count = static_cast<int32_t>(sums.count);
    const auto mean = [&](int64_t sum) { return static_cast<uint32_t>(serialDivide(static_cast<uint64_t>(sum), count)); };
    const uint32_t word = (((mean(sums.first) << 8) | mean(sums.second)) << 8) | mean(sums.third);
    return {sums.count, word};
}

}  // namespace algmod::awbmeas
