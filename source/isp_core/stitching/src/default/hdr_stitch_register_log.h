// HDR stitching (ISP_STITCHING0, 0x3300-0x33FC): the block's lines in the dump case's
// register log, as the set-up leaves its fields.
#pragma once

#include <cstdint>
#include <cstdio>

#include "isp_core/stitching/src/default/hdr_combine_config.h"

namespace algmod {

// Appends "0 %08x %08x\n" lines (address, value) for the stitching registers to `log`;
// a null log writes nothing. `height` is the frame height the line-time registers use.
void logHdrStitchRegisters(std::FILE* log, const HdrCombineConfig& config, int32_t height);

}  // namespace algmod
