// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the entry of the pipeline assembly for
// HDR mode 3 (ISP_SENSOR_CTRL bits 8-9), for either build's combiner.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "driver/shared/sim_context.h"
#include "isp_core/stitching/src/default/hdr_combine_core.h"
#include "vpp_core/diagnostics.h"

namespace algmod {

// Stitches the exposures in sim.hdrInput[0..2] (width x height samples each) into
// sim.acqBuffer with a `Combiner` (an HdrCombineCore), then copies the stitched
// width x height words over sim.hdrInput[0], where the input formatter reads them.
// Returns false, after an "error:" line, when the frame does not fit the context's
// buffers or the combiner wrote no frame (the first exposure is then left as it was).
template <typename Combiner>
bool stitchHdrExposuresWith(IspSim& sim, int32_t width, int32_t height) {
    const size_t words = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    // Every exposure may hold 32-bit units (depths above 16 bits); the stitched words go
    // back over the first exposure.
    bool fits = sim.regiVari != nullptr && words != 0 && sim.acqBuffer.data != nullptr &&
                words <= sim.acqBuffer.size / sizeof(uint32_t);
    for (const IspSimBuffer& exposure : sim.hdrInput)
        fits = fits && exposure.data != nullptr && words <= exposure.size / sizeof(uint32_t);
    if (!fits) {
        printError("HDR stitching: a %dx%d frame does not fit the exposure and acquisition buffers", width, height);
        return false;
    }
    HdrBufferSizes sizes;
    for (int e = 0; e < kHdrExposureCount; ++e) sizes.exposureBytes[e] = sim.hdrInput[e].size;
    sizes.outputWords = sim.acqBuffer.size / sizeof(uint32_t);
    uint32_t* stitched = reinterpret_cast<uint32_t*>(sim.acqBuffer.data);
    Combiner combiner(sim.hdrInput[0].data, sim.hdrInput[1].data, sim.hdrInput[2].data, sim.hdrInput[0].data,
                      width, height, stitched, sim.regiVari, sizes);
    combiner.process();
    const bool written = combiner.wroteFrame();
    // Only the frame's words: the input formatter reads no more of the first exposure.
    if (written) std::memcpy(sim.hdrInput[0].data, sim.acqBuffer.data, words * sizeof(uint32_t));
    combiner.release();
    return written;
}

}  // namespace algmod
