// Stand-in stage (no registers): hands the picture on under the instance name of a block
// that is not built yet, in the format the next stage expects.
#include "isp_core/passthrough/src/default/passthrough_stage.h"

#include <cstdint>


namespace algmod {
namespace {

constexpr int kBayer16Bits = 16;

constexpr const char* kInitFinished = "===> stand-in initMain finished";
constexpr const char* kProcFinished = "===> stand-in procMain finished";

const StageProfile kStandInProfile = {
    kInitFinished,
    kProcFinished,
    "",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
};

// Sample brought from `fromBits` to `toBits` by a logical shift of the unsigned word.
int32_t shiftToDepth(int32_t sample, int fromBits, int toBits) {
    // Unsigned, so a right shift brings in zeros instead of the sign. From 20 to 16 bits 0xABCDE
    // becomes 0xABCD; from 12 to 16 bits 0xFFF becomes 0xFFF0.
    const uint32_t word = static_cast<uint32_t>(sample);
    return static_cast<int32_t>(fromBits >= toBits ? word >> (fromBits - toBits) : word << (toBits - fromBits));
}

// The source depth comes from the plane itself. The loops follow the output's size, so the input
// plane must be at least as large.
void bayerToDepth(const ImageComponent& in, ImageComponent& out, int toBits) {
    const int fromBits = in.getBits();
    for (int y = 0; y < out.getHeight(); ++y) {
        const int32_t* src = in.getPixel(0, y);
        int32_t* dst = out.getPixel(0, y);
        for (int x = 0; x < out.getWidth(); ++x) dst[x] = shiftToDepth(src[x], fromBits, toBits);
    }
}

}  // namespace

PassThroughStage::PassThroughStage(const std::string& name, globalRegiVari* registers, StandInOutput output)
    : IspStage(name, registers, kStandInProfile), output_(output) {}

// Only the shifting mode takes the base class path. Unchanged leaves info untouched, so the format
// received is also the format announced to the next stage.
void PassThroughStage::initMain(ImageInfo& info) {
    if (output_ != StandInOutput::Unchanged) {
        IspStage::initMain(info);
        return;
    }
    logger.configure();
    moduleRegistry.insert(logger.getName());
    requiredInfo.window = false;
    requiredInfo.windowDontCare = false;
    logger.print(LOG_INFO, "%s", kInitFinished);
}

void PassThroughStage::procMain(Image* input) {
    if (output_ != StandInOutput::Unchanged) {
        IspStage::procMain(input);
        return;
    }
    // Returns before pushImage, so nothing is handed on for a missing picture.
    if (input == nullptr) {
        logger.print(LOG_ERROR, "no input image to process");
        return;
    }
    logger.print(LOG_INFO, "picture passed on unchanged");
    logger.print(LOG_INFO, "%s", kProcFinished);
    // The same pointer travels on without a copy, so the image must stay alive for as long as
    // later stages read it.
    pushImage(input);
}

void PassThroughStage::setSideInput(int slot, const Image* image) {
    // Stores the pointer without taking ownership; a second call for the same slot replaces the
    // first.
    if (slot >= 0 && slot < kSideInputSlots) sideInputs_[slot] = image;
}

const Image* PassThroughStage::sideInput(int slot) const {
    // Null means either an unset slot or one out of range.
    return slot >= 0 && slot < kSideInputSlots ? sideInputs_[slot] : nullptr;
}

void PassThroughStage::checkInputFormat(const ImageInfo& info) {
    // Unchanged accepts any format because it never touches samples. The shifting mode handles
    // plane 0 only, with a single source depth, hence the two checks.
    if (output_ == StandInOutput::Unchanged) return;
    requireGrayscale(info);
    requireEqualBitRanges(info);
}

void PassThroughStage::rewriteOutputFormat(ImageInfo& info) {
    switch (output_) {
        case StandInOutput::Unchanged:
            break;
        case StandInOutput::Bayer16Bits:
            // The same constant drives the shift in compute(), so the announced depth matches the
            // samples. Both depths are set to keep them equal.
            info.lumaBits = kBayer16Bits;
            info.chromaBits = kBayer16Bits;
            break;
    }
}

void PassThroughStage::compute(const Image& input, Image& output) {
    if (output_ == StandInOutput::Bayer16Bits) bayerToDepth(*input.getPlane(0), *output.getPlane(0), kBayer16Bits);
}

}  // namespace algmod
