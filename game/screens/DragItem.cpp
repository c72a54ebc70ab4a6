/*
 * The held item's picture. Show attaches it empty, and SetItem takes an inventory record's album
 * picture along with a reference to the record. Hold counts room elements under the pointer to
 * switch between picture 0 and 1. HandleEvent moves the picture with the pointer and drops the
 * item through the running round on a right press.
 */
#include "screens/DragItem.h"

#include "core/GameHost.h"
#include "core/GameStatics.h"

#include "foundation/TEvent.h"
#include "media/resources/TMetaImg.h"

DragItem::DragItem() = default;

void DragItem::Show(TComp* parent) {
    item_.Reset();
    holds_ = 0;
    SetRect(0, 0, 1, 1);
    SetAutoSize(1);
    Attach(parent);
}

void DragItem::Hide() {
    item_.Reset();
    Detach();
}

void DragItem::SetItem(InventorySlot* record) {
    if (!record) {
        SetSource(nullptr);
        item_.Reset();
        return;
    }
    SetSource(dynamic_cast<TMetaImg*>(Resources().Find("albInventory")));
    SetTransparent(1);
    SetSubIndex(record->id);
    SetIndex(0);
    item_ = TRef<InventorySlot>(record);
}

void DragItem::Hold(bool enter) {
    holds_ += enter ? 1 : -1;
    SetIndex(holds_ > 0 ? 1 : 0);
}

bool DragItem::HandleEvent(TObject* sender, TEvent* event) {
    if (!event) return false;
    if (event->type == evMouseMove) {
        Follow(event);
    } else if (event->type == evRightDown) {
        if (GameRound* world = Host().Round()) world->DropHeldItem();
    }
    return TImage::HandleEvent(sender, event);
}

int DragItem::Follow(TEvent* event) {
    // The size follows the picture only once the graphic is brought up to
    // date; a picture set since the last frame counts already.
    Update();
    TPoint at = ScreenToParent(TPoint(event->record.x, event->record.y));
    // Half the size is taken off so the pointer lands on the middle. A 40 by 30 picture at pointer
    // (100, 100) goes to (80, 85).
    at.x -= GetWidth() / 2;
    at.y -= GetHeight() / 2;
    SetPos(at);
    ToFront();
    return 1;
}
