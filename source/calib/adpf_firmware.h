// Denoise pre-filter firmware: programs 0x2800-0x2870 (mode, inverse strengths, spatial
// weights, noise-level curve, noise-function gains) from the sensor gain, before frame 0.
#pragma once

#include <cstdint>
#include <vector>

struct IspSim;

struct AdpfWrite {
    uint32_t address;
    uint32_t value;
};

// The writes for `gain` in order, computed whole before anything is written. 0, or 13 for a
// gain below 1 (or not a number), 6 for a gain at or beyond 8.5 (no table row) or a value
// that does not fit its field, 11 for a sigma of 0; `writes` is then empty.
int adpfPlan(float gain, uint32_t previousMode, std::vector<AdpfWrite>* writes);

// Plans and, only when the whole plan is sound, writes it (each write logged); a failing
// gain leaves the filter as it was (off) and returns the status.
int adpfDriver(IspSim* sim, float gain);
