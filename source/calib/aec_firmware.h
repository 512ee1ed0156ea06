// Auto-exposure firmware: set-up of the exposure measurement window (0x2600-0x2610)
// and the control state at configuration, and the scene evaluation and exposure step
// that run before every even frame from the third on.
#pragma once

#include "calib/aec_control.h"

struct IspSim;
struct CalibDbStore;

// The exposure control's cross-frame state; the run loop passes its address.
extern aec::AecContext aecContext;

// Initialises aecContext from the store's AEC settings, or from the built-in defaults
// without a store (or a store without an AEC entry), and programs the measurement
// window from the active output window (each write logged). Returns 0.
int setupAec(IspSim* sim, const CalibDbStore* store);

// Evaluates the 25 exposure-measurement means of the previous frame. 0, or 6 when
// their mean is 0.
int aecEvaluateScene(IspSim* sim, aec::AecContext* ctx);

// Damps the exposure towards the target using the 16 histogram bins of the previous
// frame and, on success, publishes aecDigitalGain. 0, or 6 when the step fails.
int aecControlExposure(IspSim* sim, aec::AecContext* ctx);
