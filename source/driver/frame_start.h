// Frame start: the per-frame control bits (ISP_CTRL 0x0400, ISP_SENSOR_CTRL 0x0018), the
// defog settings or the global tone curve chosen by gain, the WDR3 firmware, the 2-D
// denoise sigma and weights (0x3A08-0x3A64), the dump case, and on frame 0 the removal
// of the state files of earlier runs.
#pragma once

struct IspSim;

// Starts frame index `frameIndex`. Returns 0.
int startFrame(IspSim* context, int frameIndex);
