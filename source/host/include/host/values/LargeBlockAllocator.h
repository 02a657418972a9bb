// An allocator for the host's big per-vertex arrays (tens of megabytes for a mesh of a million
// vertices). Two things make filling such an array much cheaper than with std::allocator:
//  - blocks of 4 MB and more are aligned to 2 MB and the kernel is asked to back them with huge pages,
//    so that first touching a fresh block costs a few page faults instead of one per 4 KB page (on a
//    virtual machine that is the difference between a few milliseconds and a few hundred);
//  - resize() leaves new elements of trivial types uninitialised instead of zeroing them, so the first
//    write to the memory is the real one, made by the (parallel) code that fills it. Users must write
//    an element before reading it.
#pragma once

#include <host/values/HostExport.h>

#include <maya/MTypes.h>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace host {

// Raw blocks for LargeBlockAllocator: huge-page backed from kLargeBlockBytes on.
HOST_EXPORT void* allocateLargeBlock(std::size_t bytes);
HOST_EXPORT void freeLargeBlock(void* block) noexcept;

template <typename T> class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() = default;
    template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(allocateLargeBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t) noexcept { freeLargeBlock(block); }

    // Value-initialisation without arguments becomes default-initialisation: no zeroing of trivial types.
    template <typename U> void construct(U* place) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const LargeBlockAllocator<U>&) const { return true; }
    template <typename U> bool operator!=(const LargeBlockAllocator<U>&) const { return false; }
};

template <typename T> using LargeVector = std::vector<T, LargeBlockAllocator<T>>;

} // namespace host
