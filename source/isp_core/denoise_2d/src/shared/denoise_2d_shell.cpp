// 2-D denoise (instance "2DNR"): the shared stage shell.
#include "isp_core/denoise_2d/src/shared/denoise_2d_shell.h"

namespace algmod {
namespace {

const StageProfile kDenoise2dProfile = {
    "===> IspDenoise2D::initMain finished",
    "===> IspDenoise2D::procMain finished",
    "DENOISE_2D disabled.",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/false,
};

}  // namespace

Denoise2dShell::Denoise2dShell(const std::string& name, globalRegiVari* registers, OutputWrites outputWrites)
    : IspStage(name, registers, kDenoise2dProfile, outputWrites) {}

void Denoise2dShell::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
    // The filter reads one Bayer plane; any other format would leave planes unwritten.
    requireGrayscale(info);
}

}  // namespace algmod
