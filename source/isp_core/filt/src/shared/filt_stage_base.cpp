// Demosaic filter (instance "Filt"): the shared stage shell of both builds' filters.
#include "isp_core/filt/src/shared/filt_stage_base.h"

namespace algmod {
namespace {

const StageProfile kFiltProfile = {
    "===> Isp64Filt::initMain finished",
    "===> Isp64Filt::procMain finished",
    "demosaicing disabled, input copied to all three output components",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

}  // namespace

FiltStageBase::FiltStageBase(const std::string& name, globalRegiVari* registers, OutputWrites outputWrites)
    : IspStage(name, registers, kFiltProfile, outputWrites) {}

void FiltStageBase::checkInputFormat(const ImageInfo& info) {
    logger.print(LOG_INFO, "input luma bit depth = %d, chroma bit depth = %d", info.lumaBits, info.chromaBits);
    // One depth is stored for the whole stage, so the two must agree before it is taken from the
    // luma side.
    if (info.lumaBits != info.chromaBits) logger.fatal("bitranges of luma and chroma do not match");
    requireLumaDepth(info, {8, 10, 12, 16});
    requireGrayscale(info);
    // Kept for compute(), which needs the depth of the input: rewriteOutputFormat() sets 16 bits
    // whatever came in.
    inputBits_ = info.lumaBits;
}

void FiltStageBase::rewriteOutputFormat(ImageInfo& info) {
    info.colorFormat = P_COLOR_RGB;
    info.lumaBits = 16;
    info.chromaBits = 16;
}

// The bypass and the filter loop over the input's width and height and index the output planes
// with the same x and y. An output of another size would be read or written at the wrong places,
// so compute() calls this before either path starts.
void FiltStageBase::requireOutputSize(const Image& input, const Image& output) const {
    const ImageComponent& in = *input.getPlane(0);
    const ImageInfo& made = output.getInfo();
    if (made.width != in.getWidth() || made.height != in.getHeight())
        logger.fatal("input of %d x %d does not match the output image of %d x %d", in.getWidth(), in.getHeight(),
                     made.width, made.height);
}

void FiltStageBase::bypassCopy(const Image& input, Image& output) const {
    logger.print(LOG_INFO, "demosaicing disabled, input copied to all three output components");
    const ImageComponent& in = *input.getPlane(0);
    const dmsc::Plane red = planeOf(*output.getComponentR()), green = planeOf(*output.getComponentG()),
                      blue = planeOf(*output.getComponentB());
    // Nothing is scaled to 16 bits here: a 10-bit sample of 1023 arrives as 1023, whereas the v1
    // filter writes its full scale as 4095 << 4 = 65520.
    for (int y = 0; y < in.getHeight(); ++y)
        for (int x = 0; x < in.getWidth(); ++x) red.at(x, y) = green.at(x, y) = blue.at(x, y) = *in.getPixel(x, y);
}

}  // namespace algmod
