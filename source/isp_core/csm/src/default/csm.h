// Colour-space matrix (Csm, csm_coeff0-8 0x0570-0x0590, ISP_CTRL 0x0400 bits 13-14).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/csm/src/default/csm_kernel.h"

namespace algmod {

// RGB to full-range YCbCr 4:4:4 with the programmed matrix at 10 bits. No enable bit:
// it always converts.
class Isp64Csm : public IspStage {
public:
    Isp64Csm(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const csm::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override { info.colorFormat = P_COLOR_P444; }
    void compute(const Image& input, Image& output) override;

private:
    csm::Config config_;
    int depth_ = 16;
};

}  // namespace algmod
