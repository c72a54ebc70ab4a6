/*
 * Stores an item's script reference, picture name (empty for null) and id; destruction releases
 * the reference.
 */
#include "screens/InventorySlot.h"

#include "script/ScriptRefs.h"

InventorySlot::InventorySlot(int32_t reference, const char* picture, int32_t id)
    : scriptRef(reference), picture(picture ? picture : ""), id(id) {}

InventorySlot::~InventorySlot() {
    ScriptUnref(scriptRef);
}
