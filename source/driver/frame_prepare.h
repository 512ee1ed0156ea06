// Per-frame set-up: loads the frame's input exposures (HDR0-HDR2), programs the frame-size
// and input-format registers from the first one, feeds every exposure into its simulator
// buffer and writes the frame's exposure file; with the dump case on, opens the frame's
// register log and input dumps.
#pragma once

struct IspSim;

// Status of a frame whose inputs are refused or cannot be loaded.
constexpr int kStatusFrameInput = 10;

// Sets up frame index `frameIndex` (file names carry start_frame + frameIndex, the input
// dumps the index itself). Returns 0, or 10 after an "error:" line (or the text-input
// message) when an input has no known type, a frame has no input at all, or an input
// cannot be loaded, or kStatusCalibration when the white-balance firmware fails. Inputs
// are checked before any frame register is programmed.
int prepareFrame(IspSim* context, int frameIndex);
