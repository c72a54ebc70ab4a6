/*
 * Turns room elements into script handles and back. PushElement stores the element's serial in a
 * tag-0 userdata. ElementOf rebuilds a checked reference from that serial. It accepts the element
 * only while the current room still lists it and it is not queued for deletion.
 */
#include "script/ElementHandle.h"

#include "script/LuaScript.h"
#include "script/ScriptRefs.h"

#include "RoomGlobals.h"
#include "TRoom.h"
#include "TRoomElement.h"

#include "foundation/TDeleteQueue.h"
#include "foundation/TRef.h"

#include <cstdint>

TRoom* CommandRoom() {
    return FromMainState() ? CurrentRoom() : nullptr;
}

void PushElement(TRoomElement* element) {
    const uint64_t serial = element ? element->Serial() : 0;
    lua_pushusertag(reinterpret_cast<void*>(uintptr_t(serial)), 0);
}

TRoomElement* ElementOf(lua_Object handle) {
    // A handle of any other type or tag is refused before its userdata is read as a serial.
    if (handle == LUA_NOOBJECT || !lua_isuserdata(handle) || lua_tag(handle) != 0) return nullptr;
    const uint64_t serial = uint64_t(uintptr_t(lua_getuserdata(handle)));
    const TRef<TRoomElement> ref = TRef<TRoomElement>::FromSerial(serial);
    TRoomElement* element = ref.Get();
    TRoom* room = CurrentRoom();
    // A queued element is refused even while the room still lists it.
    if (!element || !room || IsQueuedForDeletion(element) || !room->HasElement(ref)) return nullptr;
    return element;
}

TRoomElement* ElementParam(int n) {
    if (!LuaScript::CheckParam(n)) return nullptr;
    return ElementOf(lua_lua2C(n));
}
