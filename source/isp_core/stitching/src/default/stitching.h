// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC), "HDR STITCH V1.3": merges the long, short
// and very-short exposures of an HDR frame into one 20-bit Bayer frame before the chain.
// Not a pipeline stage: the pipeline assembly runs it on the raw exposure buffers.
#pragma once

#include <cstdint>

#include "isp_core/stitching/src/default/hdr_combine_core.h"
#include "isp_core/stitching/src/default/hdr_stitch_setup.h"

struct IspSim;

namespace algmod {

// Extension bits (ls_extend_bit, vs_extend_bit) the combine kernels support.
constexpr int kMinStitchExtensionBits = -10;
constexpr int kMaxStitchExtensionBits = 31;

class HdrCombine2 : public HdrCombineCore {
public:
    // (L, S, VS, fourth input, width, height, output, record, buffer sizes): stores them.
    using HdrCombineCore::HdrCombineCore;

    // One frame: decode, V1.3 set-up (when stitching_enable), curve, register log,
    // preparation and result registers 0x3384/0x3388, then the combine or the bypass copy
    // into the output. A frame that does not fit its buffers is refused with an "error:"
    // line before anything is written. Returns 0.
    int process() override;

protected:
    // Adds (add = 1) or subtracts (add = 0) each sample's black level; with clip = 1 the
    // result is clamped to [0, levels[R] + 2^depth - 1]. Nothing for depth 0.
    void addBlackLevel(int32_t* plane, int depth, const HdrPhaseValues& levels, int add, int clip) const;
    // The set-up's register values in the dump case's register log, when it is open.
    void logRegisters() const;

private:
    const char* unsupportedSetting() const;
    void writeResults(const HdrExposureMeans& means);
    void combine(HdrWorkPlanes& planes, const HdrExtraTransitions& extra, const VsCurveLut& lut);
    void writeOutput(const int32_t* lsvs);
};

// Entry point of the pipeline assembly for HDR mode 3 (ISP_SENSOR_CTRL bits 8-9): stitches
// the exposures in sim.hdrInput[0..2] (width x height samples each) into sim.acqBuffer with
// HdrCombine2, then copies the stitched width x height words over sim.hdrInput[0], where
// the input formatter reads them. Returns false, after an "error:" line, when the frame
// does not fit the context's buffers or the stitching turned it away (sim.hdrInput[0] is
// then left as it was).
bool stitchHdrExposures(IspSim& sim, int32_t width, int32_t height);

}  // namespace algmod
