// Default register table: {flag, byte address, reset value} for each of the 1,199
// registers the hardware defines (0x0000-0x3E68); resetRegisters loads it.
#pragma once

#include <cstddef>
#include <cstdint>

struct DefaultRegisterRow {
    int32_t flag;
    uint32_t address;
    uint32_t value;  // the 32-bit reset value, stored as the register's bit pattern
};

constexpr std::size_t kDefaultRegisterRowCount = 1199;

extern const DefaultRegisterRow defaultRegisterTable[kDefaultRegisterRowCount];
