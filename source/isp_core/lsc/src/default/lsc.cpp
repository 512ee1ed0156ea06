// Lens-shading correction (Lsc, 0x2200-0x2268): the stage sequence and its gain image.
#include "isp_core/lsc/src/default/lsc.h"

#include <algorithm>
#include <string>

#include "isp_core/lsc/src/default/lsc_kernel.h"

namespace algmod {
namespace {

// Runs the correction as one pipeline stage: config_ is filled from the registers or reloaded from
// a per-image section, and procMain turns an input picture into an output picture plus a gain
// picture. Both results carry the input's image and field numbers. With the correction enabled,
// compute hands the planes to the kernel; otherwise the input is copied and the gain image is set
// to unity, so it never keeps gains of an earlier picture. The gain image has to exist before
// procMain runs, or the picture is refused.
const StageProfile kLscProfile = {
    "===> IspLsc4::initMain finished",
    "===> IspLsc4::procMain finished",
    "",  // the bypass prints nothing
    SizeLines::InputOutput,
};

constexpr int kGainImageBits = 16;
// This is 1.0 in the scale of the gain image: a grid entry of 1024 becomes a factor of 4096 in the
// kernel, and 4096 x 4 = 0x4000.
constexpr int32_t kUnityGainSample = 0x4000;
constexpr int kMaxDepth = 30;

}  // namespace

IspLsc4::IspLsc4(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kLscProfile) {}

void IspLsc4::decodeRegisters() { lsc::decodeRegisters(registerFile(), config_); }

void IspLsc4::configureForImage(int imageNumber) {
    lsc::readImageSection("LSC_" + std::to_string(imageNumber), config_);
    printRegisters();
}

void IspLsc4::printRegisters() { lsc::printRegisters(logger, config_); }

void IspLsc4::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireGrayscale(info);
    // The working depth bounds the products and shifts of the correction.
    const int calcBits = registerFile().lscCalcBits;
    // With at most 30 bits the kernel's upper limit is 2^30 - 1, which fits the int32_t it uses
    // for samples at working depth.
    if (calcBits < 1 || calcBits > kMaxDepth) logger.fatal("bitrange of %d not supported", calcBits);
}

void IspLsc4::createOwnedImages(const ImageInfo& outputFormat) {
    ImageInfo gainFormat = outputFormat;
    gainFormat.colorFormat = P_COLOR_GRAY;
    gainFormat.lumaBits = kGainImageBits;
    gainFormat.chromaBits = kGainImageBits;
    // Size follows the output format; only colour and depth differ. Sixteen bits are enough
    // because the kernel's mask keeps gain samples at or below 0xFFC0.
    gainImage_.reset(Image::create(gainFormat));
    if (gainImage_ == nullptr) logger.fatal("cannot create a gain image of format %s", gainFormat.toString().c_str());
}

void IspLsc4::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr || gainImage_ == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    Image& output = *outputImage;
    output.ImageNumber = gainImage_->ImageNumber = input->ImageNumber;
    output.fieldNumber = gainImage_->fieldNumber = input->fieldNumber;
    if (logger.isEnabled(LOG_INFO)) {
        logger.print(LOG_INFO, "input wxh  = %d x %d", input->getInfo().width, input->getInfo().height);
        logger.print(LOG_INFO, "output wxh = %d x %d", output.getInfo().width, output.getInfo().height);
        logger.print(LOG_INFO, "gain image wxh = %d x %d", gainImage_->getInfo().width, gainImage_->getInfo().height);
    }
    // Picture numbers up to 1 use the configuration already in config_. The reload has to precede
    // isEnabled(), so that the choice below and the grids belong to the same picture.
    if (input->ImageNumber > 1) configureForImage(input->ImageNumber);
    if (isEnabled()) {
        compute(*input, output);
    } else {
        Image::assign(output, *input);
        for (int p = 0; p < gainImage_->getPlaneCount(); ++p) gainImage_->getPlane(p)->fill(kUnityGainSample);
    }
    logger.print(LOG_INFO, "===> IspLsc4::procMain finished");
    pushOutput();
}

void IspLsc4::compute(const Image& input, Image& output) {
    const lsc::Depths depths = {input.getInfo().lumaBits, registerFile().lscCalcBits, output.getInfo().lumaBits};
    const int planes = std::min(input.getPlaneCount(), gainImage_->getPlaneCount());
    for (int p = 0; p < planes; ++p) {
        // Each plane starts at (0, 0), which resets the interpolator.
        lsc::Interpolator interpolator(config_.activeGrids(), config_.sectors, config_.registers.isp_lsc_bayer_pattern,
                                       &logger);
        lsc::correctComponent(interpolator, depths, *input.getPlane(p), *output.getPlane(p), *gainImage_->getPlane(p),
                              &logger);
    }
}

}  // namespace algmod
