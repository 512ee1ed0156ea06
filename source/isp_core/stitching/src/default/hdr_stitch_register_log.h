// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the block's lines in the dump case's
// register log, as the set-up leaves its fields.
#pragma once

#include <cstdint>
#include <cstdio>

#include "isp_core/stitching/src/default/hdr_combine_config.h"

namespace algmod {

// The control register re-packed from its decoded fields; bits 5-8 are logged as 0.
uint32_t hdrPackedControl(const HdrCombineConfig& config);

// The block's lines "0 %08x %08x\n" (address, value) in a register log; a null log
// writes nothing. The groups both builds log alike.
class HdrRegisterLog {
public:
    explicit HdrRegisterLog(std::FILE* log) : log_(log) {}
    void line(uint32_t address, uint32_t value) const;
    // 0x3310 grey weights, 0x3314-0x3340 black levels, 0x3344 and 0x3348 ratio words.
    void levelsAndRatios(const HdrCombineConfig& config) const;
    // 0x335C thresholds, 0x337C, 0x33A0-0x33B0 curve points, 0x33C8-0x33DC gains,
    // 0x33E0, 0x3370 and the line times 0x3360-0x3368 of a frame of `height` rows.
    void curveGainsAndTimes(const HdrCombineConfig& config, int32_t height) const;

private:
    std::FILE* log_;
};

// Appends "0 %08x %08x\n" lines (address, value) for the stitching registers to `log`;
// a null log writes nothing. `height` is the frame height the line-time registers use.
void logHdrStitchRegisters(std::FILE* log, const HdrCombineConfig& config, int32_t height);

}  // namespace algmod
