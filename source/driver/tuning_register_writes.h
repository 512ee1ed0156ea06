// Read-modify-write helpers of the tuning readers: every write goes through
// writeRegisterLogged, so it reaches the register log when the dump case is on.
#pragma once

#include <cstdint>

#include "driver/shared/register_file.h"
#include "driver/shared/sim_context.h"

namespace tuning {

inline uint32_t currentRegister(const IspSim& sim, uint32_t address) {
    return registerBits(*sim.regiVari, address - static_cast<uint32_t>(sim.regBase));
}

// register |= bits
inline void orRegisterLogged(IspSim& sim, uint32_t address, uint32_t bits) {
    writeRegisterLogged(&sim, address, currentRegister(sim, address) | bits);
}

// Replaces the bits of `mask` with `value` (already in place), keeping the others.
inline void replaceBitsLogged(IspSim& sim, uint32_t address, uint32_t mask, uint32_t value) {
    writeRegisterLogged(&sim, address, (currentRegister(sim, address) & ~mask) | (value & mask));
}

}  // namespace tuning
