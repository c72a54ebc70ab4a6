// The scripts' vocabulary after a new game: every name a function, shared
// names one function, the empty ones the empty function, and the tables
// ordinary script tables.
#include "GameTestFixture.h"

#include "commands/ScriptCommands.h"

#include <set>

namespace gametest {
namespace {

// Every name a new game offers, as the scripts write them, in the order they
// are registered.
const char* const kNames[] = {"Debug.WriteString",
                              "Debug.WriteLabel",
                              "Engine.GetDialogText",
                              "SnapLayers",
                              "Engine.Random",
                              "Engine.EnableNightVision",
                              "Engine.DisableNightVision",
                              "Engine.SetObjectBrightness",
                              "Engine.SetObjectSelectable",
                              "Engine.SetObjectDepth",
                              "Engine.SetObjectPosition",
                              "Engine.SetLayerCursor",
                              "Engine.StartObjectEffect",
                              "Engine.StopObjectEffect",
                              "Engine.GetObjectPosition",
                              "Engine.LayerSetFlags",
                              "Engine.LayerResetFlags",
                              "Engine.SetRoomCursor",
                              "Engine.SetRoomImage",
                              "Engine.SetPlayerActor",
                              "Engine.ShowZone",
                              "Engine.HideZone",
                              "Engine.SetZoneRect",
                              "Engine.ShowObject",
                              "Engine.HideObject",
                              "Engine.SetObjectImage",
                              "Engine.GetObjectImage",
                              "Engine.GetObjectImageCount",
                              "Engine.SetObjectAnim",
                              "Engine.GetObjectAnim",
                              "Engine.SetObjectAnimMode",
                              "Engine.GetObjectAnimMode",
                              "Engine.ActorWalkPath",
                              "Engine.ActorWalkTo",
                              "Engine.ActorSetSpeed",
                              "Engine.ActorCancelWalk",
                              "Engine.ActorAddAnim",
                              "Engine.ActorClearAnim",
                              "Engine.PlayActorAnim",
                              "Engine.ActorClearWalkSound",
                              "Engine.ActorAddWalkSound",
                              "Engine.ActorLookAt",
                              "Engine.EnableTaskbar",
                              "Engine.DisableTaskbar",
                              "Engine.ShowTaskbar",
                              "Engine.EnableMap",
                              "Engine.DisableMap",
                              "Engine.CreateMapEntry",
                              "Engine.SetMapEntryEnabled",
                              "Engine.SetMapEntryVisible",
                              "Engine.AddInventoryItem",
                              "Engine.RemInventoryItem",
                              "Engine.InventoryShow",
                              "Engine.InventoryHide",
                              "Engine.LocationSetBlocked",
                              "Engine.GameMenuShow",
                              "Dialog.Do",
                              "Dialog.Get",
                              "Dialog.Done",
                              "Dialog.GetText",
                              "Dialog.StatementPlayed",
                              "Dialog.PhrasePlayed",
                              "Dialog.ActivatePhrase",
                              "Dialog.DeactivatePhrase",
                              "Dialog.LastPlayed",
                              "Camera.SetPosition",
                              "Camera.SetRotation",
                              "Camera.SetDistance",
                              "Camera.SetBaseScale",
                              "Camera.SetOriginalDistance",
                              "Camera.SetScaleAdjust",
                              "Path.AddNode",
                              "Path.RemNode",
                              "Path.AddNodeNeighbor",
                              "Path.RemNodeNeighbor",
                              "Path.AddLine",
                              "Path.FindNode",
                              "Path.Reset",
                              "Path.GetCost",
                              "Sky.SetImage",
                              "Sky.SetSpeed",
                              "Sound.Play",
                              "Sound.Stop",
                              "Music.Play",
                              "Music.Stop",
                              "Music.SetVolume",
                              "Cursor.Create",
                              "include",
                              "Engine.QuitApp",
                              "Engine.QuitGame",
                              "Engine.EnterRoom",
                              "Engine.FadeRoom",
                              "Engine.ShowActor",
                              "Engine.HideActor",
                              "Engine.PlaySound",
                              "Engine.StopSound",
                              "Engine.SetObjectAnimEndAction",
                              "SaveGame.WriteBool",
                              "SaveGame.ReadBool",
                              "SaveGame.WriteNumber",
                              "SaveGame.ReadNumber",
                              "SaveGame.WriteFloat",
                              "SaveGame.ReadFloat",
                              "SaveGame.WriteString",
                              "SaveGame.ReadString"};

// The host function a script name is bound to, or null.
lua_CFunction Bound(const std::string& name) {
    // lua_beginblock and lua_endblock bracket the lookups so the temporary objects they make are
    // released before returning. The C function pointer taken out in between is a plain value, so
    // it is still usable afterwards.
    LuaStateScope scope(App().World()->MainState()->State());
    lua_beginblock();
    // The name is split at its first dot: "Engine.Random" looks up the global "Engine" and then
    // its key "Random". A name without a dot, such as "include" or "SnapLayers", makes substr(0,
    // npos) the whole name, so only the global is read.
    const size_t dot = name.find('.');
    lua_Object value = lua_getglobal(name.substr(0, dot).c_str());
    // When the part before the dot is not a table, no key is looked up and the global itself is
    // what gets tested below.
    if (dot != std::string::npos && lua_istable(value)) {
        lua_pushobject(value);
        lua_pushstring(name.substr(dot + 1).c_str());
        value = lua_gettable();
    }
    // Functions written in script are not C functions, so they give null here just like a missing
    // name. Only host-registered commands give a pointer.
    const lua_CFunction f = lua_iscfunction(value) ? lua_getcfunction(value) : nullptr;
    lua_endblock();
    return f;
}

TEST_F(GameTest, EveryNameOfTheVocabularyIsAFunctionAfterANewGame) {
    Start();
    // Every listed name must resolve, including names reached through a table and bare globals.
    for (const char* name : kNames)
        EXPECT_NE(Bound(name), nullptr) << name;
    // The vocabulary lists each name once, and no name beyond these.
    std::set<std::string> listed;
    // Each entry is rebuilt as "table.name", or as the bare name when table is null.
    // insert(...).second is false for a name already seen, so a duplicate fails here and its name
    // is printed.
    for (const ScriptCommand& c : ScriptCommands())
        EXPECT_TRUE(
            listed.insert(std::string(c.table ? c.table : "") + (c.table ? "." : "") + c.name)
                .second)
            << c.name;
    // A matching count alone could hide swapped names. The ordered comparison below pins down both
    // the names and their order.
    EXPECT_EQ(listed.size(), std::size(kNames));
    // The one list registers them in this order.
    ASSERT_EQ(ScriptCommands().size(), std::size(kNames));
    for (size_t i = 0; i < std::size(kNames); ++i) {
        const ScriptCommand& c = ScriptCommands()[i];
        // Entry i of ScriptCommands must equal kNames[i], so registering the commands in a
        // different order fails here with the index printed.
        EXPECT_EQ(std::string(c.table ? c.table : "") + (c.table ? "." : "") + c.name, kNames[i])
            << i;
    }
    Stop();
}

TEST_F(GameTest, SharedNamesAreOneFunctionAndEmptyNamesTheEmptyOne) {
    Start();
    // Names that share a handler resolve to the same host pointer, so comparing the pointers
    // proves they are one function.
    EXPECT_EQ(Bound("Engine.GetDialogText"), Bound("Dialog.GetText"));
    EXPECT_EQ(Bound("Path.AddNodeNeighbor"), Bound("Path.RemNodeNeighbor"));
    // WriteBool and WriteNumber share a handler, while WriteFloat has its own, so the comparison
    // on the next line must differ.
    EXPECT_EQ(Bound("SaveGame.WriteBool"), Bound("SaveGame.WriteNumber"));
    EXPECT_NE(Bound("SaveGame.WriteBool"), Bound("SaveGame.WriteFloat"));
    // Each of these names is bound to EmptyCommand itself, not to some other function that happens
    // to do nothing.
    for (const char* name : {"Engine.EnableTaskbar", "Engine.DisableTaskbar", "Engine.ShowTaskbar",
                             "Dialog.Done", "Dialog.ActivatePhrase", "Dialog.DeactivatePhrase",
                             "Dialog.LastPlayed", "Sound.Stop", "SnapLayers"})
        EXPECT_EQ(Bound(name), &EmptyCommand) << name;
    // They take any arguments and change nothing.
    EXPECT_TRUE(Run("Engine.ShowTaskbar(1, 'x', {}) SnapLayers(nil, 2)"));
    Stop();
}

// Script functions placed in the Engine table must survive alongside the host commands, whether
// the main script defines them or they are added later.
TEST_F(GameTest, AScriptsOwnFunctionsInEngineStay) {
    // Because "function Engine.Foo" needs an Engine table to already exist, the host commands'
    // table is in place before the main script runs.
    fixture.mainScript = "Game = {}\n"
                         "function Engine.Foo() return 'foo' end\n"
                         "function main() end\n";
    Start();
    // Engine.Bar is added after the game has started, so it checks a table entry that the
    // registration never saw.
    ASSERT_TRUE(Run("Engine.Bar = function() return 'bar' end"));
    EXPECT_TRUE(Run("if Engine.Foo() ~= 'foo' or Engine.Bar() ~= 'bar' then Error('lost') end"));
    // The script's additions do not push out the host commands: Engine.EnterRoom is still a C
    // function.
    EXPECT_NE(Bound("Engine.EnterRoom"), nullptr);
    EXPECT_TRUE(Boxes("lost").empty());
    Stop();
}

} // namespace
} // namespace gametest
