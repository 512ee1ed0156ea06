// An input's own colour filter pattern against the configured one.
#include "driver/input_pattern_check.h"

#include <cstdint>
#include <iterator>

#include "driver/config_place.h"
#include "driver/raw_image.h"
#include "driver/shared/tuning_values.h"
#include "vpp_core/diagnostics.h"

namespace {

// By bayer_pattern code: the pattern's name and the RawImage type of a DNG of it.
struct PatternName {
    int32_t dngType;
    const char* name;
};
constexpr PatternName kPatternByCode[] = {{kRawRggb, "RGGB"}, {kRawGrbg, "GRBG"}, {kRawGbrg, "GBRG"}, {kRawBggr, "BGGR"}};
constexpr uint32_t kPatternFieldMask = 3;  // ISP_ACQ_PROP bits 3-4

}  // namespace

void warnOfOtherPattern(const RawImage& image, const std::string& name, int slot, int frame) {
    const uint32_t configured = static_cast<uint32_t>(bayer_pattern) & kPatternFieldMask;
    if (kPatternByCode[configured].dngType == image.type) return;
    for (uint32_t code = 0; code < std::size(kPatternByCode); ++code) {
        if (kPatternByCode[code].dngType != image.type) continue;
        const std::string place = configKeyPlace("read", "bayer_pattern");
        printWarning("frame %d: the HDR%d input %s has the colour filter pattern %s, but [read] bayer_pattern = %d "
                     "(%s, %s) develops it; bayer_pattern = %u matches the file",
                     frame, slot, name.c_str(), kPatternByCode[code].name, bayer_pattern,
                     kPatternByCode[configured].name, place.empty() ? "the default" : place.c_str(), code);
    }
}
