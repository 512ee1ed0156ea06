// Output-path format conversion and rotation (MCovRot, path 0; no registers).
#include "isp_core/conv_rot/src/default/conv_rot.h"

#include "isp_core/conv_rot/src/default/conv_rot_kernel.h"

namespace algmod {
namespace {

// Assigns the input picture to the output, then shifts every sample of each output plane left by
// two bits in place. The recorded bit depth is not raised to match, so a reader of the output must
// know that its samples are wider than the format says.
const StageProfile kConvRotProfile = {
    "===> IspConvRot::initMain finished",
    "===> IspConvRot::procMain finished",
    "CovRot disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/false,
};

}  // namespace

IspConvRot::IspConvRot(const std::string& name, globalRegiVari* registers, int path)
    : IspStage(name, registers, kConvRotProfile), path_(path) {}

void IspConvRot::checkInputFormat(const ImageInfo& info) {
    sampleBits_ = info.lumaBits;
    logger.print(LOG_INFO, "input bit depth: luma %d, chroma %d", info.lumaBits, info.chromaBits);
    if (info.chromaBits != sampleBits_) logger.fatal("bit depth of luma and chroma differs");
}

void IspConvRot::compute(const Image& input, Image& output) {
    Image::assign(output, input);
    for (int p = 0; p < output.getPlaneCount(); ++p) {
        ImageComponent& plane = *output.getPlane(p);
        for (int y = 0; y < plane.getHeight(); ++y) {
            int32_t* row = plane.getPixel(0, y);
            // Source and destination may be the same row because each sample depends only on
            // itself: 200 becomes 800.
            convrot::widenRow(row, row, plane.getWidth());
        }
    }
}

}  // namespace algmod
