/*
 * Manages the integer references the host keeps into the main state. LiveMain gates every
 * operation, and each operation that touches the interpreter first makes the main state current.
 * ScriptRef releases the old reference before taking a new one. ScriptCallRefOnce copies the
 * function into a fresh reference, so the field can be cleared before the call runs.
 */
#include "script/ScriptRefs.h"

#include "core/GameStatics.h"
#include "script/LuaScript.h"

LuaScript* LiveMain() {
    GameStatics& s = Statics();
    LuaScript* main = s.commands.Get();
    return s.worldTeardown == 0 && main && main->IsOpen() ? main : nullptr;
}

bool FromMainState() {
    LuaScript* main = LiveMain();
    return main && lua_state == main->State();
}

void ScriptUnref(int32_t& field) {
    const int32_t held = field;
    // The field reads -1 even when no live main state remains to release the old reference in.
    field = -1;
    LuaScript* main = LiveMain();
    if (held == -1 || !main) return;
    LuaStateScope scope(main->State());
    lua_unref(held);
}

void ScriptRef(int32_t& field, lua_Object object) {
    ScriptUnref(field);
    LuaScript* main = LiveMain();
    if (object == LUA_NOOBJECT || !main) return;
    LuaStateScope scope(main->State());
    lua_pushobject(object);
    // lua_ref(1) locks the value pushed just above, so it survives until ScriptUnref releases it.
    field = lua_ref(1);
}

lua_Object ScriptGetRef(int32_t reference) {
    if (reference == -1 || !LiveMain()) return LUA_NOOBJECT;
    // No scope is set here: the reference is read in whatever state is current.
    return lua_getref(reference);
}

void ScriptCallRef(int32_t reference) {
    LuaScript* main = LiveMain();
    if (reference == -1 || !main) return;
    LuaStateScope scope(main->State());
    lua_beginblock();
    const lua_Object function = lua_getref(reference);
    if (function != LUA_NOOBJECT && lua_isfunction(function)) main->Call(function);
    lua_endblock();
}

void ScriptCallRefOnce(int32_t& field) {
    LuaScript* main = LiveMain();
    if (field == -1 || !main) {
        field = -1;
        return;
    }
    LuaStateScope scope(main->State());
    lua_beginblock();
    const lua_Object function = lua_getref(field);
    int32_t held = -1;
    if (function != LUA_NOOBJECT) {
        lua_pushobject(function);
        held = lua_ref(1);
    }
    // The original reference is released before the call, so a new reference the function stores
    // in the field is not released afterwards.
    ScriptUnref(field);
    if (held != -1) {
        const lua_Object call = lua_getref(held);
        if (lua_isfunction(call)) main->Call(call);
        // The call may have ended the game: release only in a state that
        // still runs.
        if (LiveMain() == main) lua_unref(held);
    }
    lua_endblock();
}
