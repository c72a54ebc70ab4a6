/*
 * Keeps an 800 x 350 surface that SetImage fills from frame 0 of a group, by pointing the room's
 * sprite canvas at the surface and then restoring its target and clip. Tick adds one to a phase,
 * and Offset turns topSpeed times phase into a whole-pixel shift between 0 and 799. DrawLayer
 * draws two copies side by side, so the shifted picture covers the whole width. OpenPictures must
 * run before SetImage can find frames.
 */
#include "TSkyLayer.h"

#include "FloatToInt.h"
#include "RoomGlobals.h"
#include "RoomPaths.h"
#include "RoomSurface.h"
#include "SpriteCanvas16.h"
#include "TRoom.h"

#include "foundation/Saturate.h"
#include "gdl/draw.h"

TSkyLayer::TSkyLayer() : surface_(kWidth, kHeight) {
    // Black until a picture is drawn into it.
    if (surface_.pixels) surface_.Fill(0);
    // At the default speed of 0.3 the limit is 800 / 0.3, about 2666.7 steps.
    wrapLimit_ = float(kWidth) / topSpeed_;
}

TSkyLayer::~TSkyLayer() {
    timer_.Detach();
    pictures_.Close();
    stream_.reset(); // after the pictures that read it
}

// Any open container is closed first, so a second call reopens it; the stream is made once and
// reused. If the file fails to open, the container stays closed and SetImage finds no frame.
void TSkyLayer::OpenPictures() {
    pictures_.Close();
    if (!stream_) stream_ = std::make_unique<RlaStdioStream>();
    if (!stream_) return;
    TString path = GlobalPicture("Global\\LocItem.rla");
    if (stream_->Open(path.c_str(), "rb")) pictures_.Open(stream_.get());
}

void TSkyLayer::Init(TRoom* room) {
    SetTransparent(1);
    // The timer is given its interval but left disabled; the room calls Tick.
    timer_.SetInterval(100.0f);
    timer_.SetFlags(kEnabled, false);
    timer_.Add<TSkyLayer, &TSkyLayer::Idle>(evTick, this);
    timer_.SetParent(this);
    TRoomElement::Attach(room);
}

void TSkyLayer::Detach() {
    timer_.Detach();
    TRoomElement::Detach();
}

void TSkyLayer::SetSpeed(float top, float bottom) {
    topSpeed_ = top;
    bottomSpeed_ = bottom;
    phase_ = 0.0f;
    // A speed of 0 gives an infinite limit: the phase then never wraps.
    wrapLimit_ = float(kWidth) / topSpeed_;
}

void TSkyLayer::Tick() {
    const int32_t before = Offset();
    phase_ += 1.0f;
    // With the negated comparison, any phase not strictly below the limit resets. At 0.3, phase
    // 2666 gives 799.8 pixels and the next step, 2667, returns it to 0.
    if (!(phase_ < wrapLimit_) || phase_ < 0.0f) phase_ = 0.0f;
    wrapLimit_ = float(kWidth) / topSpeed_;
    // The sky is drawn at whole pixels: a step that leaves it where it was
    // repaints nothing.
    if (Offset() == before) return;
    // At 0.3 pixels per step, only about three of every ten ticks reach this point.
    SetFlags(kRedraw, true);
    Invalidate(true);
}

int32_t TSkyLayer::Offset() const {
    // A negative product leaves a negative remainder, so -3 becomes 797.
    int32_t offset = FloatToInt32(topSpeed_ * phase_) % kWidth;
    if (offset < 0) offset += kWidth;
    return offset;
}

std::pair<int32_t, int32_t> TSkyLayer::RowsFilled(int32_t originY) const {
    if (!surface_.pixels || surface_.width < kWidth || surface_.height <= 0) return {0, 0};
    // For example, origin 0 with a full picture gives (0, 350); SatAdd keeps a very large origin
    // from overflowing.
    return {originY, SatAdd(originY, surface_.height)};
}

void TSkyLayer::SetImage(int32_t group) {
    // Only frames that are RleSprite16 are drawn; the frame goes over what the surface already
    // holds.
    auto* frame = dynamic_cast<RleSprite16*>(pictures_.GetFrame(group, 0));
    TRoom* room = CurrentRoom();
    if (!frame || !room || !surface_.pixels) return;
    SpriteCanvas16& canvas = room->GetSpriteCanvas();
    Surface16* keptTarget = canvas.Target();
    const ClipRect keptClip = canvas.Clip();
    canvas.SetTarget(&surface_, {0, 0, surface_.width, surface_.height});
    canvas.DrawRle(frame, 0, 0);
    canvas.SetTarget(keptTarget, keptClip);
    room->Invalidate(true);
}

void TSkyLayer::DrawLayer(Camera3D&, SpriteCanvas16& canvas, int32_t originX, int32_t originY) {
    if (!surface_.pixels) return;
    const int32_t offset = Offset();
    // With offset 200 and originX 0, the copies span -600..200 and 200..1000, so columns 0 to 799
    // are filled.
    canvas.DrawSurface(&surface_, originX + offset - kWidth, originY);
    canvas.DrawSurface(&surface_, originX + offset, originY);
}

void TSkyLayer::PaintPass(TEvent* event) {
    // The room draws the sky; the layer itself paints nothing through the frame.
    if (PaintDirectly(*this, event, [](TGraphic&, const TRectArea&) {})) return;
    TRoomElement::PaintPass(event);
}
