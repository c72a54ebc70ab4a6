/*
 * The caption bar builds each button in Show from the buttons word of that moment, each one set up
 * and docked right by Build, and Hide drops them all along with the label. Update sizes the built
 * buttons to squares as high as the client area, hides and disables any whose bit has since been
 * cleared, and picks the title colour from the active flag, which Draw also uses for the fill. A
 * bit set only after Show gets no button until the next Show.
 */
#include "ui/TWinSysB.h"

#include "foundation/TError.h"
#include "ui/TCaptionButton.h"
#include "ui/TWinStB.h"

namespace {

const char kSource[] = "Source\\TWinSysB";

} // namespace

TWinSysB::TWinSysB() {
    SetDrawMode(dmDocked);
    TControl::SetStyle(35);
    SetUpBarLabel(label_, "Caption");
}

TWinSysB::~TWinSysB() {
    close_.reset();
    translucency_.reset();
    maximize_.reset();
}

// A null button raises error 9 with the caller's line and returns null, so its owning pointer
// stays empty and Follow, the getters and Drop all skip it.
TCaptionButton* TWinSysB::Build(TCaptionButton* button, int32_t line) {
    if (!button) {
        TError::Raise(9, nullptr, nullptr, kSource, line);
        return nullptr;
    }
    button->TControl::SetStyle(39);
    button->SetAlign(alRight);
    button->SetDrawMode(dmDocked);
    button->Show(this);
    return button;
}

void TWinSysB::Show(TControl* parent) {
    TControl::Show(parent);
    const uint32_t buttons = GetButtons();
    if (buttons & cbClose) {
        close_.reset(Build(new TCloseButton, 317));
        if (close_) close_->SetCancel(1); // Escape closes
    }
    if (buttons & cbMaximize) maximize_.reset(Build(new TMaximizeButton, 329));
    if (buttons & cbTranslucent) translucency_.reset(Build(new TTranslucencyButton, 341));
    label_.Show(this);
}

void TWinSysB::Drop(TOwnedPart<TCaptionButton>& button) {
    if (!button) return;
    button->Hide();
    button.reset();
}

void TWinSysB::Hide() {
    Drop(translucency_);
    Drop(close_);
    Drop(maximize_);
    label_.Hide();
    TControl::Hide();
}

void TWinSysB::Follow(TCaptionButton* button, uint32_t bit, int32_t size) {
    // A button whose bit was cleared is hidden and disabled but kept, so setting the bit again
    // shows it without another Show.
    if (!button) return;
    const bool on = (GetButtons() & bit) != 0;
    button->SetVisible(on);
    button->SetEnabled(on);
    if (!on) return;
    button->SetHeight(size);
    button->SetWidth(size);
}

uint32_t TWinSysB::Update() {
    if (!(flags_ & kDirty)) return flags_;
    TControl::Update();
    TRectArea r;
    GetClientRect(r);
    // For a client rectangle of 0,0,200,25 the result is 4,2,198,23, so each button becomes 21 by
    // 21.
    const int32_t size = r.bottom - r.top;
    Follow(close_.get(), cbClose, size);
    Follow(maximize_.get(), cbMaximize, size);
    Follow(translucency_.get(), cbTranslucent, size);
    label_.SetTextColor(TColor::Default(GetActive() ? 18 : 19));
    return flags_;
}

TRectArea& TWinSysB::GetClientRect(TRectArea& rect) {
    TCaptionBarBase::GetClientRect(rect);
    // Inset by two on every side and two more on the left, as in the status bar.
    rect = DeflateRect(rect, 2);
    rect.left += 2;
    return rect;
}

void TWinSysB::Draw() {
    DrawBarStrip(GetCanvas(), GetWidth(), GetHeight(), GetActive() ? 16 : 17, 11, 8);
}
