// The region walks of a graphic: marks, and redraws in place that take away
// what opaque graphics in front cover and mark what see-through ones show.
#include "ui/TGraphic.h"

#include "foundation/TServices.h"
#include "foundation/TTimer.h"
#include "ui/TRegionIndex.h"

#include <algorithm>
#include <typeinfo>
#include <vector>

namespace {

bool Empty(const TRectArea& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// What a leaf would be asked: for a redraw in place, the bounds of the
// region's list (none: an empty list marks nothing), else the rectangle.
TRegionIndex::Ask AskOf(const TEvent* event) {
    TRegionIndex::Ask ask{TGraphic::GetRegionKind(event), TGraphic::GetRegionPhase(event),
                          TGraphic::GetRegionRect(event)};
    if (ask.kind != TGraphic::rkInPlace) return ask;
    ask.bounds = {0, 0, 0, 0};
    const TRectLst* list = TGraphic::GetRegionList(event);
    bool any = false;
    for (const TListNode* n = list ? list->Head() : nullptr; n; n = n->next) {
        const auto* item = static_cast<const TRectItem*>(n->item);
        const TRectArea r{item->left, item->top, item->right, item->bottom};
        if (Empty(r)) continue;
        ask.bounds =
            any ? TRectArea{std::min(ask.bounds.left, r.left), std::min(ask.bounds.top, r.top),
                            std::max(ask.bounds.right, r.right),
                            std::max(ask.bounds.bottom, r.bottom)}
                : r;
        any = true;
    }
    return ask;
}

static_assert(TGraphic::kIndexedChildrenDefault == TEngineSettings::kIndexedChildrenDefault);

// The running engine's setting, the default while none runs.
int32_t IndexedChildrenFrom() {
    return EngineSettingsOrDefaults().indexedChildrenFrom;
}

} // namespace

void TGraphic::SetIndexedChildren(int32_t from) {
    EngineSettings().indexedChildrenFrom = from;
}

// --- Region walks --------------------------------------------------------------------

bool TGraphic::Overlaps(const TRectArea& rect) const {
    TRectArea visible;
    GetVisibleRect(visible);
    return !Empty(visible) && !Empty(rect) && !RectsDisjoint(visible, rect);
}

void TGraphic::PassUp(TEvent* event) {
    TComp* parent = GetParent();
    if (!parent) return;
    SetRegionOrigin(event, this);
    parent->HandleEvent(this, event);
}

bool TGraphic::HasOnlyTimers() {
    if (ChildNodeCount() == 0) return true;
    if (onlyTimersAt_ == ChildListChanges()) return onlyTimers_;
    bool only = true;
    {
        ChildWalk walk(*this);
        for (TListNode* n = walk.Head(); n && only; n = n->next)
            if (TComp* child = ChildAt(n)) only = typeid(*child) == typeid(TTimer);
    }
    // Read after the walk: a removal it held back ends with a change of its own.
    onlyTimersAt_ = ChildListChanges();
    onlyTimers_ = only;
    return only;
}

void TGraphic::RegionToChildren(TEvent* event, bool fromFront, bool skipToOrigin) {
    // A leaf has nothing to walk (its timers take no region event), so only
    // a graphic with other children looks the setting up, once for its walk.
    if (HasOnlyTimers()) return;
    const int32_t children = ChildNodeCount();
    if (children >= IndexedChildrenFrom()) {
        IndexedRegionToChildren(event, fromFront, skipToOrigin);
        return;
    }
    bool skipping = skipToOrigin;
    WalkChildren(fromFront, [&](TComp* child) {
        if (skipping) {
            if (child == GetRegionOrigin(event)) {
                skipping = false;
                SetRegionOrigin(event, nullptr);
            }
            return false;
        }
        child->HandleEvent(this, event);
        return false;
    });
}

// The same walk through the index of the children: only the children that
// can act on the region are visited, in the same order. Should the tree
// change under the walk, the rest of it visits every child as above.
void TGraphic::IndexedRegionToChildren(TEvent* event, bool fromFront, bool skipToOrigin) {
    if (!regionIndex_) regionIndex_ = std::make_unique<TRegionIndex>();
    TRegionIndex& index = *regionIndex_;
    index.Update(*this);
    const uint64_t generation = TRegionIndex::Generation();
    ChildWalk walk(*this);
    TListNode* resume = nullptr; // the walk goes on after this node
    int32_t from = -1;           // only places past this one, in walk order
    if (skipToOrigin) {
        from = index.PositionOf(GetRegionOrigin(event));
        // An origin that is not a child (or is going) stops the walk before
        // any child, and stays set.
        if (from < 0 || !ChildAt(index.NodeAt(from))) return;
        resume = index.NodeAt(from);
        SetRegionOrigin(event, nullptr);
    }
    TRegionIndex::Scratch scratch(index);
    std::vector<int32_t>& places = scratch.List();
    // A walk that still carries an origin asks more of a leaf than its marks.
    const TRegionIndex::Ask ask = AskOf(event);
    // Past the origin in walk order: in front of it from the back, behind
    // it from the front.
    const int32_t first = from >= 0 && fromFront ? from + 1 : 0;
    const int32_t end = from >= 0 && !fromFront ? from : -1;
    index.Select(GetRegionRect(event), places, GetRegionOrigin(event) ? nullptr : &ask, first, end);
    if (!fromFront) std::reverse(places.begin(), places.end());
    for (const int32_t place : places) {
        if (TRegionIndex::Generation() != generation) {
            for (TListNode* n = resume ? (fromFront ? resume->next : resume->prev)
                                       : (fromFront ? walk.Head() : walk.Tail());
                 n; n = fromFront ? n->next : n->prev)
                if (TComp* child = ChildAt(n)) child->HandleEvent(this, event);
            return;
        }
        // No child has gone since the index was brought up to date.
        TListNode* node = index.NodeAt(place);
        if (TComp* child = index.ChildAtPlace(place)) {
            // Over a crowd most children a region meets are already marked
            // there: skipping them keeps a frame's walks from growing with
            // the number of overlapping pairs.
            const TGraphic* leaf = index.LeafAt(place);
            if (!leaf || !leaf->RegionLeavesAsIs(event)) child->HandleEvent(this, event);
            if (leaf && TRegionIndex::Generation() == generation) index.Remember(place);
        }
        resume = node;
    }
}

// A leaf's share of the walks, without doing it: RegionMark, and phases 1
// to 3 of a redraw in place past their origin (the walks clear the origin
// before they reach the children).
bool TGraphic::RegionLeavesAsIs(const TEvent* event) const {
    if (!(flags_ & kVisible)) return true;
    if (GetRegionOrigin(event)) return false;
    if (GetRegionKind(event) != rkInPlace) return hollow_ || DirtyHeadHolds(GetRegionRect(event));
    const int32_t phase = GetRegionPhase(event);
    if (phase == 1) return !IsOpaque();
    if (phase != 2 && phase != 3) return true;
    if (IsOpaque()) return phase == 2; // behind, an opaque one takes its area away
    if (hollow_) return true;
    const TRectLst* list = GetRegionList(event);
    if (!list) return true;
    for (const TListNode* n = list->Head(); n; n = n->next) {
        const auto* item = static_cast<const TRectItem*>(n->item);
        if (!DirtyHeadHolds({item->left, item->top, item->right, item->bottom})) return false;
    }
    return true;
}

// Adding `rect` to the dirty list changes nothing: it is empty, or the first
// rectangle, where the adding looks first, holds it whole.
bool TGraphic::DirtyHeadHolds(const TRectArea& rect) const {
    if (Empty(rect)) return true;
    const TListNode* head = dirty_.Head();
    if (!head) return false;
    const auto* item = static_cast<const TRectItem*>(head->item);
    return item->left <= rect.left && rect.right <= item->right && item->top <= rect.top &&
           rect.bottom <= item->bottom;
}

bool TGraphic::OnRedrawRegion(TEvent* event) {
    if (!event || !(flags_ & kVisible)) return false;
    if (GetRegionKind(event) != rkInPlace) {
        RegionMark(event);
        return false;
    }
    switch (GetRegionPhase(event)) {
        case 1: RegionTakeAway(event); break;
        case 2: RegionMarkInFront(event); break;
        case 3: RegionMarkBehind(event); break;
        default: break;
    }
    return false;
}

void TGraphic::RegionMark(TEvent* event) {
    // A graphic the rectangle misses has nothing there to repaint, and
    // neither have its children, which lie inside it.
    if (!Overlaps(GetRegionRect(event))) return;
    if (!hollow_) {
        dirty_.AddRect(GetRegionRect(event), 0);
        NoteMarked();
    }
    RegionToChildren(event, false, false);
}

// What phases 1 and 2 share: the walk starts at its origin and goes down
// into the children and then up; coming up from a child, every ancestor,
// opaque or not, hands the region to the children in front of that child (an
// opaque parent covers only what lies behind it, never its own children).
// True when that settled the event.
bool TGraphic::RegionPassOn(TEvent* event) {
    TGraphic* origin = GetRegionOrigin(event);
    if (origin == this) {
        SetRegionOrigin(event, nullptr);
        RegionToChildren(event, false, false);
        PassUp(event);
        return true;
    }
    if (!Overlaps(GetRegionRect(event))) {
        if (origin) PassUp(event);
        return true;
    }
    if (!origin) return false;
    RegionToChildren(event, false, true);
    PassUp(event);
    return true;
}

// Phase 1: opaque graphics in front take their area out of the region.
void TGraphic::RegionTakeAway(TEvent* event) {
    if (RegionPassOn(event)) return;
    if (!IsOpaque()) {
        RegionToChildren(event, false, false);
        return;
    }
    TRectArea visible;
    GetVisibleRect(visible);
    if (TRectLst* list = GetRegionList(event)) list->SubtractRect(visible, 0);
}

// Phase 2: see-through graphics in front repaint their part of the region.
void TGraphic::RegionMarkInFront(TEvent* event) {
    if (RegionPassOn(event) || IsOpaque()) return;
    if (!hollow_)
        if (TRectLst* list = GetRegionList(event)) {
            dirty_.AddList(list);
            NoteMarked();
        }
    RegionToChildren(event, false, false);
}

// Phase 3: what lies behind a see-through graphic repaints its part.
void TGraphic::RegionMarkBehind(TEvent* event) {
    TGraphic* origin = GetRegionOrigin(event);
    if (origin == this) {
        PassUp(event);
        return;
    }
    if (Overlaps(GetRegionRect(event))) {
        RegionToChildren(event, true, origin != nullptr);
        TRectLst* list = GetRegionList(event);
        if (list && !hollow_) {
            dirty_.AddList(list);
            NoteMarked();
        }
        if (list && IsOpaque()) {
            TRectArea visible;
            GetVisibleRect(visible);
            list->SubtractRect(visible, 0);
        }
    }
    if (origin) PassUp(event);
}
