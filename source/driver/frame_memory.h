// Memory a frame needs, checked before the frame starts, so that a frame too large for
// the process's limit is refused with status 5 instead of failing half-way through.
#pragma once

#include <cstdint>
#include <string>

// Address space one frame's pipeline takes beyond the simulator's own buffers and the
// threads' stacks and heaps (taken before the first frame): the stages' output planes of
// 32-bit samples (with borders) while they are read, their work images and the writers'
// copies, about kFrameBytesPerPixel bytes per input pixel, plus a fixed part. Measured as
// the smallest address-space limit a frame runs under (every stage on, 1 to 8 threads,
// 640x480 to 3840x2160): about 123 bytes per pixel + 14 MiB, the dump case about 16 bytes
// per pixel more; the constants leave 19% or more above that.
constexpr uint64_t kFrameBytesPerPixel = 160;
constexpr uint64_t kFrameFixedBytes = uint64_t{64} << 20;

uint64_t frameMemoryEstimate(int width, int height);

// The bytes this process may still take: the address-space limit (RLIMIT_AS) less the
// address space in use, plus what it holds for reuse (the plane pool, the heap's free
// chunks); UINT64_MAX without a limit. (A container's memory counter also holds
// reclaimable file cache, so it would refuse frames that fit; an allocation that fails
// there still ends the run with status 5.)
uint64_t memoryHeadroom();

// The refusal text when `needed` bytes do not fit `headroom`, else "".
std::string frameMemoryRefusal(int width, int height, uint64_t needed, uint64_t headroom);

// Starts the OpenMP team and lets every thread of it take its heap (with glibc, 64 MiB of
// address space per thread) before the first frame. A thread's stack and heap then count as
// used when each frame's memory is checked, the same for every frame, instead of appearing
// during the first frame only. Under an address-space limit the team is made smaller when
// its stacks would not fit (the OpenMP runtime would end the process), with a warning that
// names both sizes.
void startThreadsBeforeFrames();

// 0 when a width x height frame fits what the process may still use; otherwise prints
// "error: frame <N>: ..." and returns kStatusOutOfMemory.
int checkFrameMemory(int frame, int width, int height);
