#include "ui/TRegionIndex.h"

#include "foundation/TTimer.h"
#include "ui/TGraphic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <typeinfo>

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

// A graphic whose children (if any) are all plain timers: a timer's handler
// takes nothing but ticks, so a region event given to the graphic goes no
// further. Read again with the index whenever any child list changes.
bool IsLeaf(TGraphic* graphic) {
    if (!graphic) return false;
    TComp::ChildWalk walk(*graphic);
    for (TListNode* n = walk.Head(); n; n = n->next)
        if (TComp* child = TComp::ChildAt(n); child && typeid(*child) != typeid(TTimer))
            return false;
    return true;
}

} // namespace

void TRegionIndex::NoteVisibleChange() {
    visibleGeneration.fetch_add(1, std::memory_order_relaxed);
}

uint64_t TRegionIndex::VisibleGeneration() {
    return visibleGeneration.load(std::memory_order_relaxed);
}

uint64_t TRegionIndex::Generation() {
    // Both only grow: the sum moves whenever either does.
    return TComp::TreeGeneration() + VisibleGeneration();
}

void TRegionIndex::Update(TComp& parent) {
    if (!built_ || treeGeneration_ != TComp::TreeGeneration()) {
        Build(parent);
        return;
    }
    if (visibleGeneration_ == VisibleGeneration()) return;
    ReadVisible();
    BuildGrid();
    visibleGeneration_ = VisibleGeneration();
}

void TRegionIndex::Build(TComp& parent) {
    entries_.clear();
    others_.clear();
    places_.clear();
    {
        TComp::ChildWalk walk(parent);
        for (TListNode* n = walk.Head(); n; n = n->next) {
            TComp* child = TComp::ChildAt(n);
            if (!child) continue;
            const auto place = int32_t(entries_.size());
            auto* graphic = dynamic_cast<TGraphic*>(child);
            if (!graphic) others_.push_back(place);
            entries_.push_back({n, graphic, IsLeaf(graphic) ? graphic : nullptr, {0, 0, 0, 0}});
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

// The list is as it was built: every graphic listed is still a child.
void TRegionIndex::ReadVisible() {
    graphics_ = 0;
    for (Entry& e : entries_) {
        if (!e.graphic) continue;
        e.graphic->GetVisibleRect(e.visible);
        if (!Empty(e.visible)) ++graphics_;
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
    start_.assign(cellCount + 1, 0);
    // Two passes: the count of each cell, then the places, in list order.
    auto forCells = [&](const TRectArea& r, auto&& visit) {
        const auto c0 = int32_t((int64_t(r.left) - bounds_.left) / cellWidth_);
        const auto c1 = int32_t((int64_t(r.right) - 1 - bounds_.left) / cellWidth_);
        const auto r0 = int32_t((int64_t(r.top) - bounds_.top) / cellHeight_);
        const auto r1 = int32_t((int64_t(r.bottom) - 1 - bounds_.top) / cellHeight_);
        for (int32_t y = r0; y <= r1; ++y)
            for (int32_t x = c0; x <= c1; ++x)
                visit(size_t(y) * size_t(columns_) + size_t(x));
    };
    for (const Entry& e : entries_)
        if (e.graphic && !Empty(e.visible)) forCells(e.visible, [&](size_t c) { ++start_[c + 1]; });
    for (size_t c = 0; c < cellCount; ++c)
        start_[c + 1] += start_[c];
    cells_.resize(size_t(start_[cellCount]));
    fill_.assign(start_.begin(), start_.end() - 1);
    for (size_t place = 0; place < entries_.size(); ++place) {
        const Entry& e = entries_[place];
        if (e.graphic && !Empty(e.visible))
            forCells(e.visible, [&](size_t c) { cells_[size_t(fill_[c]++)] = int32_t(place); });
    }
}

int32_t TRegionIndex::PositionOf(const TComp* child) const {
    const auto it = places_.find(child);
    return it == places_.end() ? -1 : it->second;
}

void TRegionIndex::Select(const TRectArea& rect, std::vector<int32_t>& out) {
    out.clear();
    TRectArea r = rect;
    r = {std::max(r.left, bounds_.left), std::max(r.top, bounds_.top),
         std::min(r.right, bounds_.right), std::min(r.bottom, bounds_.bottom)};
    if (Empty(r) || Empty(rect)) {
        out.insert(out.end(), others_.begin(), others_.end());
        return;
    }
    const auto c0 = int32_t((int64_t(r.left) - bounds_.left) / cellWidth_);
    const auto c1 = int32_t((int64_t(r.right) - 1 - bounds_.left) / cellWidth_);
    const auto r0 = int32_t((int64_t(r.top) - bounds_.top) / cellHeight_);
    const auto r1 = int32_t((int64_t(r.bottom) - 1 - bounds_.top) / cellHeight_);
    // A rectangle over much of the grid: every entry once costs less than
    // its cells, and comes in list order.
    if (int64_t(c1 - c0 + 1) * (r1 - r0 + 1) >= int64_t(graphics_)) {
        for (size_t place = 0; place < entries_.size(); ++place) {
            const Entry& e = entries_[place];
            if (!e.graphic || Meet(e.visible, rect)) out.push_back(int32_t(place));
        }
        return;
    }
    out.insert(out.end(), others_.begin(), others_.end());
    if (++query_ == 0) { // the stamps wrapped: start them again
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    for (int32_t y = r0; y <= r1; ++y)
        for (int32_t x = c0; x <= c1; ++x) {
            const size_t c = size_t(y) * size_t(columns_) + size_t(x);
            for (int32_t k = start_[c]; k < start_[c + 1]; ++k) {
                const int32_t place = cells_[size_t(k)];
                if (seen_[size_t(place)] == query_) continue;
                seen_[size_t(place)] = query_;
                if (Meet(entries_[size_t(place)].visible, rect)) out.push_back(place);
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
