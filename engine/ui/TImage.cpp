/*
 * Shows one picture of a TPicture, picked by index and sub-index, inside a graphic's rectangle.
 * Update sizes an auto-sized image to that picture and marks an image without a source hollow.
 * Draw locks the picture and reads its bitmap through TResource; DrawPicture then either hands the
 * bitmap to the canvas's own image calls or blends it into the screen background with the
 * blitters, as ChooseWay decides.
 */
#include "ui/TImage.h"

#include "drawing/BlitCore.h"
#include "foundation/TResource.h"
#include "gdl/bitmap.h"
#include "media/resources/TPicture.h"

#include <algorithm>

TImage::TImage() : fillColor_(TColor::Default(14)) {
    SetTransparent(0);
    SetColor(TColor::Default(49));
}

TImage::~TImage() = default;

// Each setter leaves an equal value alone, so repeating a value costs no new layout pass.
void TImage::SetSource(TPicture* source) {
    if (source_ == source) return;
    source_ = source;
    Invalidate(true);
}

void TImage::SetIndex(int32_t index) {
    if (index_ == index) return;
    index_ = index;
    Invalidate(true);
}

void TImage::SetSubIndex(int32_t subIndex) {
    if (subIndex_ == subIndex) return;
    subIndex_ = subIndex;
    Invalidate(true);
}

// Null when the picture is not a TResource; Draw calls this only after a successful Lock.
const GdlBitmap* TImage::LockedBitmap(TPicture* source) {
    auto* resource = dynamic_cast<TResource*>(source);
    return resource ? static_cast<const GdlBitmap*>(resource->GetData()) : nullptr;
}

uint32_t TImage::Update() {
    if (!(flags_ & kDirty)) return flags_;
    TGraphic::Update();
    if (GetAutoSize()) {
        // Without a source, an auto-sized image shrinks to 0 by 0.
        AdjustWidth(source_ ? source_->GetWidthOf(index_, subIndex_) : 0);
        AdjustHeight(source_ ? source_->GetHeightOf(index_, subIndex_) : 0);
    }
    SetHollow(source_ ? 0 : 1);
    return flags_;
}

// An opaque image always takes the library's way. The checks run from the largest flag set down:
// keyed|aspect|smooth|alpha gives kKeyedTranslucent before alpha|aspect can match, alpha|aspect
// alone gives kAlpha, and keyed|aspect without smooth falls through to kLibrary.
TImage::Way TImage::ChooseWay() const {
    const int32_t f = GetFitFlags();
    auto has = [f](int32_t bits) { return (f & bits) == bits; };
    if (!IsTransparent()) return kLibrary;
    if (has(fitKeyed | fitAspect | fitSmooth | fitAlpha)) return kKeyedTranslucent;
    if (has(fitAlpha | fitAspect)) return kAlpha;
    if (has(fitKeyed | fitAspect | fitSmooth)) return kKeyed;
    return kLibrary;
}

void TImage::Draw() {
    if (!source_) return;
    if (source_->Lock(index_, subIndex_)) {
        const GdlBitmap* picture = LockedBitmap(source_);
        if (picture) DrawPicture(*picture);
    }
    source_->Unlock(); // also after a refused lock
}

void TImage::DrawPicture(const GdlBitmap& picture) {
    TCanvas& canvas = GetCanvas();
    // Starts from the picture's own size, with negative sizes held at 0, and lets FitRect place
    // and size it in the graphic.
    TRectArea r{0, 0, std::max(0, picture.width), std::max(0, picture.height)};
    FitRect(r);
    const int32_t fitW = r.right - r.left, fitH = r.bottom - r.top;
    const Way way = ChooseWay();
    // Every way but the library's takes in the screen behind the graphic.
    SetBlendsBehind(way != kLibrary);
    canvas.SetKeep(way == kLibrary ? (IsTransparent() ? 1 : 0) : way == kKeyedTranslucent ? 0 : 1);
    // Where the fitted picture leaves part of the graphic uncovered, that part is cleared to the
    // fill colour first.
    if (fitW < GetWidth() || fitH < GetHeight()) {
        canvas.SetBackColor(fillColor_);
        canvas.Clear();
    }
    if (way == kLibrary) {
        canvas.SetColor3(GetColor());
        canvas.SetAutoAdjust(uint32_t(GetAutoColorAdjust()));
        canvas.SetMapMode(uint32_t(GetColorMapMode()));
        if (GetFitFlags() & fitScale)
            canvas.StretchImage(r.left, r.top, fitW, fitH, &picture);
        else
            canvas.PutImage(r.left, r.top, &picture);
        return;
    }
    blitcore::TBackground dc;
    // Without the background surface, the blended ways draw nothing.
    if (!blitcore::ReadBackground(canvas.GetDevice(), dc)) return;
    // The blitters blend with the screen behind the graphic's place.
    const TPoint at = ParentToScreen(TPoint(GetX(), GetY()));
    if (way == kAlpha) {
        TCanvas::Blit(dc.surface, picture.surface, picture.bytesPerLine, picture.width,
                      picture.height, picture.bitsPerPixel, dc.pitch, dc.width, dc.height, fitW,
                      fitH, dc.depth, at.x, at.y, 0, 0, GetAlpha());
        return;
    }
    TCanvas::BlitKeyed(dc.surface, picture.surface, picture.bytesPerLine, picture.width,
                       picture.height, picture.bitsPerPixel, dc.pitch, dc.width, dc.height, fitW,
                       fitH, dc.depth, at.x, at.y, 0, 0);
    // For the translucent keyed way, the keyed picture goes onto the background first; then the
    // background is blitted onto itself at the graphic's place with the image's alpha.
    if (way == kKeyedTranslucent) {
        canvas.SetKeep(1);
        TCanvas::Blit(dc.surface, dc.surface, dc.pitch, dc.width, dc.height, dc.depth, dc.pitch,
                      dc.width, dc.height, dc.width, dc.height, dc.depth, at.x, at.y, 0, 0,
                      GetAlpha());
    }
}
