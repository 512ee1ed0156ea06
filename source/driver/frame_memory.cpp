// Memory a frame needs, and what the process may still take.
#include "driver/frame_memory.h"

#include <malloc.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "driver/shared/sim_context.h"
#include "vpp_core/diagnostics.h"
#include "vpp_core/plane_pool.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

uint64_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Memory the process holds but no longer uses, which the next frame takes again: the plane
// pool's storage and the heap's free chunks (the heap is kept from frame to frame). Without
// it, a frame after the first would count what its predecessor left for it as used.
uint64_t reusableBytes() {
    uint64_t bytes = static_cast<uint64_t>(plane_pool::keptSamples()) * sizeof(int32_t);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    bytes += mallinfo2().fordblks;
#endif
    return bytes;
}

// Address space one more thread's stack takes: the stack limit (at least the 8 MiB a
// thread gets without one) and a MiB for its guard page and rounding.
uint64_t threadStackBytes() {
    uint64_t bytes = 8 * kMiB;
    struct rlimit stack {};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY)
        bytes = std::max<uint64_t>(bytes, stack.rlim_cur);
    return bytes + kMiB;
}

}  // namespace

uint64_t frameMemoryEstimate(int width, int height) {
    if (width <= 0 || height <= 0) return kFrameFixedBytes;
    return uint64_t(width) * uint64_t(height) * kFrameBytesPerPixel + kFrameFixedBytes;
}

uint64_t memoryHeadroom() {
    uint64_t headroom = UINT64_MAX;
    struct rlimit limit {};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const uint64_t used = addressSpaceInUse();
        headroom = (limit.rlim_cur > used ? limit.rlim_cur - used : 0) + reusableBytes();
    }
    return headroom;
}

std::string frameMemoryRefusal(int width, int height, uint64_t needed, uint64_t headroom) {
    if (needed <= headroom) return "";
    char text[200];
    std::snprintf(text, sizeof text, "a %dx%d frame needs about %llu MiB, and only %llu MiB are left to this process",
                  width, height, static_cast<unsigned long long>((needed + kMiB - 1) / kMiB),
                  static_cast<unsigned long long>(headroom / kMiB));
    return text;
}

void startThreadsBeforeFrames() {
    // The OpenMP runtime ends the process when it cannot make a thread; a team whose stacks
    // fit writes the same bytes, and the frame's own check then says whether it fits.
    const uint64_t headroom = memoryHeadroom();
    const int team = omp_get_max_threads();
    if (headroom != UINT64_MAX && team > 1) {
        const uint64_t fitting = 1 + headroom / threadStackBytes();
        if (fitting < static_cast<uint64_t>(team)) {
            omp_set_num_threads(static_cast<int>(fitting));
            printWarning("the OpenMP team runs %d threads instead of %d: the address-space limit leaves room "
                         "for no more thread stacks",
                         static_cast<int>(fitting), team);
        }
    }
#pragma omp parallel
    {
        void* volatile block = std::malloc(64);  // volatile: the pair is not optimised away
        std::free(block);
    }
}

int checkFrameMemory(int frame, int width, int height) {
    const std::string refusal = frameMemoryRefusal(width, height, frameMemoryEstimate(width, height), memoryHeadroom());
    if (refusal.empty()) return 0;
    printError("frame %d: out of memory: %s", frame, refusal.c_str());
    return kStatusOutOfMemory;
}
