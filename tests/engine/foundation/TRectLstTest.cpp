#include "foundation/TRectLst.h"

#include "RectListReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <tuple>
#include <vector>

namespace {

using Rect = std::tuple<int, int, int, int, unsigned>;

std::set<Rect> Items(TRectLst& list) {
    std::set<Rect> out;
    for (TListNode* n = list.Head(); n; n = n->next) {
        auto* r = static_cast<TRectItem*>(n->item);
        out.insert({r->left, r->top, r->right, r->bottom, r->tag});
    }
    return out;
}

TEST(RectList, AddingSplitsAroundWhatIsListed) {
    TRectLst list;
    list.AddRect({0, 0, 10, 10}, 1);
    list.AddRect({0, 0, 10, 10}, 1);
    EXPECT_EQ(Items(list), (std::set<Rect>{{0, 0, 10, 10, 1}}));
    list.AddRect({5, 5, 15, 15}, 1);
    EXPECT_EQ(Items(list),
              (std::set<Rect>{{0, 0, 10, 10, 1}, {10, 5, 15, 10, 1}, {5, 10, 15, 15, 1}}));
    list.AddRect({3, 3, 3, 9}, 1); // empty
    list.AddRect({3, 9, 8, 2}, 1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(RectList, SameTagNeighboursMerge) {
    TRectLst same, other;
    same.AddRect({0, 0, 10, 10}, 1);
    same.AddRect({0, 10, 10, 20}, 1);
    EXPECT_EQ(Items(same), (std::set<Rect>{{0, 0, 10, 20, 1}}));
    other.AddRect({0, 0, 10, 10}, 1);
    other.AddRect({0, 10, 10, 20}, 2);
    EXPECT_EQ(other.Count(), 2);
    other.AddRect({2, 2, 4, 4}, 2); // inside an item of another tag: nothing
    EXPECT_EQ(other.Count(), 2);
}

TEST(RectList, CoveringRectangleReplacesWhatItContains) {
    TRectLst list;
    list.AddRect({2, 2, 4, 4}, 1);
    list.AddRect({6, 2, 8, 4}, 1);
    list.AddRect({0, 4, 10, 8}, 1);
    list.AddRect({0, 0, 10, 4}, 1); // covers the first two, merges with the third
    EXPECT_EQ(Items(list), (std::set<Rect>{{0, 0, 10, 8, 1}}));
}

TEST(RectList, SubtractCutsOnlyItsOwnTag) {
    TRectLst list;
    list.AddRect({0, 0, 10, 10}, 1);
    list.SubtractRect({2, 2, 4, 4}, 2);
    EXPECT_EQ(list.Count(), 1);
    list.SubtractRect({2, 2, 4, 4}, 1);
    EXPECT_EQ(
        Items(list),
        (std::set<Rect>{{0, 0, 10, 2, 1}, {0, 2, 2, 4, 1}, {4, 2, 10, 4, 1}, {0, 4, 10, 10, 1}}));
    list.SubtractRect({0, 0, 0, 5}, 1); // empty
    EXPECT_EQ(list.Count(), 4);
}

TEST(RectList, FindRectWalksOverlappingItemsOfOneTag) {
    TRectLst list;
    list.AddRect({0, 0, 10, 10}, 1);
    list.AddRect({20, 0, 30, 10}, 1);
    list.AddRect({40, 0, 50, 10}, 2);
    list.AddRect({0, 50, 10, 60}, 1);
    list.Rewind();
    std::set<int> lefts;
    while (TRectItem* r = list.FindRect(5, 5, 45, 8, 1))
        lefts.insert(r->left);
    EXPECT_EQ(lefts, (std::set<int>{0, 20}));

    TRectLst copy;
    copy.AddList(&list);
    copy.AddList(nullptr);
    EXPECT_EQ(Items(copy), Items(list));
}

// Random adds and subtractions against a per-pixel reference.
void CheckDisjoint(TRectLst& list) {
    std::vector<TRectItem*> items;
    for (TListNode* n = list.Head(); n; n = n->next)
        items.push_back(static_cast<TRectItem*>(n->item));
    for (size_t i = 0; i < items.size(); ++i) {
        ASSERT_LT(items[i]->left, items[i]->right);
        ASSERT_LT(items[i]->top, items[i]->bottom);
        for (size_t j = i + 1; j < items.size(); ++j) {
            const TRectItem& a = *items[i];
            const TRectItem& b = *items[j];
            bool overlap =
                a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
            ASSERT_FALSE(overlap);
        }
    }
}

TEST(RectList, RandomSequencesStayDisjointAndCoverTheReferenceArea) {
    constexpr int kSize = 48;
    std::mt19937 rng(20261209);
    std::uniform_int_distribution<int> coord(-4, kSize + 4);
    for (int round = 0; round < 40; ++round) {
        TRectLst list;
        std::vector<int> ref(kSize * kSize + 1, 0);
        for (int step = 0; step < 60; ++step) {
            int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
            l = std::clamp(l, 0, kSize), r = std::clamp(r, 0, kSize);
            t = std::clamp(t, 0, kSize), b = std::clamp(b, 0, kSize);
            bool add = rng() % 3 != 0;
            if (add)
                list.AddRect({l, t, r, b}, 7);
            else
                list.SubtractRect({l, t, r, b}, 7);
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x)
                    ref[y * kSize + x] = add ? 1 : 0;
            CheckDisjoint(list);
            std::vector<int> got(kSize * kSize + 1, 0);
            for (TListNode* n = list.Head(); n; n = n->next) {
                auto* item = static_cast<TRectItem*>(n->item);
                for (int y = item->top; y < item->bottom; ++y)
                    for (int x = item->left; x < item->right; ++x)
                        got[y * kSize + x] = 1;
            }
            ASSERT_EQ(got, ref) << "round " << round << " step " << step;
        }
    }
}

TEST(RectList, MixedTagsNeverOverlapAndAddingAlwaysCovers) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 40);
    TRectLst list;
    for (int step = 0; step < 400; ++step) {
        int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
        unsigned tag = 1 + rng() % 3;
        if (rng() % 4 == 0) {
            list.SubtractRect({l, t, r, b}, tag);
        } else {
            list.AddRect({l, t, r, b}, tag);
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x) {
                    bool covered = false;
                    for (TListNode* n = list.Head(); n && !covered; n = n->next) {
                        auto* i = static_cast<TRectItem*>(n->item);
                        covered = x >= i->left && x < i->right && y >= i->top && y < i->bottom;
                    }
                    ASSERT_TRUE(covered);
                }
        }
        CheckDisjoint(list);
    }
}

// Random rectangles of every kind the list meets: on a coarse lattice (so
// edges touch and neighbours merge), tiny, large, empty or inverted, and now
// and then one that spans the whole coordinate range.
TRectArea RandomArea(std::mt19937& rng) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int kind = pick(0, 399);
    if (kind == 0) return {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
    if (kind <= 2) return {pick(-50, 50), INT_MIN / 2, pick(100, 200), INT_MAX / 2};
    if (kind <= 10)
        return {pick(0, 600), pick(0, 600), pick(0, 600), pick(0, 600)}; // often inverted
    if (kind <= 16) {
        const int l = pick(-40, 500), t = pick(-40, 500);
        return {l, t, l + pick(200, 700), t + pick(200, 700)};
    }
    if (pick(0, 2) == 0) { // tiny
        const int l = pick(-8, 640), t = pick(-8, 640);
        return {l, t, l + pick(1, 4), t + pick(1, 4)};
    }
    const int l = 8 * pick(-4, 76), t = 8 * pick(-4, 76);
    return {l, t, l + 8 * pick(1, 12), t + 8 * pick(1, 8)};
}

// Thousands of steps of every kind, on lists from empty to several hundred
// items, against the plain walk: the same items in the same order after each.
TEST(RectList, IndexedListMatchesThePlainWalkStepByStep) {
    using testsupport::RectStep;
    // Weights of the steps, in RectStep order.
    const int weights[] = {600, 150, 80, 20, 3, 20, 10, 50, 30};
    std::discrete_distribution<int> stepOf(std::begin(weights), std::end(weights));
    for (uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 rng(seed);
        testsupport::RectListPair pair;
        int longest = 0;
        for (int step = 0; step < 3000; ++step) {
            const auto kind = RectStep(stepOf(rng));
            const TRectArea r = RandomArea(rng);
            const uint32_t tag = rng() % 3;
            pair.Apply(kind, r, tag, rng());
            longest = std::max(longest, pair.Ours().Count());
            const std::string difference = pair.Difference();
            ASSERT_EQ(difference, "")
                << "seed " << seed << " step " << step << " kind " << int(kind) << " rect "
                << r.left << "," << r.top << "," << r.right << "," << r.bottom << " tag " << tag
                << " items " << pair.Ours().Count();
        }
        EXPECT_GT(longest, 150) << "seed " << seed; // the grid was in use
    }
}

// A frame adds mostly what the rectangle added last already holds: adds
// inside the head item (whole, a corner, a strip), of any tag, with the list
// short and long, with inverted heads put in through TList, and with the
// iteration moved between them, leave the same list and iteration as a walk.
TEST(RectList, AddsInsideTheHeadMatchThePlainWalk) {
    using testsupport::RectStep;
    for (uint32_t seed : {11u, 12u, 13u}) {
        std::mt19937 rng(seed);
        testsupport::RectListPair pair;
        for (int step = 0; step < 2000; ++step) {
            const uint32_t tag = rng() % 3;
            TListNode* head = pair.Ours().Head();
            const int kind = int(rng() % 10);
            if (head && kind < 5) {
                const auto* h = static_cast<const TRectItem*>(head->item);
                // Wide: a head may span the whole range, or be inverted.
                const int64_t w = std::max<int64_t>(1, int64_t(h->right) - h->left);
                const int64_t t = std::max<int64_t>(1, int64_t(h->bottom) - h->top);
                auto clamp = [](int64_t v) {
                    return int32_t(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
                };
                const int64_t l = h->left + int64_t(rng() % uint64_t(w));
                const int64_t top = h->top + int64_t(rng() % uint64_t(t));
                const TRectArea inside[] = {
                    {h->left, h->top, h->right, h->bottom},
                    {clamp(l), clamp(top), clamp(l + 1), clamp(top + 1)},
                    {clamp(l), h->top, h->right, h->bottom},
                    {h->left, clamp(top), h->right, clamp(top + 1 + int64_t(rng() % 3))}};
                pair.Apply(RectStep::kAdd, inside[rng() % 4], tag, 0);
            } else if (kind == 5) {
                pair.Apply(RectStep::kDirectInsert, RandomArea(rng), tag, 0);
            } else if (kind == 6) {
                pair.Apply(RectStep::kFind, RandomArea(rng), tag, 0);
            } else if (kind == 7 && rng() % 8 == 0) {
                pair.Apply(RectStep::kDeleteAll, {}, 0, 0);
            } else {
                pair.Apply(RectStep::kAdd, RandomArea(rng), tag, 0);
            }
            ASSERT_EQ(pair.Difference(), "") << "seed " << seed << " step " << step;
        }
    }
}

// Steps on a locked list would free items the list still holds: it refuses
// them, and works again once unlocked.
TEST(RectList, ALockedListIsLeftAsItIs) {
    TRectLst list;
    list.AddRect({0, 0, 10, 10}, 1);
    list.AddRect({20, 0, 30, 10}, 1);
    const std::set<Rect> before = Items(list);
    TListIter saved;
    list.PushIter(saved);
    list.AddRect({0, 0, 40, 40}, 1);     // would replace both
    list.AddRect({10, 0, 20, 10}, 1);    // would merge all three
    list.SubtractRect({5, 5, 25, 8}, 1); // would cut both
    EXPECT_EQ(Items(list), before);
    list.PopIter(saved);
    list.AddRect({10, 0, 20, 10}, 1);
    EXPECT_EQ(Items(list), (std::set<Rect>{{0, 0, 30, 10, 1}}));
}

// No memory for a node: the new rectangle is left out, its item freed (the
// leak checker sees it), and what was listed stays.
void* NoListNodes(size_t size) {
    return size == sizeof(TListNode) ? nullptr : std::malloc(size);
}

TEST(RectList, ARectangleWithoutANodeIsLeftOutAndFreed) {
    TRectLst list;
    list.AddRect({0, 0, 10, 10}, 1);
    EngineSetHeapForTests(NoListNodes);
    list.AddRect({20, 0, 30, 10}, 2);
    EngineSetHeapForTests(nullptr);
    EXPECT_EQ(Items(list), (std::set<Rect>{{0, 0, 10, 10, 1}}));
    list.AddRect({20, 0, 30, 10}, 2);
    EXPECT_EQ(Items(list), (std::set<Rect>{{0, 0, 10, 10, 1}, {20, 0, 30, 10, 2}}));
}

} // namespace
