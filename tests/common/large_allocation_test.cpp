#include "common/large_allocation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Vantrel;

TEST(LargeAllocationTest, LargeBlocksAreAlignedToHugePagesAndUsable) {
    const std::size_t bytes = (std::size_t(64) << 20) + 12345;
    auto *block = static_cast<std::uint8_t *>(allocate_large(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t(2) << 20), 0u);
    std::memset(block, 0xA5, bytes);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    // A malloc-family block: realloc and free take it.
    block = static_cast<std::uint8_t *>(std::realloc(block, bytes + 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[bytes - 1], 0xA5);
    std::free(block);
}

TEST(LargeAllocationTest, SmallAndEmptyBlocksAreDistinct) {
    void *a = allocate_large(0), *b = allocate_large(0), *c = allocate_large(100);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(a, b);
    std::memset(c, 1, 100);
    std::free(a);
    std::free(b);
    std::free(c);
}
