// HDR stitching of the earlier build (ISP_STITCHING0, 0x3300-0x33FC): merges the long, short
// and very-short exposures with one transition weight per combine, over the shared
// stitching core. Not a pipeline stage: the pipeline assembly runs it on the raw exposure
// buffers.
#pragma once

#include <cstdint>

#include "isp_core/stitching/src/default/hdr_combine_core.h"
#include "isp_core/stitching/src/v1/hdr_stitch_setup.h"

struct IspSim;

namespace algmod::v1 {

class HdrCombine2 : public HdrCombineCore {
public:
    // (L, S, VS, fourth input, width, height, output, record, buffer sizes): stores them.
    using HdrCombineCore::HdrCombineCore;

    // One frame: decode, the set-up (when stitching_enable), curve, preparation, result
    // registers 0x3384/0x3388, then the combine or the copy of the selected exposure.
    // A layout or select the block does not support gives the message and a zero frame;
    // a setting it cannot apply, or a frame that does not fit its buffers, is refused
    // with an "error:" line and no frame is written. Returns 0.
    int process() override;

    // The set-up from these values instead of the process-wide ones (tests).
    void setTuning(const HdrStitchTuning& tuning) { tuning_ = tuning; }

protected:
    // Adds (sign > 0) or subtracts each sample's Bayer offset; with clip set the result
    // is held in 0..2^bits - 1.
    void addBayerOffsets(int32_t* plane, int bits, const HdrPhaseValues& offsets, int sign, bool clip) const;
    // The set-up's register block, when the register log is open.
    void logRegisters() const;
    void setupHdrCombine();

private:
    const char* unsupportedSetting() const;
    void combine(HdrWorkPlanes& planes, const VsCurveLut& lut);
    void zeroOutput();

    HdrStitchTuning tuning_ = currentStitchTuning();
};

// Entry point of the pipeline assembly for HDR mode 3, as the current build's
// stitchHdrExposures, with this build's combiner.
bool stitchHdrExposures(IspSim& sim, int32_t width, int32_t height);

}  // namespace algmod::v1
