// Control firmware: reading a register of the simulator context by its byte address.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"

// The programmed value of `address` (less the context's register base, as the writes).
inline uint32_t firmwareRegister(const IspSim& sim, uint32_t address) {
    return registerBits(*sim.regiVari, address - static_cast<uint32_t>(sim.regBase));
}
