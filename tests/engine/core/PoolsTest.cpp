/*
 * Tests three storage helpers by themselves, with no world running. BlockPool hands out blocks by
 * size class from a region it is given, InlineFunction holds a callable and moves it about, and
 * SlotList tells its items where they sit. The checks cover what users lean on: blocks that come
 * back are reused, captured state is destroyed once, and indices stay right after a removal.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/InlineFunction.h"
#include "engine/core/Log.h"
#include "engine/core/SlotList.h"

namespace {

using eng::BlockPool;

bool Aligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % BlockPool::kAlign == 0;
}

TEST(BlockPoolTest, EverySizeLandsInAnAlignedClassThatHoldsItWithLittleWaste) {
    size_t last = 0;
    for (size_t cls = 0; cls < BlockPool::kClasses; ++cls) {
        const size_t bytes = BlockPool::ClassBytes(cls);
        EXPECT_GT(bytes, last) << cls;
        EXPECT_EQ(bytes % BlockPool::kAlign, 0u) << cls;
        EXPECT_EQ(BlockPool::ClassOf(bytes), cls) << bytes;
        // Both ends of the range are tried, last + 1 and bytes, so neighbouring classes leave no
        // gap and do not overlap.
        EXPECT_EQ(BlockPool::ClassOf(last + 1), cls) << last + 1;
        last = bytes;
    }
    EXPECT_EQ(last, BlockPool::kMaxBlock);
    for (size_t n : {size_t{1}, size_t{17}, size_t{257}, size_t{16400}, size_t{100000}}) {
        const size_t got = BlockPool::ClassBytes(BlockPool::ClassOf(n));
        EXPECT_GE(got, n);
        // Small sizes may lose up to 15 bytes to rounding, larger ones up to a quarter: 17 may get
        // 32 at most, 257 at most 321.
        EXPECT_LE(got, n < 256 ? n + 15 : n + n / 4) << n;
    }
}

TEST(BlockPoolTest, AGivenBackBlockServesTheNextRequestOfItsSizeWithoutCarvingMore) {
    alignas(BlockPool::kAlign) std::byte region[4096];
    BlockPool pool("test", region, sizeof region);
    void* a = pool.Take(100);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Aligned(a));
    EXPECT_GE(static_cast<std::byte*>(a), region);
    EXPECT_LT(static_cast<std::byte*>(a), region + sizeof region);
    const size_t carved = pool.carved();
    pool.Give(a, 100);
    EXPECT_EQ(pool.Take(97), a);  // same class
    EXPECT_EQ(pool.carved(), carved);
    void* other = pool.Take(300);  // another class: carved anew
    EXPECT_NE(other, a);
    EXPECT_GT(pool.carved(), carved);
}

TEST(BlockPoolTest, AUsedUpRegionSaysSoOnceAndFallsBackToTheHeap) {
    std::vector<std::string> warnings;
    eng::Log::SetSink([&](eng::LogLevel level, const std::string& m) {
        if (level == eng::LogLevel::Warning) warnings.push_back(m);
    });
    // 256 bytes have room for one block of 200 but not for two, so the second and third requests
    // must come from the heap.
    alignas(BlockPool::kAlign) std::byte region[256];
    BlockPool pool("tiny", region, sizeof region);
    void* inRegion = pool.Take(200);
    void* spilled = pool.Take(200);
    void* spilledToo = pool.Take(200);
    // The sink refers to the local warnings. It is taken out before the first ASSERT, which may
    // leave the test early.
    eng::Log::SetSink({});
    ASSERT_NE(spilled, nullptr);
    ASSERT_NE(spilledToo, nullptr);
    EXPECT_TRUE(Aligned(spilled));
    EXPECT_TRUE(pool.spilled());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("tiny"), std::string::npos);
    // Heap blocks are kept for their size like the others.
    pool.Give(spilled, 200);
    EXPECT_EQ(pool.Take(200), spilled);
    pool.Give(inRegion, 200);
    // Above kMaxBlock there is no class, and the pool returns null instead of turning to the heap.
    EXPECT_EQ(pool.Take(BlockPool::kMaxBlock + 1), nullptr);
    // The test holds both heap blocks at this point and frees them itself; inRegion is part of the
    // array and must not be freed.
    std::free(spilled);
    std::free(spilledToo);
}

TEST(InlineFunctionTest, CallsItsCallableAndDestroysWhatItHoldsOnceWhereverItWasMoved) {
    // The use count serves as a probe: one for held itself and one for each live copy in a
    // capture. It must stay at 2 through the moves and be 1 at the end; a missed destruction would
    // leave it higher.
    auto held = std::make_shared<int>(41);
    using Fn = eng::InlineFunction<int(int), 48>;
    {
        Fn f([held](int add) { return *held + add; });
        EXPECT_TRUE(f);
        EXPECT_EQ(f(1), 42);
        EXPECT_EQ(held.use_count(), 2);
        Fn g(std::move(f));
        EXPECT_FALSE(f);  // NOLINT: moved-from is empty by contract
        EXPECT_EQ(g(2), 43);
        EXPECT_EQ(held.use_count(), 2);
        Fn h([](int add) { return add; });
        h = std::move(g);
        EXPECT_EQ(h(0), 41);
        EXPECT_EQ(held.use_count(), 2);
        std::vector<Fn> list;
        list.reserve(1);
        list.push_back(std::move(h));
        list.emplace_back([](int) { return 0; });  // grows: the first is moved again
        EXPECT_EQ(list[0](0), 41);
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(Fn{});
}

TEST(SlotListTest, LeavingMovesTheLastIntoTheGapAndEveryItemStillKnowsItsPlace) {
    struct Item {
        int id;
        // The item carries its own index, so removing it needs no search; kNone means it is in no
        // list.
        std::size_t slot = eng::SlotList<Item>::kNone;
    };
    eng::SlotList<Item> list;
    Item a{1}, b{2}, c{3}, d{4};
    for (Item* i : {&a, &b, &c, &d}) list.Add(i, i->slot);
    list.Add(&b, b.slot);  // already in: once only
    ASSERT_EQ(list.size(), 4u);

    // From a b c d, removing b gives a d c, removing d gives a c, and removing a leaves c at 0.
    // The slot of the item that was moved has to be rewritten each time.
    list.Remove(b.slot);
    EXPECT_EQ(b.slot, eng::SlotList<Item>::kNone);
    list.Remove(b.slot);  // not in: nothing
    list.Remove(d.slot);  // the last one
    list.Remove(a.slot);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list.items()[0], &c);
    EXPECT_EQ(c.slot, 0u);
    list.Add(&a, a.slot);
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list.items()[i]->slot, i);
}

}  // namespace
