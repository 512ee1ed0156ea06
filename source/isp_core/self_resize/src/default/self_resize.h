// Output-path resizer (MRESIZE path 0: MRSZ_CTRL_SHD 0x0C30, MRSZ_SCALE_*_SHD 0x0C34-0x0C44; the self
// paths' blocks at 0x1030 and 0x1130).
#pragma once

#include <cstdint>
#include <string>

#include "driver/shared/register_file.h"
#include "isp_core/self_resize/src/default/self_resize_kernel.h"
#include "vpp_core/logger.h"
#include "vpp_core/processing_module.h"

namespace algmod {

// The active resize set-up of `path` (0 main, 1 and 2 the self paths) with that path's
// coefficient table.
resize::Config decodeResizeRegisters(const globalRegiVari& registers, int path);

// Empty when the path's active set-up can scale a W x H picture; otherwise the reason.
// The driver calls it before a frame so that a set-up the block cannot run ends the
// run with a clear message instead of dividing by zero or overrunning a buffer.
std::string checkResizeSetUp(const globalRegiVari& registers, int path, int inWidth, int inHeight);

// The scaler at the head of an output path: scales the planar YCbCr picture of the
// colour processing, luma and chroma independently, at 8-bit precision. Its output image
// is the frame's picture (BMP, YUV video) and feeds the format conversion.
//
// Departs from the stage pattern: it logs under the name "IspResize"; the pipeline
// assembly runs it with init, procMain and the framework's shutdown (which releases it
// and shuts the path down), so shutdown is not replaced; it prints no registers.
class IspSelfResize : public ProcessingModule {
public:
    IspSelfResize(const std::string& name, globalRegiVari* registers, int path);
    ~IspSelfResize() override;

    void configure() override;
    void initMain(ImageInfo& info) override;
    void procMain(Image* input) override;
    void deinitMain() override {}
    void releaseMain() override;

    const resize::Config& config() const { return config_; }

private:
    globalRegiVari* registers_;  // borrowed from the simulator context
    int path_;
    resize::Config config_;
    resize::Resizer resizer_;  // the block's line, vertical and split buffers
    Logger resizeLogger_;
};

}  // namespace algmod
