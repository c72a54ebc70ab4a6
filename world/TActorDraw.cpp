// The actor's geometry, its frame rendered into the shared scratch surface,
// and its drawing and hit test.
#include "BlitSprite16.h"
#include "Camera3D.h"
#include "FloatToInt.h"
#include "GameServices.h"
#include "RleSprite16.h"
#include "RoomGlobals.h"
#include "SpanEffect.h"
#include "SpriteCanvas16.h"
#include "TActor.h"
#include "TRlaFile.h"
#include "TRoom.h"

#include "foundation/Saturate.h"
#include "gdl/bitmap.h"
#include "gdl/dc.h"
#include "gdl/draw.h"
#include "gdl/pixelformat.h"
#include "media/devices/TDispDev.h"
#include "foundation/TServices.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int32_t kScratchWidth = 800;
constexpr int32_t kScratchHeight = 600;

// What the scratch surface holds: the frame of sprite `sprite` (0 for
// none) at (x, y) on the key over w x h pixels. Rendering the same again is
// skipped; nothing else draws there.
struct ScratchDrawing {
    uint64_t sprite = 0;
    int32_t x = 0, y = 0, w = 0, h = 0;
    uint16_t key = 0;
    bool operator==(const ScratchDrawing&) const = default;
};

// One scratch surface serves every actor of the engine: each renders and is
// drawn at once. The header describes the frame just rendered.
struct ActorScratch : TEnginePart {
    Surface16 surface{kScratchWidth, kScratchHeight};
    GdlPixelFormat format{};
    GdlBitmap header{};
    ScratchDrawing holds;
};

ActorScratch& TheScratch() {
    return EnginePart<ActorScratch>("actors' scratch surface");
}

Surface16& Scratch() {
    return TheScratch().surface;
}

ScratchDrawing& ScratchHolds() {
    return TheScratch().holds;
}

// The scratch's pixels named by what was rendered there: equal names, equal
// pixels (a sprite's serial changes with each load; the height is at most
// the scratch's).
void NameScratch(uint64_t (&name)[3]) {
    const ScratchDrawing& d = ScratchHolds();
    name[0] = d.sprite;
    name[1] = uint64_t(uint32_t(d.x)) << 32 | uint32_t(d.y);
    name[2] = uint64_t(uint32_t(d.w)) << 32 | uint64_t(uint32_t(d.h) & 0xFFFF) << 16 | d.key;
}

GdlPixelFormat& ScratchFormat() {
    return TheScratch().format;
}

// The pixel layout of the room's frames: the display's when it has 15 or 16
// bits, else the library's 5:5:5 or 5:6:5 record the sprites were loaded in
// (its masks unshifted, as every converter of the library reads them).
void FillFormat(GdlPixelFormat& format) {
    GdlDeviceContext* dc = TDispDev::Global().GetContext();
    if (dc) {
        const GdlDeviceContext* live = GDL_liveDC(dc);
        if (live->mode.bitsPerPixel == 15 || live->mode.bitsPerPixel == 16) {
            format = live->format;
            return;
        }
    }
    format = Display555() ? GDL_pixelFormat555 : GDL_pixelFormat565;
}

// The transparent key of the frames: pure green in the room's layout.
uint16_t KeyPixel() {
    return Display555() ? 0x03E0 : 0x07E0;
}

// The key as the actor's canvas holds it once converted to the display: pure
// green on 15 and 16 bits; on deeper displays green without the low bits,
// which the library's conversion leaves empty. The canvas lets this colour
// through and the hit test misses it.
TColor KeyColor() {
    GdlPixelFormat format;
    FillFormat(format);
    uint8_t red, green, blue;
    GDL_unpackColor(&format, KeyPixel(), &red, &green, &blue);
    return TColor(red, green, blue);
}

// An animation scale that is no number (a script's 100 / 0) draws the frame
// at its own size.
float UsableScale(float scale) {
    return std::isfinite(scale) ? scale : 1.0f;
}
} // namespace

RleSprite16* TActor::ShownSprite() {
    if (!source_ || shownGroup_ < 0 || shownFrame_ < 0) return nullptr;
    return dynamic_cast<RleSprite16*>(source_->GetFrame(shownGroup_, shownFrame_));
}

uint32_t TActor::Update() {
    if (!(flags_ & (kDirty | kRedraw)) || !current_) return flags_;
    const bool redraw = (flags_ & kRedraw) != 0;
    TControl::Update();
    Invalidate(false);
    int32_t frameX = 0, frameY = 0;
    if (RleSprite16* sprite = ShownSprite()) {
        frameX = sprite->x;
        frameY = sprite->y;
        frameBox_[0] = sprite->x;
        frameBox_[1] = sprite->y;
        frameBox_[2] = std::max(SatAdd(sprite->x, sprite->width), sprite->x);
        frameBox_[3] = std::max(SatAdd(sprite->y, sprite->height), sprite->y);
    } else {
        frameBox_[0] = 0;
        frameBox_[1] = 0;
        frameBox_[2] = 80;
        frameBox_[3] = 120;
    }
    const int32_t boxWidth = frameBox_[2] - frameBox_[0];
    const int32_t boxHeight = frameBox_[3] - frameBox_[1];
    TRectArea before;
    GetBounds(before);
    // Anchors from scripts and offsets from files may lie anywhere in the
    // 32-bit range: their sums are made in 64 bits and every edge is held in
    // range, so the rectangle asked for is the one stored and the layout
    // settles.
    TRoom* room = CurrentRoom();
    if ((elementFlags_ & efDepthScaling) && room) {
        const float d = room->GetCamera().DepthScale(depth3_);
        elementFlags_ = d <= 1.0f ? (elementFlags_ | efScaled) : (elementFlags_ & ~efScaled);
        const float s = UsableScale(d * UsableScale(current_->scale));
        const int32_t w = FloatToInt32(float(boxWidth) * s + 0.5f);
        const int32_t h = FloatToInt32(float(boxHeight) * s + 0.5f);
        const int32_t x =
            FloatToInt32(screenX_ - float(FloatToInt32(float(int64_t{current_->x} - frameX) * s)));
        const int32_t y =
            FloatToInt32(screenY_ - float(FloatToInt32(float(int64_t{current_->y} - frameY) * s)));
        SetRect(x, y, w, h);
    } else {
        SetRect(SatAdd(current_->x, frameX), SatAdd(current_->y, frameY), boxWidth, boxHeight);
        elementFlags_ &= ~efScaled;
    }
    TRectArea after;
    GetBounds(after);
    // A new frame or place repaints; an unchanged actor rests.
    if (redraw || after.left != before.left || after.top != before.top ||
        after.right != before.right || after.bottom != before.bottom)
        Invalidate(true);
    return flags_;
}

GdlBitmap* TActor::RenderFrame() {
    GdlBitmap& header = TheScratch().header;
    Surface16& scratch = Scratch();
    TRoom* room = CurrentRoom();
    if (!source_ || !room || !scratch.pixels) return nullptr;
    // Never wider or taller than the scratch surface the header describes.
    const int32_t w = std::min((frameBox_[2] - frameBox_[0] + 3) & ~3, scratch.width);
    const int32_t h = std::min(frameBox_[3] - frameBox_[1], scratch.height);
    if (w <= 0 || h <= 0) return nullptr;
    RleSprite16* sprite = ShownSprite();
    const ScratchDrawing drawing{sprite ? sprite->Serial() : 0,
                                 sprite ? sprite->x - frameBox_[0] : 0,
                                 sprite ? sprite->y - frameBox_[1] : 0,
                                 w,
                                 h,
                                 KeyPixel()};
    if (!(ScratchHolds() == drawing)) {
        ScratchHolds() = ScratchDrawing{};
        SpriteCanvas16& canvas = room->GetSpriteCanvas();
        SpanEffectKeyFill key(drawing.key);
        canvas.SetTarget(&scratch, {0, 0, w, h});
        canvas.SetEffect(&key);
        canvas.FillRect(0, 0, w, h);
        canvas.ApplyEffect();
        canvas.SetEffect(nullptr);
        canvas.ClearSpans();
        if (sprite) canvas.DrawRle(sprite, drawing.x, drawing.y);
        canvas.SetTarget(nullptr, {0, 0, 0, 0});
        ScratchHolds() = drawing;
    }
    FillFormat(ScratchFormat());
    header.width = w;
    header.height = h;
    header.bitsPerPixel = Display555() ? 15 : 16;
    header.bytesPerLine = scratch.pitch;
    header.surface = scratch.pixels;
    header.palette = nullptr;
    header.pixelFormat = &ScratchFormat();
    return &header;
}

// A smoothed drawing blends its edges with what the display shows behind
// the actor at that moment: it is never kept.
TActor::DrawnKey TActor::KeyOfDrawing(bool filtered) {
    DrawnKey key;
    TCanvas& canvas = GetCanvas();
    GdlDeviceContext* dc = canvas.GetDevice();
    GdlDeviceContext* main = TDispDev::Global().GetContext();
    if (filtered || !dc || !main || dc == main || !source_) return key;
    const GdlDeviceContext* display = GDL_liveDC(main);
    key.depth = int32_t(display->mode.bitsPerPixel);
    if (key.depth != 15 && key.depth != 16) return key;
    const RleSprite16* sprite = ShownSprite();
    TRectArea clip;
    canvas.GetClipRect(&clip);
    key.canvas = canvas.ContextSerial();
    key.sprite = sprite ? sprite->Serial() : 0;
    std::copy(frameBox_, frameBox_ + 4, key.box);
    key.width = GetWidth();
    key.height = GetHeight();
    key.clip[0] = clip.left;
    key.clip[1] = clip.top;
    key.clip[2] = clip.right;
    key.clip[3] = clip.bottom;
    key.is555 = Display555();
    key.valid = true;
    return key;
}

void TActor::Draw() {
    const bool filtered = Game().Filtering() && (elementFlags_ & efScaled);
    // The smoothed edges take in the room behind the actor.
    SetBlendsBehind(filtered);
    const DrawnKey key = KeyOfDrawing(filtered);
    // The kept canvas still holds this very drawing: only the place changed.
    if (key.valid && key == drawn_) return;
    drawn_ = DrawnKey{};
    GdlBitmap* header = RenderFrame();
    if (!header) return;
    TCanvas& canvas = GetCanvas();
    GdlDeviceContext* dc = canvas.GetDevice();
    if (!dc || !GDL_liveDC(dc)->surface) return;
    TRectArea screen;
    GetScreenRect(screen);
    canvas.SetKeep(1);
    canvas.SetColor3(KeyColor());
    if (filtered) {
        const GdlDeviceContext* d = GDL_liveDC(dc);
        uint64_t picture[3];
        NameScratch(picture);
        GDL_beginPixelAccess();
        BlitSprite16Kept(smoothPlan_, picture, d->surface, header->surface, header->bytesPerLine,
                         header->width, header->height, header->bitsPerPixel,
                         int32_t(d->mode.bytesPerLine), int32_t(d->mode.maxX) + 1,
                         int32_t(d->mode.maxY) + 1, GetWidth(), GetHeight(),
                         int32_t(d->mode.bitsPerPixel), screen.left, screen.top, 0, 0);
        GDL_endPixelAccess();
    } else {
        canvas.StretchImage(0, 0, GetWidth(), GetHeight(), header);
    }
    // SetKeep may have taken a new context: the key is taken again.
    if (key.valid) drawn_ = KeyOfDrawing(filtered);
}

bool TActor::HitTest(int32_t x, int32_t y) {
    if (!(elementFlags_ & efSelectable)) return false;
    TRectArea screen, visible;
    GetScreenRect(screen);
    GetVisibleRect(visible);
    const int32_t left = std::max(screen.left, visible.left);
    const int32_t top = std::max(screen.top, visible.top);
    const int32_t right = std::min(screen.right, visible.right);
    const int32_t bottom = std::min(screen.bottom, visible.bottom);
    if (x < left || x >= right || y < top || y >= bottom) return false;
    TCanvas& canvas = GetCanvas();
    if (!canvas.HasDevice()) return false;
    return !canvas.IsPixel(TPoint(x - screen.left, y - screen.top), KeyColor());
}
