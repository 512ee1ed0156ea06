// Zeroing and copying of whole sample buffers, in chunks on the OpenMP team.
#include "vpp_core/bulk_samples.h"

#include <algorithm>
#include <cstring>

namespace bulk_samples {
namespace {

// Below a chunk waking the team costs more than the copy; chunks of 256 KiB keep every
// thread's share streaming, and go to whichever thread is free (a thread the system puts
// aside holds up the rest by one chunk at most).
constexpr std::size_t kChunkSamples = std::size_t{1} << 16;

template <typename Step>
void inChunks(std::size_t count, Step step) {
    if (count < 2 * kChunkSamples) {
        step(0, count);
        return;
    }
    const std::ptrdiff_t chunks = static_cast<std::ptrdiff_t>((count + kChunkSamples - 1) / kChunkSamples);
#pragma omp parallel for schedule(dynamic, 1)
    for (std::ptrdiff_t c = 0; c < chunks; ++c) {
        const std::size_t first = static_cast<std::size_t>(c) * kChunkSamples;
        step(first, std::min(kChunkSamples, count - first));
    }
}

}  // namespace

void zero(int32_t* samples, std::size_t count) {
    inChunks(count, [samples](std::size_t first, std::size_t n) { std::memset(samples + first, 0, n * sizeof(int32_t)); });
}

void copy(const int32_t* from, std::size_t count, int32_t* to) {
    inChunks(count, [from, to](std::size_t first, std::size_t n) {
        std::memcpy(to + first, from + first, n * sizeof(int32_t));
    });
}

}  // namespace bulk_samples
