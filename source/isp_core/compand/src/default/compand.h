// Companding (Compand, ISP_COMPAND_CTRL 0x3200, black levels 0x3204-0x3210, step codes
// 0x3214-0x3268, curve tables behind the data ports 0x3270-0x3288).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/compand/src/default/compand_kernel.h"

namespace algmod {

// Expands the sensor's companded code to 20-bit linear, subtracts the black level of the
// sample's Bayer position and compresses (or shifts) to `compandBits`. Its output image is
// also the 3A statistics' and the second histogram's side input.
class Isp64Compand : public IspStage {
public:
    Isp64Compand(const std::string& name, globalRegiVari* registers);

    // No INFO lines, no per-image step, no bypass: every frame runs the sequence.
    void procMain(Image* input) override;
    const compand::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    compand::Config config_;
};

}  // namespace algmod
