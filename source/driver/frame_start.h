// Frame start (the program's DEFOG settings and 2-D denoise weights come from its build
// profile): the per-frame control bits (ISP_CTRL 0x0400, ISP_SENSOR_CTRL 0x0018), the
// defog settings or the global tone curve chosen by gain, the WDR3 firmware, the 2-D
// denoise sigma and weights (0x3A08-0x3A64), the dump case, and on frame 0 the removal
// of the state files of earlier runs.
#pragma once

struct IspSim;

// max(lowest, value) truncated to an int, as the DEFOG limits are computed; a value that
// is not a number gives `lowest`.
int defogLimit(int lowest, float value);

// The DEFOG settings of the current program: the Bayer tone mapping's curve update without
// global strength, the colour processing's contrast and brightness, no global tone curve.
void applyDefogSettings(IspSim* sim);

// Starts frame index `frameIndex`. Returns 0.
int startFrame(IspSim* context, int frameIndex);
