// Per-frame driver as the run loop calls it: the set-up of the frame's inputs, then the
// frame start.
#pragma once

struct IspSim;

// prepareFrame, then startFrame, for frame index `frameIndex`. Returns the first non-zero
// status (which ends the run).
int runFrameDriver(IspSim& context, int frameIndex);
