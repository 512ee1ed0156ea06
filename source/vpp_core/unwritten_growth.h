// Vectors that grow without writing their new elements.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Blocks for such vectors. Large ones start on a 2 MiB boundary and their whole 2 MiB
// stretches are marked for the kernel's huge pages, so the first touch of a fresh
// frame-sized buffer costs a page fault per 2 MiB instead of one per 4 KiB (a 1920x1080
// plane is 9 MiB); the tail keeps small pages, so memory untouched stays unused.
namespace unwritten_growth {

void* allocateBytes(std::size_t bytes);
void freeBytes(void* block, std::size_t bytes) noexcept;

}  // namespace unwritten_growth

// An allocator whose value-less construction writes nothing: a vector grows without
// touching its new elements. For work buffers that a parallel loop writes whole before
// anything reads them: the loop's threads then take the first touch of fresh pages
// (page faults and the kernel's zeroing) together, instead of one thread zeroing it all.
template <typename T>
struct UnwrittenGrowth : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = UnwrittenGrowth<U>;
    };
    UnwrittenGrowth() = default;
    template <typename U>
    UnwrittenGrowth(const UnwrittenGrowth<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(unwritten_growth::allocateBytes(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) noexcept { unwritten_growth::freeBytes(block, n * sizeof(T)); }
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T, typename U>
bool operator==(const UnwrittenGrowth<T>&, const UnwrittenGrowth<U>&) noexcept {
    return true;
}
template <typename T, typename U>
bool operator!=(const UnwrittenGrowth<T>&, const UnwrittenGrowth<U>&) noexcept {
    return false;
}

template <typename T>
using UnwrittenVector = std::vector<T, UnwrittenGrowth<T>>;
