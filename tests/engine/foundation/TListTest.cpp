/*
 * Tests TList, a list of untyped item pointers whose order comes from an optional compare callback
 * set with SetCompare. Rewind picks a direction (1 from the head, 0 from the tail) and Next walks
 * it, returning null at the end. PushIter saves the iterator and raises a lock count that makes
 * Insert, InsertFromEnd, Remove and Delete refuse, and PopIter restores both. TObjList adds
 * ownership: it deletes its TObject items when it is destroyed or asked to delete one.
 */
#include "foundation/TList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// key drives ByKey's ordering; name is the one letter Walk appends, so a walk's order reads as a
// short string.
struct Item {
    int key;
    char name;
};

// The first argument is the owner pointer given to SetCompare and goes unused; the key difference
// is negative, zero or positive, e.g. 5 against 3 gives 2.
int32_t ByKey(void*, void* a, void* b) {
    return static_cast<Item*>(a)->key - static_cast<Item*>(b)->key;
}

// Direction 1 walks head to tail and 0 tail to head, as the queue case shows with "abc" against
// "cba".
std::string Walk(TList& list, int direction = 1) {
    std::string out;
    list.Rewind(direction);
    while (void* p = list.Next())
        out += static_cast<Item*>(p)->name;
    return out;
}

TEST(List, EmptyListIteratesNothing) {
    TList list;
    EXPECT_EQ(list.Rewind(1), 0);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_TRUE(list.IsEmpty());
    // A null item is refused with 0 and the list stays empty.
    EXPECT_EQ(list.Insert(nullptr), 0);
}

// With no compare set every item ties, so Insert puts each new one before its equals (a stack) and
// InsertFromEnd after them (a queue).
TEST(List, BaseCompareMakesInsertAStackAndInsertFromEndAQueue) {
    Item a{0, 'a'}, b{0, 'b'}, c{0, 'c'};
    TList stack, queue;
    for (Item* i : {&a, &b, &c}) {
        EXPECT_EQ(stack.Insert(i), 1);
        EXPECT_EQ(queue.InsertFromEnd(i), 1);
    }
    EXPECT_EQ(Walk(stack), "cba");
    EXPECT_EQ(Walk(queue), "abc");
    EXPECT_EQ(Walk(queue, 0), "cba");
    EXPECT_EQ(queue.Count(), 3);
}

// With ByKey the 3 always sorts first; the two 5s split only by tie rule: Insert puts the later
// 'f' before 'F', InsertFromEnd after it.
TEST(List, TiesGoBeforeOrAfterTheirEquals) {
    Item five{5, 'F'}, three{3, 't'}, fiveB{5, 'f'};
    int owner = 0;
    TList front, back;
    front.SetCompare(&owner, ByKey);
    back.SetCompare(&owner, ByKey);
    for (Item* i : {&five, &three, &fiveB}) {
        front.Insert(i);
        back.InsertFromEnd(i);
    }
    EXPECT_EQ(Walk(front), "tfF");
    EXPECT_EQ(Walk(back), "tFf");
}

TEST(List, LockCountRefusesChangesWhileIterating) {
    Item a{1, 'a'}, b{2, 'b'}, c{3, 'c'};
    TList list;
    list.InsertFromEnd(&a);
    list.InsertFromEnd(&b);
    list.Rewind(1);
    EXPECT_EQ(list.Next(), &a);
    TListIter saved;
    // From here the lock count is raised: both inserts return 0 and Remove leaves the count at 2.
    list.PushIter(saved);
    EXPECT_EQ(list.Insert(&c), 0);
    EXPECT_EQ(list.InsertFromEnd(&c), 0);
    list.Remove(&a);
    EXPECT_EQ(list.Count(), 2);
    list.Rewind(0); // the protected code may iterate itself
    EXPECT_EQ(list.Next(), &b);
    // PopIter puts back the position saved after a, so Next gives b again despite the walk from
    // the tail in between.
    list.PopIter(saved);
    EXPECT_EQ(list.LockCount(), 0);
    EXPECT_EQ(list.Next(), &b); // back where it was
    EXPECT_EQ(list.InsertFromEnd(&c), 1);
    list.Remove(&a);
    EXPECT_EQ(Walk(list), "bc");
}

TEST(List, RemovalMovesTheIteratorOffTheNode) {
    Item a{1, 'a'}, b{2, 'b'}, c{3, 'c'};
    TList list;
    for (Item* i : {&a, &b, &c})
        list.InsertFromEnd(i);
    list.Rewind(1);
    list.Next();
    list.Next(); // iterator now on c, the tail
    // The removed node is the one the iterator rests on, so the iterator steps back to b before c
    // goes.
    list.Remove(&c);
    EXPECT_EQ(list.Next(), &b); // moved to the previous node
    list.Remove(&b);            // the item Next just returned
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(Walk(list), "a");
    list.Remove(&c); // not in the list: nothing
    EXPECT_EQ(list.Count(), 1);
}

TEST(List, SeekAndReposition) {
    Item a{1, 'a'}, b{2, 'b'}, c{3, 'c'}, stranger{0, 'x'};
    int owner = 0;
    TList list;
    list.SetCompare(&owner, ByKey);
    for (Item* i : {&a, &b, &c})
        list.Insert(i);
    list.Rewind(1);
    // Seek takes a zero-based index: 1 lands before b, 3 (the count) lands past the end, and 4 or
    // -1 is refused with 0.
    EXPECT_EQ(list.Seek(1), 1);
    EXPECT_EQ(list.Next(), &b);
    EXPECT_EQ(list.Seek(3), 1);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Seek(4), 0);
    EXPECT_EQ(list.Seek(-1), 0);

    // An item not in the list, or a direction other than 0 or 1, gives 0.
    EXPECT_EQ(list.Reposition(&stranger, 0), 0);
    EXPECT_EQ(list.Reposition(&a, 2), 0);
    EXPECT_EQ(list.Reposition(&b, 0), 0); // already in place
    c.key = 0;
    // With key 0, c now belongs at the head, but direction 1 searches only towards the tail, so
    // nothing moves; direction 0 moves it to the front.
    EXPECT_EQ(list.Reposition(&c, 1), 0); // only moves towards the tail
    EXPECT_EQ(list.Reposition(&c, 0), 1);
    EXPECT_EQ(Walk(list), "cab");
    c.key = 9;
    EXPECT_EQ(list.Reposition(&c, 1), 1);
    EXPECT_EQ(Walk(list), "abc");
}

// Each live instance adds one to the counter it points at and its destructor takes one away, so
// the counter shows how many survive.
struct Tracked : TObject {
    explicit Tracked(int* alive) : alive(alive) { ++*alive; }
    ~Tracked() override { --*alive; }
    int* alive;
};

// The same two objects go into both lists: the plain TList leaves them alive, and only TObjList's
// destruction frees them.
TEST(List, ObjListOwnsItsItemsAndListDoesNot) {
    int alive = 0;
    Tracked* kept[2] = {new Tracked(&alive), new Tracked(&alive)};
    {
        TList list;
        for (Tracked* t : kept)
            list.Insert(t);
    }
    EXPECT_EQ(alive, 2);
    {
        TObjList owned;
        for (Tracked* t : kept)
            owned.Insert(t);
    }
    EXPECT_EQ(alive, 0);
}

// Deleting through the list frees only what the list holds and can give up:
// an item it does not hold, or one a protected iteration keeps, stays alive.
TEST(List, ObjListDeletesOnlyAnItemItHoldsAndMayGiveUp) {
    // stranger lives on the stack and never enters the list, so the count ends at 1, not 0.
    int alive = 0;
    Tracked stranger(&alive);
    auto* held = new Tracked(&alive);
    TObjList owned;
    ASSERT_EQ(owned.Insert(held), 1);
    EXPECT_EQ(owned.Delete(nullptr), 0);
    EXPECT_EQ(owned.Delete(&stranger), 0);
    TListIter saved;
    owned.PushIter(saved);
    // While the lock is held, Delete refuses even an item the list holds, and it stays alive.
    EXPECT_EQ(owned.Delete(held), 0);
    owned.PopIter(saved);
    EXPECT_EQ(owned.Count(), 1);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(owned.Delete(held), 1);
    EXPECT_TRUE(owned.IsEmpty());
    EXPECT_EQ(alive, 1);
}

} // namespace
