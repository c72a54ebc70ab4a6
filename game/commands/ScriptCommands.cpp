/*
 * Binds the scripts' names to host functions. Two fixed lists hold the names: the main state's
 * list and the dialog state's smaller list. Register walks either list in order, putting each
 * entry into its table, or making it a global when the table is null. RegisterScriptCommands first
 * records which state the commands act on, then registers the main list. RegisterDialogCommands
 * only registers the dialog list and leaves that record alone.
 */
#include "commands/ScriptCommands.h"

#include "dialog/DialogManager.h"
#include "commands/ElementCommands.h"
#include "core/GameStatics.h"
#include "script/LuaScript.h"
#include "save/SaveGameCommands.h"
#include "commands/WorldCommands.h"

#include <iterator>

// The empty body reads no arguments and pushes no result. A script that calls SnapLayers,
// Dialog.Done or Sound.Stop therefore finds the name and gets nothing back.
void EmptyCommand() {}

namespace {

// Every name the scripts of the main state find, in the order it is
// registered (a null table: a global function). Names that share an
// operation share a function.
constexpr ScriptCommand kCommands[] = {
    {"Debug", "WriteString", &DebugWriteString},
    {"Debug", "WriteLabel", &DebugWriteLabel},
    {"Engine", "GetDialogText", &DialogGetText},
    {nullptr, "SnapLayers", &EmptyCommand},
    {"Engine", "Random", &EngineRandom},
    {"Engine", "EnableNightVision", &EngineEnableNightVision},
    {"Engine", "DisableNightVision", &EngineDisableNightVision},
    {"Engine", "SetObjectBrightness", &EngineSetObjectBrightness},
    {"Engine", "SetObjectSelectable", &EngineSetObjectSelectable},
    {"Engine", "SetObjectDepth", &EngineSetObjectDepth},
    {"Engine", "SetObjectPosition", &EngineSetObjectPosition},
    {"Engine", "SetLayerCursor", &EngineSetLayerCursor},
    {"Engine", "StartObjectEffect", &EngineStartObjectEffect},
    {"Engine", "StopObjectEffect", &EngineStopObjectEffect},
    {"Engine", "GetObjectPosition", &EngineGetObjectPosition},
    {"Engine", "LayerSetFlags", &EngineLayerSetFlags},
    {"Engine", "LayerResetFlags", &EngineLayerResetFlags},
    {"Engine", "SetRoomCursor", &EngineSetRoomCursor},
    {"Engine", "SetRoomImage", &EngineSetRoomImage},
    {"Engine", "SetPlayerActor", &EngineSetPlayerActor},
    {"Engine", "ShowZone", &EngineShowZone},
    {"Engine", "HideZone", &EngineHideZone},
    {"Engine", "SetZoneRect", &EngineSetZoneRect},
    {"Engine", "ShowObject", &EngineShowObject},
    {"Engine", "HideObject", &EngineHideObject},
    {"Engine", "SetObjectImage", &EngineSetObjectImage},
    {"Engine", "GetObjectImage", &EngineGetObjectImage},
    {"Engine", "GetObjectImageCount", &EngineGetObjectImageCount},
    {"Engine", "SetObjectAnim", &EngineSetObjectAnim},
    {"Engine", "GetObjectAnim", &EngineGetObjectAnim},
    {"Engine", "SetObjectAnimMode", &EngineSetObjectAnimMode},
    {"Engine", "GetObjectAnimMode", &EngineGetObjectAnimMode},
    {"Engine", "ActorWalkPath", &EngineActorWalkPath},
    {"Engine", "ActorWalkTo", &EngineActorWalkTo},
    {"Engine", "ActorSetSpeed", &EngineActorSetSpeed},
    {"Engine", "ActorCancelWalk", &EngineActorCancelWalk},
    {"Engine", "ActorAddAnim", &EngineActorAddAnim},
    {"Engine", "ActorClearAnim", &EngineActorClearAnim},
    {"Engine", "PlayActorAnim", &EnginePlayActorAnim},
    {"Engine", "ActorClearWalkSound", &EngineActorClearWalkSound},
    {"Engine", "ActorAddWalkSound", &EngineActorAddWalkSound},
    {"Engine", "ActorLookAt", &EngineActorLookAt},
    {"Engine", "EnableTaskbar", &EmptyCommand},
    {"Engine", "DisableTaskbar", &EmptyCommand},
    {"Engine", "ShowTaskbar", &EmptyCommand},
    {"Engine", "EnableMap", &EngineEnableMap},
    {"Engine", "DisableMap", &EngineDisableMap},
    {"Engine", "CreateMapEntry", &EngineCreateMapEntry},
    {"Engine", "SetMapEntryEnabled", &EngineSetMapEntryEnabled},
    {"Engine", "SetMapEntryVisible", &EngineSetMapEntryVisible},
    {"Engine", "AddInventoryItem", &EngineAddInventoryItem},
    {"Engine", "RemInventoryItem", &EngineRemInventoryItem},
    {"Engine", "InventoryShow", &EngineInventoryShow},
    {"Engine", "InventoryHide", &EngineInventoryHide},
    {"Engine", "LocationSetBlocked", &EngineLocationSetBlocked},
    {"Engine", "GameMenuShow", &EngineGameMenuShow},
    {"Dialog", "Do", &DialogDo},
    {"Dialog", "Get", &DialogGet},
    {"Dialog", "Done", &EmptyCommand},
    {"Dialog", "GetText", &DialogGetText},
    {"Dialog", "StatementPlayed", &DialogStatementPlayed},
    {"Dialog", "PhrasePlayed", &DialogPhrasePlayed},
    {"Dialog", "ActivatePhrase", &EmptyCommand},
    {"Dialog", "DeactivatePhrase", &EmptyCommand},
    {"Dialog", "LastPlayed", &EmptyCommand},
    {"Camera", "SetPosition", &CameraSetPosition},
    {"Camera", "SetRotation", &CameraSetRotation},
    {"Camera", "SetDistance", &CameraSetDistance},
    {"Camera", "SetBaseScale", &CameraSetBaseScale},
    {"Camera", "SetOriginalDistance", &CameraSetOriginalDistance},
    {"Camera", "SetScaleAdjust", &CameraSetScaleAdjust},
    {"Path", "AddNode", &PathAddNode},
    {"Path", "RemNode", &PathRemNode},
    {"Path", "AddNodeNeighbor", &PathNodeNeighbor},
    {"Path", "RemNodeNeighbor", &PathNodeNeighbor},
    {"Path", "AddLine", &PathAddLine},
    {"Path", "FindNode", &PathFindNode},
    {"Path", "Reset", &PathReset},
    {"Path", "GetCost", &PathGetCost},
    {"Sky", "SetImage", &SkySetImage},
    {"Sky", "SetSpeed", &SkySetSpeed},
    {"Sound", "Play", &SoundPlay},
    {"Sound", "Stop", &EmptyCommand},
    {"Music", "Play", &MusicPlay},
    {"Music", "Stop", &MusicStop},
    {"Music", "SetVolume", &MusicSetVolume},
    {"Cursor", "Create", &CursorCreate},
    {nullptr, "include", &LuaScript::Include},
    {"Engine", "QuitApp", &EngineQuitApp},
    {"Engine", "QuitGame", &EngineQuitGame},
    {"Engine", "EnterRoom", &EngineEnterRoom},
    {"Engine", "FadeRoom", &EngineFadeRoom},
    {"Engine", "ShowActor", &EngineShowActor},
    {"Engine", "HideActor", &EngineHideActor},
    {"Engine", "PlaySound", &EnginePlaySound},
    {"Engine", "StopSound", &EngineStopSound},
    {"Engine", "SetObjectAnimEndAction", &EngineSetObjectAnimEndAction},
    {"SaveGame", "WriteBool", &SaveGameWriteNumber},
    {"SaveGame", "ReadBool", &SaveGameReadBool},
    {"SaveGame", "WriteNumber", &SaveGameWriteNumber},
    {"SaveGame", "ReadNumber", &SaveGameReadNumber},
    {"SaveGame", "WriteFloat", &SaveGameWriteFloat},
    {"SaveGame", "ReadFloat", &SaveGameReadFloat},
    {"SaveGame", "WriteString", &SaveGameWriteString},
    {"SaveGame", "ReadString", &SaveGameReadString},
};

// The dialog state gets only globals, and no tables. include is the one function it shares with
// the main list, so a dialog script can load files but finds no Engine, Camera or other command
// table.
constexpr ScriptCommand kDialogCommands[] = {
    {nullptr, "Dialog", &DialogData},
    {nullptr, "Statement", &StatementData},
    {nullptr, "include", &LuaScript::Include},
};

// Registration follows the list's order. It reads only the three fields of each entry and keeps no
// state of its own, so the same list can be registered into any number of states.
void Register(LuaScript& script, std::span<const ScriptCommand> commands) {
    for (const ScriptCommand& c : commands) {
        // A null table decides the kind of registration. {nullptr, "SnapLayers"} becomes the
        // global SnapLayers, while {"Engine", "Random"} becomes Random in the table Engine.
        if (c.table)
            script.RegisterTableFunction(c.table, c.function, c.name);
        else
            script.RegisterGlobalFunction(c.function, c.name);
    }
}

} // namespace

// The span covers a constexpr array with static storage, so callers may keep it for the program's
// whole run. std::size counts the entries at compile time, so a new line in kCommands needs no
// other change.
std::span<const ScriptCommand> ScriptCommands() {
    return {kCommands, std::size(kCommands)};
}

std::span<const ScriptCommand> DialogStateCommands() {
    return {kDialogCommands, std::size(kDialogCommands)};
}

// The commands' state is recorded before anything is registered. A state that is not open is
// stored as null rather than as itself, but its names are still registered.
void RegisterScriptCommands(LuaScript& main) {
    Statics().commands = TRef<LuaScript>(main.IsOpen() ? &main : nullptr);
    Register(main, ScriptCommands());
}

// Statics().commands is not touched here, so registering a dialog state never takes the commands
// away from the main state.
void RegisterDialogCommands(LuaScript& dialog) {
    Register(dialog, DialogStateCommands());
}
