// Memory a frame needs, checked before the frame starts, so that a frame too large for
// the process's limit is refused with status 5 instead of failing half-way through.
#pragma once

#include <cstdint>
#include <string>

// Address space one frame's pipeline takes beyond the simulator's own buffers: every
// stage keeps its output planes of 32-bit samples (with borders) and the converters and
// writers their copies, about kFrameBytesPerPixel bytes per input pixel, plus a fixed part.
constexpr uint64_t kFrameBytesPerPixel = 224;
constexpr uint64_t kFrameFixedBytes = uint64_t{64} << 20;

uint64_t frameMemoryEstimate(int width, int height);

// The bytes this process may still take: the address-space limit (RLIMIT_AS) less the
// address space in use; UINT64_MAX without a limit. (A container's memory counter also
// holds reclaimable file cache, so it would refuse frames that fit; an allocation that
// fails there still ends the run with status 5.)
uint64_t memoryHeadroom();

// The refusal text when `needed` bytes do not fit `headroom`, else "".
std::string frameMemoryRefusal(int width, int height, uint64_t needed, uint64_t headroom);

// 0 when a width x height frame fits what the process may still use; otherwise prints
// "error: frame <N>: ..." and returns kStatusOutOfMemory.
int checkFrameMemory(int frame, int width, int height);
