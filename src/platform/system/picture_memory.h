// Memory for pictures' pixels. A 1024 x 1024 picture is 4 MiB; taken fresh
// in pages of 4 KiB it costs a fault for each, which in a virtual machine
// can cost more than filling it. Blocks of kLargePageBytes and more are
// therefore taken straight from the system on a boundary of that size, and
// on Linux the system is asked to back them with pages of that size where
// it has them (transparent huge pages, "madvise" mode): one fault each. A
// block is given back to the system when freed. Smaller blocks, and every
// block on Windows, come from malloc. Thread-safe.
#pragma once

#include <cstddef>
#include <new>

namespace platform {

constexpr size_t kLargePageBytes = size_t{2} << 20;

// Null when the system refuses.
void* AllocatePictureMemory(size_t bytes);
// `bytes` as given to AllocatePictureMemory.
void FreePictureMemory(void* block, size_t bytes);

// For std::vector.
template <typename T>
struct PictureAllocator {
    using value_type = T;
    PictureAllocator() = default;
    template <typename U>
    PictureAllocator(const PictureAllocator<U>&) {}
    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = AllocatePictureMemory(count * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t count) { FreePictureMemory(block, count * sizeof(T)); }
    template <typename U>
    bool operator==(const PictureAllocator<U>&) const {
        return true;
    }
};

}  // namespace platform
