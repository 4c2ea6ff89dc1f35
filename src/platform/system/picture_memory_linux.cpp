/*
 * Small requests go to malloc; large ones go to an anonymous mapping trimmed to a kLargePageBytes
 * boundary and advised for huge pages. Free must get the same byte count, because that count
 * decides between free and munmap and sets the length unmapped.
 */
#include "platform/system/picture_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace platform {

namespace {

uintptr_t RoundUp(uintptr_t value, uintptr_t step) {
    return (value + step - 1) / step * step;
}

}  // namespace

void* AllocatePictureMemory(size_t bytes) {
    if (bytes < kLargePageBytes) return std::malloc(bytes);
    // Keeps the rounded size plus the extra page from wrapping round.
    if (bytes > SIZE_MAX - 2 * kLargePageBytes) return nullptr;
    const size_t size = RoundUp(bytes, kLargePageBytes);
    // One page's worth more, to slide to the boundary; the rest goes back.
    void* mapped = mmap(nullptr, size + kLargePageBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    // For 3 MiB asked, size is 4 MiB and 6 MiB is mapped. If the mapping starts 1 MiB past a
    // boundary, 1 MiB is cut in front and 1 MiB behind, leaving 4 MiB aligned.
    const uintptr_t aligned = RoundUp(start, kLargePageBytes);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + size + kLargePageBytes;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - aligned - size);
    // Advice only: where refused, small pages serve.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreePictureMemory(void* block, size_t bytes) {
    if (!block) return;
    if (bytes < kLargePageBytes) {
        std::free(block);
        return;
    }
    munmap(block, RoundUp(bytes, kLargePageBytes));
}

}  // namespace platform
