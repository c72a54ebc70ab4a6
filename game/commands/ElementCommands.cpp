/*
 * Script commands that act on the elements of the room the commands act on: each reads its Lua
 * parameters, finds the element named by parameter 1 (or, for animation commands, the animated
 * object behind it) and changes or reports its flags, position, picture, animation or effect, or
 * the room's image, player actor and sky. Without a room or a matching element most commands do
 * nothing; the image queries push -1 or 0 instead. Objects and zones shown here are bound to their
 * script table by a reference and pushed back to the script.
 */
#include "commands/ElementCommands.h"

#include "script/ElementHandle.h"
#include "script/ScriptAnimList.h"
#include "script/ScriptParams.h"
#include "script/ScriptRefs.h"

#include "SpanEffect.h"
#include "TAnimObject.h"
#include "TRoom.h"

#include "foundation/TError.h"

#include <memory>
#include <utility>

namespace {
// Source name given with the errors these commands raise.
constexpr const char* kSource = "Int\\All\\Source\\ElementCommands";

// The element of parameter 1 in the room the commands act on.
TRoomElement* Element() {
    return CommandRoom() ? ElementParam(1) : nullptr;
}

// Parameter 1 as an animated object: an actor, a zone or a sound is none.
TAnimObject* Object() {
    // The cast gives null for any other kind of element, so the animation commands treat it like a
    // missing one.
    return dynamic_cast<TAnimObject*>(Element());
}

// Creates an element of `type` bound to `table`; null when the room made none.
TRoomElement* ShowElement(TRoom& room, int32_t type, lua_Object table, const char* name,
                          int32_t depth) {
    // No script reference is taken when the room made no element, so the table is not held.
    TRoomElement* element = room.CreateElement(type, name, depth);
    if (element) ScriptRef(element->scriptRef, table);
    return element;
}

// Parameter 2 is a bit mask set or cleared as a whole: flags 0x5 with mask 0x4 cleared gives 0x1.
// The element is invalidated so it is drawn again with the new flags.
void ChangeFlags(bool set) {
    TRoomElement* element = Element();
    if (!element) return;
    const auto value = uint32_t(IntParam(2));
    const uint32_t flags = element->GetElementFlags();
    element->SetElementFlags(set ? flags | value : flags & ~value);
    element->Invalidate(true);
}
} // namespace

void EngineSetRoomImage() {
    if (TRoom* room = CommandRoom()) room->SetImage(IntParam(1));
}

void EngineSetPlayerActor() {
    TRoom* room = CommandRoom();
    if (!room) return;
    // The number is optional: no argument means no player.
    room->SetPlayerActor(lua_lua2C(1) == LUA_NOOBJECT ? -1 : IntParam(1));
}

void EngineShowObject() {
    TRoom* room = CommandRoom();
    if (!room) return;
    const lua_Object table = ObjectParam(1);
    const char* name = StringParam(2);
    const int32_t depth = IntParam(3);
    TRoomElement* element = ShowElement(*room, TRoomElement::tyObject, table, name, depth);
    if (!element) return;
    // Local items draw from the room's own item pictures.
    lua_Object local = LUA_NOOBJECT;
    // Reads table.LocalItem; any value other than nil picks the room's local item pictures.
    if (table != LUA_NOOBJECT && lua_istable(table)) {
        lua_pushobject(table);
        lua_pushstring("LocalItem");
        local = lua_gettable();
    }
    const bool fromLocal = local != LUA_NOOBJECT && !lua_isnil(local);
    element->SetSource(fromLocal ? &room->LocalItems() : &room->Objects());
    // The new element is pushed back as the command's result.
    PushElement(element);
}

void EngineHideObject() {
    if (TRoomElement* element = Element()) CommandRoom()->RemoveElement(element);
}

void EngineShowZone() {
    TRoom* room = CommandRoom();
    if (!room) return;
    const lua_Object table = ObjectParam(1);
    const char* name = StringParam(2);
    // Zones are always made at depth 0.
    if (TRoomElement* zone = ShowElement(*room, TRoomElement::tyZone, table, name, 0))
        PushElement(zone);
}

void EngineHideZone() {
    // A zone is removed from the room the same way as an object.
    EngineHideObject();
}

void EngineSetZoneRect() {
    auto* zone = dynamic_cast<TRoomZone*>(Element());
    if (!zone) return;
    const int32_t height = IntParam(5);
    const int32_t width = IntParam(4);
    const int32_t y = IntParam(3);
    const int32_t x = IntParam(2);
    zone->SetRect(x, y, width, height);
}

void EngineSetObjectSelectable() {
    TRoomElement* element = Element();
    if (!element) return;
    const uint32_t flags = element->GetElementFlags();
    // Only the selectable bit changes; the other flags stay as they were.
    element->SetElementFlags(FlagParam(2) ? flags | TRoomElement::efSelectable
                                          : flags & ~uint32_t(TRoomElement::efSelectable));
}

void EngineSetObjectDepth() {
    if (TRoomElement* element = Element()) element->SetDepth(IntParam(2));
}

void EngineSetObjectPosition() {
    TRoomElement* element = Element();
    if (!element) return;
    const auto z = float(NumberParam(4));
    const auto y = float(NumberParam(3));
    const auto x = float(NumberParam(2));
    element->SetPosition({x, y, z});
}

void EngineGetObjectPosition() {
    TRoomElement* element = Element();
    if (!element) return;
    // Three results are pushed, in the order x, y, z.
    const Point3D* p = element->GetPosition();
    lua_pushnumber(p->x);
    lua_pushnumber(p->y);
    lua_pushnumber(p->z);
}

void EngineLayerSetFlags() {
    ChangeFlags(true);
}

void EngineLayerResetFlags() {
    ChangeFlags(false);
}

void EngineStartObjectEffect() {
    TRoomElement* element = Element();
    if (!element) return;
    const int32_t kind = IntParam(2);
    const int32_t parameter = IntParam(3);
    // Kind 1 (a pulse) is the only effect made; any other kind leaves the element unchanged.
    if (kind != 1) return;
    // The engine's objects come from its own allocator, which answers null
    // when memory runs out.
    std::unique_ptr<SpanEffect> pulse(new SpanEffectPulse(parameter));
    // Error 9 is raised and the element keeps the effect it had.
    if (!pulse) {
        TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
        return;
    }
    // The element takes over the effect; the parameter is handed to it as well as to the pulse.
    element->SetEffect(std::move(pulse), parameter);
    element->Invalidate(true);
}

void EngineStopObjectEffect() {
    TRoomElement* element = Element();
    if (!element) return;
    element->ClearEffect();
    element->Invalidate(true);
}

void EngineSetObjectImage() {
    TAnimObject* object = Object();
    const int32_t image = IntParam(2);
    // Without an animation list the object has no group to show a frame of.
    AnimEntry* entry = object ? object->GetEntry() : nullptr;
    if (!entry) return;
    // The frame is stored in the entry so that EngineGetObjectImage reports it afterwards.
    entry->frame = image;
    object->SetImage(entry->group, image);
}

void EngineGetObjectImage() {
    TAnimObject* object = Object();
    const AnimEntry* entry = object ? object->GetEntry() : nullptr;
    // -1 when there is no animated object or it has no animation list yet.
    lua_pushnumber(entry ? entry->frame : -1);
}

void EngineGetObjectImageCount() {
    TAnimObject* object = Object();
    lua_pushnumber(object ? object->GetImageCount() : 0);
}

void EngineSetObjectAnim() {
    TAnimObject* object = Object();
    if (!object) return;
    const lua_Object table = ObjectParam(2);
    AnimEntry* entry = object->MakeEntry();
    if (!entry) return;
    ScriptReadAnimList(table, *entry);
    const lua_Object endAction = lua_lua2C(6);
    // Parameter 6 becomes the object's end action only when given and not nil.
    if (endAction != LUA_NOOBJECT && !lua_isnil(endAction)) ScriptRef(object->endAction, endAction);
    // A positive interval starts the object's timer with it; zero or less leaves the timer as it
    // was.
    if (entry->interval > 0) {
        object->Timer().SetInterval(float(entry->interval));
        object->Timer().SetFlags(TTimer::kEnabled, true);
    }
    // The entry's group and frame show at once, before the timer's first tick.
    object->SetImage(entry->group, entry->frame);
}

void EngineGetObjectAnim() {
    TAnimObject* object = Object();
    const AnimEntry* entry = object ? object->GetEntry() : nullptr;
    lua_pushnumber(entry ? entry->group : -1);
}

void EngineSetObjectAnimMode() {
    if (TAnimObject* object = Object()) object->SetAnimMode(IntParam(2));
}

void EngineGetObjectAnimMode() {
    if (TAnimObject* object = Object()) lua_pushnumber(object->GetAnimMode());
}

void SkySetImage() {
    TRoom* room = CommandRoom();
    if (!room) return;
    const int32_t index = IntParam(1);
    TSkyLayer& sky = room->GetSky();
    // A negative index hides the sky: -1 hides it and the room is invalidated, while 0 shows
    // picture 0.
    if (index < 0) {
        sky.SetVisible(false);
        room->Invalidate(true);
        return;
    }
    sky.SetVisible(true);
    sky.SetImage(index);
    // What stands in front of the sky was drawn over the old picture (a
    // smoothed edge blends with it): all of it is drawn again, as after a
    // change of the camera or the brightness.
    room->Refresh();
}

void SkySetSpeed() {
    TRoom* room = CommandRoom();
    if (!room) return;
    // Parameter 1 is the speed of the top of the sky, parameter 2 that of the bottom.
    const auto top = float(NumberParam(1));
    const auto bottom = float(NumberParam(2));
    room->GetSky().SetSpeed(top, bottom);
}
