#include "ui/TRegionIndex.h"

#include "ui/TGraphic.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

bool Empty(const TRectArea& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool Meet(const TRectArea& a, const TRectArea& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// At most this many cells a side, and about two cells a visible child: enough
// to part small children, few enough that building the grid each frame and
// entering a large child cost little.
constexpr int64_t kMaxCells = 64;
constexpr int64_t kMinCellSize = 16;

// Process-wide: never reused, so an index kept past its engine never takes a new change as seen.
std::atomic<uint64_t> visibleGeneration{0};
// Process-wide: never reused either; it starts at 1, so an entry never read is never current.
std::atomic<uint64_t> lookGeneration{1};

bool Holds(const TRectArea& outer, const TRectArea& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// A graphic whose region events end with it (TGraphic::HasOnlyTimers). Every
// graphic takes a region event in OnRedrawRegion (no class of the tree takes
// it before), which is what lets the walk pass over a leaf it knows would
// change nothing. Read again with the index whenever any child list changes.
bool IsLeaf(TGraphic* graphic) {
    return graphic && graphic->HasOnlyTimers();
}

} // namespace

void TRegionIndex::NoteVisibleChange() {
    visibleGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TRegionIndex::VisibleGeneration() {
    return visibleGeneration.load(std::memory_order_relaxed);
}

void TRegionIndex::NoteLookChange() {
    lookGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TRegionIndex::LookGeneration() {
    return lookGeneration.load(std::memory_order_relaxed);
}

// Within one look stamp a dirty list only grows, and a rectangle one of its
// rectangles held stays held by one: what is kept only grows too. The counts
// of all leaves rest on that: how many were read under the stamp, how many
// of those are opaque, and how many hold all of the grid's bounds (or are
// hollow, and mark nothing).
void TRegionIndex::Remember(int32_t position) {
    Entry& e = entries_[size_t(position)];
    if (!e.leaf || Empty(e.visible)) return;
    const uint64_t look = LookGeneration();
    if (countedLook_ != look) {
        countedLook_ = look;
        currentLeaves_ = opaqueLeaves_ = heldLeaves_ = 0;
    }
    if (e.look != look) {
        ++currentLeaves_;
        e.look = look;
        e.held = {0, 0, 0, 0};
        e.opaque = e.leaf->IsOpaque();
        e.hollow = e.leaf->IsHollow() != 0;
        if (e.opaque) ++opaqueLeaves_;
        if (e.hollow) ++heldLeaves_;
    }
    const TListNode* head = e.leaf->GetDirtyList().Head();
    if (!head) return;
    const auto* item = static_cast<const TRectItem*>(head->item);
    const TRectArea first{item->left, item->top, item->right, item->bottom};
    if (!Empty(e.held) && !Holds(first, e.held)) return;
    const bool heldAll = !Empty(e.held) && Holds(e.held, bounds_);
    e.held = first;
    if (!e.hollow && !heldAll && Holds(first, bounds_)) ++heldLeaves_;
}

// Whether the counts show every leaf untouched by `ask`: all were read
// under the current stamp, none is opaque, and for a mark, each holds
// whatever lies inside the grid's bounds.
bool TRegionIndex::AllLeavesAsIs(const Ask& ask) const {
    if (countedLook_ != LookGeneration() || currentLeaves_ != leaves_ || opaqueLeaves_ != 0)
        return false;
    if (ask.kind == TGraphic::rkInPlace && ask.phase == 1) return true;
    if (ask.kind == TGraphic::rkInPlace && ask.phase != 2 && ask.phase != 3) return false;
    return Empty(ask.bounds) || (heldLeaves_ == leaves_ && Holds(bounds_, ask.bounds));
}

// The same answer as TGraphic::RegionLeavesAsIs from what was remembered, or
// false when nothing current is: a leaf the index passes over is one the walk
// would have skipped. Hidden leaves are not remembered as such: the walk
// finds them.
bool TRegionIndex::LeavesAsIs(const Entry& e, const Ask& ask) const {
    if (!e.leaf || e.look != LookGeneration()) return false;
    const bool held = Empty(ask.bounds) || (!Empty(e.held) && Holds(e.held, ask.bounds));
    if (ask.kind != TGraphic::rkInPlace) return e.hollow || held;
    switch (ask.phase) {
        case 1: return !e.opaque;
        case 2: return e.opaque || e.hollow || held;
        case 3: return !e.opaque && (e.hollow || held);
        default: return false;
    }
}

uint64_t TRegionIndex::Generation() {
    // Both only grow: the sum moves whenever either does.
    return TComp::TreeGeneration() + VisibleGeneration();
}

void TRegionIndex::Update(TComp& parent) {
    const uint64_t tree = TComp::TreeGeneration();
    if (!built_ || (treeGeneration_ != tree && !FollowRemoval(parent, tree - treeGeneration_))) {
        Build(parent);
        return;
    }
    treeGeneration_ = tree;
    if (visibleGeneration_ == VisibleGeneration()) return;
    if (!ReadMoved()) {
        ReadVisible();
        BuildGrid();
    }
    visibleGeneration_ = VisibleGeneration();
}

// The cells a rectangle inside the grid's bounds covers.
TRegionIndex::CellSpan TRegionIndex::SpanOf(const TRectArea& r) const {
    return {int32_t((int64_t(r.left) - bounds_.left) / cellWidth_),
            int32_t((int64_t(r.right) - 1 - bounds_.left) / cellWidth_),
            int32_t((int64_t(r.top) - bounds_.top) / cellHeight_),
            int32_t((int64_t(r.bottom) - 1 - bounds_.top) / cellHeight_)};
}

// Reads the visible rectangles again where the grid's cells can stay: each
// that changed was and stays something inside the bounds (a child moved a
// little, as one walking does from frame to frame), and moves from the cells
// it left to those it entered. What was read of such a leaf goes, as
// ReadVisible would have it. False, with the reading left unfinished, when a
// change needs the grid built again.
bool TRegionIndex::ReadMoved() {
    for (Entry& e : entries_) {
        if (!e.graphic) continue;
        TRectArea now;
        e.graphic->GetVisibleRect(now);
        if (now.left == e.visible.left && now.top == e.visible.top &&
            now.right == e.visible.right && now.bottom == e.visible.bottom)
            continue;
        if (Empty(now) && Empty(e.visible)) { // still nothing: in no cell
            e.visible = now;
            continue;
        }
        if (Empty(now) || Empty(e.visible) || !Holds(bounds_, now)) return false;
        Forget(e);
        const CellSpan was = SpanOf(e.visible), is = SpanOf(now);
        if (!(was == is)) {
            const auto place = int32_t(&e - entries_.data());
            LeaveCells(place, was, is);
            EnterCells(place, is, &was);
        }
        e.visible = now;
    }
    return true;
}

// Takes a leaf's reading out of the counts.
void TRegionIndex::Forget(Entry& e) {
    if (!e.leaf || e.look == 0) return;
    if (e.look == countedLook_) {
        --currentLeaves_;
        if (e.opaque) --opaqueLeaves_;
        if (e.hollow || (!Empty(e.held) && Holds(e.held, bounds_))) --heldLeaves_;
    }
    e.look = 0;
}

void TRegionIndex::Build(TComp& parent) {
    entries_.clear();
    others_.clear();
    nonLeaves_.clear();
    unskippable_.clear();
    places_.clear();
    lastPlace_ = -1;
    {
        TComp::ChildWalk walk(parent);
        for (TListNode* n = walk.Head(); n; n = n->next) {
            TComp* child = TComp::ChildAt(n);
            if (!child) continue;
            const auto place = int32_t(entries_.size());
            auto* graphic = dynamic_cast<TGraphic*>(child);
            if (!graphic) others_.push_back(place);
            Entry entry;
            entry.node = n;
            entry.child = child;
            entry.graphic = graphic;
            entry.leaf = IsLeaf(graphic) ? graphic : nullptr;
            if (graphic && !entry.leaf) nonLeaves_.push_back(place);
            if (!entry.leaf) unskippable_.push_back(place);
            entries_.push_back(entry);
            places_.emplace(child, place);
        }
    }
    ReadVisible();
    BuildGrid();
    seen_.assign(entries_.size(), 0);
    query_ = 0;
    treeGeneration_ = TComp::TreeGeneration();
    visibleGeneration_ = VisibleGeneration();
    built_ = true;
}

// Follows a child list that lost one child since the index was made, the
// others in the same order, after at most two changes of the tree anywhere
// (a removal, the orphaning of the child's own children, a change elsewhere).
// The index keeps the pointers of a child gone; one that a new child has
// taken over (node and all, in the same place) takes at least a removal, an
// attach and the removal seen here: three changes, so never taken for one
// still there. With no child gone, one change alone left this list as it was.
// After two changes the others' leaf answers are read again: the other one
// may have changed a child's own children. False when the index must be
// built again.
bool TRegionIndex::FollowRemoval(TComp& parent, uint64_t changes) {
    if (changes > 2) return false;
    const int32_t gone = GonePlace(parent);
    if (gone == -2 || (gone < 0 && changes > 1)) return false;
    // One change: the removal seen here (or, with none gone, the change of
    // another list, whose children may be those of a child here).
    for (size_t place = 0; place < entries_.size() && !(changes == 1 && gone >= 0); ++place) {
        const Entry& e = entries_[place];
        if (int32_t(place) != gone && e.graphic && IsLeaf(e.graphic) != (e.leaf != nullptr))
            return false;
    }
    if (gone >= 0) Remove(gone);
    return true;
}

// Compares the child list with the entries: the place of the one entry
// whose child is no longer listed, -1 when the list holds them all as they
// are, -2 for any other change. Only the pointers kept are compared: the
// entry of a child gone may point at freed memory.
int32_t TRegionIndex::GonePlace(TComp& parent) const {
    int32_t gone = -1;
    size_t at = 0;
    const auto same = [&](size_t place, const TListNode* n, const TComp* child) {
        return place < entries_.size() && entries_[place].node == n &&
               entries_[place].child == child;
    };
    TComp::ChildWalk walk(parent);
    for (TListNode* n = walk.Head(); n; n = n->next) {
        const TComp* child = TComp::ChildAt(n);
        if (!child) continue; // removed while walked: the build leaves it out too
        if (same(at, n, child)) {
            ++at;
            continue;
        }
        if (gone >= 0 || !same(at + 1, n, child)) return -2;
        gone = int32_t(at);
        at += 2;
    }
    if (at == entries_.size()) return gone;
    if (gone < 0 && at + 1 == entries_.size()) return int32_t(at); // the last one went
    return -2;
}

// Takes the entry at a place out, as a build without its child would have
// made the index: the places after it move down by one, in the cells and in
// every list. The grid keeps its bounds and cells, as for a child moved.
void TRegionIndex::Remove(int32_t place) {
    Entry& e = entries_[size_t(place)];
    Forget(e);
    if (e.graphic && !Empty(e.visible)) {
        --graphics_;
        if (e.leaf) --leaves_;
        LeaveCells(place, SpanOf(e.visible), CellSpan{0, -1, 0, -1});
    }
    places_.erase(e.child);
    const bool last = size_t(place) + 1 == entries_.size();
    entries_.erase(entries_.begin() + place);
    seen_.erase(seen_.begin() + place);
    const auto renumber = [place](std::vector<int32_t>& places) { // in list order
        auto it = std::lower_bound(places.begin(), places.end(), place);
        if (it != places.end() && *it == place) it = places.erase(it);
        for (; it != places.end(); ++it)
            --*it;
    };
    renumber(others_);
    renumber(nonLeaves_);
    renumber(unskippable_);
    if (lastPlace_ >= place) --lastPlace_;
    if (last) return; // no place after it to move down
    for (std::vector<int32_t>& cell : cells_)
        for (int32_t& p : cell)
            if (p > place) --p;
    for (auto& [child, p] : places_)
        if (p > place) --p;
}

// The list is as it was built: every graphic listed is still a child.
// What was read of the leaves goes with it: the counts take only the
// leaves a walk can meet, those with something visible.
void TRegionIndex::ReadVisible() {
    graphics_ = 0;
    leaves_ = 0;
    countedLook_ = 0;
    currentLeaves_ = opaqueLeaves_ = heldLeaves_ = 0;
    for (Entry& e : entries_) {
        if (!e.graphic) continue;
        e.graphic->GetVisibleRect(e.visible);
        e.look = 0;
        if (Empty(e.visible)) continue;
        ++graphics_;
        if (e.leaf) ++leaves_;
    }
}

void TRegionIndex::BuildGrid() {
    bool any = false;
    for (const Entry& e : entries_) {
        if (!e.graphic || Empty(e.visible)) continue;
        if (!any) {
            bounds_ = e.visible;
            any = true;
            continue;
        }
        bounds_ = {std::min(bounds_.left, e.visible.left), std::min(bounds_.top, e.visible.top),
                   std::max(bounds_.right, e.visible.right),
                   std::max(bounds_.bottom, e.visible.bottom)};
    }
    if (!any) bounds_ = {0, 0, 0, 0};
    const int64_t width = int64_t(bounds_.right) - bounds_.left;
    const int64_t height = int64_t(bounds_.bottom) - bounds_.top;
    const auto side =
        std::clamp<int64_t>(int64_t(std::ceil(std::sqrt(2.0 * graphics_))), 1, kMaxCells);
    cellWidth_ = int32_t(std::max(kMinCellSize, (width + side - 1) / side));
    cellHeight_ = int32_t(std::max(kMinCellSize, (height + side - 1) / side));
    columns_ = any ? int32_t((width + cellWidth_ - 1) / cellWidth_) : 0;
    rows_ = any ? int32_t((height + cellHeight_ - 1) / cellHeight_) : 0;
    const size_t cellCount = size_t(columns_) * size_t(rows_);
    // Each cell keeps what it held before: no allocation from frame to frame.
    if (cells_.size() > cellCount) cells_.resize(cellCount);
    for (std::vector<int32_t>& cell : cells_)
        cell.clear();
    cells_.resize(cellCount);
    for (size_t place = 0; place < entries_.size(); ++place) {
        const Entry& e = entries_[place];
        if (e.graphic && !Empty(e.visible)) EnterCells(int32_t(place), SpanOf(e.visible), nullptr);
    }
}

// Adds a place to the cells of `span` (less those of `keep`, which hold it).
void TRegionIndex::EnterCells(int32_t place, const CellSpan& span, const CellSpan* keep) {
    for (int32_t y = span.r0; y <= span.r1; ++y)
        for (int32_t x = span.c0; x <= span.c1; ++x)
            if (!keep || !keep->Holds(x, y))
                cells_[size_t(y) * size_t(columns_) + size_t(x)].push_back(place);
}

// Takes a place out of the cells of `span` (less those of `keep`).
void TRegionIndex::LeaveCells(int32_t place, const CellSpan& span, const CellSpan& keep) {
    for (int32_t y = span.r0; y <= span.r1; ++y)
        for (int32_t x = span.c0; x <= span.c1; ++x) {
            if (keep.Holds(x, y)) continue;
            std::vector<int32_t>& cell = cells_[size_t(y) * size_t(columns_) + size_t(x)];
            const auto it = std::find(cell.begin(), cell.end(), place);
            if (it == cell.end()) continue;
            *it = cell.back(); // a walk sorts what it takes from the cells
            cell.pop_back();
        }
}

int32_t TRegionIndex::PositionOf(const TComp* child) const {
    // The children flush from the back (the end of the list) to the front.
    for (const int32_t place : {lastPlace_, lastPlace_ - 1, lastPlace_ + 1})
        if (place >= 0 && size_t(place) < entries_.size() && entries_[size_t(place)].child == child)
            return lastPlace_ = place;
    const auto it = places_.find(child);
    if (it == places_.end()) return -1;
    return lastPlace_ = it->second;
}

void TRegionIndex::Select(const TRectArea& rect, std::vector<int32_t>& out, const Ask* ask,
                          int32_t first, int32_t end) {
    out.clear();
    if (end < 0 || size_t(end) > entries_.size()) end = int32_t(entries_.size());
    first = std::max(first, 0);
    if (first >= end) return;
    const auto inRange = [&](int32_t place) { return place >= first && place < end; };
    if (ask && leaves_ > 0 && AllLeavesAsIs(*ask)) {
        // Only the children that are no graphics or no leaves, in list order.
        for (const int32_t place : unskippable_) {
            const Entry& e = entries_[size_t(place)];
            if (inRange(place) && (!e.graphic || Meet(e.visible, rect))) out.push_back(place);
        }
        return;
    }
    const auto addOthers = [&] {
        for (const int32_t place : others_)
            if (inRange(place)) out.push_back(place);
    };
    TRectArea r = rect;
    r = {std::max(r.left, bounds_.left), std::max(r.top, bounds_.top),
         std::min(r.right, bounds_.right), std::min(r.bottom, bounds_.bottom)};
    if (Empty(r) || Empty(rect)) {
        addOthers();
        return;
    }
    const auto [c0, c1, r0, r1] = SpanOf(r);
    // A rectangle over much of the grid (or a short range): every entry of
    // the range once costs less than the cells, and comes in list order.
    const int64_t cells = int64_t(c1 - c0 + 1) * (r1 - r0 + 1);
    if (cells >= int64_t(graphics_) || cells >= int64_t(end - first)) {
        for (int32_t place = first; place < end; ++place) {
            const Entry& e = entries_[size_t(place)];
            if (!e.graphic || (Meet(e.visible, rect) && !(ask && LeavesAsIs(e, *ask))))
                out.push_back(place);
        }
        return;
    }
    addOthers();
    if (++query_ == 0) { // the stamps wrapped: start them again
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    for (int32_t y = r0; y <= r1; ++y)
        for (int32_t x = c0; x <= c1; ++x) {
            const size_t c = size_t(y) * size_t(columns_) + size_t(x);
            for (const int32_t place : cells_[c]) {
                if (!inRange(place) || seen_[size_t(place)] == query_) continue;
                seen_[size_t(place)] = query_;
                const Entry& e = entries_[size_t(place)];
                if (Meet(e.visible, rect) && !(ask && LeavesAsIs(e, *ask))) out.push_back(place);
            }
        }
    std::sort(out.begin(), out.end());
}

TRegionIndex::Scratch::Scratch(TRegionIndex& index) : index_(index) {
    list_ = index.scratchTaken_ ? &own_ : &index.scratch_;
    index.scratchTaken_ = true;
}

TRegionIndex::Scratch::~Scratch() {
    if (list_ == &index_.scratch_) index_.scratchTaken_ = false;
}
