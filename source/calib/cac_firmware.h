// Chromatic-aberration firmware: programs 0x3E50-0x3E68 once at configuration from the
// calibration store's CAC profile for the active output size.
#pragma once

#include <cstdint>

struct IspSim;
struct CalibDbStore;

// 9-bit two's-complement code of x * 16, rounded half away from zero (16 gives 0x100).
uint32_t cacCoeffToFixed(float x);

// With `enable` and `sensorType` non-zero and a profile for the output size: isp_cac_ctrl = 1
// and the centre, coefficient and normalisation words; otherwise isp_cac_ctrl = 0. Every
// write logged. Prints a line when the correction is switched on but cannot be programmed.
void cacDriver(int enable, IspSim* sim, const CalibDbStore* store, int sensorType);
