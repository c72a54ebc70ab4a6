// Where the children of a graphic with many children lie, for the region
// walks (marks and redraws in place): a child graphic whose visible
// rectangle misses the walk's rectangle does nothing in any of them, so a walk need
// only visit those that meet it, and every child that is no graphic. The
// index keeps the children in list order with their visible rectangles on a
// grid. It is built again once a child list has changed (TComp::TreeGeneration),
// but for one child gone with the others in the same order, as leaving a room
// removes its elements one by one: that child leaves its cells and its place
// in place. When only visible rectangles moved (Generation), as each frame's
// layout does, it reads them again and rebuilds the grid alone.
#pragma once

#include "foundation/TComp.h"
#include "foundation/TRectLst.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TGraphic;

class TRegionIndex {
public:
    // Moves on with every change of a component's visible rectangle.
    static void NoteVisibleChange();
    // Both counters in one value: changes whenever either does.
    static uint64_t Generation();

    // Makes it hold the tree as it stands: built again, or the rectangles
    // read again.
    void Update(TComp& parent);
    // The place of a child in the list (0 at the head), or -1.
    int32_t PositionOf(const TComp* child) const;
    TListNode* NodeAt(int32_t position) const { return entries_[size_t(position)].node; }
    // The child at a place, read without its node: only while Generation()
    // stays as it was after Update, when no child has gone.
    TComp* ChildAtPlace(int32_t position) const { return entries_[size_t(position)].child; }
    // The graphic at a place whose region events end with it: none of its
    // children is a graphic or routes the event on (they are timers). Null
    // for any other child.
    const TGraphic* LeafAt(int32_t position) const { return entries_[size_t(position)].leaf; }
    // Moves on whenever a graphic's dirty list may lose area or its opacity
    // or hollowness changes: what the index remembers of its leaves holds
    // only while this stays.
    static void NoteLookChange();

    // What a walk asks of a leaf, so that the index can pass over those it
    // would leave as they are (see TGraphic::RegionLeavesAsIs): the event's
    // kind and phase, and the bounds of the rectangles it marks.
    struct Ask {
        int32_t kind;
        int32_t phase;
        TRectArea bounds;
    };
    // The places, in list order, of the children a walk of `rect` visits:
    // the graphics whose visible rectangle meets it and the other children,
    // less the leaves that what the index remembers shows untouched by `ask`.
    // Only places from `first` on and before `end` (-1: to the end) count.
    void Select(const TRectArea& rect, std::vector<int32_t>& out, const Ask* ask = nullptr,
                int32_t first = 0, int32_t end = -1);
    // Reads again what the index remembers of the leaf at a place.
    void Remember(int32_t position);

    // A scratch list for a walk's places, reused from walk to walk; a walk
    // inside a walk of the same parent gets a list of its own.
    class Scratch {
    public:
        explicit Scratch(TRegionIndex& index);
        ~Scratch();
        Scratch(const Scratch&) = delete;
        Scratch& operator=(const Scratch&) = delete;
        std::vector<int32_t>& List() { return *list_; }

    private:
        TRegionIndex& index_;
        std::vector<int32_t> own_;
        std::vector<int32_t>* list_;
    };

private:
    struct Entry {
        TListNode* node = nullptr;
        TComp* child = nullptr;
        TGraphic* graphic = nullptr;    // null for a child that is no graphic
        const TGraphic* leaf = nullptr; // the graphic when it is a leaf of the region walks
        TRectArea visible{0, 0, 0, 0};  // empty for a graphic that shows nothing
        // Of a leaf, as last read while the look stamp was `look`: a
        // rectangle that one rectangle of its dirty list holds (adding
        // anything inside it changes nothing, as long as the list only
        // grows), and whether it was opaque or hollow.
        uint64_t look = 0;
        TRectArea held{0, 0, 0, 0};
        bool opaque = false;
        bool hollow = false;
    };
    static uint64_t LookGeneration();
    bool LeavesAsIs(const Entry& e, const Ask& ask) const;
    bool AllLeavesAsIs(const Ask& ask) const;
    static uint64_t VisibleGeneration();
    void Build(TComp& parent);
    bool FollowRemoval(TComp& parent, uint64_t changes);
    int32_t GonePlace(TComp& parent) const;
    void Remove(int32_t place);
    void ReadVisible();
    bool ReadMoved();
    void Forget(Entry& e);
    void BuildGrid();
    struct CellSpan {
        int32_t c0, c1, r0, r1;
        bool operator==(const CellSpan&) const = default;
        bool Holds(int32_t x, int32_t y) const { return c0 <= x && x <= c1 && r0 <= y && y <= r1; }
    };
    CellSpan SpanOf(const TRectArea& r) const;
    void EnterCells(int32_t place, const CellSpan& span, const CellSpan* keep);
    void LeaveCells(int32_t place, const CellSpan& span, const CellSpan& keep);

    bool built_ = false;
    uint64_t treeGeneration_ = 0;
    uint64_t visibleGeneration_ = 0;
    std::vector<Entry> entries_;
    std::vector<int32_t> others_;    // places of the children that are no graphics
    std::vector<int32_t> nonLeaves_; // places of the graphics that are no leaves
    // Both of the above in list order: what a walk that passes over every
    // leaf still visits (the graphics among them where they meet it).
    std::vector<int32_t> unskippable_;
    int32_t leaves_ = 0; // leaves with something visible
    // Of those, read under the look stamp countedLook_: how many, how many
    // opaque, how many hollow or holding all of bounds_.
    uint64_t countedLook_ = 0;
    int32_t currentLeaves_ = 0, opaqueLeaves_ = 0, heldLeaves_ = 0;
    int32_t graphics_ = 0; // entries that are graphics with something visible
    std::unordered_map<const TComp*, int32_t> places_;
    // The place PositionOf found last: a flush asks for the children one
    // after the other, each for its three walks.
    mutable int32_t lastPlace_ = -1;
    // The grid over the visible rectangles' bounds (as they were when it was
    // built: a child moved since may lie inside them with room to spare):
    // the places of the graphics each cell meets, in no order.
    TRectArea bounds_{0, 0, 0, 0};
    int32_t cellWidth_ = 1, cellHeight_ = 1, columns_ = 0, rows_ = 0;
    std::vector<std::vector<int32_t>> cells_;
    std::vector<uint32_t> seen_; // the last query that took each place
    uint32_t query_ = 0;
    std::vector<int32_t> scratch_;
    bool scratchTaken_ = false;
};
