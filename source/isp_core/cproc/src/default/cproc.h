// Colour processing (Cproc, ISP_CPROC_CTRL 0x0800, contrast/brightness/saturation/hue 0x0804-0x0810).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/cproc/src/default/cproc_kernel.h"

namespace algmod {

// Contrast, brightness, saturation and hue on the 10-bit YCbCr 4:2:2 picture, giving
// 8-bit 4:2:2. Its enable bit selects the adjustment or a plain truncation to 8 bits;
// the stage always converts.
class Isp64Cproc : public IspStage {
public:
    Isp64Cproc(const std::string& name, globalRegiVari* registers);

    const cproc::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    cproc::Config config_;
};

}  // namespace algmod
