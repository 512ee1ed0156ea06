// Exposure control step of the run loop: before frames 2, 4, 6 ... (with ae_enable 1)
// the exposure firmware evaluates the previous frame's statistics and sets the digital
// gain that the next input feed applies.
#pragma once

struct IspSim;

// Whether the exposure loop runs before frame `frameIndex` for the given ae_enable:
// only for ae_enable exactly 1, never before frame 0 or an odd frame.
bool exposureControlRunsBefore(int frameIndex, int aeEnable);

// aecEvaluateScene, then aecControlExposure, when exposureControlRunsBefore says so;
// a failed evaluation skips the control step, so the digital gain stays. The control
// step's result is ignored; always returns 0.
int runExposureControl(IspSim& context, int frameIndex);
