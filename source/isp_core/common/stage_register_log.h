// Register-log lines of the stages: the registers a stage computes, in the dump case's
// register log, as "0 %08x  %08x \n" (two blanks between the fields, one before the
// newline; the driver's own lines use a single blank and none at the end).
#pragma once

#include <cstdint>
#include <cstdio>

namespace algmod {

// Appends one stage line to `log`; a null log (register log off or not open) writes nothing.
inline void writeStageRegisterLine(std::FILE* log, uint32_t address, uint32_t value) {
    if (log != nullptr) std::fprintf(log, "0 %08x  %08x \n", address, value);
}

}  // namespace algmod
