// Pipeline assembly: the frame's raw exposures into the chain buffer (HDR stitching or the
// widening of the first exposure, then the input formatter and the chain formatter).
#include "driver/pipeline_raw_input.h"

#include <cstdio>

#include "driver/build_profile.h"
#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"
#include "isp_core/chain_format/src/default/chain_format.h"
#include "isp_core/inform/src/default/inform.h"
#include "isp_core/stitching/src/default/stitching.h"
#include "vpp_core/diagnostics.h"

namespace {

size_t inputSampleCount(const globalRegiVari& record) {
    if (record.informSizeWidth <= 0 || record.informSizeHeight <= 0) return 0;
    return static_cast<size_t>(record.informSizeWidth) * static_cast<size_t>(record.informSizeHeight);
}

// The first exposure's 16-bit samples become 32-bit words << 4 in place.
bool widenFirstExposure(IspSim& sim) {
    IspSimBuffer& first = sim.hdrInput[0];
    const size_t count = inputSampleCount(*sim.regiVari);
    if (widenRawSamples(first.data, first.size, count)) return true;
    printError("the input of %zu samples does not fit the exposure buffer as 32-bit words", count);
    return false;
}

// The two or three exposures stitched into the first exposure buffer as 32-bit words
// (HdrCombine2); false, after an "error:" line, when the frame could not be stitched.
bool stitchExposures(IspSim& sim) {
    return algmod::stitchHdrExposures(sim, sim.regiVari->informSizeWidth, sim.regiVari->informSizeHeight);
}

uint32_t* words(IspSimBuffer& buffer) { return reinterpret_cast<uint32_t*>(buffer.data); }

}  // namespace

bool formatRawInput(IspSim& sim, uint32_t hdrMode, uint32_t* chain, size_t chainWords) {
    globalRegiVari& record = *sim.regiVari;
    bool (*const stitch)(IspSim&) = activeBuildProfile().stitchExposures;
    const bool ready = hdrMode == kHdrModeStitching ? (stitch != nullptr ? stitch : stitchExposures)(sim)
                                                    : widenFirstExposure(sim);
    if (!ready) return false;
    algmod::inform formatter(words(sim.hdrInput[0]), sim.hdrInput[0].size / sizeof(uint32_t), words(sim.acqBuffer),
                             sim.acqBuffer.size / sizeof(uint32_t), record.informSizeHeight,
                             record.informSizeWidth, &record);
    formatter.process();
    algmod::ChainFormat chainFormat(words(sim.acqBuffer), sim.acqBuffer.size / sizeof(uint32_t), chain, chainWords,
                                    &record);
    chainFormat.process();
    return true;
}
