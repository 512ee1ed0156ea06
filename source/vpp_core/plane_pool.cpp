// Plane storage kept from frame to frame.
#include "vpp_core/plane_pool.h"

#include <algorithm>
#include <mutex>

#include "vpp_core/bulk_samples.h"

namespace plane_pool {
namespace {

// At most 2 GiB kept: about every plane of a 3840x2160 frame through the whole chain.
constexpr std::size_t kMaxKeptSamples = std::size_t{1} << 29;

struct Pool {
    std::mutex lock;
    std::vector<Samples> buffers;
    std::size_t samples = 0;
};

// Never destroyed: planes of static images may go after the other statics.
Pool& pool() {
    static Pool* const kept = new Pool;
    return *kept;
}

}  // namespace

Samples take(std::size_t samples, Contents contents) {
    Samples buffer;
    {
        Pool& p = pool();
        const std::lock_guard<std::mutex> guard(p.lock);
        // The smallest kept storage that holds the plane, if it is not more than twice its size.
        auto best = p.buffers.end();
        for (auto b = p.buffers.begin(); b != p.buffers.end(); ++b)
            if (b->capacity() >= samples && b->capacity() / 2 <= samples &&
                (best == p.buffers.end() || b->capacity() < best->capacity()))
                best = b;
        if (best != p.buffers.end()) {
            buffer.swap(*best);
            p.buffers.erase(best);
            p.samples -= buffer.capacity();
        }
    }
    // Growing writes nothing (see UnwrittenGrowth): the team zeroes what must be 0, the
    // kept samples on request and new storage unless the caller writes it all. A caller
    // of Any or Unwritten writes every sample before reading one: with a marker, what it
    // gets is all marker.
    const std::size_t kept = std::min(buffer.size(), samples);
    buffer.resize(samples);
    if (contents == Contents::Zero)
        bulk_samples::zero(buffer.data(), samples);
    else if (unwritten_growth::markerByte() != unwritten_growth::kNoMarker)
        unwritten_growth::markUnwritten(buffer.data(), samples * sizeof(int32_t));
    else if (contents == Contents::Any)
        bulk_samples::zero(buffer.data() + kept, samples - kept);
    return buffer;
}

void give(Samples&& buffer) {
    Samples handed(std::move(buffer));  // the caller's buffer is empty whatever follows
    if (handed.capacity() == 0) return;
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    if (p.samples + handed.capacity() > kMaxKeptSamples) return;  // freed here
    p.samples += handed.capacity();
    p.buffers.push_back(std::move(handed));
}

std::size_t keptSamples() {
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    return p.samples;
}

}  // namespace plane_pool
