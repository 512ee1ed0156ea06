// Memory a frame needs, and what the process may still take.
#include "driver/frame_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "driver/shared/sim_context.h"

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

uint64_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    if (!(statm >> pages)) return 0;
    return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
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
        headroom = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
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

int checkFrameMemory(int frame, int width, int height) {
    const std::string refusal = frameMemoryRefusal(width, height, frameMemoryEstimate(width, height), memoryHeadroom());
    if (refusal.empty()) return 0;
    std::printf("error: frame %d: out of memory: %s\n", frame, refusal.c_str());
    return kStatusOutOfMemory;
}
