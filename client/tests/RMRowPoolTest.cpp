#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "client/RMRowPool.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace rmrowpool_test {

// Objects of a few sizes that take their memory as the view's rows and cells do.
template <size_t Size>
struct Thing {
    static void* operator new(std::size_t size) { return CRMRowPool::Allocate(size); }
    static void operator delete(void* thing, std::size_t size) noexcept { CRMRowPool::Free(thing, size); }
    std::uint64_t words[Size / 8] = {};
};
using Small = Thing<48>;
using Row = Thing<104>;
using Large = Thing<CRMRowPool::kLargestObject + 8>;

bool IsPoisoned([[maybe_unused]] const void* address) {
#if defined(__SANITIZE_ADDRESS__)
    return __asan_address_is_poisoned(address) != 0;
#else
    return false;
#endif
}

TEST(RMRowPoolTest, ObjectsOfAScopeLiveInItsPoolAndFreedSlotsServeTheNextOfTheirSize) {
    CRMRowPool pool;
    auto outside = std::make_unique<Small>();
    std::vector<std::unique_ptr<Small>> small;
    std::vector<std::unique_ptr<Row>> rows;
    std::unique_ptr<Large> large;
    {
        CRMRowPool::CScope scope(pool);
        for (int i = 0; i < 2000; ++i) {
            small.push_back(std::make_unique<Small>());
            rows.push_back(std::make_unique<Row>());
        }
        large = std::make_unique<Large>();
    }
    EXPECT_EQ(pool.GetLiveCount(), 4000u) << "the object before the scope and the large one are the heap's";
    EXPECT_GT(pool.GetBlockCount(), 1u);
    for (const auto& thing : small)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(thing.get()) % 8, 0u);
    auto afterScope = std::make_unique<Row>();
    EXPECT_EQ(pool.GetLiveCount(), 4000u);

    // A freed slot goes to the next object of its size, and only to one of its size.
    Small* freedSmall = small[700].get();
    Row* freedRow = rows[1500].get();
    small[700].reset();
    rows[1500].reset();
    EXPECT_EQ(pool.GetLiveCount(), 3998u);
    EXPECT_TRUE(IsPoisoned(freedRow->words + 1)) << "a freed row cannot be read";
    const size_t blocks = pool.GetBlockCount();
    {
        CRMRowPool::CScope scope(pool);
        rows[1500] = std::make_unique<Row>();
        small[700] = std::make_unique<Small>();
    }
    EXPECT_EQ(rows[1500].get(), freedRow);
    EXPECT_EQ(small[700].get(), freedSmall);
    EXPECT_FALSE(IsPoisoned(freedRow->words + 1));
    EXPECT_EQ(pool.GetBlockCount(), blocks);

    // Objects go back where they came from, wherever they are deleted.
    outside.reset();
    large.reset();
    afterScope.reset();
    EXPECT_EQ(pool.GetLiveCount(), 4000u);
}

TEST(RMRowPoolTest, TheLastObjectGoneTakesEveryBlockAndScopesNest) {
    CRMRowPool outer;
    CRMRowPool inner;
    std::vector<std::unique_ptr<Row>> rows;
    {
        CRMRowPool::CScope a(outer);
        rows.push_back(std::make_unique<Row>());
        {
            CRMRowPool::CScope b(inner);
            for (int i = 0; i < 500; ++i)
                rows.push_back(std::make_unique<Row>());
        }
        rows.push_back(std::make_unique<Row>());
    }
    EXPECT_EQ(outer.GetLiveCount(), 2u);
    EXPECT_EQ(inner.GetLiveCount(), 500u);
    // The inner pool's objects go one by one, as a view clears its rows; its last one takes the
    // blocks, whatever the other pool still holds.
    const size_t innerBlocks = inner.GetBlockCount();
    EXPECT_GT(innerBlocks, 1u);
    while (rows.size() > 3) {
        rows.erase(rows.begin() + 1);
        EXPECT_EQ(inner.GetBlockCount(), innerBlocks);
    }
    rows.erase(rows.begin() + 1);
    EXPECT_EQ(inner.GetLiveCount(), 0u);
    EXPECT_EQ(inner.GetBlockCount(), 0u) << "a pool with nothing left holds no memory";
    EXPECT_EQ(outer.GetBlockCount(), 1u);
    rows.clear();
    EXPECT_EQ(outer.GetBlockCount(), 0u);

    // An emptied pool starts again from a new block.
    {
        CRMRowPool::CScope scope(inner);
        rows.push_back(std::make_unique<Row>());
    }
    EXPECT_EQ(inner.GetLiveCount(), 1u);
    EXPECT_EQ(inner.GetBlockCount(), 1u);
    rows.clear();
    EXPECT_EQ(inner.GetBlockCount(), 0u);
}

// A row handed on outlives its view's pool: it is still read and deleted safely, and the last of
// them takes the blocks (the leak check finds any left).
TEST(RMRowPoolTest, ObjectsThatOutliveTheirPoolStayUsableAndGoWithTheirBlocks) {
    std::vector<std::unique_ptr<Row>> handedOn;
    {
        CRMRowPool pool;
        CRMRowPool::CScope scope(pool);
        for (std::uint64_t i = 0; i < 300; ++i) {
            handedOn.push_back(std::make_unique<Row>());
            handedOn.back()->words[0] = i;
        }
        auto kept = std::make_unique<Small>();
    }
    for (std::uint64_t i = 0; i < handedOn.size(); ++i)
        ASSERT_EQ(handedOn[i]->words[0], i);
    handedOn.erase(handedOn.begin(), handedOn.begin() + 150);
    EXPECT_EQ(handedOn.front()->words[0], 150u);
    handedOn.clear();
}

}  // namespace rmrowpool_test
