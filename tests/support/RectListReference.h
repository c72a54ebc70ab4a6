// The reference for the rectangle list: the plain algorithm, where every add
// and subtract walks the whole list through its iterator. TRectLst keeps a
// grid beside its list to look only near the rectangle; the tests and the
// fuzzer run both on the same steps and require the same items, in the same
// order, with the iteration left at the same place.
#pragma once

#include "foundation/TRectLst.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// REFERENCE: the plain list, a walk per add and subtract. Not to be optimised.
class ReferenceRectLst : public TObjList {
public:
    void AddRect(const TRectArea& r, uint32_t tag) {
        if (Empty(r)) return;
        TList::Rewind(1);
        while (auto* item = static_cast<TRectItem*>(Next())) {
            if (!Overlap(*item, r)) continue;
            TRectArea area = AreaOf(*item);
            if (Contains(area, r)) return;
            if (Contains(r, area)) {
                Remove(item);
                delete item;
                continue;
            }
            TRectArea x = Intersection(r, area);
            if (x.top > r.top) AddRect({r.left, r.top, r.right, x.top}, tag);
            if (x.left > r.left) AddRect({r.left, x.top, x.left, x.bottom}, tag);
            if (x.right < r.right) AddRect({x.right, x.top, r.right, x.bottom}, tag);
            if (x.bottom < r.bottom) AddRect({r.left, x.bottom, r.right, r.bottom}, tag);
            return;
        }
        TRectArea n = r;
        TList::Rewind(1);
        while (auto* item = static_cast<TRectItem*>(Next())) {
            if (item->tag != tag) continue;
            bool merged = false;
            if (item->left == n.left && item->right == n.right) {
                if (item->top == n.bottom) {
                    n.bottom = item->bottom;
                    merged = true;
                } else if (item->bottom == n.top) {
                    n.top = item->top;
                    merged = true;
                }
            } else if (item->top == n.top && item->bottom == n.bottom) {
                if (item->right == n.left) {
                    n.left = item->left;
                    merged = true;
                } else if (item->left == n.right) {
                    n.right = item->right;
                    merged = true;
                }
            }
            if (merged) {
                Remove(item);
                delete item;
            }
        }
        auto* fresh = new TRectItem(n.left, n.top, n.right, n.bottom, tag);
        if (!Insert(fresh)) delete fresh;
    }

    void SubtractRect(const TRectArea& r, uint32_t tag) {
        if (Empty(r)) return;
        TList::Rewind(1);
        while (auto* item = static_cast<TRectItem*>(Next())) {
            if (item->tag != tag || !Overlap(*item, r)) continue;
            TRectArea i = AreaOf(*item);
            Remove(item);
            delete item;
            TRectArea x = Intersection(r, i);
            const TRectArea pieces[] = {{i.left, i.top, i.right, x.top},
                                        {i.left, x.top, x.left, x.bottom},
                                        {x.right, x.top, i.right, x.bottom},
                                        {i.left, x.bottom, i.right, i.bottom}};
            const bool wanted[] = {x.top > i.top, x.left > i.left, x.right < i.right,
                                   x.bottom < i.bottom};
            for (int k = 0; k < 4; ++k) {
                if (!wanted[k]) continue;
                const TRectArea& p = pieces[k];
                auto* piece = new TRectItem(p.left, p.top, p.right, p.bottom, tag);
                if (!Insert(piece)) delete piece;
            }
        }
    }

    void AddList(ReferenceRectLst* other) {
        if (!other || other == this) return;
        for (TListNode* n = other->Head(); n; n = n->next) {
            auto* item = static_cast<TRectItem*>(n->item);
            AddRect(AreaOf(*item), item->tag);
        }
    }

private:
    static bool Empty(const TRectArea& r) { return r.right <= r.left || r.bottom <= r.top; }
    static bool Overlap(const TRectItem& a, const TRectArea& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
    static bool Contains(const TRectArea& outer, const TRectArea& inner) {
        return inner.left >= outer.left && inner.left < outer.right && inner.top >= outer.top &&
               inner.top < outer.bottom && inner.right - 1 >= outer.left &&
               inner.right - 1 < outer.right && inner.bottom - 1 >= outer.top &&
               inner.bottom - 1 < outer.bottom;
    }
    static TRectArea AreaOf(const TRectItem& item) {
        return {item.left, item.top, item.right, item.bottom};
    }
    static TRectArea Intersection(const TRectArea& a, const TRectArea& b) {
        return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
    }
};

// The steps both lists take. `Direct` steps change the list through TList, as
// a caller may, behind the rectangle list's back.
enum class RectStep : uint8_t {
    kAdd,
    kSubtract,
    kAddToSecond, // builds the second list, handed over by kAddList
    kAddList,
    kDeleteAll,
    kDirectRemove, // TList::Remove of the item at `index`, then deleted
    kDirectInsert, // TObjList::Insert of an item, at the head
    kFind,         // FindRect from where the iteration stands
    kRewind,
    kCount
};

// Ours and the reference, each with a second list to add from.
class RectListPair {
public:
    void Apply(RectStep step, const TRectArea& r, uint32_t tag, uint32_t index) {
        switch (step) {
            case RectStep::kAdd:
                ours_.AddRect(r, tag);
                reference_.AddRect(r, tag);
                break;
            case RectStep::kSubtract:
                ours_.SubtractRect(r, tag);
                reference_.SubtractRect(r, tag);
                break;
            case RectStep::kAddToSecond:
                oursSecond_.AddRect(r, tag);
                referenceSecond_.AddRect(r, tag);
                break;
            case RectStep::kAddList:
                ours_.AddList(&oursSecond_);
                reference_.AddList(&referenceSecond_);
                break;
            case RectStep::kDeleteAll:
                ours_.DeleteAll();
                reference_.DeleteAll();
                break;
            case RectStep::kDirectRemove:
                if (ours_.Count() == 0) break;
                DirectRemove(ours_, index % uint32_t(ours_.Count()));
                DirectRemove(reference_, index % uint32_t(reference_.Count()));
                break;
            case RectStep::kDirectInsert:
                // An inverted item ending at the range's very bottom would
                // overflow the reference's arithmetic.
                if (r.right == INT32_MIN || r.bottom == INT32_MIN) break;
                static_cast<TObjList&>(ours_).Insert(
                    new TRectItem(r.left, r.top, r.right, r.bottom, tag));
                static_cast<TObjList&>(reference_)
                    .Insert(new TRectItem(r.left, r.top, r.right, r.bottom, tag));
                break;
            case RectStep::kFind:
                lastFound_ = PlaceOf(ours_, ours_.FindRect(r.left, r.top, r.right, r.bottom, tag));
                referenceFound_ = PlaceOf(reference_, FindIn(reference_, r, tag));
                break;
            case RectStep::kRewind:
                ours_.TList::Rewind(1);
                reference_.TList::Rewind(1);
                break;
            case RectStep::kCount: break;
        }
    }

    // Empty when both lists hold the same items in the same order and their
    // iterations stand at the same place; else what differs.
    std::string Difference() {
        std::string out = Compare("list", ours_, reference_);
        out += Compare("second list", oursSecond_, referenceSecond_);
        if (lastFound_ != referenceFound_) out += "FindRect returned different items. ";
        // Where the iteration stands: both take one step (as a caller would).
        const int ours = PlaceOf(ours_, ours_.TList::Next());
        const int reference = PlaceOf(reference_, reference_.TList::Next());
        if (ours != reference)
            out += "iteration at " + std::to_string(ours) + " instead of " +
                   std::to_string(reference) + ". ";
        return out;
    }

    TRectLst& Ours() { return ours_; }

private:
    static void DirectRemove(TObjList& list, uint32_t index) {
        TListNode* n = list.Head();
        for (uint32_t i = 0; i < index; ++i)
            n = n->next;
        auto* item = static_cast<TRectItem*>(n->item);
        list.TList::Remove(item);
        delete item;
    }

    // The reference's FindRect: the same walk, on its own iterator.
    static TRectItem* FindIn(ReferenceRectLst& list, const TRectArea& r, uint32_t tag) {
        while (auto* item = static_cast<TRectItem*>(list.TList::Next()))
            if (item->tag == tag && item->left < r.right && r.left < item->right &&
                item->top < r.bottom && r.top < item->bottom)
                return item;
        return nullptr;
    }

    static int PlaceOf(TList& list, void* item) {
        int at = 0;
        for (TListNode* n = list.Head(); n; n = n->next, ++at)
            if (n->item == item) return at;
        return -1;
    }

    static std::string Describe(const TRectItem& i) {
        return "{" + std::to_string(i.left) + ", " + std::to_string(i.top) + ", " +
               std::to_string(i.right) + ", " + std::to_string(i.bottom) + "; " +
               std::to_string(i.tag) + "}";
    }

    static std::string Compare(const char* name, TList& ours, TList& reference) {
        std::string out;
        TListNode* a = ours.Head();
        TListNode* b = reference.Head();
        for (int at = 0; a || b; ++at, a = a ? a->next : nullptr, b = b ? b->next : nullptr) {
            if (!a || !b)
                return std::string(name) + ": lengths differ at " + std::to_string(at) + ". ";
            auto* x = static_cast<TRectItem*>(a->item);
            auto* y = static_cast<TRectItem*>(b->item);
            if (x->left != y->left || x->top != y->top || x->right != y->right ||
                x->bottom != y->bottom || x->tag != y->tag)
                return std::string(name) + ": item " + std::to_string(at) +
                       " differs: " + Describe(*x) + " instead of " + Describe(*y) + ". ";
        }
        return out;
    }

    TRectLst ours_, oursSecond_;
    ReferenceRectLst reference_, referenceSecond_;
    int lastFound_ = -1, referenceFound_ = -1;
};

} // namespace testsupport
