/*
 * Raises the scripts' events in the main state and calls globals in the script state. Each call
 * makes its state current with LuaStateScope and brackets its lookups in
 * lua_beginblock/lua_endblock, so the objects fetched there are released afterwards. It runs the
 * function through LuaScript::Call under the instruction budget. Game events and map actions are
 * skipped while a world is torn down. EventTable and reportedTables limit a missing Game or Map
 * table to one message box per main state.
 */
#include "script/ScriptEvents.h"

#include "core/GameStatics.h"
#include "script/LuaScript.h"
#include "script/ScriptRefs.h"

#include "platform/User.h"

#include <cstdio>

namespace {

// The table's bit in LuaScript::reportedTables, so each is reported once.
uint32_t TableBit(const char* table) {
    // Only the first letter is tested: "Map" gives bit 2, and "Game" or any other name gives bit
    // 1.
    return table && table[0] == 'M' ? 2u : 1u;
}

// The script table `table` of the main state, or LUA_NOOBJECT after reporting
// (once per state) that the scripts did not define it.
lua_Object EventTable(LuaScript& main, const char* table) {
    const lua_Object found = lua_getglobal(table);
    if (lua_istable(found)) return found;
    const uint32_t bit = TableBit(table);
    // The bit is set before the box is shown, so every later lookup of that table in this state
    // stays silent.
    if (!(main.reportedTables & bit)) {
        main.reportedTables |= bit;
        char text[200];
        std::snprintf(text, sizeof text, "The scripts define no table %s: its events do nothing.",
                      table);
        MessageBoxA(nullptr, text, "Script Error!", MB_OK);
    }
    return LUA_NOOBJECT;
}

void PushReference(int32_t reference) {
    const lua_Object value = ScriptGetRef(reference);
    // A reference that is -1 or gone pushes nothing. With reference1 at -1 and reference2 valid,
    // the second value arrives as the function's first argument.
    if (value != LUA_NOOBJECT) lua_pushobject(value);
}

} // namespace

int32_t ScriptCallGameEvent(const char* table, const char* event, int32_t reference1,
                            int32_t reference2) {
    LuaScript* main = Statics().commands.Get();
    if (!main || !main->IsOpen() || !table || !event || Statics().worldTeardown) return 0;
    LuaStateScope scope(main->State());
    lua_beginblock();
    int32_t result = 0;
    const lua_Object target = EventTable(*main, table);
    if (target != LUA_NOOBJECT) {
        lua_pushobject(target);
        lua_pushstring(event);
        const lua_Object function = lua_gettable();
        if (lua_isfunction(function)) {
            PushReference(reference1);
            PushReference(reference2);
            if (main->Call(function)) {
                const lua_Object first = lua_lua2C(1);
                // Any first result other than nil counts, so a script returning 0 still gives 1.
                result = first != LUA_NOOBJECT && !lua_isnil(first) ? 1 : 0;
            }
        }
    }
    lua_endblock();
    return result;
}

void ScriptCallGlobal(const char* name) {
    LuaScript* script = Statics().script.Get();
    if (!script || !script->IsOpen() || !name) return;
    LuaStateScope scope(script->State());
    lua_beginblock();
    const lua_Object function = lua_getglobal(name);
    // The call's status is dropped; a failed call leaves nothing further to do here.
    if (lua_isfunction(function)) script->Call(function);
    lua_endblock();
}

void ScriptCallMapAction(int32_t reference) {
    LuaScript* main = Statics().commands.Get();
    if (!main || !main->IsOpen() || Statics().worldTeardown) return;
    LuaStateScope scope(main->State());
    lua_beginblock();
    const lua_Object target = EventTable(*main, "Game");
    if (target != LUA_NOOBJECT) {
        lua_pushobject(target);
        lua_pushstring("DoMapAction");
        const lua_Object function = lua_gettable();
        const lua_Object value = ScriptGetRef(reference);
        // The function is only checked for nil, and the referenced value must exist, so a missing
        // reference calls nothing.
        if (!lua_isnil(function) && value != LUA_NOOBJECT && !lua_isnil(value)) {
            lua_pushobject(value);
            main->Call(function);
        }
    }
    lua_endblock();
}
