// Blocks for vectors that grow without writing: large ones on huge pages.
#include "vpp_core/unwritten_growth.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace unwritten_growth {
namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
// Below two huge pages the heap's own blocks do as well.
constexpr std::size_t kHugeBlockBytes = 2 * kHugePage;

int markerFromEnvironment() {
    const char* value = std::getenv("PIPELINE_SIM_MARK_UNWRITTEN");
    const bool on = value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
    return on ? kMarkerByte : kNoMarker;
}

constexpr int kNotRead = -2;
std::atomic<int> marker{kNotRead};

void* allocateUnmarked(std::size_t bytes) {
    if (bytes < kHugeBlockBytes) return ::operator new(bytes);
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0) throw std::bad_alloc();
    // A hint only: without huge pages the block works the same.
    (void)madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return block;
}

}  // namespace

int markerByte() {
    int byte = marker.load(std::memory_order_relaxed);
    if (byte == kNotRead) {
        int expected = kNotRead;
        marker.compare_exchange_strong(expected, markerFromEnvironment());
        byte = marker.load(std::memory_order_relaxed);
    }
    return byte;
}

void setMarkerByte(int byte) { marker.store(byte >= 0 && byte <= 255 ? byte : kNoMarker); }

void markUnwritten(void* block, std::size_t bytes) {
    const int byte = markerByte();
    if (byte != kNoMarker && bytes != 0) std::memset(block, byte, bytes);
}

void* allocateBytes(std::size_t bytes) {
    void* block = allocateUnmarked(bytes);
    markUnwritten(block, bytes);
    return block;
}

void freeBytes(void* block, std::size_t bytes) noexcept {
    if (bytes < kHugeBlockBytes)
        ::operator delete(block);
    else
        std::free(block);
}

}  // namespace unwritten_growth
