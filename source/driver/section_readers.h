// Readers of the configuration sections: each turns its keys into register writes
// (through writeRegisterLogged) and process-wide values. applyConfiguration runs them
// in its fixed order; a non-zero status of a reader ends the configuration.
#pragma once

#include <string>

struct IspSim;

// Sections `read` and HDR0..HDR2: output name, frame size, frame count, dump case,
// YUV video, report, Bayer pattern and input files. Refuses (status 10) a negative
// start_frame, a frame count below 1, a last frame number past INT_MAX, or a negative
// frame size.
int readInputSection(IspSim& sim);

// Section `RESIZE`: the main-path resizer's active control and scale registers.
// Refuses (status 10) a size pair whose scale factor would divide by zero.
int readResizeSection(IspSim& sim);
// With a resize that scales, whether an input of its own size `width` x `height` (PGM,
// VAW, DNG) is the frame the scales were set for; false after an "error:" line naming both sizes,
// the keys and their lines, and `name`, the input of exposure `slot` for `frame`.
bool resizeTakesInputSize(int width, int height, const std::string& name, int slot, int frame);

// Section `SENSOR`: sensor type, gain, exposure time, calibration file and switches.
void readSensorSection();
