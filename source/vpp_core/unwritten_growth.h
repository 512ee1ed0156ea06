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

// A new block; with a marker byte (below), every byte of it is the marker.
void* allocateBytes(std::size_t bytes);
void freeBytes(void* block, std::size_t bytes) noexcept;

// Storage taken unwritten (these blocks, and planes the plane pool hands out uncleared) must
// be written whole before anything reads it, and then what the memory held never shows.
// With a marker byte, such storage is filled with it, so that a reader that comes first
// reads a value no writer made and its result changes: every test of a stage or a whole
// run then checks that promise. The byte comes from PIPELINE_SIM_MARK_UNWRITTEN, read once
// at the first use: unset, empty or "0" for none (the storage is left as it is), anything
// else for kMarkerByte. A static initialiser linked into every test sets it, for the test
// and the programs it starts.
constexpr int kNoMarker = -1;
constexpr int kMarkerByte = 0x5A;  // 0x5A5A5A5A as a 32-bit sample, 0x5A5A as a 16-bit one
int markerByte();
// In place of the environment's choice: a byte 0..255, or kNoMarker (for tests that compare
// two markers, or storage as it was).
void setMarkerByte(int byte);
// Fills `bytes` bytes at `block` with the marker byte, if there is one.
void markUnwritten(void* block, std::size_t bytes);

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
