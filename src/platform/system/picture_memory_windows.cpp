#include "platform/system/picture_memory.h"

#include <cstdlib>

namespace platform {

// Large pages on Windows need a privilege the show does not have.
void* AllocatePictureMemory(size_t bytes) {
    return std::malloc(bytes);
}

void FreePictureMemory(void* block, size_t) {
    std::free(block);
}

}  // namespace platform
