/*
 * Replaces the image's drawing with a blend of the locked frame straight onto the canvas device,
 * at the control's alpha. Draw locks the frame, Blend works out which part of it lies within both
 * the clip and the control, and ClearBuffer fills a buffered canvas with its see-through colour
 * where nothing lands. A canvas drawing to the main display context is never cleared.
 */
#include "screens/TImageButton.h"

#include "drawing/BlitCore.h"
#include "gdl/bitmap.h"
#include "media/resources/TPicture.h"

#include <algorithm>

TImageButton::TImageButton() {
    SetTransparent(1);
    GetCanvas().SetKeep(1);
    GetCanvas().SetBuffered(TCanvas::kAlwaysDirect);
    // What a buffered canvas presents in this colour shows what lies behind.
    GetCanvas().SetColor3(TColor(0, 255, 0));
}

void TImageButton::Draw() {
    TPicture* source = GetSource();
    // Alpha 0 shows nothing: the picture is not even made ready.
    if (GetAlpha() == 0 || !source) {
        ClearBuffer();
        return;
    }
    // Unlock runs after every lock attempt, even one that failed.
    if (!source->Lock(GetIndex(), GetSubIndex()))
        ClearBuffer();
    else if (const GdlBitmap* picture = LockedBitmap(source))
        Blend(*picture);
    else
        ClearBuffer();
    source->Unlock();
}

void TImageButton::ClearBuffer() {
    TCanvas& canvas = GetCanvas();
    // A canvas without a device, or one drawing straight to the main context, has no buffer of its
    // own to clear.
    if (!canvas.GetDevice() || canvas.GetDevice() == TCanvasBlit::MainContext()) return;
    canvas.SetBackColor(canvas.GetColor3());
    canvas.Clear();
}

TRectArea TImageButton::DrawnPart(const TRectArea& clip, int32_t width, int32_t height) {
    TRectArea placed{0, 0, std::max(0, width), std::max(0, height)};
    // FitRect places the rectangle by the fit flags; only its top left corner is kept below.
    FitRect(placed);
    // A scaled fit does not stretch the picture: only its own pixels blend.
    TRectArea part{placed.left, placed.top, placed.left + std::max(0, width),
                   placed.top + std::max(0, height)};
    const TRectArea own{0, 0, GetWidth(), GetHeight()};
    // The part is cut by both the clip and the control's own bounds, and if either cut leaves
    // nothing the result is empty.
    if (!IntersectRect(part, clip) || !IntersectRect(part, own)) return {0, 0, 0, 0};
    return part;
}

void TImageButton::Blend(const GdlBitmap& picture) {
    TCanvas& canvas = GetCanvas();
    blitcore::TBackground target;
    // Without pixels or a readable target surface nothing is drawn, and the buffer is left as it
    // was.
    if (!picture.surface || !blitcore::ReadBackground(canvas.GetDevice(), target)) return;
    // A direct canvas draws at screen places; a buffered one holds the
    // graphic alone from its top left corner.
    TRectArea screen;
    GetScreenRect(screen);
    const bool direct = canvas.GetDevice() == TCanvasBlit::MainContext();
    const int32_t originX = direct ? screen.left : 0, originY = direct ? screen.top : 0;
    TRectArea clip;
    canvas.GetClipRect(&clip);
    // Moves the clip into the graphic's own coordinates, so that DrawnPart can compare it with the
    // picture's placed rectangle.
    clip = {clip.left - originX, clip.top - originY, clip.right - originX, clip.bottom - originY};
    // Placed again here to find the source offset; DrawnPart makes its own copy.
    TRectArea placed{0, 0, std::max(0, picture.width), std::max(0, picture.height)};
    FitRect(placed);
    const TRectArea part = DrawnPart(clip, picture.width, picture.height);
    const int32_t width = part.right - part.left, height = part.bottom - part.top;
    // A buffered canvas is cleared first whenever the part leaves any edge of the control
    // uncovered, so those pixels show through.
    if (!direct &&
        (part.left > 0 || part.top > 0 || part.right < GetWidth() || part.bottom < GetHeight()))
        ClearBuffer();
    if (width <= 0 || height <= 0) return;
    // 15-bit pixels take two bytes each; other depths take depth / 8 bytes, so 32 bits gives 4.
    const int32_t bytes = picture.bitsPerPixel == 15 ? 2 : picture.bitsPerPixel / 8;
    // The first source byte sits at the part's offset from the placed corner: for a part at (10,
    // 4), placed at (0, 0), with 256 bytes a line and 4 bytes a pixel, that is 4 * 256 + 10 * 4 =
    // 1064 bytes in.
    const uint8_t* first = picture.surface +
                           intptr_t(part.top - placed.top) * picture.bytesPerLine +
                           intptr_t(part.left - placed.left) * bytes;
    TCanvas::Blit(target.surface, first, picture.bytesPerLine, width, height, picture.bitsPerPixel,
                  target.pitch, target.width, target.height, width, height, target.depth,
                  screen.left + part.left, screen.top + part.top, originX + part.left,
                  originY + part.top, GetAlpha());
}
