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

void copy(const int32_t* from, std::size_t count, int32_t* to) { copyAll({{from, count, to}}); }

void copyAll(const std::vector<Copy>& copies) {
    // The buffers laid end to end: chunk k of the whole lies in the buffer whose start is
    // the last one at or before it.
    std::vector<std::size_t> starts;
    std::size_t total = 0;
    for (const Copy& c : copies) {
        starts.push_back(total);
        total += c.count;
    }
    inChunks(total, [&copies, &starts](std::size_t first, std::size_t n) {
        while (n > 0) {
            const std::size_t b = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), first) -
                                                           starts.begin()) - 1;
            const std::size_t at = first - starts[b];
            const std::size_t part = std::min(n, copies[b].count - at);
            std::memcpy(copies[b].to + at, copies[b].from + at, part * sizeof(int32_t));
            first += part;
            n -= part;
        }
    });
}

}  // namespace bulk_samples
