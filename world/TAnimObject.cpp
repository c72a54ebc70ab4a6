/*
 * Shows one frame of one group from the element's picture container and steps through that group
 * on its own timer. Init sets the timer up disabled; SetAnimMode enables it for any mode but
 * amStopped, and each tick runs AnimStep, which moves the entry's frame by the mode, passes it to
 * SetImage to resize and repaint, and calls the end action when a cycle or single run ends.
 * Drawing goes straight onto the room's display through the room's shared sprite canvas, whose
 * target, clip and effect are restored afterwards.
 */
#include "TAnimObject.h"

#include "GameServices.h"
#include "RleSprite16.h"
#include "RoomGlobals.h"
#include "RoomSurface.h"
#include "SpanEffect.h"
#include "SpriteCanvas16.h"
#include "TRlaFile.h"
#include "TRoom.h"

#include "foundation/Saturate.h"
#include "foundation/TError.h"
#include "gdl/draw.h"

#include <new>

namespace {
constexpr const char* kSource = "Int\\All\\Source\\RoomObject";

RleSprite16* FrameOf(TRlaFile* source, const AnimEntry* entry) {
    if (!source || !entry) return nullptr;
    return dynamic_cast<RleSprite16*>(source->GetFrame(entry->group, entry->frame));
}
} // namespace

TAnimObject::TAnimObject() = default;

TAnimObject::~TAnimObject() {
    timer_.Detach();
}

// Returns the existing entry when there is one; an allocation failure raises error 9 and yields
// null, so AnimStep and drawing keep doing nothing.
AnimEntry* TAnimObject::MakeEntry() {
    if (entry_) return entry_.get();
    entry_.reset(new (std::nothrow) AnimEntry);
    if (!entry_) {
        TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    entry_->interval = 0;
    return entry_.get();
}

// The timer starts disabled with an interval of 100 and the rect at 1 x 1; only SetAnimMode
// enables the timer.
void TAnimObject::Init(TRoom* room) {
    timer_.SetInterval(100.0f);
    timer_.SetFlags(kEnabled, false);
    timer_.Add<TAnimObject, &TAnimObject::AnimStep>(evTick, this);
    timer_.SetParent(this);
    SetRect(0, 0, 1, 1);
    SetTransparent(1);
    TRoomElement::Attach(room);
}

void TAnimObject::Detach() {
    timer_.Detach();
    TRoomElement::Detach();
}

// The rect width is rounded up to a multiple of 4, so a 37-pixel-wide frame gets a 40-wide rect;
// with no frame in the container the old rect stays.
void TAnimObject::SetImage(int32_t group, int32_t frame) {
    if (group == shownGroup_ && frame == shownFrame_) return;
    shownGroup_ = group;
    shownFrame_ = frame;
    RleSprite16* sprite = FrameOf(source_, entry_.get());
    if (!sprite) return;
    // Script offsets may lie anywhere in the 32-bit range: held, not wrapped.
    SetRect(SatAdd(entry_->x, sprite->x), SatAdd(entry_->y, sprite->y), (sprite->width + 3) & ~3,
            sprite->height);
    Invalidate(true);
}

void TAnimObject::SetAnimMode(int32_t mode) {
    if (mode == animMode_) return;
    animMode_ = mode;
    timer_.SetFlags(kEnabled, mode != amStopped);
}

int32_t TAnimObject::GetImageCount() {
    if (!entry_ || !source_) return 0;
    return source_->FrameCount(entry_->group);
}

bool TAnimObject::HitTest(int32_t x, int32_t y) {
    if (!(elementFlags_ & efSelectable)) return false;
    return HitFrame(entry_.get(), x, y);
}

int TAnimObject::AnimStep(TObject*, TEvent*) {
    // Every tick returns 1; while the menu is open the frame holds.
    if (Game().MenuOpen() || animMode_ == amStopped || !entry_) return 1;
    const int32_t n = GetImageCount();
    bool ended = false;
    int32_t& frame = entry_->frame;
    switch (animMode_) {
        case amLoop:
            // With n = 4, frame 3 steps to 4, wraps to 0 and ends a cycle; with no frames in the
            // group every tick ends one.
            if (++frame > n - 1) frame = 0, ended = true;
            break;
        case amLoopBack:
            if (--frame < 0) frame = n - 1, ended = true;
            break;
        case amOnce:
        case amOnceBack:
            // A single run stops on its end frame and writes the stopped mode and frame back to
            // the script's table; the timer stays enabled, but later ticks return at the first
            // check.
            if (animMode_ == amOnce ? ++frame > n - 1 : --frame < 0) {
                frame = animMode_ == amOnce ? n - 1 : 0;
                animMode_ = amStopped;
                ended = true;
                Game().SetTableNumber(scriptRef, "AnimMode", amStopped);
                Game().SetTableNumber(scriptRef, "AnimImage", frame);
            }
            break;
        default: break;
    }
    SetImage(entry_->group, entry_->frame);
    if (ended) {
        // A looping animation rests between cycles.
        timer_.SetInterval(float(RandomInterval(*entry_)));
        Game().CallRefOnce(endAction);
    } else {
        timer_.SetInterval(float(entry_->interval));
    }
    return 1;
}

void TAnimObject::Draw() {
    TRectArea clip;
    GetCanvas().GetClipRect(&clip);
    DrawDirect(clip);
}

void TAnimObject::PaintPass(TEvent* event) {
    // When PaintDirectly does not take the pass, the ordinary room-element paint runs.
    if (PaintDirectly(*this, event, [](TGraphic& g, const TRectArea& clip) {
            static_cast<TAnimObject&>(g).DrawDirect(clip);
        }))
        return;
    TRoomElement::PaintPass(event);
}

void TAnimObject::DrawDirect(const TRectArea& deviceClip) {
    RleSprite16* sprite = FrameOf(source_, entry_.get());
    TRoom* room = CurrentRoom();
    if (!sprite || !room) return;
    RoomSurface view;
    if (!view.Wrap(room->DisplayContext(), deviceClip)) return;
    SpriteCanvas16& canvas = room->GetSpriteCanvas();
    // The element's own effect (the scripts' pulse) takes the place of the
    // global brightness.
    SpanEffectBrightness brightness(ObjectBrightness());
    SpanEffect* effect = effect_.get();
    // The brightness effect is used only when the element has no effect of its own and brightness
    // is below 0.99; with no effect, ApplyEffect is skipped.
    if (!effect && ObjectBrightness() < 0.99f) effect = &brightness;
    // The canvas is shared by the room, so its target, clip and effect are saved here and restored
    // at the end.
    Surface16* keptTarget = canvas.Target();
    const ClipRect keptClip = canvas.Clip();
    SpanEffect* keptEffect = canvas.Effect();
    canvas.SetEffect(effect);
    canvas.SetTarget(&view.surface, view.clip);
    GDL_beginPixelAccess();
    // Origin and offsets are summed in 64 bits and saturated to the 32-bit range.
    canvas.DrawRle(sprite, Saturate32(int64_t{view.originX} + entry_->x + sprite->x),
                   Saturate32(int64_t{view.originY} + entry_->y + sprite->y));
    if (effect) canvas.ApplyEffect();
    GDL_endPixelAccess();
    canvas.ClearSpans();
    canvas.SetEffect(keptEffect);
    canvas.SetTarget(keptTarget, keptClip);
}
