// Blocks for vectors that grow without writing: large ones on huge pages.
#include "vpp_core/unwritten_growth.h"

#include <sys/mman.h>

#include <cstdlib>

namespace unwritten_growth {
namespace {

constexpr std::size_t kHugePage = std::size_t{1} << 21;
// Below two huge pages the heap's own blocks do as well.
constexpr std::size_t kHugeBlockBytes = 2 * kHugePage;

}  // namespace

void* allocateBytes(std::size_t bytes) {
    if (bytes < kHugeBlockBytes) return ::operator new(bytes);
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0) throw std::bad_alloc();
    // A hint only: without huge pages the block works the same.
    (void)madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return block;
}

void freeBytes(void* block, std::size_t bytes) noexcept {
    if (bytes < kHugeBlockBytes)
        ::operator delete(block);
    else
        std::free(block);
}

}  // namespace unwritten_growth
