// Demosaic filter (instance "Filt"): what both builds' filters share: the constructor with
// the stage's texts, the input checks and RGB output format of initMain, and the bypass
// copy of the one input plane into the three output planes.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"
#include "isp_core/filt/src/v2/demosaic_window.h"

namespace algmod {

class FiltStageBase : public IspStage {
public:
    FiltStageBase(const std::string& name, globalRegiVari* registers, OutputWrites outputWrites);

protected:
    // Always runs: the bypass copies the one input plane into three, which the
    // skeleton's same-format copy cannot do.
    bool isEnabled() const override { return true; }
    // Gray/Bayer input with equal luma and chroma depths of 8, 10, 12 or 16 bits; keeps
    // the depth.
    void checkInputFormat(const ImageInfo& info) override;
    // RGB with 16-bit samples.
    void rewriteOutputFormat(ImageInfo& info) override;

    // Demosaic off: an INFO line and every output plane receives the input sample unchanged.
    void bypassCopy(const Image& input, Image& output) const;
    // FATAL unless the output image was made for the input's size.
    void requireOutputSize(const Image& input, const Image& output) const;

    int inputBits() const { return inputBits_; }
    static dmsc::Plane planeOf(ImageComponent& c) {
        return {c.getPixel(0, 0), c.getWidth(), c.getHeight(), c.getStride()};
    }

private:
    int inputBits_ = 16;
};

}  // namespace algmod
