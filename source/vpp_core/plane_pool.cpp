// Plane storage kept from frame to frame.
#include "vpp_core/plane_pool.h"

#include <algorithm>
#include <mutex>

namespace plane_pool {
namespace {

// At most 2 GiB kept: about every plane of a 3840x2160 frame through the whole chain.
constexpr std::size_t kMaxKeptSamples = std::size_t{1} << 29;

struct Pool {
    std::mutex lock;
    std::vector<std::vector<int32_t>> buffers;
    std::size_t samples = 0;
};

// Never destroyed: planes of static images may go after the other statics.
Pool& pool() {
    static Pool* const kept = new Pool;
    return *kept;
}

}  // namespace

std::vector<int32_t> take(std::size_t samples) {
    std::vector<int32_t> buffer;
    {
        Pool& p = pool();
        const std::lock_guard<std::mutex> guard(p.lock);
        const auto match = std::find_if(p.buffers.begin(), p.buffers.end(),
                                        [samples](const std::vector<int32_t>& b) { return b.size() == samples; });
        if (match != p.buffers.end()) {
            buffer.swap(*match);
            p.buffers.erase(match);
            p.samples -= samples;
        }
    }
    if (buffer.size() == samples) {
        std::fill(buffer.begin(), buffer.end(), 0);
        return buffer;
    }
    buffer.assign(samples, 0);
    return buffer;
}

void give(std::vector<int32_t>&& buffer) {
    if (buffer.empty()) return;
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    if (p.samples + buffer.size() > kMaxKeptSamples) return;  // freed with `buffer`'s owner
    p.samples += buffer.size();
    p.buffers.push_back(std::move(buffer));
}

std::size_t keptSamples() {
    Pool& p = pool();
    const std::lock_guard<std::mutex> guard(p.lock);
    return p.samples;
}

}  // namespace plane_pool
