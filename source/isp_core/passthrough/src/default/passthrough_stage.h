// Stand-in stage (no registers): hands the picture on under the instance name of a block
// that is not built yet, in the format the next stage expects.
#pragma once

#include <array>
#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

// What a stand-in hands on.
enum class StandInOutput {
    Unchanged,     // its input image itself: the stand-in owns no image and copies nothing
    Bayer16Bits,   // the Bayer mosaic brought to 16 bits by a shift, as the Bayer tone
                   // mapping hands it on while disabled (20 to 16 bits: >> 4)
};

class PassThroughStage : public IspStage {
public:
    static constexpr int kSideInputSlots = 6;

    PassThroughStage(const std::string& name, globalRegiVari* registers,
                     StandInOutput output = StandInOutput::Unchanged);

    // Unchanged: the skeleton's set-up without an output image, and each image handed on
    // as it came (a frame's images then cost nothing in the blocks not built yet).
    void initMain(ImageInfo& info) override;
    void procMain(Image* input) override;

    // Second inputs the pipeline assembly wires to a block; a stand-in keeps them and
    // never reads them. A slot outside 0..5 is ignored.
    void setSideInput(int slot, const Image* image);
    const Image* sideInput(int slot) const;

    StandInOutput output() const { return output_; }

protected:
    void decodeRegisters() override {}
    bool isEnabled() const override { return true; }
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;

private:
    StandInOutput output_;
    std::array<const Image*, kSideInputSlots> sideInputs_{};
};

}  // namespace algmod
