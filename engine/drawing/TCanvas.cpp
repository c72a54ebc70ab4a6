/*
 * Manages the canvas's device context and draws primitives into it. CreateDevice and ResizeDevice
 * choose a context from the mode and keep flag: the display's main context for direct drawing, or
 * a memory context created or resized through the display device. A process-wide serial moves on
 * whenever the held context or its size changes. Primitives draw only while the context is
 * current, by Select or, for Clear, PutMonoImage and IsPixel, by a scoped switch, and only direct
 * canvases shift coordinates by the owner's screen rectangle. Present and CopyToDC copy the result
 * out, keyed on the third colour while keep is set.
 */
#include "drawing/TCanvas.h"

#include "drawing/TAlphaTables.h"
#include "foundation/Saturate.h"
#include "foundation/TError.h"
#include "gdl/blit.h"
#include "gdl/draw.h"
#include "gdl/result.h"
#include "gdl/text.h"
#include "media/devices/TDispDev.h"
#include "media/resources/TDrawAttr.h"
#include "platform/Gdi.h"

#include <algorithm>
#include <atomic>

namespace {

// Passed with kLibraryLine to TError::Raise when a library call fails.
constexpr const char* kSource = "Source\\TCanvas";
constexpr int32_t kLibraryLine = 10874;

// Makes a context current for one operation when it is not already.
class TMakeCurrent {
public:
    // Records whether it switched, so the destructor restores only what it changed; on an already
    // current context it does nothing.
    explicit TMakeCurrent(GdlDeviceContext* dc) : switched_(!GDL_isCurrentDC(dc)) {
        if (switched_) previous_ = GDL_selectCurrentDC(dc);
    }
    ~TMakeCurrent() {
        if (switched_) GDL_selectCurrentDC(previous_);
    }
    // A copy would restore the previous context twice.
    TMakeCurrent(const TMakeCurrent&) = delete;
    TMakeCurrent& operator=(const TMakeCurrent&) = delete;

private:
    bool switched_;
    GdlDeviceContext* previous_ = nullptr;
};

// Collapses an inverted rectangle to zero width or height instead of swapping: (10, 0, 5, 3)
// becomes (10, 0, 10, 3).
TRectArea Normalised(TRectArea r) {
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

COLORREF ColorRef(const TColor& c) {
    return RGB(c.Red(), c.Green(), c.Blue());
}

// Process-wide: every canvas draws its context serials from one count, so
// that no two contexts ever share one.
uint64_t NewContextSerial() {
    // Pre-increment makes the first serial 1, so a new canvas's initial 0 never matches one taken
    // later.
    static std::atomic<uint64_t> next{0};
    return ++next;
}

// A memory context's width and height in one value (0 for none or the
// display's, which the canvas does not own and whose pixels it never keeps).
uint64_t ContextSize(const GdlDeviceContext* dc) {
    if (!dc || dc == TCanvasBlit::MainContext()) return 0;
    const GdlDeviceContext* live = GDL_liveDC(const_cast<GdlDeviceContext*>(dc));
    // maxX 639 and maxY 479 pack as (639 << 32) | 479, so a change in either dimension changes the
    // value.
    return (uint64_t{live->mode.maxX} << 32) | uint64_t{live->mode.maxY};
}

} // namespace

void TCanvas::ReportLibrary() {
    const int32_t result = GDL_lastResult();
    if (result != GDL_OK) TError::Raise(21, GDL_errorText(result), nullptr, kSource, kLibraryLine);
}

// Fore white, back black, third colour green; the third colour is the transparent key while keep
// is set.
TCanvas::TCanvas() : fore_(255, 255, 255), back_(0, 0, 0), color3_(0, 255, 0) {
    // The blend tables live for the process; building them here keeps the
    // first blit of a frame from paying for them.
    TAlphaTables::Get();
}

TCanvas::~TCanvas() {
    ReleaseDevice();
}

// Null when no context source is installed; direct modes then get no context and CreateDevice
// returns false.
GdlDeviceContext* TCanvas::MainDC() {
    return MainContext();
}

// --- Modes and contexts --------------------------------------------------------------

void TCanvas::SetKeep(uint32_t keep) {
    keep_ = keep;
    // Setting keep on a direct canvas that holds a context moves its drawing into a memory context
    // of the same rectangle.
    if (keep_ && mode_ == kDirect && dc_) ResizeDevice(rect_);
}

void TCanvas::SetBuffered(uint32_t mode) {
    // Without the display's direct-mode flag, any requested mode becomes buffered.
    mode_ = (TDispDev::Global().GetDriverFlags() & TDispDev::fAllowDirectMode) ? mode : kBuffered;
    if (keep_ && mode_ == kDirect && dc_) ResizeDevice(rect_);
}

// Lets go of the context: the main context is the display's and is only
// dropped, a memory context is destroyed.
void TCanvas::DropContext() {
    if (dc_ && dc_ != MainDC()) TDispDev::Global().DestroyCanvasContext(dc_);
    // A released context no longer holds the canvas's pixels, so the serial moves on even when the
    // main context is only dropped.
    if (dc_) contextSerial_ = NewContextSerial();
    dc_ = nullptr;
}

// A context kept at the same size holds its pixels; one replaced by a larger
// one, even at the same address, does not.
void TCanvas::NoteContext(const GdlDeviceContext* before, uint64_t beforeSize) {
    // A 320x200 context resized in place to 640x480 keeps its address but changes size, so the
    // serial still changes.
    if (dc_ != before || ContextSize(dc_) != beforeSize) contextSerial_ = NewContextSerial();
}

void TCanvas::TakeMemoryContext(const TRectArea& rect) {
    // Also marks the canvas buffered, so a direct canvas that takes a memory context under keep is
    // treated as buffered afterwards.
    mode_ = kBuffered;
    // A buffered canvas never resizes (or destroys) the display's context.
    if (dc_ == MainDC()) dc_ = nullptr;
    // An existing memory context is resized, possibly to a new address; otherwise one is created.
    dc_ = dc_ ? TDispDev::Global().ResizeCanvasContext(rect, dc_)
              : TDispDev::Global().CreateCanvasContext(rect);
}

void TCanvas::KeepWinDC() {
    // Used by DrawChar's Windows text path; refreshed after every context change.
    winDC_ = dc_ ? GDL_getWinDC(dc_) : nullptr;
}

bool TCanvas::CreateDevice(const TRectArea& rect) {
    // Context and size are captured before any change so NoteContext can tell whether drawn pixels
    // survived.
    const GdlDeviceContext* before = dc_;
    const uint64_t beforeSize = ContextSize(dc_);
    rect_ = rect;
    // In direct mode the held context is dropped first, so a new memory context is created rather
    // than an old one resized.
    if (mode_ == kBuffered || (mode_ == kDirect && keep_)) {
        if (mode_ == kDirect) DropContext();
        TakeMemoryContext(rect);
    } else if (!dc_ && (mode_ == kDirect || mode_ == kAlwaysDirect)) {
        dc_ = MainDC();
    }
    NoteContext(before, beforeSize);
    KeepWinDC();
    // False when no context was had, as with no main context source or none returned by the
    // display.
    return dc_ != nullptr;
}

bool TCanvas::ResizeDevice(const TRectArea& rect) {
    const GdlDeviceContext* before = dc_;
    const uint64_t beforeSize = ContextSize(dc_);
    rect_ = rect;
    GdlDeviceContext* main = MainDC();
    // Buffered resizes or creates the memory context; always-direct drops any memory context and
    // uses the main one.
    if (mode_ == kBuffered) {
        TakeMemoryContext(rect);
    } else if (mode_ == kAlwaysDirect) {
        DropContext();
        dc_ = main;
    } else if (mode_ == kDirect) {
        // On the main context, nothing changes without keep; with keep the clip is reset and
        // drawing moves to a memory context.
        if (dc_ && dc_ == main) {
            if (keep_) {
                // The direct canvas may have narrowed the main context's clip.
                const GdlDeviceContext* m = GDL_liveDC(main);
                // maxX + 1 makes the right edge exclusive: maxX 639 clips at 640.
                GDL_setClipRect(main, 0, 0, int32_t(m->mode.maxX) + 1, int32_t(m->mode.maxY) + 1);
                dc_ = nullptr;
                TakeMemoryContext(rect);
            }
        } else {
            // Holding no context or a memory one: drop it, then take memory under keep and the
            // main context otherwise.
            DropContext();
            if (keep_)
                TakeMemoryContext(rect);
            else
                dc_ = main;
        }
    }
    NoteContext(before, beforeSize);
    KeepWinDC();
    return dc_ != nullptr;
}

void TCanvas::ReleaseDevice() {
    // Restores the previously current context before the canvas's own may be destroyed.
    if (selected_) Deselect();
    DropContext();
    // The scratch context is destroyed unconditionally, unlike dc_, which may be the display's.
    if (scratch_) TDispDev::Global().DestroyCanvasContext(scratch_);
    scratch_ = nullptr;
    winDC_ = nullptr;
}

void TCanvas::SetClipRect(const TRectArea& rect) {
    if (dc_) GDL_setClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void TCanvas::GetClipRect(TRectArea* out) {
    if (!out) return;
    // Without a context the result is all zeros.
    GdlRect r{0, 0, 0, 0};
    if (dc_) GDL_getClipRect(dc_, &r);
    *out = {r.left, r.top, r.right, r.bottom};
}

GdlDeviceContext* TCanvas::Select(const TRectArea* ownerScreen) {
    // Without an owner, ToOwner leaves coordinates untouched.
    hasOwner_ = ownerScreen != nullptr;
    owner_ = ownerScreen ? *ownerScreen : TRectArea{0, 0, 0, 0};
    // Without a context nothing is switched and the current one is returned, so passing it to
    // Deselect changes nothing.
    return dc_ ? GDL_selectCurrentDC(dc_) : GDL_currentDC();
}

void TCanvas::Deselect(GdlDeviceContext* previous) {
    hasOwner_ = false;
    // A null previous leaves the current context as it is.
    if (previous) GDL_selectCurrentDC(previous);
}

bool TCanvas::Select() {
    // Fails without a context and leaves selected_ clear, so the matching Deselect does nothing.
    if (!dc_) return false;
    previous_ = Select(nullptr);
    selected_ = true;
    // SetColors writes to the now current context, so it must follow the selection.
    SetColors();
    return true;
}

void TCanvas::Deselect() {
    if (!selected_) return;
    selected_ = false;
    Deselect(previous_);
    previous_ = nullptr;
}

// --- Drawing state ---------------------------------------------------------------------

bool TCanvas::IsCurrent() const {
    // Primitives test this rather than switching themselves, so they draw only between Select and
    // Deselect.
    return dc_ && GDL_isCurrentDC(dc_);
}

TRectArea TCanvas::OwnerToScreen(TRectArea r) const {
    // Saturating: a coordinate near the int32 limit stays at the limit instead of wrapping.
    return {SatAdd(r.left, owner_.left), SatAdd(r.top, owner_.top), SatAdd(r.right, owner_.left),
            SatAdd(r.bottom, owner_.top)};
}

TRectArea TCanvas::ScreenToOwner(TRectArea r) const {
    return {SatSub(r.left, owner_.left), SatSub(r.top, owner_.top), SatSub(r.right, owner_.left),
            SatSub(r.bottom, owner_.top)};
}

TPoint TCanvas::ToOwner(int32_t x, int32_t y) const {
    // Buffered canvases draw in their own context's coordinates, so only direct ones with an owner
    // shift: owner at (100, 50) maps (10, 20) to (110, 70).
    if (!Direct() || !hasOwner_) return TPoint(x, y);
    return TPoint(SatAdd(x, owner_.left), SatAdd(y, owner_.top));
}

TRectArea TCanvas::ToOwner(TRectArea r) const {
    // Normalised first, so an inverted rectangle reaches the library empty rather than reversed.
    r = Normalised(r);
    return Direct() && hasOwner_ ? OwnerToScreen(r) : r;
}

// Write mode, back and fore colour of the current context.
void TCanvas::SetColors() {
    // Colours are converted against the live context, so one TColor can give different pixel
    // values on different contexts.
    GdlDeviceContext* live = GDL_liveDC(dc_);
    GDL_setWriteMode(int32_t(writeMode_));
    GDL_setBackColor(back_.GetPixel(live));
    GDL_setColor(fore_.GetPixel(live));
}

void TCanvas::ApplyAttr() {
    if (attr_)
        attr_->Apply();
    else
        TDrawAttr::Default().Apply();
}

// --- Output ----------------------------------------------------------------------------

void TCanvas::Clear() {
    if (!dc_) return;
    // Switches only for this call, so clearing works on a canvas that is not selected.
    TMakeCurrent current(dc_);
    GDL_setWriteMode(int32_t(writeMode_));
    GDL_setBackColor(back_.GetPixel(GDL_liveDC(dc_)));
    // Reading the result discards any earlier failure, so ReportLibrary sees only the clear's.
    GDL_lastResult();
    GDL_clearDevice();
    ReportLibrary();
}

void TCanvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Empty or inverted rectangles draw nothing: (5, 5, 5, 9) has zero width.
    if (left >= right || top >= bottom || !IsCurrent()) return;
    SetColors();
    const TRectArea r = ToOwner(TRectArea{left, top, right, bottom});
    ApplyAttr();
    GDL_lastResult();
    GDL_fillRect(r.left, r.top, r.right, r.bottom);
    ReportLibrary();
}

void TCanvas::FrameRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (left >= right || top >= bottom || !IsCurrent()) return;
    SetColors();
    const TRectArea r = ToOwner(TRectArea{left, top, right, bottom});
    ApplyAttr();
    // Right and bottom are exclusive, so the outline runs along the last inside pixel: (0, 0, 10,
    // 5) draws to x 9 and y 4.
    const int32_t l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    GDL_lastResult();
    GDL_line(l, t, rr, t);
    GDL_line(rr, t, rr, b);
    GDL_line(rr, b, l, b);
    GDL_line(l, b, l, t);
    ReportLibrary();
}

void TCanvas::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Line(TPoint(x1, y1), TPoint(x2, y2));
}

void TCanvas::Line(TPoint p1, TPoint p2) {
    if (!IsCurrent()) return;
    SetColors();
    const TPoint a = ToOwner(p1.x, p1.y), b = ToOwner(p2.x, p2.y);
    ApplyAttr();
    GDL_lastResult();
    GDL_line(a.x, a.y, b.x, b.y);
    ReportLibrary();
}

void TCanvas::DrawBevel(const TRectArea& rect, int32_t style, int32_t width) {
    if (!IsCurrent()) return;
    const TRectArea r = ToOwner(rect);
    GdlDeviceContext* live = GDL_liveDC(dc_);
    GDL_setWriteMode(int32_t(writeMode_));
    // Bevel colours come from fore and back here; SetColors is not called.
    GDL_setBevelColors(fore_.GetPixel(live), back_.GetPixel(live));
    GDL_lastResult();
    GDL_drawBevel(r.left, r.top, r.right, r.bottom, style, width);
    ReportLibrary();
}

void TCanvas::PutMonoImage(int32_t x, int32_t y, int32_t byteWidth, int32_t height,
                           const uint8_t* bits) {
    if (!dc_ || !bits || byteWidth <= 0 || height <= 0) return;
    TMakeCurrent current(dc_);
    SetColors();
    const TPoint p = ToOwner(x, y);
    GDL_lastResult();
    GDL_drawMonoImage(dc_, p.x, p.y, byteWidth, height, bits);
    ReportLibrary();
}

bool TCanvas::IsPixel(TPoint point, TColor color) {
    if (!dc_) return false;
    TMakeCurrent current(dc_);
    const TPoint p = ToOwner(point.x, point.y);
    // Pixel values are compared, so two colours that convert to the same pixel on this context
    // both match.
    return GDL_getPixel(p.x, p.y) == color.GetPixel(GDL_liveDC(dc_));
}

void TCanvas::DrawChar(int32_t x, int32_t y, char ch) {
    // Needs the selected context and a font; unknown font kinds draw nothing.
    if (!IsCurrent() || !font_) return;
    const char text[2] = {ch, 0};
    switch (font_->GetKind()) {
        case TCanvasFont::kLibrary:
        case TCanvasFont::kLibraryAlt: {
            SetColors();
            GDL_setTextSettings(font_->GetTextSettings());
            GdlFontMetrics metrics{};
            GDL_fontMetrics(&metrics);
            y += metrics.leading; // the sixth of the seven values
            const TPoint p = ToOwner(x, y);
            GDL_lastResult();
            GDL_drawStrAt(p.x, p.y, text);
            ReportLibrary();
            if (font_->GetFlags() & TCanvasFont::kUnderline) {
                // The underline is placed from the unshifted position because Line applies the
                // owner offset itself.
                int32_t ux = x, uy = y;
                GDL_underlineLocation(&ux, &uy, text);
                // Adds the font's extra spacing to the character's own width.
                const int32_t width = font_->GetCharWidth(uint8_t(ch)) + font_->GetExtraSpace();
                Line(ux, uy, ux + width, uy);
            }
            break;
        }
        case TCanvasFont::kGlyphs: {
            font_->SelectChar(uint8_t(ch));
            TRectArea r{0, 0, 0, 0};
            const GdlBitmap* glyph = font_->GetExtents(&r);
            // No bitmap or empty extents skip the draw, but DeselectChar still runs.
            if (glyph && r.left < r.right && r.top < r.bottom) {
                const TColor saved = color3_;
                // Black serves as the glyph's transparent key for this call only; the third colour
                // is restored afterwards.
                color3_ = TColor(0, 0, 0);
                const GdlBitmap lent = LendPalette(*glyph);
                DoPutSectionTransparent(x, y, &lent, r);
                color3_ = saved;
            }
            font_->DeselectChar();
            break;
        }
        case 4:
        case 8:
        case 16:
        case 28: {
            // Needs the Windows DC cached by KeepWinDC; without one nothing is drawn.
            if (!winDC_) break;
            SetBkColor(winDC_, ColorRef(back_));
            SetTextColor(winDC_, ColorRef(fore_));
            // Only the glyph's pixels are painted; the background is left as it is.
            SetBkMode(winDC_, TRANSPARENT);
            const TPoint p = ToOwner(x, y);
            TextOutA(winDC_, p.x, p.y, text, 1);
            break;
        }
        default: break;
    }
}

// --- Copies ----------------------------------------------------------------------------

void TCanvas::Present(int32_t x, int32_t y, const TRectArea& clip) {
    TDispDev& display = TDispDev::Global();
    // The target is the display's draw context; nothing happens without it or without a canvas
    // context.
    GdlDeviceContext* target = display.GetDrawContext();
    if (!target || !dc_) return;
    GdlRect saved{};
    // The target's clip is saved and restored around the copy, so the caller's clip survives.
    GDL_getClipRect(target, &saved);
    GDL_setClipRect(target, clip.left, clip.top, clip.right, clip.bottom);
    // Size is taken from rect_, not from the context.
    const int32_t width = rect_.right - rect_.left, height = rect_.bottom - rect_.top;
    // With keep set, pixels in the third colour are left out.
    display.DrawCanvas(x, y, dc_, width, height, keep_ != 0, keep_ ? color3_.GetPixel(dc_) : 0);
    GDL_setClipRect(target, saved.left, saved.top, saved.right, saved.bottom);
}

void TCanvas::CopyToDC(int32_t x, int32_t y, const TRectArea& clip, GdlDeviceContext* target) {
    if (!target || !dc_) return;
    GdlRect saved{};
    GDL_getClipRect(target, &saved);
    GDL_setClipRect(target, clip.left, clip.top, clip.right, clip.bottom);
    // Palette checking is off for the blit, and the old setting is restored afterwards.
    const int32_t check = GDL_setPaletteCheck(0);
    const GdlDeviceContext* live = GDL_liveDC(dc_);
    // The whole context is copied, clamped at zero: maxX 319 gives 320, maxX -1 gives 0.
    const int32_t right = std::max(int32_t(live->mode.maxX) + 1, 0);
    const int32_t bottom = std::max(int32_t(live->mode.maxY) + 1, 0);
    // Only the destination moves by the owner offset; the source starts at (0, 0).
    const TPoint p = ToOwner(x, y);
    GDL_lastResult();
    if (keep_)
        GDL_transBlt(target, dc_, 0, 0, right, bottom, p.x, p.y, color3_.GetPixel(GDL_liveDC(dc_)),
                     1);
    else
        GDL_bitBlt(target, dc_, 0, 0, right, bottom, p.x, p.y, 0);
    ReportLibrary();
    GDL_setPaletteCheck(check);
    GDL_setClipRect(target, saved.left, saved.top, saved.right, saved.bottom);
}

bool TCanvas::CopyToDC(HDC dc, int32_t x, int32_t y) {
    // The Windows DC is fetched afresh rather than taken from winDC_.
    HDC source = dc_ ? GDL_getWinDC(dc_) : nullptr;
    if (!source || !dc) return false;
    // Copies rect_'s size from the context's origin; BitBlt's nonzero result means success.
    return BitBlt(dc, x, y, rect_.right - rect_.left, rect_.bottom - rect_.top, source, 0, 0,
                  SRCCOPY) != FALSE;
}
