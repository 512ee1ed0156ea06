// Vectors that grow without writing their new elements.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

// An allocator whose value-less construction writes nothing: a vector grows without
// touching its new elements. For work buffers that a parallel loop writes whole before
// anything reads them: the loop's threads then take the first touch of fresh pages
// (page faults and the kernel's zeroing) together, instead of one thread zeroing it all.
template <typename T>
struct UnwrittenGrowth : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnwrittenGrowth<U>;
    };
    UnwrittenGrowth() = default;
    template <typename U>
    UnwrittenGrowth(const UnwrittenGrowth<U>&) noexcept {}
    template <typename U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

template <typename T>
using UnwrittenVector = std::vector<T, UnwrittenGrowth<T>>;
