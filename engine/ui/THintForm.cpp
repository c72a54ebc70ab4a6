#include "ui/THintForm.h"

#include "foundation/TServices.h"
#include "media/devices/TCursDev.h"
#include "media/resources/TCursorRes.h"
#include "ui/TWinApp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
// The pointer's shape as it stands over the anchor: its hot spot and height
// (none: a point at the anchor).
struct PointerShape {
    TPoint hot;
    int32_t height = 0;
};

PointerShape CurrentPointerShape() {
    PointerShape shape;
    if (const TMetaCur* cursor = TCursDev::Global().GetCursorRes(2)) {
        shape.hot = cursor->GetHotSpot();
        shape.height = std::max(0, cursor->GetCursorHeight());
    }
    return shape;
}
} // namespace

THintForm::THintForm() {
    TControl::SetStyle(stDefault); // not focusable
    SetFrameStyle(1);
    SetCaptionButtons(0);
    SetBorderWidth(0);
    SetDepth(-1); // before every sibling of depth 0 or more
    timer_.SetInterval(kInterval);
}

THintForm::~THintForm() {
    timer_.Detach();
    // The application must not keep a window that is gone.
    if (Services().hintWindow.Is(this)) TWinApp::SetHintWindow(nullptr);
}

THintForm* THintForm::Current() {
    return dynamic_cast<THintForm*>(TWinApp::GetHintWindow());
}

void THintForm::Open(TControl* parent) {
    owner_.Reset();
    TWinForm::Open(parent);
    label_.TRectComp::SetAlign(alFill);
    label_.SetVertAlign(TText::taCentre);
    label_.SetAlign(TText::taCentre);
    label_.SetTransparent(0);
    label_.SetBackColor(TColor::Default(48));
    label_.SetTextColor(TColor::Default(47));
    label_.Show(this);
    timer_.SetParent(parent);
    timer_.SetEnabled(false);
    // Once only: a window opened again (or closed and reopened) would count
    // every firing twice and show its hints early.
    if (!timer_.Has(evTick, this)) timer_.Add<THintForm, &THintForm::OnTick>(evTick, this);
}

void THintForm::Close() {
    timer_.Detach();
    label_.Hide();
    TWinForm::Close();
}

void THintForm::SetText(const char* text) {
    label_.SetText(text);
    Invalidate(true);
}

void THintForm::SetAnchor(int32_t x, int32_t y) {
    anchor_ = TPoint(x, y);
    Invalidate(true);
}

void THintForm::Follow(int32_t x, int32_t y) {
    if (IsVisible() || (anchor_.x == x && anchor_.y == y)) return;
    SetAnchor(x, y);
}

void THintForm::Show() {
    if (IsVisible()) return;
    if (recent_) {
        step_ = 0;
        counter_ = kFirings;
        timer_.SetEnabled(false);
        TFocusCtl::Show();
        return;
    }
    step_ = 1;
    counter_ = 0;
    timer_.SetEnabled(true);
}

void THintForm::Hide() {
    if (IsVisible()) {
        TFocusCtl::Hide();
        step_ = -1;
        counter_ = kFirings;
        timer_.SetEnabled(true);
    } else if (step_ == 1) {
        step_ = 0;
        counter_ = 0;
        timer_.SetEnabled(false);
    }
}

int THintForm::OnTick(TObject*, TEvent*) {
    if (step_ == 0) return 0;
    counter_ += step_;
    if (counter_ >= kFirings) {
        recent_ = true;
        step_ = 0;
        TFocusCtl::Show();
    }
    if (counter_ <= 0) {
        recent_ = false;
        step_ = 0;
        timer_.SetEnabled(false);
    }
    return 0;
}

// Runs in the layout pass, where the visible rectangle is still the
// parent's visible client area for a full-area form.
uint32_t THintForm::Update() {
    if (!(flags_ & kDirty)) return flags_;
    TWinForm::Update();
    // Measured without limit, then sized to the text with a 3-pixel margin
    // (the line included) on every side; across, wider where the text's ink
    // reaches past its advances.
    label_.SetRect(0, 0, 65535, 65535);
    const int32_t textWidth = label_.GetTextWidth();
    const int32_t textHeight = label_.GetTextHeight();
    const int32_t inset = 2 * ClientInset(GetFrameStyle());
    const InkSpan ink = LabelInk(textWidth, textHeight, textWidth + 6 - inset);
    const int32_t inkWidth = ink.found ? ink.right - ink.left : 0;
    const int32_t height = textHeight + 6;
    const int32_t width = std::max(textWidth, inkWidth) + 6;
    AdjustHeight(height);
    AdjustWidth(width);
    label_.TRectComp::SetAlign(alFill);
    // The label fills the space inside the line and centres the text by its
    // advances, which hold the spacing after each letter: moved so that the
    // ink stands in the middle, as much paper on either side.
    const int32_t inside = width - inset;
    const int32_t centred = (inside >> 1) - (textWidth >> 1);
    label_.SetTextOffset(ink.found ? ((inside - inkWidth) >> 1) - ink.left - centred : 0);
    // Below the pointer by the offset, or above it where that leaves the
    // bounds; either way clear of the pointer's shape, whose rows run from
    // its hot spot's row above the anchor to its height below that.
    const PointerShape shape = CurrentPointerShape();
    const int32_t below = std::max(offset_.y, shape.height - shape.hot.y);
    TPoint p(anchor_.x + offset_.x, anchor_.y + below);
    TRectArea bounds;
    GetVisibleRect(bounds);
    if (p.y + height > bounds.bottom) p.y = anchor_.y - shape.hot.y - height;
    if (p.x + width > bounds.right) p.x = anchor_.x - width;
    SetPos(ScreenToParent(p));
    return flags_;
}

THintForm::InkSpan THintForm::LabelInk(int32_t width, int32_t height, int32_t inside) {
    // A text of caret marks alone has no advance but draws: measured too.
    if (width < 0 || height <= 0) return {};
    // The font by its serial (a font made later at the same address is
    // another font), and the text's size, which a font given other glyphs
    // under the same name changes.
    char font[96];
    std::snprintf(font, sizeof font, "%llu %u %d %d %d|",
                  static_cast<unsigned long long>(TRef<TFontRes>(label_.GetFont()).Serial()),
                  label_.GetStyle(), label_.GetAlign(), width, height);
    const std::string key = font + std::string(label_.GetWrappedText());
    if (key != inkKey_) {
        ink_ = DrawnInk(width, height, inside);
        inkKey_ = key;
    }
    return ink_;
}

namespace {
// The text as `text`'s wrap gives it for `width` pixels.
std::string WrappedAt(TText& text, const char* source, int32_t width) {
    if (!source) return "";
    std::vector<char> out(std::strlen(source) / 2 * 3 + 8, 0);
    text.WrapText(out.data(), source, int32_t(out.size() - 1), width);
    return out.data();
}

// How far a text's pen can go from a line's start: all its letters on one
// line. A bare LF goes down a line where the one above ended, so the lines
// of such a text reach that far, past the widest one.
int32_t OneLineReach(TText& text, const char* wrapped) {
    std::string joined;
    for (const char* c = wrapped; *c && *c != '['; ++c)
        if (*c != '\r' && *c != '\n') joined += *c;
    return std::max(0, text.GetLineWidth(joined.c_str(), 0));
}
} // namespace

// Draws the text as the label would, on a canvas of its own with room on
// every side for ink past the advances or the line's height, and finds the
// columns that differ from the paper. Its rectangle is as wide as the
// window's inside, the text centred in it as there, so that a caret mark
// before the first letter is drawn where the window draws it and not held
// at the rectangle's edge.
THintForm::InkSpan THintForm::DrawnInk(int32_t width, int32_t height, int32_t inside) {
    TLabel& probe = inkProbe_;
    MatchProbe();
    const char* text = label_.GetWrappedText();
    probe.BindFont();
    // The label wraps its text again at the window's width. Where that
    // breaks lines the text measured without limit did not have (a single
    // mnemonic's `&`, a bare LF, which the wrap counts and the measure does
    // not), the window draws other lines than those measured: it keeps its
    // plain size and centring.
    const bool wrapsAsMeasured = WrappedAt(probe, label_.GetText(), inside) == text;
    const int32_t reach = OneLineReach(probe, text);
    const int32_t room = std::clamp(static_cast<TText&>(probe).GetTextHeight(" "), 8, 32);
    probe.ReleaseFont();
    if (!wrapsAsMeasured) return {};
    const int64_t columns = 2 * int64_t(room) + inside + reach, rows = height + 2 * int64_t(room);
    // Beyond this the window is far wider or higher than any screen: placed
    // by its advances, as without a probe, rather than drawn at length.
    if (columns * rows > kInkProbePixels) return {};
    TCanvas& canvas = probe.GetCanvas();
    canvas.SetBuffered(TCanvas::kBuffered);
    InkSpan ink;
    if (canvas.CreateDevice(TRectArea{0, 0, int32_t(columns), int32_t(rows)}) && canvas.Select()) {
        const TColor paper = label_.GetBackColor();
        canvas.SetBackColor(paper);
        canvas.Clear();
        const int32_t margin = (inside - width) >> 1;
        probe.DrawText(TRectArea{room - margin, room, room - margin + inside, room + height}, text);
        ink = ScanInk(canvas, paper, room);
        // Ink on the canvas's edge may run on past it (a font whose pairs
        // move the pen back): not measured, so not trusted.
        if (ink.left <= -room || ink.right >= int32_t(columns) - room) ink = InkSpan{};
        canvas.Deselect();
    }
    canvas.ReleaseDevice();
    return ink;
}

// The probe draws as the label: its font, style, alignment and colours.
void THintForm::MatchProbe() {
    TLabel& probe = inkProbe_;
    if (probe.GetFont() != label_.GetFont()) probe.SetFont(label_.GetFont());
    probe.SetStyle(label_.GetStyle());
    probe.SetAlign(label_.GetAlign());
    probe.SetVertAlign(TText::taLeft);
    for (auto [set, get] : {std::pair{&TText::SetTextColor, &TText::GetTextColor},
                            std::pair{&TText::SetLightColor, &TText::GetLightColor},
                            std::pair{&TText::SetShadowColor, &TText::GetShadowColor}})
        (probe.*set)((label_.*get)());
    probe.Update();
}

// The first and last columns of the selected canvas with any pixel other
// than the paper, counted from `room`.
THintForm::InkSpan THintForm::ScanInk(TCanvas& canvas, TColor paper, int32_t room) {
    InkSpan ink;
    const TRectArea area = canvas.Rect();
    for (int32_t x = 0; x < area.right - area.left; ++x)
        for (int32_t y = 0; y < area.bottom - area.top; ++y) {
            if (canvas.IsPixel(TPoint(x, y), paper)) continue;
            if (!ink.found) ink.left = x - room;
            ink.right = x + 1 - room;
            ink.found = true;
            break;
        }
    return ink;
}
