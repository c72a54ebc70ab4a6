/*
 * Keeps a label's text and a word-wrapped copy of it. Update rewraps whenever the label is dirty:
 * an auto-sized label wraps at the width its extent leaves and then sizes itself to the wrapped
 * text, and any other label wraps at its client width. The measuring getters and Draw all work
 * from the wrapped copy.
 */
#include "ui/TLabel.h"

#include <cstring>

TLabel::TLabel() : text_(""), wrapped_("") {}

TLabel::~TLabel() = default;

void TLabel::SetText(const char* text) {
    // A null text is taken as the empty text, and an unchanged text does not invalidate.
    if (text_ == (text ? text : "")) return;
    text_ = text ? text : "";
    Invalidate(true);
}

// Every blank may become CR LF and every soft hyphen "-" CR LF, so the
// wrapped text needs three bytes a character and its terminator; the plain
// wrap keeps three more bytes in reserve. The buffer only grows.
void TLabel::Rewrap(int32_t width) {
    // For a 10-character text this asks for 34 bytes.
    const int32_t needed = 3 * text_.Length() + 4;
    if (wrapped_.Capacity() < needed) wrapped_.Resize(needed);
    char* buffer = wrapped_.CharAt(0);
    if (wrapped_.Capacity() < needed || buffer == nullptr) return; // reported
    // One byte is kept back and zeroed after the wrap, so the buffer always ends in a terminator.
    WrapText(buffer, text_.c_str(), wrapped_.Capacity() - 1, width);
    buffer[wrapped_.Capacity() - 1] = 0;
}

uint32_t TLabel::Update() {
    if (!(flags_ & kDirty)) return flags_;
    TText::Update();
    const bool hasText = HasText();
    // The font is bound only while there is text to wrap and measure, and is released at the end
    // under the same condition.
    if (hasText) BindFont();
    if (GetAutoSize()) {
        if (hasText) {
            TRectArea extent;
            GetExtent(extent);
            // The width left to the text: the extent's width less the label's x and its border.
            const int32_t width = extent.right - extent.left - GetX() - GetBorderWidth();
            Rewrap(width);
            AdjustWidth(GetBorderWidth() + TText::GetTextWidth(wrapped_.c_str(), width));
            AdjustHeight(GetBorderWidth() + TText::GetTextHeight(wrapped_.c_str()));
        } else {
            AdjustWidth(0);
            AdjustHeight(0);
            wrapped_ = "";
        }
    } else if (hasText) {
        TRectArea client;
        GetClientRect(client);
        Rewrap(client.right - client.left);
    } else {
        wrapped_ = "";
    }
    if (hasText) ReleaseFont();
    return flags_;
}

void TLabel::SetTextOffset(int32_t dx) {
    if (textOffset_ == dx) return;
    textOffset_ = dx;
    Invalidate(true);
}

int32_t TLabel::GetTextWidth() {
    // Update runs first, so the measure is taken on the current wrap.
    Update();
    if (!wrapped_.c_str() || !wrapped_.c_str()[0]) return 0;
    BindFont();
    // A spread line fills any width it is given: measure the widest line.
    const int32_t width = WidestLine(wrapped_.c_str());
    ReleaseFont();
    return width;
}

int32_t TLabel::GetTextHeight() {
    Update();
    if (!wrapped_.c_str() || !wrapped_.c_str()[0]) return 0;
    BindFont();
    const int32_t height = TText::GetTextHeight(wrapped_.c_str());
    ReleaseFont();
    return height;
}

void TLabel::Draw() {
    TCanvas& canvas = GetCanvas();
    canvas.SetBackColor(GetBackColor());
    canvas.Clear();
    if (wrapped_.c_str() && wrapped_.c_str()[0]) {
        TRectArea saved, client;
        canvas.GetClipRect(&saved);
        GetClientRect(client);
        // A buffered canvas draws in the label's own coordinates and any other canvas in the
        // parent's. The clip is cut to the one already set and is restored afterwards.
        TRectArea clip = canvas.GetBuffered() == TCanvas::kBuffered ? client : RectToParent(client);
        IntersectRect(clip, saved);
        canvas.SetClipRect(clip);
        // The offset moves both sides of the rectangle, so the text keeps its width and alignment
        // and only shifts.
        const TRectArea placed{client.left + textOffset_, client.top, client.right + textOffset_,
                               client.bottom};
        DrawText(placed, wrapped_.c_str());
        canvas.SetClipRect(saved);
    } else {
        canvas.SetKeep(IsTransparent() ? 1 : 0);
        canvas.SetColor3(GetBackColor());
    }
}
