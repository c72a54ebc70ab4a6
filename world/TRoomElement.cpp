/*
 * Base behaviour shared by every room element, plus two world helpers: global brightness and a
 * random pause length. An element joins a room through Attach, which shows it as the room's child,
 * records the room for BelongsTo, and routes mouse enter and leave to the scripts' DoMouseEnter
 * and DoMouseLeave events. Position and depth changes make the current room re-sort its elements,
 * so draw order follows each move. HitFrame tests a screen point against the opaque pixels of the
 * element's frame in its source container.
 */
#include "TRoomElement.h"

#include "GameServices.h"
#include "RleSprite16.h"
#include "RoomGlobals.h"
#include "SpanEffect.h"
#include "TRlaFile.h"
#include "TRoom.h"
#include "WorldRandom.h"

#include <utility>

void SetGlobalBrightness(float level) {
    ObjectBrightness() = level;
    if (TRoom* room = CurrentRoom()) room->Refresh();
}

// Gives a pause in [pauseMin, pauseMax) when the bounds differ, otherwise pauseMin, and never less
// than 100: min 200 and max 500 yield 200 to 499, while min = max = 40 yields 100.
int32_t RandomInterval(const AnimEntry& entry) {
    const int64_t min = entry.pauseMin;
    const int64_t max = entry.pauseMax;
    int64_t result = min;
    // The span in 64 bits: bounds of opposite signs cannot overflow it.
    if (min != max) result = WorldRand() % (max - min) + min;
    return result < 100 ? 100 : int32_t(result);
}

TRoomElement::TRoomElement() {
    name_ = "Err: Missing Name";
}

TRoomElement::~TRoomElement() {
    Game().Unref(scriptRef);
}

// Every move re-sorts the current room, which reorders its children far to near.
void TRoomElement::SetPosition(const Point3D& position) {
    position_ = position;
    if (TRoom* room = CurrentRoom()) room->SortElements(1);
}

void TRoomElement::DrawLayer(Camera3D&, SpriteCanvas16&, int32_t, int32_t) {}

bool TRoomElement::BelongsTo(const TRoom* room) const {
    return room && room_.Get() == room;
}

void TRoomElement::Attach(TRoom* room) {
    SetStyle(7);
    SetBorderWidth(0);
    Add<TRoomElement, &TRoomElement::OnMouseEnter>(evMouseEnter, this);
    Add<TRoomElement, &TRoomElement::OnMouseLeave>(evMouseLeave, this);
    SetPosition({0.0f, 0.0f, 0.0f});
    type_ = GetType();
    room_ = TRef<TRoom>(room);
    // Forces the next SortElements to reorder and restack even when the sorted order matches the
    // vector.
    OrderDirty() = 1;
    Show(room);
}

void TRoomElement::Detach() {
    Game().Unref(scriptRef);
    Hide();
}

int TRoomElement::OnMouseEnter(TObject*, TEvent*) {
    int32_t item = -1;
    if (Game().GetHeldItem(&item)) Game().HoldDragItem(true);
    Game().CallGameEvent("DoMouseEnter", scriptRef, -1);
    return 1;
}

int TRoomElement::OnMouseLeave(TObject*, TEvent*) {
    int32_t item = -1;
    if (Game().GetHeldItem(&item)) Game().HoldDragItem(false);
    Game().CallGameEvent("DoMouseLeave", scriptRef, -1);
    return 1;
}

void TRoomElement::SetDepth(int32_t depth) {
    depth_ = depth;
    if (TRoom* room = CurrentRoom()) room->SortElements(1);
}

void TRoomElement::SetEffect(std::unique_ptr<SpanEffect> effect, int32_t parameter) {
    effect_ = std::move(effect);
    effectParameter_ = parameter;
}

void TRoomElement::ClearEffect() {
    effect_.reset();
    effectParameter_ = 0;
}

// x and y are screen coordinates: the room's screen offset is removed first, then the frame's
// offset plus the entry's. With x 120, room left 0, frame x 10 and entry x 50, the local column is
// 60.
bool TRoomElement::HitFrame(const AnimEntry* entry, int32_t x, int32_t y) {
    if (!entry || !source_) return false;
    auto* frame = dynamic_cast<RleSprite16*>(source_->GetFrame(entry->group, entry->frame));
    if (!frame) return false;
    if (TRoom* current = CurrentRoom()) {
        TRectArea room;
        current->GetScreenRect(room);
        x -= room.left;
        y -= room.top;
    }
    // 64-bit sums keep large offsets from overflowing before the bounds test.
    const int64_t lx = int64_t(x) - (int64_t(frame->x) + entry->x);
    const int64_t ly = int64_t(y) - (int64_t(frame->y) + entry->y);
    if (lx < 0 || lx >= frame->width || ly < 0 || ly >= frame->height) return false;
    return frame->IsOpaqueAt(int32_t(lx), int32_t(ly));
}

// --- Zone ---

void TRoomZone::Init(TRoom* room) {
    SetRect(0, 0, 1, 1);
    SetTransparent(1);
    TCanvas& canvas = GetCanvas();
    const TColor green(0, 255, 0);
    canvas.SetBackColor(green);
    canvas.SetColor3(green);
    canvas.SetKeep(1);
    // Without outlines a zone paints nothing at all and still takes clicks.
    SetHollow(Game().ShowZones() ? 0 : 1);
    TRoomElement::Attach(room);
}

void TRoomZone::Draw() {
    if (!Game().ShowZones()) return;
    // The kept canvas is cleared by no one else: back to the key before
    // each outline.
    TCanvas& canvas = GetCanvas();
    canvas.Clear();
    canvas.SetForeColor(TColor(255, 255, 255));
    canvas.FrameRect(0, 0, GetWidth(), GetHeight());
}
