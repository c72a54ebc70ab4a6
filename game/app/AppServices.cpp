/*
 * Answers the world's questions for the game: settings come from Options() and PlayerOptions, the
 * menu flag and current round come from Host(), and hints and cursors come from Resources(). Each
 * round method first asks Host().Round() and, without a round, returns false or -1 or does
 * nothing. The script methods act only when LiveMain() gives a main script, and work inside its
 * LuaStateScope and a lua block.
 */
#include "app/AppServices.h"
#include "screens/PlayerOptions.h"

#include "core/GameHost.h"
#include "core/GameStatics.h"
#include "screens/DragItem.h"
#include "screens/TInventoryView.h"
#include "script/LuaScript.h"
#include "script/ScriptEvents.h"
#include "script/ScriptRefs.h"

#include "foundation/TSectTxt.h"

int32_t AppServices::ShowZones() {
    return Options().showZones;
}

int32_t AppServices::ShowDebugLabel() {
    return Options().showDebugLabel;
}

bool AppServices::MenuOpen() {
    return Host().MenuFlag() != 0;
}

// False both without a round and when the round holds nothing; the reference is filled in by the
// round.
bool AppServices::GetHeldItem(int32_t* reference) {
    GameRound* world = Host().Round();
    return world && world->GetHeldItem(reference);
}

void AppServices::DropHeldItem() {
    if (GameRound* world = Host().Round()) world->DropHeldItem();
}

void AppServices::HoldDragItem(bool on) {
    if (GameRound* world = Host().Round()) world->Dragged().Hold(on);
}

// The click on the player's own actor.
void AppServices::ShowInventory() {
    if (GameRound* world = Host().Round()) world->ShowInventory();
}

bool AppServices::InventoryVisible() {
    GameRound* world = Host().Round();
    return world && world->InventoryView().IsVisible();
}

bool AppServices::DialogRunning() {
    GameRound* world = Host().Round();
    return world && world->DialogRunning();
}

int32_t AppServices::DialogSpeaker() {
    GameRound* world = Host().Round();
    // -1 stands for no speaker whenever no round exists.
    return world ? world->DialogSpeaker() : -1;
}

void AppServices::OpenGameMenu() {
    if (GameRound* world = Host().Round()) world->OpenGameMenu();
}

void AppServices::DoShow() {
    if (GameRound* world = Host().Round()) world->DoShow();
}

void AppServices::DoTickAction() {
    if (GameRound* world = Host().Round()) world->DoTickAction();
}

// Selects the section on the shared hint text and returns that section's text; null if the
// resource or the section name is missing.
const char* AppServices::HintText(const char* section) {
    TSectTxt* hints = Resources().Text("txtHint");
    if (!hints || !section) return nullptr;
    hints->SetSection(section);
    return hints->GetSection();
}

TMetaCur* AppServices::NamedCursor(const char* name) {
    return Resources().Cursor(name);
}

void AppServices::CallGameEvent(const char* name, int32_t reference1, int32_t reference2) {
    ScriptCallGameEvent("Game", name, reference1, reference2);
}

void AppServices::Unref(int32_t& field) {
    ScriptUnref(field);
}

void AppServices::CallRefOnce(int32_t& field) {
    ScriptCallRefOnce(field);
}

void AppServices::SetTableNumber(int32_t table, const char* field, int32_t value) {
    LuaScript* main = LiveMain();
    // A table reference of -1 counts as no table, so nothing is written.
    if (!main || table == -1 || !field) return;
    LuaStateScope scope(main->State());
    lua_beginblock();
    const lua_Object object = ScriptGetRef(table);
    // The reference is written only when it resolves to a live table; other values are left
    // untouched.
    if (object != LUA_NOOBJECT && lua_istable(object))
        LuaScript::SetTableNumber(object, field, value);
    lua_endblock();
}

bool AppServices::GlobalTableHasField(const char* table, const char* field) {
    LuaScript* main = LiveMain();
    if (!main || !table || !field) return false;
    LuaStateScope scope(main->State());
    lua_beginblock();
    bool has = false;
    const lua_Object object = lua_getglobal(table);
    // A global that is not a table has no fields; otherwise the table and key are pushed and
    // looked up, and a nil result counts as absent.
    if (lua_istable(object)) {
        lua_pushobject(object);
        lua_pushstring(field);
        has = !lua_isnil(lua_gettable());
    }
    lua_endblock();
    return has;
}

int32_t AppServices::Filtering() {
    return PlayerOptions::Get().filtering;
}

// Held as read; a sound takes 0 to 127 (the envelope would read -1 as its
// loudest).
int32_t AppServices::MusicVolume() {
    return PlayerOptions::Level(PlayerOptions::Get().musicVolume);
}

int32_t AppServices::SoundVolume() {
    return PlayerOptions::Level(PlayerOptions::Get().soundVolume);
}
