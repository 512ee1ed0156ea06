// Output interface (OUT_IF, no registers): the 10-bit YCbCr 4:2:2 picture that leaves the core.
#include "isp_core/out_if/src/default/out_if.h"

#include <algorithm>

#include "isp_core/out_if/src/default/out_if_kernel.h"

namespace algmod {
namespace {

constexpr int kOutputBits = 10;

const StageProfile kOutIfProfile = {
    "===> IspOutIF::initMain finished",
    "===> IspOutIF::procMain finished",
    "OUT_IF disabled.",
    SizeLines::ImageSize,
    /*printRegistersOnConfigure=*/false,
};

}  // namespace

IspOutIF::IspOutIF(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kOutIfProfile, OutputWrites::EverySample) {}

void IspOutIF::checkInputFormat(const ImageInfo& info) {
    if (info.colorFormat != P_COLOR_P422) logger.fatal("color format not supported. Support only YCbCr 4:2:2.");
}

void IspOutIF::rewriteOutputFormat(ImageInfo& info) {
    info.colorFormat = P_COLOR_P422;
    info.lumaBits = kOutputBits;
    info.chromaBits = kOutputBits;
}

void IspOutIF::compute(const Image& input, Image& output) {
    // Every sample of every plane, chroma included: for an odd width the chroma planes'
    // columns are exactly the Cr samples the picture has, and no Cb sample beyond them.
    for (int p = 0; p < 3; ++p) {
        const ImageComponent& in = *input.getPlane(p);
        ImageComponent& out = *output.getPlane(p);
        const int width = std::min(in.getWidth(), out.getWidth());
        const int height = std::min(in.getHeight(), out.getHeight());
        for (int y = 0; y < height; ++y) outif::toOutputWidth(in.getPixel(0, y), out.getPixel(0, y), width);
    }
}

}  // namespace algmod
