// Dynamic-range compression (Drc, no registers; driven by the DRC and STITCHING tuning values).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/drc/src/default/drc_kernel.h"

namespace algmod {

// First stage of the Bayer chain: splits each 20-bit sample into four virtual exposures,
// picks the flattest per block of a 64 x 32 grid, fuses them with weights spread from the
// block choices and maps the result back to 20 bits. Disabled, it limits the samples to
// 20 bits.
class IspDrc : public IspStage {
public:
    IspDrc(const std::string& name, globalRegiVari* registers);

    // Reads the tuning values at every frame (lowering drcRatioLs to 16 for good when above).
    // No INFO lines, no per-image step, no bypass line.
    void procMain(Image* input) override;
    // The per-image section "DRC_<n>" holds nothing the stage reads.
    void configureForImage(int imageNumber) override;

    // The plan of the last frame.
    const drc::ExposurePlan& plan() const { return plan_; }

protected:
    void decodeRegisters() override {}
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    drc::Settings settings_;
    drc::ExposurePlan plan_;
};

}  // namespace algmod
