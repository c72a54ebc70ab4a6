/*
 * Holds a list box's items in a TObjList and maps them onto grid cells. AddItem and FreeAll pass
 * item ownership between unique_ptr and the list, with NewItem and FreeItem left for a derived
 * class to override. Each selection change goes through SetSelected and is reported by Changed,
 * which runs OnChange and then dispatches the event. LayoutCells derives columns and rows from the
 * item count, and GetItemAt walks the list in the same order.
 */
#include "ui/TListBox.h"

#include "foundation/TError.h"

#include <algorithm>
#include <memory>
#include <utility>

TListBox::TListBox() {
    // Passes this as the owner, so the static CompareCallback can reach the virtual CompareItems.
    items_.SetCompare(this, &TListBox::CompareCallback);
}

TListBox::~TListBox() {
    // Runs in the destructor, where FreeItem calls resolve to this class's own version.
    FreeAll();
}

int32_t TListBox::CompareCallback(void* owner, void* a, void* b) {
    return static_cast<TListBox*>(owner)->CompareItems(static_cast<const TListItem*>(a),
                                                       static_cast<const TListItem*>(b));
}

int32_t TListBox::CompareItems(const TListItem*, const TListItem*) {
    return 0;
}

std::unique_ptr<TListItem> TListBox::NewItem(uintptr_t first, uintptr_t second) {
    auto item = std::make_unique<TListItem>(first, second);
    if (!item) TError::Raise(9, nullptr, nullptr, "Source\\TListBox", 364);
    return item;
}

// The item comes in by value, so the pointer is destroyed on return and deletes the item.
void TListBox::FreeItem(std::unique_ptr<TListItem>) {}

void TListBox::OnChange(TEvent*) {}

void TListBox::Changed() {
    TEvent e;
    e.SetType(evChanged);
    OnChange(&e);
    Dispatch(this, &e);
}

void TListBox::Show(TControl* parent) {
    TGrid::Show(parent);
}

// Hiding discards every item and, through ClearItems, reports a change.
void TListBox::Hide() {
    ClearItems();
    TGrid::Hide();
}

void TListBox::SetMaxRows(int32_t rows) {
    if (rows == maxRows_) return;
    maxRows_ = rows;
    Invalidate(true);
}

void TListBox::SetColumns(int32_t columns) {
    if (columns == requestedColumns_) return;
    requestedColumns_ = columns;
    Invalidate(true);
}

// --- Items -----------------------------------------------------------------------------

int TListBox::AddItem(uintptr_t first, uintptr_t second) {
    std::unique_ptr<TListItem> item = NewItem(first, second);
    if (!item) return 0;
    // A refused insert hands the item back through FreeItem. After a successful insert, release
    // leaves the item to the list until FreeAll takes it out again.
    if (!items_.InsertFromEnd(item.get())) {
        FreeItem(std::move(item));
        return 0;
    }
    item.release(); // the list's from here
    Invalidate(true);
    return 1;
}

void TListBox::FreeAll() {
    // A protected iteration keeps every item in the list, and so the list's.
    if (items_.LockCount() != 0) return;
    while (TListNode* n = items_.Head()) {
        // Ownership is taken back before the node is removed, and is then passed on to FreeItem.
        std::unique_ptr<TListItem> item(static_cast<TListItem*>(n->item));
        items_.RemoveNode(n);
        FreeItem(std::move(item));
    }
}

void TListBox::ClearItems() {
    FreeAll();
    // Clears the selection's direction bits and puts the cursor back at 0,0, since no cell is
    // left.
    SetSelectionFlags(GetSelectionFlags() & ~slDirections);
    SetCursor(0, 0);
    Invalidate(true);
    Changed();
}

void TListBox::Rewind(int32_t direction) {
    items_.Rewind(direction);
}

int TListBox::GetNext(uintptr_t* first, uintptr_t* second) {
    const TListItem* item = static_cast<const TListItem*>(items_.Next());
    if (first) *first = item ? item->first : 0;
    if (second) *second = item ? item->second : 0;
    return item ? 1 : 0;
}

// Advances the list's shared iteration past unselected items. At the end of the list both outputs
// become 0 and the call returns 0.
int TListBox::GetNextSelected(uintptr_t* first, uintptr_t* second) {
    const TListItem* item;
    do
        item = static_cast<const TListItem*>(items_.Next());
    while (item && !(item->flags & kSelected));
    if (first) *first = item ? item->first : 0;
    if (second) *second = item ? item->second : 0;
    return item ? 1 : 0;
}

TListItem* TListBox::GetItemAt(int32_t column, int32_t row) {
    if (column < 1 || row < 1 || column > columns_ || row > rows_) return nullptr;
    // With requested columns, items run across the rows; otherwise they run down the columns. With
    // 3 columns, cell (1,2) is item 3; with 4 rows, cell (2,1) is item 4.
    const int64_t index = requestedColumns_ >= 1 ? int64_t(row - 1) * columns_ + column - 1
                                                 : int64_t(column - 1) * rows_ + row - 1;
    if (index >= items_.Count()) return nullptr;
    TListNode* n = items_.Head();
    for (int64_t i = 0; n && i < index; ++i)
        n = n->next;
    return n ? static_cast<TListItem*>(n->item) : nullptr;
}

// --- Selection -------------------------------------------------------------------------

void TListBox::SetSelected(TListItem* item, bool on) {
    // A null item, or one already in the asked state, does nothing, so a repeat sends no event.
    if (!item || ((item->flags & kSelected) != 0) == on) return;
    item->flags = on ? (item->flags | kSelected) : (item->flags & ~kSelected);
    SetRedraw(true);
    Changed();
}

void TListBox::SelectCell(int32_t column, int32_t row) {
    SetSelected(GetItemAt(column, row), true);
}

void TListBox::DeselectCell(int32_t column, int32_t row) {
    SetSelected(GetItemAt(column, row), false);
}

void TListBox::ToggleCell(int32_t column, int32_t row) {
    TListItem* item = GetItemAt(column, row);
    if (item) SetSelected(item, !(item->flags & kSelected));
}

// --- Layout ----------------------------------------------------------------------------

void TListBox::LayoutCells() {
    const int32_t count = items_.Count();
    if (requestedColumns_ >= 1) {
        // With 3 columns asked and 7 items, this gives 3 columns and 3 rows; a row limit of 2 cuts
        // that to 2 rows. With no items, the grid is 1 by 1.
        columns_ = std::max(std::min(requestedColumns_, count), 1);
        rows_ = int32_t((int64_t(count) + columns_ - 1) / columns_);
        if (maxRows_ >= 1) rows_ = std::min(rows_, maxRows_);
        rows_ = std::max(rows_, 1);
    } else {
        // Without requested columns, the rows come from the limit or from the visible rows, held
        // between 1 and the item count. For example, 10 items in 4 rows give 3 columns.
        rows_ = maxRows_ >= 1 ? maxRows_ : VisibleRows();
        rows_ = std::max(std::min(rows_, count), 1);
        columns_ = std::max(int32_t((int64_t(count) + rows_ - 1) / rows_), 1);
    }
    SetRanges(1, columns_ + 1, 1, rows_ + 1);
}
