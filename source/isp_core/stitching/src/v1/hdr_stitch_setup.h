// HDR stitching of the earlier build (ISP_STITCHING0, 0x3300-0x33FC): the per-frame set-up
// that overrides the decoded registers from the process-wide stitching values (one
// transition per combine, one extension-bit key), and its register-log block.
#pragma once

#include <cstdint>
#include <cstdio>

#include "isp_core/stitching/src/default/hdr_combine_config.h"

namespace algmod::v1 {

// The process-wide stitching values the set-up reads.
struct HdrStitchTuning {
    int32_t enable = 0;          // stitching_enable: the set-up runs when it is not 0
    int32_t blackLevel = 0;      // stitchingBlackLevel, of every exposure and phase
    int32_t baseFrame = 0;       // base_frame
    int32_t extendBit = 0;       // extend_bit: extension bits of the non-linear combine
    double transLStart = 0.2;
    double transLEnd = 0.9;
    double transVSStart = 0.9;
    double transVSEnd = 0.95;
    double vsNormFactor = 0.0;   // stitchingVsNormFactor: every curve point, x1024
};

// The values as the driver left them.
HdrStitchTuning currentStitchTuning();

// Overrides the transitions (start and slope of the long and of the very-short combine),
// grey weights, control bits 5-8 and 19, black levels, final offsets, base frame,
// extension bits and, by mode, the non-linear combine settings; prints the set-up lines.
void setupHdrCombine(HdrCombineConfig& config, const HdrStitchTuning& tuning);

// The set-up's register block in the register log (null: nothing): the control word,
// frame size and depths, the shared groups, the transition words in their decoded layout,
// and the control word again with bit 18 set.
void logHdrStitchRegisters(std::FILE* log, const HdrCombineConfig& config, int32_t width, int32_t height);

}  // namespace algmod::v1
