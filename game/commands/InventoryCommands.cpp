// The inventory's records: added, removed, and the window shown or hidden.
#include "core/GameHost.h"
#include "screens/InventorySlot.h"
#include "script/ScriptParams.h"
#include "script/ScriptRefs.h"
#include "screens/TInventoryView.h"
#include "commands/WorldCommands.h"

#include <memory>

// (item, picture, id, [take]): a record in the first empty slot; with a
// non-zero take and nothing held it also goes to the pointer. An item given
// as nil adds nothing, an absent one a record without script object.
void EngineAddInventoryItem() {
    GameRound* world = CommandWorld();
    TInventoryView* view = TInventoryView::Instance();
    if (!world || !view) return;
    const lua_Object item = ObjectParam(1);
    const char* picture = StringParam(2);
    const int32_t id = IntParam(3);
    if (item != LUA_NOOBJECT && lua_isnil(item)) return;
    auto made = std::make_unique<InventorySlot>(-1, picture, id);
    ScriptRef(made->scriptRef, item);
    // A full inventory takes nothing, and so nothing goes to the pointer
    // either: a held record outside the slots would have no owner.
    InventorySlot* record = view->Add(std::move(made));
    if (!record) {
        view->Refresh();
        return;
    }
    if (lua_lua2C(4) != LUA_NOOBJECT && IntParam(4) != 0 && !world->GetHeldItem(nullptr))
        world->TakeItem(record);
    view->Refresh();
}

// The first record of that id goes; a held one is dropped first.
void EngineRemInventoryItem() {
    GameRound* world = CommandWorld();
    TInventoryView* view = TInventoryView::Instance();
    if (!world || !view) return;
    const int32_t index = view->Find(IntParam(1));
    if (index >= 0) {
        if (world->HeldRecord() == view->SlotAt(index)) world->DropHeldItem();
        view->RemoveAt(index);
    }
    view->Refresh();
}

void EngineInventoryShow() {
    if (GameRound* world = CommandWorld()) world->ShowInventory();
}

void EngineInventoryHide() {
    if (GameRound* world = CommandWorld()) world->HideInventory();
}
