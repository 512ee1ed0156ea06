// Copy-only stages: blocks that nothing in the system programs (or that only pass the
// picture on). Each loads and prints its registers, hands its input on sample for sample
// and at most writes fixed result registers.
#pragma once

#include <string>

#include "isp_core/common/isp_stage.h"

namespace algmod {

// The block's own texts and format rules within the copy-only shape.
struct IdleBlock {
    StageProfile profile;
    // FATAL text when luma and chroma depths differ; with it the luma depth must be 8,
    // 10, 12 or 16. Null: the block checks no depth.
    const char* depthMismatch;
    bool grayOutput;  // the output format's colour becomes gray/Bayer (P_COLOR_GRAY)
};

class IdleStage : public IspStage {
public:
    IdleStage(const std::string& name, globalRegiVari* registers, const IdleBlock& block);

protected:
    bool isEnabled() const override { return true; }  // compute() is the copy
    void checkInputFormat(const ImageInfo& info) override;
    void rewriteOutputFormat(ImageInfo& info) override;
    void compute(const Image& input, Image& output) override;
    // Called after the copy; the block's fixed result registers, if any.
    virtual void writeResults() {}

private:
    IdleBlock block_;
};

}  // namespace algmod
