// Output-path format conversion and rotation (MCovRot, path 0; no registers).
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

// Hands the resized picture on with every sample widened from 8 to 10 bits; the image
// format (and its recorded depth) stays that of the input.
class IspConvRot : public IspStage {
public:
    IspConvRot(const std::string& name, globalRegiVari* registers, int path);

    int path() const { return path_; }

protected:
    void decodeRegisters() override {}
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    int path_;
    int sampleBits_ = 8;
};

}  // namespace algmod
