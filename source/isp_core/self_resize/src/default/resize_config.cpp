// Output-path resizer (MRESIZE): output geometry and set-up limits.
#include "isp_core/self_resize/src/default/resize_config.h"

#include <cstdio>

namespace algmod::resize {
namespace {

// Zero would divide by zero in the up formula of scaledCount. Up to 0xFFFF, a step added to a
// 16-bit accumulator fraction carries at most once, which the scalers rely on.
bool validScale(uint32_t scale) { return scale >= 1 && scale <= kMaxScale; }

std::string scaleError(const char* name, uint32_t scale) {
    char text[128];
    std::snprintf(text, sizeof text, "resize scale %s = 0x%08x is outside 1..0xFFFF", name, scale);
    return text;
}

std::string sizeError(const char* what, int64_t entries, int64_t limit) {
    char text[160];
    std::snprintf(text, sizeof text, "resized %s needs %lld entries, more than the %lld the resizer holds", what,
                  static_cast<long long>(entries), static_cast<long long>(limit));
    return text;
}

}  // namespace

// Counts the n = count - 1 steps between samples and adds one for the first sample. With scale
// 0x8000, 1920 samples become 1919 * 65536 / 32768 + 1 = 3839 going up and ((32767 * 1919 + 32768)
// >> 16) + 1 = 960 going down. An empty count or an out-of-range scale returns the count
// unchanged.
int scaledCount(int count, uint32_t scale, bool up) {
    if (count <= 0 || !validScale(scale)) return count;
    const uint32_t n = static_cast<uint32_t>(count) - 1u;
    if (up) return static_cast<int>((n * 65536u) / scale + 1u);  // unsigned 32-bit, as the block
    return static_cast<int>(((uint64_t{scale - 1} * n + 0x8000u) >> 16) + 1u);
}

Geometry outputGeometry(const Config& config, int inWidth, int inHeight) {
    Geometry g;
    g.width = config.has(kHyEnable) ? scaledCount(inWidth, config.scaleHY, config.has(kHyUp)) : inWidth;
    g.height = config.has(kVyEnable) ? scaledCount(inHeight, config.scaleVY, config.has(kVyUp)) : inHeight;
    // Chroma comes in at half width and full height. An odd width gives Cb the extra sample: 5
    // luma samples go with 3 Cb and 2 Cr. The reported chroma width follows the Cb scale alone.
    const int cw = (inWidth >> 1) + (inWidth & 1);
    g.chromaWidth = config.has(kHcEnable) ? scaledCount(cw, config.scaleHCb, config.has(kHcUp)) : cw;
    g.chromaHeight = config.has(kVcEnable) ? scaledCount(inHeight, config.scaleVC, config.has(kVcUp)) : inHeight;
    // Sizes that match no test count as 4:2:2. A 1920x1080 input with only vertical chroma
    // down-scaling by 0x8000 gives 960x540 chroma, hence 4:2:0; with every step off, 960x1080
    // falls through to 4:2:2.
    if (g.chromaWidth == g.width >> 2 && g.chromaHeight == g.height) {
        g.colorFormat = kFormatP411;
    } else if (g.chromaWidth == g.width >> 1 && g.chromaHeight == g.height >> 1) {
        g.colorFormat = kFormatP420;
    } else if (g.chromaWidth == g.width && g.chromaHeight == g.height) {
        g.colorFormat = kFormatP444;
    } else {
        g.colorFormat = kFormatP422;
    }
    return g;
}

std::string checkConfig(const Config& config, int inWidth, int inHeight) {
    const struct {
        bool enabled;
        const char* name;
        uint32_t scale;
    } scales[] = {
        {config.has(kHyEnable), "MRSZ_SCALE_HY", config.scaleHY},
        {config.has(kHcEnable), "MRSZ_SCALE_HCB", config.scaleHCb},
        {config.has(kHcEnable), "MRSZ_SCALE_HCR", config.scaleHCr},
        {config.has(kVyEnable), "MRSZ_SCALE_VY", config.scaleVY},
        {config.has(kVcEnable), "MRSZ_SCALE_VC", config.scaleVC},
    };
    // Must come before the geometry: scaledCount hands back the unscaled count for a bad scale, so
    // the limits would be tested on wrong sizes. The scale of a disabled step is ignored, even
    // when zero.
    for (const auto& s : scales) {
        if (s.enabled && !validScale(s.scale)) return scaleError(s.name, s.scale);
    }

    // Rows pass the line buffer only when their component is scaled; a plain copy uses no buffer.
    const Geometry g = outputGeometry(config, inWidth, inHeight);
    if (config.has(kHyEnable) || config.has(kVyEnable)) {
        const int64_t row = config.has(kHyEnable) ? g.width : inWidth;
        if (row > kLineEntries) return sizeError("luma row", row, kLineEntries);
        // Rows of the full 8192 entries reach this limit at 4320 rows, since 8192 * 4320 =
        // 35389440. The 64-bit row keeps the product from overflowing int.
        if (config.has(kVyEnable) && row * g.height > kWorkEntries) {
            return sizeError("luma picture", row * g.height, kWorkEntries);
        }
    }
    if (config.has(kHcEnable) || config.has(kVcEnable)) {
        const int cb = (inWidth >> 1) + (inWidth & 1);
        const int cr = inWidth >> 1;
        const bool up = config.has(kHcUp);
        const int64_t cbRow = config.has(kHcEnable) ? scaledCount(cb, config.scaleHCb, up) : cb;
        const int64_t crRow = config.has(kHcEnable) ? scaledCount(cr, config.scaleHCr, up) : cr;
        // Only horizontal scaling goes through the split buffer with its per-component halves; the
        // interleaved Cb and Cr row has to fit the line buffer either way.
        if (config.has(kHcEnable) && (cbRow > kChromaEntries || crRow > kChromaEntries)) {
            return sizeError("chroma row", cbRow > crRow ? cbRow : crRow, kChromaEntries);
        }
        if (cbRow + crRow > kLineEntries) return sizeError("chroma row", cbRow + crRow, kLineEntries);
        if (config.has(kVcEnable) && (cbRow + crRow) * g.chromaHeight > kWorkEntries) {
            return sizeError("chroma picture", (cbRow + crRow) * g.chromaHeight, kWorkEntries);
        }
    }
    return {};
}

}  // namespace algmod::resize
