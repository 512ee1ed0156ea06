// Pipeline assembly: the frame's raw exposures into the chain buffer (HDR stitching or the
// widening of the first exposure, then the input formatter and the chain formatter).
#pragma once

#include <cstddef>
#include <cstdint>

struct IspSim;

// ISP_SENSOR_CTRL bits 8-9 value that selects HDR stitching (set by the stitching section).
constexpr uint32_t kHdrModeStitching = 3;

// Fills the chain buffer (`chainWords` 32-bit words, zero-filled by the caller) from the
// context's exposure buffers through acqBuffer: in HDR mode 3 the exposures stitched
// (HdrCombine2) into the first exposure buffer, otherwise the first exposure widened to
// 32-bit words. Reads only the w x h samples of the input size, never the whole exposure
// buffers. Returns false, after an "error:" line, when the stitching or the widening
// failed; the chain buffer is then left as the caller filled it.
bool formatRawInput(IspSim& sim, uint32_t hdrMode, uint32_t* chain, size_t chainWords);
