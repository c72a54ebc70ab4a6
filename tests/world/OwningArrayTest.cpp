#include "OwningArray.h"

#include "foundation/TDeleteQueue.h"
#include "foundation/TObject.h"
#include "foundation/TRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace {

// Notes its name in a shared log when it goes.
struct Item : TNamedObj {
    Item(std::string* log, char name) : log(log), name(name) {}
    ~Item() override { *log += name; }
    std::string* log;
    char name;
};

template <class Deleter>
bool AdoptItem(OwningArray<Item, Deleter>& items, std::string& log, char name) {
    auto item = std::make_unique<Item>(&log, name);
    return items.Adopt(item) && !item;
}

TEST(OwningArray, ErasedClearedAndLeftItemsGoReleasedOnesStay) {
    std::string log;
    std::unique_ptr<Item> kept;
    {
        OwningArray<Item> items;
        std::unique_ptr<Item> none;
        EXPECT_FALSE(items.Adopt(none));
        for (char name : std::string("abcde"))
            ASSERT_TRUE(AdoptItem(items, log, name));
        items.Erase(1);
        EXPECT_EQ(log, "b");
        kept.reset(items.Release(items.IndexOf(items[2]))); // d
        ASSERT_EQ(items.Count(), 3);
        EXPECT_EQ(std::string() + items[0]->name + items[1]->name + items[2]->name, "ace");
        EXPECT_EQ(items.IndexOf(kept.get()), -1);
        items.Clear();
        EXPECT_EQ(log, "bace");
        EXPECT_TRUE(items.IsEmpty());
        ASSERT_TRUE(AdoptItem(items, log, 'f'));
    }
    EXPECT_EQ(log, "bacef"); // the array's end took what it held
    kept.reset();
    EXPECT_EQ(log, "bacefd");
}

// Slots filled later (decoded on demand): an empty slot holds nothing to
// delete, a slot filled again lets its old item go at once.
TEST(OwningArray, EmptySlotsFilledLaterAndRefilled) {
    std::string log;
    {
        OwningArray<Item> slots;
        ASSERT_TRUE(slots.Reserve(3));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(slots.PushEmpty());
        EXPECT_EQ(slots[1], nullptr);
        slots.Put(1, std::make_unique<Item>(&log, 'a'));
        slots.Put(2, std::make_unique<Item>(&log, 'b'));
        EXPECT_EQ(slots[1]->name, 'a');
        slots.Put(1, std::make_unique<Item>(&log, 'c'));
        EXPECT_EQ(log, "a");
        slots.Put(2, std::unique_ptr<Item>()); // a failed fill empties the slot
        EXPECT_EQ(log, "ab");
        EXPECT_EQ(slots[2], nullptr);
        EXPECT_EQ(slots.Count(), 3);
    }
    EXPECT_EQ(log, "abc");
}

// The items' names, '0' for an empty slot.
std::string Names(const OwningArray<Item>& items) {
    std::string names;
    for (int32_t i = 0; i < items.Count(); ++i)
        names += items[i] ? items[i]->name : '0';
    return names;
}

// A reorder takes each item once: any other order (a short or long one, an
// item the array does not hold, an item twice) is refused and changes
// nothing, so every item still goes exactly once with the array.
TEST(OwningArray, ReorderTakesOnlyAnOrderOfEachItemOnce) {
    struct Case {
        const char* what;
        std::string order; // names; '?' an item of another array, '0' null
        bool taken;
    };
    const Case cases[] = {
        {"reversed", "cba", true},
        {"as it is", "abc", true},
        {"too short", "ab", false},
        {"too long", "abca", false},
        {"an item twice", "aab", false},
        {"an item twice at the end", "abb", false},
        {"an item of another array", "ab?", false},
        {"null", "a0c", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string log;
        Item stranger(&log, '?');
        {
            OwningArray<Item> items;
            for (char name : std::string("abc"))
                ASSERT_TRUE(AdoptItem(items, log, name));
            Item* byName[] = {items[0], items[1], items[2]};
            GrowArray<Item*> order;
            for (char name : c.order)
                ASSERT_TRUE(order.Push(name == '?'   ? &stranger
                                       : name == '0' ? nullptr
                                                     : byName[name - 'a']));
            EXPECT_EQ(items.Reorder(order), c.taken);
            EXPECT_EQ(Names(items), c.taken ? c.order : "abc");
        }
        std::string gone = log;
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, "abc"); // each once, none lost
        log.clear();
    }
}

// The same with a room's worth of items: a reversed order is taken, and one
// that holds a single item twice in place of another is refused wherever
// the two stand.
TEST(OwningArray, ReorderOfManyItemsFindsTheOneItemTwice) {
    constexpr int32_t kItems = 300;
    std::string log;
    OwningArray<Item> items;
    for (int32_t i = 0; i < kItems; ++i)
        ASSERT_TRUE(AdoptItem(items, log, char('a' + i % 26)));
    GrowArray<Item*> order;
    for (int32_t i = kItems - 1; i >= 0; --i)
        ASSERT_TRUE(order.Push(items[i]));
    const std::string before = Names(items);
    ASSERT_TRUE(items.Reorder(order));
    EXPECT_EQ(Names(items), std::string(before.rbegin(), before.rend()));
    for (const auto& [twice, lost] : {std::pair{0, kItems - 1}, {kItems - 1, 0}, {150, 151}}) {
        SCOPED_TRACE(std::to_string(twice) + " in place of " + std::to_string(lost));
        for (int32_t i = 0; i < kItems; ++i)
            order[i] = items[i];
        order[lost] = items[twice];
        const std::string held = Names(items);
        EXPECT_FALSE(items.Reorder(order));
        EXPECT_EQ(Names(items), held);
    }
}

void* NoHeap(size_t) {
    return nullptr;
}

// Empty slots are held like items: they may change places, with items or
// with each other, but an order that gives an item's place to another slot,
// or holds an item twice, is refused. The answer is the same when the heap
// has no block to spare for the check.
TEST(OwningArray, ReorderMovesEmptySlotsAndNeedsNoSpareMemory) {
    const struct {
        const char* order; // names; '?' an item of another array, '0' null
        bool taken;
    } cases[] = {
        {"a0b0", true},  {"ab00", true},  {"00ba", true},  {"0a0b", true},
        {"000a", false}, {"abb0", false}, {"a0?0", false}, {"a0b", false},
    };
    for (const bool starved : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.order) + (starved ? " without a spare block" : ""));
            std::string log;
            Item stranger(&log, '?');
            {
                OwningArray<Item> slots;
                ASSERT_TRUE(AdoptItem(slots, log, 'a') && slots.PushEmpty());
                ASSERT_TRUE(AdoptItem(slots, log, 'b') && slots.PushEmpty());
                GrowArray<Item*> order;
                for (char name : std::string(c.order))
                    ASSERT_TRUE(order.Push(name == '?'   ? &stranger
                                           : name == '0' ? nullptr
                                                         : slots[name == 'a' ? 0 : 2]));
                if (starved) EngineSetHeapForTests(&NoHeap);
                const bool taken = slots.Reorder(order);
                EngineSetHeapForTests(nullptr);
                EXPECT_EQ(taken, c.taken);
                EXPECT_EQ(Names(slots), taken ? c.order : "a0b0");
            }
            std::sort(log.begin(), log.end());
            EXPECT_EQ(log, "ab"); // each item once, none lost
        }
}

// An item of the deferred kind may be erased from inside its own handler: it
// lives on, and resolves, until the deletion queue is drained.
TEST(OwningArray, DeferredItemsLiveUntilTheQueueIsDrained) {
    std::string log;
    auto items = std::make_unique<OwningArray<Item, DeleteDeferred<Item>>>();
    ASSERT_TRUE(AdoptItem(*items, log, 'a'));
    ASSERT_TRUE(AdoptItem(*items, log, 'b'));
    const TRef<Item> a((*items)[0]), b((*items)[1]);
    items->Erase(0);
    items.reset();
    EXPECT_EQ(log, "");
    EXPECT_NE(a.Get(), nullptr);
    EXPECT_NE(b.Get(), nullptr);
    DrainDeleteLater();
    EXPECT_EQ(log, "ab");
    EXPECT_EQ(a.Get(), nullptr);
}

} // namespace
