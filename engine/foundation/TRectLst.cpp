#include "foundation/TRectLst.h"

#include "foundation/TError.h"

#include <algorithm>
#include <bit>
#include <new>

namespace {

const char kSource[] = "Source\\TRectLst";

// Below this many items a walk through the list beats keeping a grid.
constexpr int32_t kGridFrom = 32;

bool Empty(const TRectArea& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Overlap(const TRectArea& a, const TRectArea& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Wide arithmetic: an item put in through TList may be inverted, with its
// right edge at the very bottom of the range.
bool Contains(const TRectArea& outer, const TRectArea& inner) {
    const int64_t lastColumn = int64_t(inner.right) - 1, lastRow = int64_t(inner.bottom) - 1;
    return inner.left >= outer.left && inner.left < outer.right && inner.top >= outer.top &&
           inner.top < outer.bottom && lastColumn >= outer.left && lastColumn < outer.right &&
           lastRow >= outer.top && lastRow < outer.bottom;
}

TRectArea AreaOf(const TRectItem& item) {
    return {item.left, item.top, item.right, item.bottom};
}

TRectArea Intersection(const TRectArea& a, const TRectArea& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// Grows `n` by a neighbour that shares a whole edge with it.
bool MergeInto(TRectArea& n, const TRectItem& item) {
    if (item.left == n.left && item.right == n.right) {
        if (item.top == n.bottom) {
            n.bottom = item.bottom;
            return true;
        }
        if (item.bottom == n.top) {
            n.top = item.top;
            return true;
        }
        return false;
    }
    if (item.top == n.top && item.bottom == n.bottom) {
        if (item.right == n.left) {
            n.left = item.left;
            return true;
        }
        if (item.left == n.right) {
            n.right = item.right;
            return true;
        }
    }
    return false;
}

} // namespace

// Buckets of square cells, hashed so any coordinate fits: each item sits in
// every cell it covers. Items spanning many cells (or none: an inverted
// item put in through TList) go to a short list looked at every time.
class TRectLst::Grid {
public:
    // Empties the grid, with room for `slots` item-cell pairs.
    void Reset(size_t slots) {
        size_t buckets = 64;
        while (buckets < slots * 2 && buckets < (size_t(1) << 24))
            buckets *= 2;
        heads_.assign(buckets, -1);
        bucketShift_ = 64 - std::countr_zero(buckets);
        slots_.clear();
        free_ = -1;
        used_ = 0;
        wide_.clear();
    }

    // The item-cell pairs an item takes (0 when it is wide).
    static size_t SlotsFor(const TRectItem& item) {
        Cells c;
        if (!CellsOf(AreaOf(item), c) || c.Count() > kMostCells) return 0;
        return size_t(c.Count());
    }

    bool Crowded() const { return used_ > heads_.size() * 2; }

    void Add(TRectItem* item) {
        Cells c;
        if (!CellsOf(AreaOf(*item), c) || c.Count() > kMostCells) {
            wide_.push_back(item);
            return;
        }
        for (int64_t cy = c.y0; cy <= c.y1; ++cy)
            for (int64_t cx = c.x0; cx <= c.x1; ++cx)
                Link(cx, cy, *item);
    }

    void Remove(TRectItem* item) {
        Cells c;
        if (!CellsOf(AreaOf(*item), c) || c.Count() > kMostCells) {
            auto at = std::find(wide_.begin(), wide_.end(), item);
            if (at != wide_.end()) {
                *at = wide_.back();
                wide_.pop_back();
            }
            return;
        }
        for (int64_t cy = c.y0; cy <= c.y1; ++cy)
            for (int64_t cx = c.x0; cx <= c.x1; ++cx)
                Unlink(cx, cy, item);
    }

    // Appends the items overlapping `r` (of `tag` when given), each once and
    // in no order; false when `r` spans more cells than `walk` items, where a
    // walk through the list is cheaper.
    bool Overlapping(const TRectArea& r, const uint32_t* tag, int32_t walk,
                     std::vector<TRectItem*>& out) const {
        Cells c;
        if (!CellsOf(r, c) || c.Count() > std::max<int64_t>(walk, 1)) return false;
        for (int64_t cy = c.y0; cy <= c.y1; ++cy)
            for (int64_t cx = c.x0; cx <= c.x1; ++cx)
                for (int32_t s = heads_[Bucket(cx, cy)]; s >= 0; s = slots_[s].next) {
                    const Slot& slot = slots_[s];
                    if (!slot.In(cx, cy) || !Overlap(slot.area, r) || (tag && slot.tag != *tag))
                        continue;
                    // An item spanning several cells counts in the one that
                    // holds the top left corner of its overlap with r.
                    if (Cell(std::max(slot.area.left, r.left)) != cx ||
                        Cell(std::max(slot.area.top, r.top)) != cy)
                        continue;
                    out.push_back(slot.item);
                }
        for (TRectItem* item : wide_)
            if (Overlap(AreaOf(*item), r) && (!tag || item->tag == *tag)) out.push_back(item);
        return true;
    }

    // Appends every item of `tag` that could share a whole edge with `n`:
    // those covering the pixel just outside each of its corners where such a
    // neighbour starts, and the wide ones.
    void Around(const TRectArea& n, uint32_t tag, std::vector<TRectItem*>& out) const {
        const int64_t points[4][2] = {{n.left, n.bottom},
                                      {n.left, int64_t(n.top) - 1},
                                      {int64_t(n.left) - 1, n.top},
                                      {n.right, n.top}};
        for (const auto& p : points) {
            const int64_t cx = Cell(p[0]), cy = Cell(p[1]);
            for (int32_t s = heads_[Bucket(cx, cy)]; s >= 0; s = slots_[s].next) {
                const Slot& slot = slots_[s];
                if (slot.In(cx, cy) && slot.tag == tag && slot.area.left <= p[0] &&
                    p[0] < slot.area.right && slot.area.top <= p[1] && p[1] < slot.area.bottom)
                    out.push_back(slot.item);
            }
        }
        for (TRectItem* item : wide_)
            if (item->tag == tag) out.push_back(item);
    }

private:
    static constexpr int kShift = 5;          // 32-pixel cells
    static constexpr int64_t kMostCells = 64; // beyond, an item is wide

    struct Cells {
        int64_t x0, y0, x1, y1;
        int64_t Count() const { return (x1 - x0 + 1) * (y1 - y0 + 1); }
    };
    // One item in one cell. Cells sharing a bucket share its chain, so each
    // slot names its cell.
    struct Slot {
        TRectArea area;
        uint32_t tag;
        int32_t next;
        TRectItem* item;
        int32_t cx, cy; // a 32-bit coordinate's cell fits 32 bits
        bool In(int64_t x, int64_t y) const { return cx == x && cy == y; }
    };

    static int64_t Cell(int64_t v) { return v >> kShift; }

    static bool CellsOf(const TRectArea& r, Cells& c) {
        if (Empty(r)) return false;
        c = {Cell(r.left), Cell(r.top), Cell(int64_t(r.right) - 1), Cell(int64_t(r.bottom) - 1)};
        return true;
    }

    // Fibonacci hashing of the cell: the product's top bits.
    uint32_t Bucket(int64_t cx, int64_t cy) const {
        const uint64_t key = uint64_t(uint32_t(cx)) << 32 | uint32_t(cy);
        return uint32_t((key * 0x9E3779B97F4A7C15ull) >> bucketShift_);
    }

    void Link(int64_t cx, int64_t cy, TRectItem& item) {
        const uint32_t bucket = Bucket(cx, cy);
        int32_t s = free_;
        if (s >= 0) {
            free_ = slots_[s].next;
        } else {
            s = int32_t(slots_.size());
            slots_.push_back({});
        }
        slots_[s] = {AreaOf(item), item.tag, heads_[bucket], &item, int32_t(cx), int32_t(cy)};
        heads_[bucket] = s;
        ++used_;
    }

    void Unlink(int64_t cx, int64_t cy, const TRectItem* item) {
        for (int32_t* at = &heads_[Bucket(cx, cy)]; *at >= 0; at = &slots_[*at].next) {
            if (slots_[*at].item != item || !slots_[*at].In(cx, cy)) continue;
            const int32_t s = *at;
            *at = slots_[s].next;
            slots_[s].next = free_;
            free_ = s;
            --used_;
            return;
        }
    }

    std::vector<int32_t> heads_;
    int bucketShift_ = 64;
    std::vector<Slot> slots_;
    int32_t free_ = -1;
    size_t used_ = 0;
    std::vector<TRectItem*> wide_;
};

TRectLst::TRectLst() = default;
TRectLst::~TRectLst() = default;

// Brings the items' records and the grid in step with the list when it
// changed through TList (DeleteAll, Insert, Remove...).
void TRectLst::Sync() {
    if (Revision() != seenRevision_) Reindex();
}

void TRectLst::Reindex() {
    int64_t order = 0;
    for (TListNode* node = Head(); node; node = node->next) {
        auto* item = static_cast<TRectItem*>(node->item);
        item->node_ = node;
        item->order_ = order++;
    }
    headOrder_ = 0;
    seenRevision_ = Revision();
    if (IsEmpty()) gridRefused_ = false; // worth another try when it grows again
    gridInUse_ = false;
    if (Count() < kGridFrom || gridRefused_) return;
    if (!grid_) grid_ = std::make_unique<Grid>();
    size_t slots = 0;
    for (TListNode* node = Head(); node; node = node->next)
        slots += Grid::SlotsFor(*static_cast<TRectItem*>(node->item));
    grid_->Reset(slots);
    for (TListNode* node = Head(); node; node = node->next)
        grid_->Add(static_cast<TRectItem*>(node->item));
    gridInUse_ = true;
}

// Out of memory for the grid: the list goes on with plain walks, which
// allocate nothing but its items.
void TRectLst::LeaveGrid(int32_t line) {
    gridInUse_ = false;
    gridRefused_ = true;
    grid_.reset();
    TError::Raise(9, nullptr, nullptr, kSource, line);
}

// The items of `tag` (any tag when null) overlapping `r` into found_, in list
// order.
void TRectLst::CollectOverlapping(const TRectArea& r, const uint32_t* tag) {
    found_.clear();
    if (grid_->Overlapping(r, tag, Count(), found_)) {
        std::sort(found_.begin(), found_.end(),
                  [](const TRectItem* a, const TRectItem* b) { return a->order_ < b->order_; });
        return;
    }
    for (TListNode* node = Head(); node; node = node->next) {
        auto* item = static_cast<TRectItem*>(node->item);
        if (Overlap(AreaOf(*item), r) && (!tag || item->tag == *tag)) found_.push_back(item);
    }
}

// Walks the items overlapping r in list order, dropping those r covers, up to
// the first that covers r or overlaps it in part (null when none does).
TRectItem* TRectLst::FirstSplitter(const TRectArea& r) {
    if (gridInUse_) {
        CollectOverlapping(r, nullptr);
        for (TRectItem* item : found_) {
            const TRectArea area = AreaOf(*item);
            if (Contains(area, r) || !Contains(r, area)) return item;
            Drop(item);
        }
        return nullptr;
    }
    for (TListNode* node = Head(); node;) {
        auto* item = static_cast<TRectItem*>(node->item);
        node = node->next;
        const TRectArea area = AreaOf(*item);
        if (!Overlap(area, r)) continue;
        if (Contains(area, r) || !Contains(r, area)) return item;
        Drop(item);
    }
    return nullptr;
}

// The first item after `after` in list order that shares a whole edge with n.
TRectItem* TRectLst::NextNeighbour(const TRectArea& n, uint32_t tag, int64_t after) {
    found_.clear();
    grid_->Around(n, tag, found_);
    TRectItem* best = nullptr;
    for (TRectItem* item : found_) {
        if (item->order_ <= after || (best && item->order_ >= best->order_)) continue;
        TRectArea grown = n;
        if (MergeInto(grown, *item)) best = item;
    }
    return best;
}

// One pass in list order, merging with same-tag neighbours that share a whole
// edge with the growing rectangle: a merge can make a later item a neighbour,
// never an earlier one.
TRectArea TRectLst::MergeNeighbours(TRectArea n, uint32_t tag) {
    if (gridInUse_) {
        int64_t after = INT64_MIN;
        while (TRectItem* item = NextNeighbour(n, tag, after)) {
            after = item->order_;
            MergeInto(n, *item);
            Drop(item);
        }
        return n;
    }
    for (TListNode* node = Head(); node;) {
        auto* item = static_cast<TRectItem*>(node->item);
        node = node->next;
        if (item->tag == tag && MergeInto(n, *item)) Drop(item);
    }
    return n;
}

// A new item at the head of the list.
void TRectLst::Place(const TRectArea& area, uint32_t tag, int32_t line) {
    std::unique_ptr<TRectItem> made(
        new TRectItem(area.left, area.top, area.right, area.bottom, tag));
    if (!made) {
        TError::Raise(9, nullptr, nullptr, kSource, line);
        return;
    }
    TListNode* node = InsertNode(made.get());
    if (!node) return;                 // no node for it: it goes with `made`
    TRectItem* fresh = made.release(); // the list's from here
    fresh->node_ = node;
    fresh->order_ = --headOrder_;
    seenRevision_ = Revision();
    // Anywhere but at the head (a compare set on the list), all are renumbered.
    if (node->prev || (gridInUse_ ? grid_->Crowded() : Count() >= kGridFrom && !gridRefused_))
        Reindex();
    else if (gridInUse_)
        grid_->Add(fresh);
}

// Every item is the list's own (Place made it): taken out of the grid and the
// list, it is freed on the way out. Nothing here throws, so an item is never
// freed while still listed.
void TRectLst::Drop(TRectItem* item) noexcept {
    const std::unique_ptr<TRectItem> owned(item);
    if (gridInUse_) grid_->Remove(item);
    RemoveNode(item->node_);
    seenRevision_ = Revision();
}

void TRectLst::AddRect(const TRectArea& r, uint32_t tag) {
    if (Empty(r) || LockCount() != 0) return;
    // Most of a frame's requests fall inside the rectangle added last: the
    // head is the first item a walk meets, so it stops there as AddPiece would.
    if (TListNode* head = Head();
        head && Contains(AreaOf(*static_cast<TRectItem*>(head->item)), r)) {
        SetIterator(head->next, 1);
        return;
    }
    try {
        Sync();
        AddPiece(r, tag);
    } catch (const std::bad_alloc&) {
        LeaveGrid(165);
        AddPiece(r, tag); // adding again what is partly added covers the same
    }
}

void TRectLst::AddPiece(const TRectArea& r, uint32_t tag) {
    if (Empty(r)) return;
    if (TRectItem* item = FirstSplitter(r)) {
        // A walk would stop just past it.
        SetIterator(item->node_->next, 1);
        const TRectArea area = AreaOf(*item);
        if (Contains(area, r)) return; // already covered, whatever its tag
        // Partial overlap: add the parts of r around the intersection, which
        // stays covered by the item (and keeps its tag).
        const TRectArea x = Intersection(r, area);
        if (x.top > r.top) AddPiece({r.left, r.top, r.right, x.top}, tag);
        if (x.left > r.left) AddPiece({r.left, x.top, x.left, x.bottom}, tag);
        if (x.right < r.right) AddPiece({x.right, x.top, r.right, x.bottom}, tag);
        if (x.bottom < r.bottom) AddPiece({r.left, x.bottom, r.right, r.bottom}, tag);
        return;
    }
    const TRectArea n = MergeNeighbours(r, tag);
    SetIterator(nullptr, 1);
    Place(n, tag, 165);
}

void TRectLst::SubtractRect(const TRectArea& r, uint32_t tag) {
    if (Empty(r) || LockCount() != 0) return;
    try {
        Sync();
        if (gridInUse_) {
            CollectOverlapping(r, &tag);
            for (TRectItem* item : found_)
                Cut(item, r);
            SetIterator(nullptr, 1);
            return;
        }
    } catch (const std::bad_alloc&) {
        LeaveGrid(207); // cutting again what is partly cut leaves the same
    }
    for (TListNode* node = Head(); node;) {
        auto* item = static_cast<TRectItem*>(node->item);
        node = node->next;
        if (item->tag == tag && Overlap(AreaOf(*item), r)) Cut(item, r);
    }
    SetIterator(nullptr, 1);
}

// Replaces the item by its parts outside r, put at the head: behind a walk
// from the head, and outside r.
void TRectLst::Cut(TRectItem* item, const TRectArea& r) {
    const TRectArea i = AreaOf(*item);
    const uint32_t tag = item->tag;
    const TRectArea x = Intersection(r, i);
    Drop(item);
    struct Piece {
        bool wanted;
        TRectArea area;
        int32_t line;
    } pieces[] = {
        {x.top > i.top, {i.left, i.top, i.right, x.top}, 207},
        {x.left > i.left, {i.left, x.top, x.left, x.bottom}, 220},
        {x.right < i.right, {x.right, x.top, i.right, x.bottom}, 233},
        {x.bottom < i.bottom, {i.left, x.bottom, i.right, i.bottom}, 246},
    };
    for (const Piece& p : pieces)
        if (p.wanted) Place(p.area, tag, p.line);
}

TRectItem* TRectLst::FindRect(int32_t left, int32_t top, int32_t right, int32_t bottom,
                              uint32_t tag) {
    TRectArea r{left, top, right, bottom};
    while (auto* item = static_cast<TRectItem*>(Next()))
        if (item->tag == tag && Overlap(AreaOf(*item), r)) return item;
    return nullptr;
}

void TRectLst::AddList(TRectLst* other) {
    // Walk the other list's nodes directly: adding leaves this list's
    // iteration at its end, and adding a list to itself changes nothing.
    if (!other || other == this) return;
    for (TListNode* n = other->Head(); n; n = n->next) {
        auto* item = static_cast<TRectItem*>(n->item);
        AddRect(AreaOf(*item), item->tag);
    }
}
