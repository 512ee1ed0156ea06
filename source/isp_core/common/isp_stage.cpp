// Stage skeleton: the common initMain/procMain sequence of every pipeline stage.
#include "isp_core/common/isp_stage.h"

#include <string>

#include "driver/shared/register_map.h"
#include "isp_core/common/bayer.h"
#include "vpp_core/logger.h"

namespace algmod {
namespace {

// Whether two formats have the same planes of the same sizes.
bool sameLayout(const ImageInfo& a, const ImageInfo& b) {
    // Bit depths are left out, so an input that differs only in depth counts as the same layout
    // and does not cause the output to be cleared.
    return a.colorFormat == b.colorFormat && a.width == b.width && a.height == b.height && a.interlaced == b.interlaced;
}

}  // namespace

// For example, an ISP_ACQ_PROP of 0x08 gives code 1; a vertical offset of 3 is odd and flips bit
// 1, giving 3, while a horizontal offset of 2 is even and changes nothing.
int bayerPatternCode(const globalRegiVari& registers) {
    return bayer::patternCode(registerBits(registers, reg::ISP_ACQ_PROP),
                              registerBits(registers, reg::ISP_OUT_H_OFFS_SHD),
                              registerBits(registers, reg::ISP_OUT_V_OFFS_SHD));
}

IspStage::IspStage(const std::string& name, globalRegiVari* registers, const StageProfile& profile,
                   OutputWrites outputWrites)
    : ProcessingModule(name), registers_(registers), profile_(profile), outputWrites_(outputWrites) {}

// A virtual call here would no longer reach the derived class, so only the output image is
// released; further images must be freed by their own members.
IspStage::~IspStage() { releaseOutputImage(); }

void IspStage::configure() {
    // registerFile() dereferences the pointer without a test, so the check has to come before the
    // first decode.
    if (registers_ == nullptr) logger.fatal("stage constructed without a register record");
    decodeRegisters();
    if (profile_.printRegistersOnConfigure) printRegisters();
}

void IspStage::initMain(ImageInfo& info) {
    logger.configure();
    moduleRegistry.insert(logger.getName());
    requiredInfo.window = false;
    requiredInfo.windowDontCare = false;
    checkInputFormat(info);
    // Kept before the rewrite because procMain() compares it with incoming pictures; the rewritten
    // format would make a stage that changes the colour format see a mismatch on every picture.
    setUpFor_ = info;
    rewriteOutputFormat(info);
    // Drops the image of an earlier initMain() call before the pointer is overwritten.
    releaseOutputImage();
    // From here on info describes the output, and since it is a reference the caller receives that
    // format too.
    outputImage = Image::create(info, planeFillFor(outputWrites_));
    if (outputImage == nullptr) logger.fatal("cannot create an output image of format %s", info.toString().c_str());
    createOwnedImages(info);
    logger.print(LOG_INFO, "%s", profile_.initFinished);
}

void IspStage::procMain(Image* input) {
    // Either case ends the call before pushOutput(), so nothing is handed on for this picture.
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    Image& output = *outputImage;
    if (profile_.copyImageNumbers) {
        output.ImageNumber = input->ImageNumber;
        output.fieldNumber = input->fieldNumber;
    }
    printSizeLines(*input);
    // Image number 1 runs on what configure() decoded. Later ones are configured here, ahead of
    // isEnabled(), because the new settings may switch the stage on or off.
    if (input->ImageNumber > 1) configureForImage(input->ImageNumber);
    if (profile_.sizeLines == SizeLines::InputOutput) logger.print(LOG_INFO, "ImageNumber = %d", input->ImageNumber);
    if (profile_.sizeLines == SizeLines::ImageSize) logger.print(LOG_INFO, "Start processing ...");

    if (isEnabled()) {
        // Must precede compute(), which would otherwise leave unset samples wherever a smaller
        // input does not reach. The bypass branch does without it.
        clearOutputUnlessSetUpFor(*input);
        compute(*input, output);
    } else {
        logger.print(LOG_INFO, "%s", profile_.bypass);
        Image::assign(output, *input);
    }
    logger.print(LOG_INFO, "%s", profile_.procFinished);
    pushOutput();
}

void IspStage::clearOutputUnlessSetUpFor(const Image& input) {
    // An output declared as Part was already cleared when it was made, and an input of the
    // expected layout lets compute() fill everything. What remains is, for example, a stage set up
    // for 640 x 480 that receives 320 x 240.
    if (outputImage == nullptr || outputWrites_ != OutputWrites::EverySample || sameLayout(input.getInfo(), setUpFor_))
        return;
    for (int p = 0; p < outputImage->getPlaneCount(); ++p) outputImage->getPlane(p)->fill(0);
}

void IspStage::printSizeLines(const Image& input) const {
    // Skips the format lookups when INFO lines are off; callers have already made sure that
    // outputImage exists.
    if (!logger.isEnabled(LOG_INFO)) return;
    const ImageInfo& in = input.getInfo();
    const ImageInfo& out = outputImage->getInfo();
    switch (profile_.sizeLines) {
        case SizeLines::InputOutput:
            logger.print(LOG_INFO, "input wxh  = %d x %d", in.width, in.height);
            logger.print(LOG_INFO, "output wxh = %d x %d", out.width, out.height);
            break;
        case SizeLines::ImageSize:
            logger.print(LOG_INFO, "input image size = %d x %d", in.width, in.height);
            break;
        case SizeLines::None:
            break;
    }
}

void IspStage::configureForImage(int imageNumber) {
    (void)imageNumber;
    decodeRegisters();
    printRegisters();
}

void IspStage::shutdown() { releaseMain(); }

void IspStage::deinitMain() { releaseMain(); }

void IspStage::releaseMain() {
    releaseOutputImage();
    releaseOwnedImages();
}

void IspStage::requireEqualBitRanges(const ImageInfo& info) const {
    if (info.chromaBits != info.lumaBits) logger.fatal("bitrange luma and chroma not equal");
}

void IspStage::requireGrayscale(const ImageInfo& info) const {
    if (info.colorFormat != P_COLOR_GRAY) logger.fatal("color format not supported. Support only grayscale rsp. bayer.");
}

void IspStage::requireLumaDepth(const ImageInfo& info, std::initializer_list<int> depths) const {
    // The first match returns, so the fatal line is reached only when no listed depth fits, which
    // includes an empty list.
    for (int depth : depths)
        if (info.lumaBits == depth) return;
    logger.fatal("bitrange of %d not supported", info.lumaBits);
}

// Looks at the pictures themselves rather than the format seen by initMain(), since procMain() can
// be handed an input of another size.
void IspStage::requireRgbOfOneSize(const Image& input, const Image& output) const {
    const ImageInfo& in = input.getInfo();
    const ImageInfo& made = output.getInfo();
    if (in.colorFormat != P_COLOR_RGB || made.colorFormat != P_COLOR_RGB)
        logger.fatal("color format not supported. Support only RGB.");
    if (in.width != made.width || in.height != made.height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.width, in.height, made.width,
                     made.height);
}

}  // namespace algmod
