// The list box of texts: each item is a copied string with one data word,
// drawn as one line of text per cell with selection colours and a focus
// frame.
#pragma once

#include "ui/TListBox.h"

#include <cstdint>
#include <memory>
#include <utility>

class TStrList : public TListBox {
public:
    TStrList();

    void DrawCell(int32_t column, int32_t row, const TRectArea& rect) override;
    std::unique_ptr<TListItem> NewItem(uintptr_t text, uintptr_t data) override;

    int AddItem(const char* text, uintptr_t data);
    int GetNext(const char** text, uintptr_t* data);
    int GetNextSelected(const char** text, uintptr_t* data);
    // The list's own text colour (the text graphic's is set per cell).
    TColor GetTextColor() const { return listTextColor_; }
    void SetListTextColor(TColor color);

protected:
    // An item that owns the copy of its text, which its first value points to.
    struct TTextItem : TListItem {
        void SetText(std::unique_ptr<char[]> copy) {
            text = std::move(copy);
            first = reinterpret_cast<uintptr_t>(text.get());
        }
        std::unique_ptr<char[]> text;
    };
    // A copy of `source` (with its terminator), or null when memory runs out.
    static std::unique_ptr<char[]> CopyText(const char* source);

    TPoint ComputeCellSize(const TRectArea& area) override;
    static const char* TextOf(const TListItem* item) {
        return item ? reinterpret_cast<const char*>(item->first) : nullptr;
    }
    // Fills a selected cell and sets the colour its text is drawn in.
    void PaintCellBack(const TListItem* item, const TRectArea& rect);
    // The focus frame of the cursor cell.
    void PaintCellFocus(int32_t column, int32_t row, const TListItem* item, const TRectArea& rect);

private:
    TColor listTextColor_;
};
