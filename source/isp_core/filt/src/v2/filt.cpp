// Demosaic filter v2.2 (instance "Filt", registers 0x3E00-0x3E68): the stage around the
// demosaic passes: register decode, format checks, 12-bit input, bypass and banners.
#include "isp_core/filt/src/v2/filt.h"

#include <cstdio>
#include <vector>

#include "isp_core/filt/src/v2/chromatic_aberration.h"
#include "isp_core/filt/src/v2/demosaic_passes.h"

namespace algmod {
namespace {

const StageProfile kFiltProfile = {
    "===> Isp64Filt::initMain finished",
    "===> Isp64Filt::procMain finished",
    "demosaicing disabled, input copied to all three output components",
    SizeLines::InputOutput,
    /*printRegistersOnConfigure=*/true,
};

dmsc::Plane planeOf(ImageComponent& c) { return {c.getPixel(0, 0), c.getWidth(), c.getHeight(), c.getStride()}; }

}  // namespace

Isp64Filt::Isp64Filt(const std::string& name, globalRegiVari* registers)
    : IspStage(name, registers, kFiltProfile), debugFiles_(&dmsc::FiltDebugFiles::processWide()) {}

void Isp64Filt::decodeRegisters() {
    dmsc::decodeDmscRegisters(registerFile(), fields_);
    for (int k = 0; k < 7; ++k) cacActive_[k] = static_cast<uint32_t>(registerFile().cacActive[k]);
    // The active CAC words are current here: the driver's ISP_CTRL write with bit 9
    // before every frame copies the programmed words into them.
    config_ = dmsc::makeFiltConfig(fields_, bayerPatternCode());
    cac_ = dmsc::decodeCacConfig(static_cast<uint32_t>(fields_.isp_cac_ctrl), cacActive_);
}

void Isp64Filt::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    const std::vector<FieldLine> lines = {
        {"isp_cac_ctrl", fields_.isp_cac_ctrl, FieldFormat::Hex},
        {"isp_cac_count_start", static_cast<int32_t>(cacActive_[1]), FieldFormat::Hex},
        {"isp_cac_a", static_cast<int32_t>(cacActive_[2]), FieldFormat::Hex},
        {"isp_cac_b", static_cast<int32_t>(cacActive_[3]), FieldFormat::Hex},
        {"isp_cac_c", static_cast<int32_t>(cacActive_[4]), FieldFormat::Hex},
        {"isp_cac_x_norm", static_cast<int32_t>(cacActive_[5]), FieldFormat::Hex},
        {"isp_cac_y_norm", static_cast<int32_t>(cacActive_[6]), FieldFormat::Hex},
        {"demosaic_thr", fields_.demosaic_thr, FieldFormat::Unsigned},
        {"dmsc_bypass", fields_.dmsc_bypass, FieldFormat::Unsigned},
        {"bayer_pattern", config_.bayerPattern, FieldFormat::Unsigned},
    };
    for (const std::string& text : formatFieldLines(lines)) logger.print(LOG_INFO, "%s", text.c_str());
}

void Isp64Filt::checkInputFormat(const ImageInfo& info) {
    logger.print(LOG_INFO, "input luma bit depth = %d, chroma bit depth = %d", info.lumaBits, info.chromaBits);
    if (info.lumaBits != info.chromaBits) logger.fatal("bitranges of luma and chroma do not match");
    requireLumaDepth(info, {8, 10, 12, 16});
    requireGrayscale(info);
    inputBits_ = info.lumaBits;
}

void Isp64Filt::rewriteOutputFormat(ImageInfo& info) {
    info.colorFormat = P_COLOR_RGB;
    info.lumaBits = 16;
    info.chromaBits = 16;
}

void Isp64Filt::compute(const Image& input, Image& output) {
    const ImageComponent& in = *input.getPlane(0);
    const int width = in.getWidth(), height = in.getHeight();
    const ImageInfo& made = output.getInfo();
    if (made.width != width || made.height != height)
        logger.fatal("input of %d x %d does not match the output image of %d x %d", width, height, made.width,
                     made.height);
    std::printf("\n\n-------------------------Demosaic v2.2 start-------------------------\n\n");
    const dmsc::RgbPlanes out = {planeOf(*output.getComponentR()), planeOf(*output.getComponentG()),
                                 planeOf(*output.getComponentB())};
    if (config_.bypass) {
        logger.print(LOG_INFO, "demosaicing disabled, input copied to all three output components");
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.red.at(x, y) = out.green.at(x, y) = out.blue.at(x, y) = *in.getPixel(x, y);
    } else {
        const dmsc::Mosaic mosaic{{in.getPixel(0, 0), width, height, in.getStride()}, inputBits_};
        dmsc::DemosaicTrace* trace = debugFiles_ != nullptr && debugFiles_->pending() ? debugFiles_ : nullptr;
        dmsc::demosaicFrame(config_, cac_, mosaic, out, trace,
                            [this](const char* step) { logger.print(LOG_INFO, "%s", step); });
    }
    std::printf("\n\n-------------------------Demosaic v2.2 end--------------------------\n\n");
}

}  // namespace algmod
