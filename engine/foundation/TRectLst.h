// A set of screen areas kept as disjoint tagged rectangles: the bookkeeping
// behind partial redrawing. Adding splits the new area around what is already
// listed, and same-tag neighbours sharing a whole edge are merged.
//
// A long list keeps a grid of its items beside it, so adding or subtracting
// looks only at the items near the rectangle; the results and their order
// are those of a walk through the whole list. The grid follows the list's
// revision: a change made through TList directly makes it rebuild.
#pragma once

#include "foundation/TList.h"

#include <cstdint>
#include <memory>
#include <vector>

// The list's items; callers read them and never change their corners.
class TRectItem : public TObject {
public:
    TRectItem(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t tag)
        : left(left), top(top), right(right), bottom(bottom), tag(tag) {}
    // Half-open: right and bottom are the first column and row outside.
    int32_t left, top, right, bottom;
    uint32_t tag;

private:
    friend class TRectLst;
    // Kept by the owning list: the item's node and its place, rising from
    // the head to the tail.
    TListNode* node_ = nullptr;
    int64_t order_ = 0;
};

struct TRectArea {
    int32_t left, top, right, bottom;
};

class TRectLst : public TObjList {
public:
    TRectLst();
    ~TRectLst() override;

    // Both leave the list's iteration rewound and run to its end (or just past
    // the item that already covers the rectangle), as a walk would. A locked
    // list (PushIter) is left as it is.
    void AddRect(const TRectArea& rect, uint32_t tag);
    void SubtractRect(const TRectArea& rect, uint32_t tag);
    // Continues the iteration (Rewind first) to the next item of `tag` that
    // overlaps the rectangle; null at the end.
    TRectItem* FindRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t tag);
    void AddList(TRectLst* other);

private:
    class Grid;

    void Sync();
    void Reindex();
    void LeaveGrid(int32_t line);
    void AddPiece(const TRectArea& r, uint32_t tag);
    TRectItem* FirstSplitter(const TRectArea& r);
    void CollectOverlapping(const TRectArea& r, const uint32_t* tag);
    TRectArea MergeNeighbours(TRectArea n, uint32_t tag);
    TRectItem* NextNeighbour(const TRectArea& n, uint32_t tag, int64_t after);
    void Cut(TRectItem* item, const TRectArea& r);
    void Place(const TRectArea& area, uint32_t tag, int32_t line);
    void Drop(TRectItem* item) noexcept;

    std::unique_ptr<Grid> grid_; // built once the list is long
    bool gridInUse_ = false;
    bool gridRefused_ = false;  // out of memory for it once, till the list empties
    uint64_t seenRevision_ = 0; // the list's revision the items' records match
    int64_t headOrder_ = 0;     // the order of the head item
    std::vector<TRectItem*> found_;
};
