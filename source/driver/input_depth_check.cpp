// Samples past the depth an input is taken at.
#include "driver/input_depth_check.h"

#include <algorithm>

#include "driver/config_place.h"
#include "driver/raw_image.h"
#include "vpp_core/diagnostics.h"

namespace {

// Where an input's depth comes from, and what would take samples up to `largest` whole.
struct DepthSource {
    std::string origin;
    std::string remedy;
};

DepthSource depthSourceOf(const RawImage& image, InputFileType type, int slot, uint32_t largest) {
    const std::string section = kExposureSections[slot];
    const std::string wider = std::to_string(depthHolding(largest));
    switch (type) {
        case InputFileType::Headerless:
            return {configValueStatement(section, "bit", std::to_string(image.bits)),
                    "[" + section + "] bit = " + wider + " takes them whole"};
        case InputFileType::Pgm:
            return {"from its maximum value " + std::to_string(image.statedMaximum.value_or(0)),
                    "a maximum value of " + std::to_string(largest) + " or more takes them whole"};
        case InputFileType::Dng: {
            // The white level tells the samples' own width even where no sample reaches it.
            const uint32_t white = image.statedMaximum.value_or(0);
            return {"a DNG's samples are taken at " + std::to_string(image.bits) + " bits; its white level is " +
                        std::to_string(white),
                    "its samples as a headerless .raw with [" + section + "] bit = " +
                        std::to_string(depthHolding(std::max(largest, white))) + " are taken whole"};
        }
        case InputFileType::Vaw:
        case InputFileType::Text:
        case InputFileType::Unknown: break;
    }
    return {"from its header", "a header depth of " + wider + " takes them whole"};
}

}  // namespace

void warnOfSamplesPastDepth(const RawImage& image, InputFileType type, const std::string& name, int slot, int frame) {
    const uint32_t limit = largestValueOfDepth(image.bits);
    // A depth that fills its sample's bytes leaves no room for a larger sample.
    if (limit == largestValueOfDepth(static_cast<int32_t>(8 * rawSampleBytes(image.bits)))) return;
    const uint32_t largest = largestRawSample(image);
    if (largest <= limit) return;
    const DepthSource source = depthSourceOf(image, type, slot, largest);
    const std::string loss = image.bits <= 16 ? "larger samples are clipped to " + std::to_string(limit)
                                              : "larger samples lose their bits from bit " +
                                                    std::to_string(image.bits) + " up";
    printWarning("frame %d: the HDR%d input %s holds samples up to %u, past %u, the largest of the %d bits it is "
                 "taken at (%s): %s; %s",
                 frame, slot, name.c_str(), largest, limit, image.bits, source.origin.c_str(), loss.c_str(),
                 source.remedy.c_str());
}
