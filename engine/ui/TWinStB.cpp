/*
 * The status bar builds its size grip only in Show, and only when the size-grip flag is set at
 * that moment; Hide deletes it again, so the grip follows the flag across each hide and show.
 * Update then sizes the grip to a square as high as the client area, or hides and disables it if
 * the flag has been cleared since. The two shared helpers draw the edged strip and set up the
 * left-aligned label that both bars use.
 */
#include "ui/TWinStB.h"

#include "foundation/TError.h"
#include "ui/TSizeGrip.h"

namespace {

const char kSource[] = "Source\\TWinStB";

} // namespace

void DrawBarStrip(TCanvas& canvas, int32_t width, int32_t height, int32_t fill, int32_t topLeft,
                  int32_t bottomRight) {
    const int32_t w = width, h = height;
    canvas.SetForeColor(TColor::Default(fill));
    canvas.FillRect(1, 1, w - 1, h - 1);
    canvas.SetForeColor(TColor::Default(topLeft));
    // Each edge colour takes two sides: the top row stops at w-2 and the right column at h-2, so
    // the top-right corner pixel (w-1,0) gets the bottom-right colour and the bottom-left pixel
    // (0,h-1) gets the top-left one.
    canvas.Line(0, 0, w - 2, 0);
    canvas.Line(0, 0, 0, h - 1);
    canvas.SetForeColor(TColor::Default(bottomRight));
    canvas.Line(1, h - 1, w - 1, h - 1);
    canvas.Line(w - 1, 0, w - 1, h - 2);
}

void SetUpBarLabel(TLabel& label, const char* text) {
    // The qualified call sets the docking alignment; the unqualified SetAlign below sets the
    // text's horizontal alignment.
    label.TRectComp::SetAlign(TRectComp::alFill);
    label.SetAlign(TText::taLeft);
    label.SetVertAlign(TText::taCentre);
    label.SetTransparent(1);
    label.SetText(text);
}

TWinStB::TWinStB() {
    SetDrawMode(dmDocked);
    SetUpBarLabel(label_, "");
}

TWinStB::~TWinStB() {
    grip_.reset(); // before the label, as it was built after it
}

void TWinStB::Show(TControl* parent) {
    TControl::Show(parent);
    if (GetSizeGrip()) {
        grip_.reset(new TSizeGrip);
        if (!grip_) {
            TError::Raise(9, nullptr, nullptr, kSource, 137);
        } else {
            grip_->TControl::SetStyle(35);
            grip_->SetAlign(alRight);
            grip_->SetDrawMode(dmDocked);
            grip_->Show(this);
        }
    }
    label_.Show(this);
}

void TWinStB::Hide() {
    if (grip_) {
        grip_->Hide();
        grip_.reset();
    }
    label_.Hide();
    TControl::Hide();
}

uint32_t TWinStB::Update() {
    if (!(flags_ & kDirty)) return flags_;
    TControl::Update();
    // No grip means the flag was clear at Show; setting it later takes effect only at the next
    // Show.
    if (!grip_) return flags_;
    if (GetSizeGrip()) {
        grip_->SetVisible(true);
        grip_->SetEnabled(true);
        TRectArea r;
        GetClientRect(r);
        // A square as high as the text area.
        grip_->SetHeight(r.bottom - r.top);
        grip_->SetWidth(r.bottom - r.top);
    } else {
        grip_->SetVisible(false);
        grip_->SetEnabled(false);
    }
    return flags_;
}

TRectArea& TWinStB::GetClientRect(TRectArea& rect) {
    TStatusBarBase::GetClientRect(rect);
    // For a client rectangle of 0,0,200,20 the result is 4,2,198,20-2=18, so Update makes the grip
    // 16 by 16.
    rect = DeflateRect(rect, 2);
    rect.left += 2; // the text starts 4 pixels in
    return rect;
}

void TWinStB::Draw() {
    DrawBarStrip(GetCanvas(), GetWidth(), GetHeight(), 14, 10, 8);
}
