// Histogram (Hist, 0x2400-0x246C): measures its second input (the colour-corrected RGB
// picture) and hands its own input (the 4:2:2 picture) on unchanged.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/hist/src/default/hist_kernel.h"

namespace algmod {

class IspHist : public IspStage {
public:
    IspHist(const std::string& name, globalRegiVari* registers);

    void printRegisters() override;
    // The measured picture, borrowed; set by the pipeline assembly before the frame runs.
    void setSecondInput(const Image* image) { secondInput_ = image; }
    const hist::Config& config() const { return config_; }

protected:
    void decodeRegisters() override;
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    hist::Config config_;
    uint32_t prop_ = 0;
    const Image* secondInput_ = nullptr;
};

}  // namespace algmod
