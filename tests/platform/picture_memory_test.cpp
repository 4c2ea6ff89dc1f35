#include "platform/system/picture_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using platform::kLargePageBytes;

// A block of a large page or more starts on such a page's boundary; every
// block can be written and read to its last byte and given back; a size no
// memory holds is refused.
TEST(PictureMemory, LargeBlocksStartOnALargePageAndAreWhole) {
    const size_t kSizes[] = {1,
                             4096,
                             kLargePageBytes - 1,
                             kLargePageBytes,
                             kLargePageBytes + 1,
                             (size_t{4} << 20) + 4096,
                             size_t{9} << 20};
    for (size_t bytes : kSizes) {
        SCOPED_TRACE(std::to_string(bytes) + " bytes");
        auto* block = static_cast<uint8_t*>(platform::AllocatePictureMemory(bytes));
        ASSERT_NE(block, nullptr);
        if (bytes >= kLargePageBytes) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % kLargePageBytes, 0u);
        }
        std::memset(block, 0x5a, bytes);
        EXPECT_EQ(block[0], 0x5a);
        EXPECT_EQ(block[bytes - 1], 0x5a);
        platform::FreePictureMemory(block, bytes);
    }
    EXPECT_EQ(platform::AllocatePictureMemory(SIZE_MAX - 100), nullptr);
    platform::FreePictureMemory(nullptr, kLargePageBytes);
}

}  // namespace
