// Copy-only stages: the common format checks and the copy.
#include "isp_core/common/idle_stage.h"

#include "vpp_core/logger.h"

namespace algmod {

// Passes each picture on unchanged, taking its log texts and format rules from the IdleBlock it is
// built with. compute() copies first and then calls writeResults(), where a derived block can set
// its result registers.
IdleStage::IdleStage(const std::string& name, globalRegiVari* registers, const IdleBlock& block)
    : IspStage(name, registers, block.profile, OutputWrites::EverySample), block_(block) {}  // the copy

void IdleStage::checkInputFormat(const ImageInfo& info) {
    if (block_.depthMismatch == nullptr) return;
    if (info.lumaBits != info.chromaBits) logger.fatal("%s", block_.depthMismatch);
    requireLumaDepth(info, {8, 10, 12, 16});
}

void IdleStage::rewriteOutputFormat(ImageInfo& info) {
    if (block_.grayOutput) info.colorFormat = P_COLOR_GRAY;
}

void IdleStage::compute(const Image& input, Image& output) {
    Image::assign(output, input);
    // isEnabled() is constant true, so this runs for every picture that procMain() processes.
    writeResults();
}

}  // namespace algmod
