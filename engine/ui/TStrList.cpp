/*
 * Keeps each list item's text as a heap copy owned by the item and draws one line of text per
 * cell. NewItem copies the string that reaches it as an integer word, and AddItem and the GetNext
 * pair convert between char pointers and those words. DrawCell paints each cell in a fixed order:
 * the selection fill and text colour, then the text, then the focus frame on the cursor cell.
 */
#include "ui/TStrList.h"

#include "foundation/TError.h"
#include "ui/UiPaint.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>

TStrList::TStrList() : listTextColor_(TColor::Default(43)) {
    SetVertAlign(taCentre);
    SetAlign(taLeft);
}

void TStrList::SetListTextColor(TColor color) {
    // Raw values are compared, so setting the same colour causes no repaint, while a change
    // invalidates the whole list.
    if (color.Value() == listTextColor_.Value()) return;
    listTextColor_ = color;
    Invalidate(true);
}

std::unique_ptr<char[]> TStrList::CopyText(const char* source) {
    // The size counts the terminator, so memcpy copies it too; an empty string gives a one-byte
    // copy.
    const size_t size = std::strlen(source) + 1;
    // The nothrow form turns an allocation failure into null, which NewItem reports through TError
    // instead of throwing.
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
    if (copy) std::memcpy(copy.get(), source, size);
    return copy;
}

std::unique_ptr<TListItem> TStrList::NewItem(uintptr_t text, uintptr_t data) {
    const char* source = reinterpret_cast<const char*>(text);
    // A null text makes no item.
    if (!source) return nullptr;
    std::unique_ptr<char[]> copy = CopyText(source);
    if (!copy) {
        TError::Raise(9, nullptr, nullptr, "Source\\TStrList", 128);
        return nullptr;
    }
    auto item = std::make_unique<TTextItem>();
    if (!item) {
        TError::Raise(9, nullptr, nullptr, "Source\\TStrList", 133);
        return nullptr;
    }
    // SetText hands the copy to the item and points its first word at it, which is where TextOf
    // and GetNext find the text.
    item->SetText(std::move(copy));
    item->second = data;
    return item;
}

int TStrList::AddItem(const char* text, uintptr_t data) {
    return TListBox::AddItem(reinterpret_cast<uintptr_t>(text), data);
}

int TStrList::GetNext(const char** text, uintptr_t* data) {
    uintptr_t first = 0;
    const int found = TListBox::GetNext(&first, data);
    // The pointer refers to the item's own copy, so it stays valid only while the item exists; a
    // null `text` asks for the data word alone.
    if (text) *text = reinterpret_cast<const char*>(first);
    return found;
}

int TStrList::GetNextSelected(const char** text, uintptr_t* data) {
    uintptr_t first = 0;
    const int found = TListBox::GetNextSelected(&first, data);
    if (text) *text = reinterpret_cast<const char*>(first);
    return found;
}

TPoint TStrList::ComputeCellSize(const TRectArea& area) {
    TPoint size = TListBox::ComputeCellSize(area);
    // A requested height or a single-row list keeps the base size; otherwise the height is one
    // font line plus one, so a 13-high line gives 14.
    if (RequestedCellSize().y > 0 || GetMaxRows() == 1) return size;
    // One line of the list's font.
    BindFont();
    size.y = GetTextHeight(" ") + 1;
    ReleaseFont();
    return size;
}

void TStrList::PaintCellBack(const TListItem* item, const TRectArea& rect) {
    TColor ink = listTextColor_;
    // Selected cells get a filled background and a different ink, while other cells draw in the
    // list's own colour.
    if (item->flags & kSelected) {
        GetCanvas().SetForeColor(TColor::Default(45));
        GetCanvas().FillRect(rect);
        ink = TColor::Default(44);
    }
    // The text graphic draws in its own colour; setting it here is part of
    // drawing, not a change to draw again for.
    const uint32_t kept = flags_;
    // Restoring flags_ afterwards undoes whatever SetTextColor records in them.
    SetTextColor(ink);
    flags_ = kept;
}

void TStrList::PaintCellFocus(int32_t column, int32_t row, const TListItem* item,
                              const TRectArea& rect) {
    const TPoint cursor = GetCursorCell();
    // The frame is drawn only while the list has focus and only on the cursor cell, in a different
    // colour when that item is selected.
    if (!IsFocused() || cursor.x != column || cursor.y != row) return;
    ui::DottedFrame(GetCanvas(), rect, TColor::Default(item->flags & kSelected ? 46 : 43));
}

void TStrList::DrawCell(int32_t column, int32_t row, const TRectArea& rect) {
    const TListItem* item = GetItemAt(column, row);
    // A cell with no item or a null text draws nothing, so it also gets no fill and no frame.
    if (!TextOf(item)) return;
    PaintCellBack(item, rect);
    DrawText(rect, TextOf(item));
    PaintCellFocus(column, row, item, rect);
}
