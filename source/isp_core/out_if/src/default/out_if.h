// Output interface (OUT_IF, no registers): the 10-bit YCbCr 4:2:2 picture that leaves the core.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

// Keeps the top ten bits of every sample of the 16-bit internal 4:2:2 picture.
class IspOutIF : public IspStage {
public:
    IspOutIF(const std::string& name, globalRegiVari* registers);

    // Side inputs the pipeline assembly wires before the frame runs: the frame as the
    // data reader read it and the denoise pre-filter's output. Nothing the stage
    // produces depends on them.
    void setRawInput(const Image* image) { rawInput_ = image; }
    void setSecondInput(const Image* image) { secondInput_ = image; }

protected:
    void decodeRegisters() override {}
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    const Image* rawInput_ = nullptr;
    const Image* secondInput_ = nullptr;
};

}  // namespace algmod
