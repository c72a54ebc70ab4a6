/*
 * Each reader first passes the parameter to LuaScript::CheckParam, which only notes a missing one.
 * It then reads the parameter again with lua_lua2C and falls back when it is absent or of the
 * wrong type.
 */
#include "script/ScriptParams.h"

#include "script/LuaScript.h"

#include "FloatToInt.h"

double NumberParam(int n) {
    LuaScript::CheckParam(n);
    const lua_Object value = lua_lua2C(n);
    return value != LUA_NOOBJECT && lua_isnumber(value) ? lua_getnumber(value) : 0.0;
}

int32_t IntParam(int n) {
    return DoubleToInt32(NumberParam(n));
}

const char* StringParam(int n) {
    LuaScript::CheckParam(n);
    const lua_Object value = lua_lua2C(n);
    return value != LUA_NOOBJECT && lua_isstring(value) ? lua_getstring(value) : nullptr;
}

lua_Object ObjectParam(int n) {
    LuaScript::CheckParam(n);
    return lua_lua2C(n);
}

// CheckParam is skipped here, so an omitted flag reads as true without a note.
bool FlagParam(int n) {
    const lua_Object value = lua_lua2C(n);
    return value == LUA_NOOBJECT || !lua_isnil(value);
}
