// Dynamic-range compression (Drc, no registers; driven by the DRC and STITCHING tuning values).
#include "isp_core/drc/src/default/drc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "driver/shared/tuning_values_sections.h"
#include "isp_core/drc/src/default/drc_fusion.h"

namespace algmod {
namespace {

const StageProfile kDrcProfile = {
    "===> IspDrc::initMain finished",
    "",  // procMain prints nothing
    "",
    SizeLines::None,
};

constexpr int kOutputBits = 20;
constexpr double kRatioLsCap = 16.0;

// Limits every sample to 20 bits: the stage's output when it is off or the frame has no blocks.
void limitToTwentyBits(const ImageComponent& input, ImageComponent& output) {
    for (int y = 0; y < input.getHeight(); ++y) {
        const int32_t* in = input.getPixel(0, y);
        int32_t* out = output.getPixel(0, y);
        for (int x = 0; x < input.getWidth(); ++x) out[x] = std::clamp(in[x], 0, drc::kSampleMax);
    }
}

}  // namespace

IspDrc::IspDrc(const std::string& name, globalRegiVari* registers) : IspStage(name, registers, kDrcProfile) {}

void IspDrc::configureForImage(int imageNumber) { (void)imageNumber; }

void IspDrc::checkInputFormat(const ImageInfo& info) {
    requireEqualBitRanges(info);
    requireLumaDepth(info, {8, 10, 12, 16, 20});
}

void IspDrc::rewriteOutputFormat(ImageInfo& info) {
    info.lumaBits = kOutputBits;
    info.chromaBits = kOutputBits;
}

void IspDrc::procMain(Image* input) {
    if (input == nullptr || outputImage == nullptr) {
        logger.print(LOG_ERROR, "%s", input == nullptr ? "no input image to process" : "stage has no output image");
        return;
    }
    settings_ = {drc_enable, drc_bri, drc_2dol_extend_bit, drcStitchingMode, drcRatioLs, drcRatioLsvs, drcExtendBits};
    plan_ = drc::planExposures(settings_);  // the ratio shift takes drcRatioLs before the cap
    if (drcRatioLs > kRatioLsCap) drcRatioLs = kRatioLsCap;
    compute(*input, *outputImage);
    pushOutput();
}

void IspDrc::compute(const Image& input, Image& output) {
    const ImageComponent& in = *input.getPlane(0);
    ImageComponent& out = *output.getPlane(0);
    const drc::BlockGrid grid = drc::blockGrid(in.getWidth(), in.getHeight());
    // Frames narrower than 64 or lower than 32 samples have no blocks: passed through.
    if (settings_.enable != 1 || !grid.usable()) {
        limitToTwentyBits(in, out);
        return;
    }
    const drc::CurveTables& tables = drc::curveTables();
    const std::vector<int> selection = drc::selectBlockExposures(in, grid, plan_, tables);
    const std::vector<drc::BlockWeights> weights = drc::buildBlockWeights(selection, settings_.bri);
    drc::fuseExposures(in, out, grid, plan_, tables, weights);
}

}  // namespace algmod
