// Stand-in stage (no registers): hands the picture on under the instance name of a block
// that is not built yet, in the format the next stage expects.
#include "isp_core/passthrough/src/default/passthrough_stage.h"

#include <algorithm>
#include <cstdint>

#include "isp_core/common/bayer.h"

namespace algmod {
namespace {

constexpr int kBayer16Bits = 16;

const StageProfile kStandInProfile = {
    "===> stand-in initMain finished",
    "===> stand-in procMain finished",
    "stand-in: picture passed on unchanged",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
};

// Sample brought from `fromBits` to `toBits` by a logical shift of the unsigned word.
int32_t shiftToDepth(int32_t sample, int fromBits, int toBits) {
    const uint32_t word = static_cast<uint32_t>(sample);
    return static_cast<int32_t>(fromBits >= toBits ? word >> (fromBits - toBits) : word << (toBits - fromBits));
}

void bayerToDepth(const ImageComponent& in, ImageComponent& out, int toBits) {
    const int fromBits = in.getBits();
    for (int y = 0; y < out.getHeight(); ++y) {
        const int32_t* src = in.getPixel(0, y);
        int32_t* dst = out.getPixel(0, y);
        for (int x = 0; x < out.getWidth(); ++x) dst[x] = shiftToDepth(src[x], fromBits, toBits);
    }
}

// First column (or row) of the 2x2 cell that holds position p of a line of n samples; a
// last odd sample borrows the cell to its left.
int cellStart(int p, int n) { return std::max(0, std::min(p & ~1, n - 2)); }

void rgbFromBayer(const ImageComponent& in, int patternCode, Image& out) {
    const int width = in.getWidth();
    const int height = in.getHeight();
    ImageComponent* planes[3] = {out.getPlane(0), out.getPlane(1), out.getPlane(2)};
    for (int y = 0; y < height; ++y) {
        const int cy = cellStart(y, height);
        for (int x = 0; x < width; ++x) {
            const int cx = cellStart(x, width);
            int32_t red = 0;
            int32_t blue = 0;
            int64_t greenSum = 0;
            int greens = 0;
            for (int dy = 0; dy < 2 && cy + dy < height; ++dy) {
                for (int dx = 0; dx < 2 && cx + dx < width; ++dx) {
                    const int32_t s = *in.getPixel(cx + dx, cy + dy);
                    switch (bayer::colourAt(patternCode, cx + dx, cy + dy)) {
                        case bayer::kRed: red = s; break;
                        case bayer::kBlue: blue = s; break;
                        default: greenSum += s; ++greens; break;
                    }
                }
            }
            *planes[0]->getPixel(x, y) = red;
            *planes[1]->getPixel(x, y) = greens ? static_cast<int32_t>(greenSum / greens) : 0;
            *planes[2]->getPixel(x, y) = blue;
        }
    }
}

}  // namespace

PassThroughStage::PassThroughStage(const std::string& name, globalRegiVari* registers, StandInOutput output)
    : IspStage(name, registers, kStandInProfile), output_(output) {}

void PassThroughStage::setSideInput(int slot, const Image* image) {
    if (slot >= 0 && slot < kSideInputSlots) sideInputs_[slot] = image;
}

const Image* PassThroughStage::sideInput(int slot) const {
    return slot >= 0 && slot < kSideInputSlots ? sideInputs_[slot] : nullptr;
}

void PassThroughStage::checkInputFormat(const ImageInfo& info) {
    if (output_ == StandInOutput::Unchanged) return;
    requireGrayscale(info);
    requireEqualBitRanges(info);
}

void PassThroughStage::rewriteOutputFormat(ImageInfo& info) {
    switch (output_) {
        case StandInOutput::Unchanged:
            break;
        case StandInOutput::Bayer16Bits:
            info.lumaBits = kBayer16Bits;
            info.chromaBits = kBayer16Bits;
            break;
        case StandInOutput::RgbFromBayer:
            info.colorFormat = P_COLOR_RGB;
            break;
    }
}

void PassThroughStage::compute(const Image& input, Image& output) {
    const ImageComponent& mosaic = *input.getPlane(0);
    if (output_ == StandInOutput::Bayer16Bits) {
        bayerToDepth(mosaic, *output.getPlane(0), kBayer16Bits);
    } else if (output_ == StandInOutput::RgbFromBayer) {
        rgbFromBayer(mosaic, bayerPatternCode(), output);
    }
}

}  // namespace algmod
