#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Memory.h"

namespace memory_test {

// The pages given ahead are only mapped: whatever a writer put there meanwhile stays, whichever
// of the two reached a page first.
TEST(PagesAhead, LeavesEveryByteTheWriterWroteMeanwhile) {
    constexpr std::size_t kBytes = std::size_t{8} << 20;
    constexpr std::size_t kSecond = std::size_t{3} << 20;
    auto block = std::make_unique_for_overwrite<std::byte[]>(kBytes);
    auto second = std::make_unique_for_overwrite<std::byte[]>(kSecond);
    auto pattern = [](std::size_t i) { return static_cast<std::byte>((i * 131 + 7) & 0xFF); };
    {
        const platform::CPagesAhead pages(block.get(), kBytes, second.get(), kSecond);
        for (std::size_t i = 0; i < kBytes; ++i)
            block[i] = pattern(i);
        for (std::size_t i = 0; i < kSecond; ++i)
            second[i] = pattern(i + 1);
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < kBytes; ++i)
        wrong += block[i] != pattern(i) ? 1 : 0;
    for (std::size_t i = 0; i < kSecond; ++i)
        wrong += second[i] != pattern(i + 1) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
}

// Blocks of any size and place, none included, are taken as they are and left as they were.
TEST(PagesAhead, TakesAnyBlock) {
    std::vector<std::byte> small(4096, std::byte{5});
    struct Case {
        const char* what;
        void* block;
        std::size_t size;
    };
    const Case cases[] = {
        {"none", nullptr, 0},
        {"none with a size", nullptr, std::size_t{8} << 20},
        {"a small block", small.data(), small.size()},
        {"a block not on a page", small.data() + 3, small.size() - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::PopulatePages(c.block, c.size);
        const platform::CPagesAhead pages(c.block, c.size, c.block, c.size);
    }
    EXPECT_EQ(std::count(small.begin(), small.end(), std::byte{5}), 4096);
}

}  // namespace memory_test

namespace memory_test {

// A huge block starts on a huge page, holds whole ones, can be written end to end and is
// counted while it lives, whatever size it was asked for.
TEST(HugeBlock, StartsOnAHugePageAndIsCountedWhileItLives) {
    for (const std::size_t size : {std::size_t{1}, platform::kHugePageBytes, platform::kHugePageBytes + 1,
                                   3 * platform::kHugePageBytes}) {
        SCOPED_TRACE(size);
        const std::size_t whole =
            (size + platform::kHugePageBytes - 1) / platform::kHugePageBytes * platform::kHugePageBytes;
        const std::size_t before = platform::HugeBlockBytes();
        auto* block = static_cast<std::byte*>(platform::AllocateHugeBlock(size));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % platform::kHugePageBytes, 0u);
        EXPECT_EQ(platform::HugeBlockBytes(), before + whole);
        block[0] = std::byte{1};
        block[whole - 1] = std::byte{2};
        EXPECT_EQ(block[1], std::byte{0});
        platform::FreeHugeBlock(block, size);
        EXPECT_EQ(platform::HugeBlockBytes(), before);
    }
    platform::FreeHugeBlock(nullptr, 0);
}

}  // namespace memory_test
