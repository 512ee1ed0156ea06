// Demosaic filter v2.2 (instance "Filt", registers 0x3E00-0x3E68): the stage around the
// demosaic passes: register decode, 12-bit input and banners.
#include "isp_core/filt/src/v2/filt.h"

#include <cstdio>
#include <vector>

#include "isp_core/filt/src/v2/chromatic_aberration.h"
#include "isp_core/filt/src/v2/demosaic_passes.h"

namespace algmod {

// Runs the demosaic passes as one stage of the pipeline. decodeRegisters turns the register file
// into config_ and cac_, and compute then works from those decoded members, either copying the
// mosaic through or demosaicing it into the three output planes, so decoding has to come before
// compute. printRegisters logs the same decoded state. Debug values go to the process-wide files
// unless setDebugFiles replaces them.
Isp64Filt::Isp64Filt(const std::string& name, globalRegiVari* registers)
    : FiltStageBase(name, registers, OutputWrites::EverySample), debugFiles_(&dmsc::FiltDebugFiles::processWide()) {}

void Isp64Filt::decodeRegisters() {
    dmsc::decodeDmscRegisters(registerFile(), fields_);
    for (int k = 0; k < 7; ++k) cacActive_[k] = static_cast<uint32_t>(registerFile().cacActive[k]);
    // The active CAC words are current here: the driver's ISP_CTRL write with bit 9
    // before every frame copies the programmed words into them.
    config_ = dmsc::makeFiltConfig(fields_, bayerPatternCode());
    // Takes the programmed control word next to the active words, because the enable bit is read
    // from the former and the other CAC fields from the latter.
    cac_ = dmsc::decodeCacConfig(static_cast<uint32_t>(fields_.isp_cac_ctrl), cacActive_);
}

void Isp64Filt::printRegisters() {
    if (!logger.isEnabled(LOG_INFO)) return;
    // The control line shows the programmed word; cacActive_[0], the active control word, is not
    // listed.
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

void Isp64Filt::compute(const Image& input, Image& output) {
    const ImageComponent& in = *input.getPlane(0);
    const int width = in.getWidth(), height = in.getHeight();
    // Has to come before the passes: the green add loops over the output width but reads line
    // buffers sized from the input width.
    requireOutputSize(input, output);
    std::printf("\n\n-------------------------Demosaic v2.2 start-------------------------\n\n");
    const dmsc::RgbPlanes out = {planeOf(*output.getComponentR()), planeOf(*output.getComponentG()),
                                 planeOf(*output.getComponentB())};
    if (config_.bypass) {
        bypassCopy(input, output);
    } else {
        const dmsc::Mosaic mosaic{{in.getPixel(0, 0), width, height, in.getStride()}, inputBits()};
        // Ending a traced frame clears pending, so later frames get a null trace and skip
        // recording. A bypassed frame leaves the files pending for the next demosaiced one.
        dmsc::DemosaicTrace* trace = debugFiles_ != nullptr && debugFiles_->pending() ? debugFiles_ : nullptr;
        dmsc::demosaicFrame(config_, cac_, mosaic, out, trace,
                            [this](const char* step) { logger.print(LOG_INFO, "%s", step); });
    }
    std::printf("\n\n-------------------------Demosaic v2.2 end--------------------------\n\n");
}

}  // namespace algmod
