// 4:2:2 conversion (Conv422, ISP_ACQ_PROP 0x0404 bits 5-7).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/conv422/src/default/conv422_kernel.h"

namespace algmod {

// YCbCr 4:4:4 to planar 4:2:2: chroma filtered and halved horizontally, Cb and Cr
// optionally exchanged. No enable bit: it always converts.
class Isp64Conv422 : public IspStage {
public:
    Isp64Conv422(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    const conv422::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override { info.colorFormat = P_COLOR_P422; }
    void compute(const Image& input, Image& output) override;

private:
    conv422::Config config_;
    int depth_ = 16;
};

}  // namespace algmod
