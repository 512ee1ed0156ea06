// Plane storage kept from frame to frame. The driver builds the chain's stages anew for
// every frame, and with them every image plane; storage handed back when a plane goes and
// taken again by the next plane of the same size has been touched already, so a sequence
// pays the first touch of its planes (page faults and the kernel's zeroing) once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vpp_core/unwritten_growth.h"

namespace plane_pool {

// Grows without writing (see UnwrittenGrowth): the pool zeroes on the thread team what
// must be 0, so a fresh frame's page faults are spread over the threads.
using Samples = std::vector<int32_t, UnwrittenGrowth<int32_t>>;

// What a taken buffer holds: every sample 0; whatever kept storage held, new storage 0 (for
// a caller that writes every sample before it reads one, from one thread: the team takes
// the first touch of new storage); or nothing written at all (for a caller whose own
// writing is spread over the team). With a marker byte (unwritten_growth.h), Any and
// Unwritten buffers hold the marker in every sample.
enum class Contents { Zero, Any, Unwritten };

// A buffer of `samples` samples: the smallest kept storage that holds them (and is at most
// twice their size) when there is some, else a new allocation (std::bad_alloc as for any
// vector).
Samples take(std::size_t samples, Contents contents = Contents::Zero);

// Keeps `buffer` for a later take, up to a limit on the storage kept; beyond it the buffer
// is freed. Either way `buffer` is left empty. Safe to call from any thread.
void give(Samples&& buffer);

// Samples of the storage kept now, by capacity (for tests).
std::size_t keptSamples();

}  // namespace plane_pool
