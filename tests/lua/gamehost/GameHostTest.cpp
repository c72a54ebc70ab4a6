// The interpreter as the game hosts it: a wrapper per state that switches the
// current state before every call, command tables filled from {name, function}
// pairs, parameters read the lenient way (missing ones read as 0 or null),
// end actions kept as locked references, an error hook that lists the stack,
// `include` through a file-open hook that maps Windows-style paths, and the
// tolerant number equality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include "lua.h"
#include "luadebug.h"
#include "luahost.h"
#include "lualib.h"
}

#include "../LuaRegister.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// What the game would show or log, collected instead.
std::vector<std::string> boxes;  // error reports ("Script Error!" boxes)
std::vector<std::string> notes;  // composed texts that never stop a script
std::vector<std::string> traces; // Debug.WriteString
// Set in SetUp for each test; include builds its paths from it.
fs::path baseDir;                // the engine's base path

// The error hook: message, two line feeds, one line per active function.
void onError() {
    // The report is bounded. used adds what snprintf says it would write, so once the buffer
    // fills, used passes the limit, the check fails and later stack lines are dropped.
    char report[4016];
    // If the message cannot be read as text, the report starts with just the two line feeds.
    const char* m = lua_getstring(lua_lua2C(1));
    int used = std::snprintf(report, sizeof report, "%s\n\n", m ? m : "");
    // Level 0 is this hook, a C function shown as "Src: (C)" with -1 for both lines; higher levels
    // go outward through the callers until lua_stackedfunction gives LUA_NOOBJECT.
    for (int level = 0; lua_stackedfunction(level) != LUA_NOOBJECT; level++) {
        lua_Function f = lua_stackedfunction(level);
        char* source = nullptr;
        int defined = 0;
        // Line is where the function was defined and ExecLine the line it is running; a main chunk
        // reports 0 as its definition line.
        lua_funcinfo(f, &source, &defined);
        char line[500];
        std::snprintf(line, sizeof line, "Src: %s  Line: %d  ExecLine: %d\n", source, defined,
                      lua_currentline(f));
        if (used < static_cast<int>(sizeof report) - 1)
            used += std::snprintf(report + used, sizeof report - used, "%s", line);
    }
    boxes.emplace_back(report);
}

// Scripts name files as "int\all\scripts\x.scr"; the host maps them below
// the base folder.
FILE* openMapped(const char* name, const char* mode) {
    // Each backslash becomes a slash, e.g. base + "/int\all\scripts\main.scr" opens
    // base/int/all/scripts/main.scr; the mode passes through unchanged.
    std::string path(name);
    for (char& c : path)
        if (c == '\\') c = '/';
    return std::fopen(path.c_str(), mode);
}

// The parameter check: a missing parameter is noted with the calling line.
void checkParam(int n) {
    // A parameter that is present, even as nil, is never noted; only one past the last argument
    // given is.
    if (lua_lua2C(n) != LUA_NOOBJECT) return;
    // Level 0 is the command itself, so level 1 is the script function that called it; if that
    // caller has no current line (-1), nothing is noted.
    int line = lua_currentline(lua_stackedfunction(1));
    if (line == -1) return;
    char text[300];
    std::snprintf(text, sizeof text, "ScriptErr: Missing parameter %d at line %d", n, line);
    notes.emplace_back(text);
}
// A missing parameter reads as 0 and a numeric string such as '12.5' as its value.
double number(int n) {
    checkParam(n);
    return lua_getnumber(lua_lua2C(n));
}
int integer(int n) {
    // The cast truncates toward zero: -0.5 gives 0, 2.9 gives 2 and -1.5 gives -1.
    return static_cast<int>(number(n));
}
// A missing parameter or a table comes back as null; a number comes back as text, e.g. 12 as "12".
const char* string(int n) {
    checkParam(n);
    return lua_getstring(lua_lua2C(n));
}
// Optional flags: absent or any non-nil value is true, only nil is false.
bool flag(int n) {
    // No checkParam here, since leaving a flag out is normal: Play('a') is true, Play('b', nil)
    // false, and Play('c', 0) true because 0 is not nil.
    lua_Object o = lua_lua2C(n);
    return o == LUA_NOOBJECT || !lua_isnil(o);
}

// References: -1 is none; others are locked.
void scriptUnref(int& field) {
    // Resetting the field to -1 makes a second unref of the same field do nothing.
    if (field != -1) lua_unref(field);
    field = -1;
}
void scriptRef(int& field, lua_Object o) {
    // The previous lock is released first, so replacing an end action does not leave the old one
    // locked; a missing object leaves the field at -1.
    scriptUnref(field);
    if (o != LUA_NOOBJECT) {
        lua_pushobject(o);
        // The argument 1 asks for a locked reference, which keeps the object alive through
        // collections even when no script variable holds it.
        field = lua_ref(1);
    }
}
void scriptCallRef(int ref) {
    // The block frees the fetched object and any call results. A released reference gives
    // LUA_NOOBJECT and a non-function is skipped, so neither calls anything; a failing call is
    // reported through the error hook and its result is otherwise ignored.
    lua_beginblock();
    lua_Object f = lua_getref(ref);
    if (f != LUA_NOOBJECT && lua_isfunction(f)) lua_callfunction(f);
    lua_endblock();
}
void scriptCallRefOnce(int& field) {
    lua_beginblock();
    // The function moves to a temporary lock and the field is cleared before the call. The action
    // therefore runs at most once, and an end action that a command stores during the call (as
    // walkTo with x < 0 does) is kept rather than cleared afterwards. The temporary lock keeps the
    // function alive until the call returns.
    if (field != -1) {
        lua_pushobject(lua_getref(field));
        int temp = lua_ref(1);
        scriptUnref(field);
        scriptCallRef(temp);
        lua_unref(temp);
    }
    lua_endblock();
}

// A slice of the world the commands act on.
struct Actor {
    // walkEnd holds the locked end action, or -1 when there is none.
    double x = 0, y = 0, z = 0;
    int walkEnd = -1;
};
// World state that the commands write and the tests read back.
Actor hero, guard;
double camera[3];
int skyImage = 99;
bool skyVisible = true;
std::vector<std::string> sounds;
double anim[8];

void walkTo() {
    // The coordinates are read before the actor check, so missing ones are noted either way; a
    // null actor leaves everything unchanged.
    auto* a = static_cast<Actor*>(lua_getuserdata(lua_lua2C(1)));
    double x = number(2), y = number(3), z = number(4);
    if (a == nullptr) return;
    a->x = x, a->y = y, a->z = z;
    // Parameter 5 becomes the end action; if it is missing, the old action is released and none is
    // stored.
    scriptRef(a->walkEnd, lua_lua2C(5));
    if (x < 0) scriptCallRefOnce(a->walkEnd); // no route: the end action runs at once
}
void getActor() {
    const char* name = string(1);
    // Any name other than "hero", including unknown ones, gives the guard. Both are pushed with
    // tag 0 and a fixed address, so two lookups of one actor compare equal and index the same
    // table slot.
    if (name == nullptr) return lua_pushnil();
    lua_pushusertag(std::strcmp(name, "hero") == 0 ? &hero : &guard, 0);
}
void setObjectAnim() {
    checkParam(2);
    lua_Object t = lua_lua2C(2);
    // Without a table the previous values stay, although a missing parameter 2 has already been
    // noted.
    if (!lua_istable(t)) return;
    for (int i = 1; i <= 8; i++) {
        lua_pushobject(t);
        lua_pushnumber(i);
        // Entries 1 to 8 are read. A missing entry reads as 0 and a numeric string as its number,
        // so {5,50,1,2,9,'6',7} gives 5,50,1,2,9,6,7,0.
        anim[i - 1] = lua_getnumber(lua_gettable());
    }
}
void setPosition() {
    // A missing coordinate reads as 0 and is noted with the calling line.
    for (int i = 0; i < 3; i++)
        camera[i] = number(i + 1);
}
void getCost() {
    // Only the x of each point (parameters 1 and 4) is used, and it is compared with C's exact ==:
    // (1,0,0,4,0,0) gives |4-1| = 3, while equal x values give nil.
    double x1 = number(1), x2 = number(4);
    if (x1 == x2) return lua_pushnil();
    lua_pushnumber(std::fabs(x2 - x1));
}
void setImage() {
    int i = integer(1);
    // A negative integer hides the sky and keeps the last image; -0.5 truncates to 0, so it shows
    // image 0.
    skyVisible = i >= 0;
    if (i >= 0) skyImage = i;
}
void playSound() {
    const char* name = string(1);
    // Sound.Play and Music.Play are both registered to this function, so one list holds both.
    sounds.push_back(std::string(name ? name : "(null)") + (flag(2) ? " loop" : " once"));
}
void writeString() {
    const char* s = string(1);
    // Engine.GetDialogText is registered to this function as well.
    traces.emplace_back(s ? s : "(null)");
}
// Commands that the tests register only so they exist; any arguments are ignored.
void empty() {}

// include(name): runs base + "int\all\scripts\" + name in the calling state.
void include() {
    const char* name = string(1);
    // The backslashes are turned into slashes by openMapped when the file is opened; a null name
    // adds nothing to the path.
    std::string path = baseDir.string() + "/int\\all\\scripts\\" + (name ? name : "");
    // lua_dofile runs in whichever state is current, which during a command is the calling
    // script's state. Any nonzero result, such as a missing file, is noted and the script goes on.
    if (lua_dofile(path.c_str()) != 0) notes.push_back("Missing Scriptfile: " + path);
}

// A {name, function} entry; a null in either field ends a table.
struct Pair {
    const char* name;
    lua_CFunction f;
};

// One interpreter state; every operation makes it current first.
class LuaScript {
public:
    // lua_open keeps a current state as it is: another script's is set aside
    // (each script makes its own current before every use).
    LuaScript() {
        // Without this reset, lua_open would keep the state another LuaScript left current instead
        // of making a new one.
        lua_setstate(nullptr);
        lua_open();
        lua_iolibopen();
        lua_strlibopen();
        // Set before any chunk is loaded, so code compiled in this state carries the line
        // information that lua_currentline and lua_funcinfo report.
        lua_setdebug(1);
        state_ = lua_state;
        registerGlobal(onError, "_ERRORMESSAGE");
        // Because Error is also registered, a script can call it to raise a report. This is an
        // ordinary call, so the script goes on and an event that calls it still returns normally.
        registerGlobal(onError, "Error");
    }
    ~LuaScript() { close(); }
    void close() {
        if (state_ == nullptr) return;
        // lua_close acts on the current state, so this one is made current first; clearing state_
        // turns the destructor's later call into a no-op.
        use();
        lua_close();
        state_ = nullptr;
    }
    // Every C API call acts on the global current state. Each member sets it before use, except
    // setTableNumber, whose caller has to do it.
    void use() const { lua_state = state_; }
    // The comma operator runs use() first; true means the chunk loaded and ran with result 0.
    bool runFile(const std::string& path) const { return use(), lua_dofile(path.c_str()) == 0; }
    bool runString(const char* text) const { return use(), lua_dostring(text) == 0; }
    void registerGlobal(lua_CFunction f, const char* name) const {
        use();
        luaRegisterGlobal(name, f);
    }
    void registerTableFunction(const char* table, lua_CFunction f, const char* name) const {
        use();
        luaRegisterIn(table, name, f);
    }
    void registerTable(const char* table, const Pair* pairs) const {
        // Entries are registered up to the first one with a null name or function; anything after
        // that marker is never registered.
        for (; pairs->name != nullptr && pairs->f != nullptr; pairs++)
            registerTableFunction(table, pairs->f, pairs->name);
    }
    // Game.<name>(args...) when the function exists; the first result or nil.
    std::string callGameEvent(const char* name, const std::vector<int>& refs) const {
        use();
        lua_beginblock();
        // "(not called)" when Game is not a table or Game.<name> is not a function; "(failed)"
        // when the call returns nonzero; otherwise the first result as text, or "nil" when there
        // is none or lua_getstring cannot give text.
        std::string result = "(not called)";
        lua_Object game = lua_getglobal("Game");
        if (lua_istable(game)) {
            lua_pushobject(game);
            lua_pushstring(name);
            lua_Object f = lua_gettable();
            if (lua_isfunction(f)) {
                // Each reference is fetched and pushed in order as an argument, so the references
                // must belong to this state.
                for (int r : refs)
                    lua_pushobject(lua_getref(r));
                if (lua_callfunction(f) != 0) {
                    result = "(failed)";
                } else {
                    const char* s = lua_getstring(lua_lua2C(1));
                    result = s ? s : "nil";
                }
            }
        }
        lua_endblock();
        return result;
    }
    std::string global(const char* name) const {
        use();
        lua_beginblock();
        lua_Object o = lua_getglobal(name);
        const char* s = lua_getstring(o);
        // "nil" for nil, "?" for values with no text form such as tables and functions, otherwise
        // the text; a true comparison yields 1 and so reads as "1".
        std::string r = lua_isnil(o) ? "nil" : s ? s : "?";
        lua_endblock();
        return r;
    }
    void setTableNumber(lua_Object table, const char* key, int value) const {
        // A missing table or key writes nothing. There is no use() here: the state that owns the
        // table must already be current, inside a block the caller opened.
        if (table == LUA_NOOBJECT || key == nullptr) return;
        lua_pushobject(table);
        lua_pushstring(key);
        lua_pushnumber(value);
        // Table, key and value are pushed in that order for lua_settable.
        lua_settable();
    }

private:
    // Null before construction and after close.
    lua_State* state_ = nullptr;
};

// The {nullptr, nullptr} entry ends the Engine list early, so NeverRegistered is left out.
const Pair engineCommands[] = {
    {"ActorWalkTo", walkTo}, {"GetActor", getActor}, {"SetObjectAnim", setObjectAnim},
    {"ShowTaskbar", empty},  {nullptr, nullptr},     {"NeverRegistered", empty}};
const Pair cameraCommands[] = {{"SetPosition", setPosition}, {nullptr, nullptr}};
const Pair pathCommands[] = {{"GetCost", getCost}, {"Reset", empty}, {nullptr, nullptr}};
const Pair skyCommands[] = {{"SetImage", setImage}, {nullptr, nullptr}};
const Pair soundCommands[] = {{"Play", playSound}, {"Stop", empty}, {nullptr, nullptr}};
const Pair musicCommands[] = {{"Play", playSound}, {"Stop", empty}, {nullptr, nullptr}};
const Pair cursorCommands[] = {{"Create", empty}, {nullptr, nullptr}};
const Pair dialogCommands[] = {{"Done", empty}, {nullptr, nullptr}};

class GameHost : public ::testing::Test {
protected:
    // These globals outlive each test, so every test starts with empty lists and fresh actors.
    void SetUp() override {
        boxes.clear();
        notes.clear();
        traces.clear();
        sounds.clear();
        hero = Actor{};
        guard = Actor{};
        // From here on, every file the interpreter opens goes through openMapped.
        lua_setfileopenhook(openMapped);
        // a folder of this run's own: the same test may run at the same
        // time from another build
        temp = std::make_unique<testsupport::TempDir>();
        baseDir = temp->Path();
        // Only the init subfolder is created here; a test that needs another folder, such as dlg,
        // creates it itself.
        fs::create_directories(baseDir / "int" / "all" / "scripts" / "init");
    }
    void TearDown() override { temp.reset(); }
    static void writeScript(const std::string& rel, const std::string& text) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before any script opens it.
        std::ofstream(baseDir / "int" / "all" / "scripts" / rel) << text;
    }
    static void registerCommands(const LuaScript& s) {
        // Debug and Engine receive entries before registerTable adds to Engine, so the Engine
        // table ends up holding both sets.
        s.registerTableFunction("Debug", writeString, "WriteString");
        s.registerTableFunction("Engine", writeString, "GetDialogText");
        s.registerGlobal(empty, "SnapLayers");
        s.registerTable("Engine", engineCommands);
        s.registerTable("Dialog", dialogCommands);
        s.registerTable("Camera", cameraCommands);
        s.registerTable("Path", pathCommands);
        s.registerTable("Sky", skyCommands);
        s.registerTable("Sound", soundCommands);
        s.registerTable("Music", musicCommands);
        s.registerTable("Cursor", cursorCommands);
        s.registerGlobal(include, "include");
    }
    std::unique_ptr<testsupport::TempDir> temp;
};

} // namespace

TEST_F(GameHost, CommandTablesHoldTheirPairsAndScriptAdditions) {
    LuaScript main;
    registerCommands(main);
    // ShowTaskbar and SnapLayers accept any arguments; tag(Sound) only has to run, since its value
    // is multiplied away.
    ASSERT_TRUE(main.runString("function Engine.Mine() return 7 end\n"
                               "Engine.ShowTaskbar(1, 'x', {}) SnapLayers(nil)\n"
                               "r = Engine.Mine() + tag(Sound) * 0\n"
                               "never = Engine.NeverRegistered\n"
                               "kinds = type(Camera.SetPosition) .. type(Cursor.Create)"));
    EXPECT_EQ("7", main.global("r"));
    EXPECT_EQ("nil", main.global("never"));
    EXPECT_EQ("functionfunction", main.global("kinds"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GameHost, ParametersOfEachKindAndMissingOnes) {
    LuaScript main;
    registerCommands(main);
    ASSERT_TRUE(main.runString("Camera.SetPosition('12.5', 3)\n"
                               "Sky.SetImage(-0.5) Sky.SetImage(2.9)\n"
                               "Debug.WriteString(12) Debug.WriteString({}) Debug.WriteString()\n"
                               "Sound.Play('a') Sound.Play('b', nil) Sound.Play('c', 0)\n"
                               "Engine.SetObjectAnim(nil, {5, 50, 1, 2, 9, '6', 7})\n"
                               "cost = Path.GetCost(1, 0, 0, 4, 0, 0)\n"
                               "none = Path.GetCost(1, 0, 0, 1, 0, 0)"));
    EXPECT_EQ(12.5, camera[0]);
    EXPECT_EQ(3, camera[1]);
    EXPECT_EQ(0, camera[2]); // missing: 0, and noted with its line
    EXPECT_EQ(2, skyImage);  // -0.5 truncates to 0, which shows the sky
    EXPECT_TRUE(skyVisible);
    EXPECT_EQ((std::vector<std::string>{"12", "(null)", "(null)"}), traces);
    EXPECT_EQ((std::vector<std::string>{"a loop", "b once", "c loop"}), sounds);
    const double expected[8] = {5, 50, 1, 2, 9, 6, 7, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(expected[i], anim[i]) << i;
    EXPECT_EQ("3", main.global("cost"));
    EXPECT_EQ("nil", main.global("none"));
    EXPECT_EQ((std::vector<std::string>{"ScriptErr: Missing parameter 3 at line 1",
                                        "ScriptErr: Missing parameter 1 at line 3"}),
              notes);
    ASSERT_TRUE(main.runString("Sky.SetImage(-1.5)"));
    EXPECT_FALSE(skyVisible);
}

TEST_F(GameHost, ActorsAreUserdataWithTagZero) {
    LuaScript main;
    registerCommands(main);
    ASSERT_TRUE(main.runString("a = Engine.GetActor('hero') b = Engine.GetActor('hero')\n"
                               "c = Engine.GetActor('guard')\n"
                               "same = a == b other = a ~= c t = {} t[a] = 1 found = t[b]\n"
                               "kind = type(a) .. tag(a)"));
    EXPECT_EQ("1", main.global("same"));
    EXPECT_EQ("1", main.global("other"));
    EXPECT_EQ("1", main.global("found"));
    EXPECT_EQ("userdata0", main.global("kind"));
}

TEST_F(GameHost, EndActionsSurviveCollectionAndRunOnce) {
    LuaScript main;
    registerCommands(main);
    ASSERT_TRUE(main.runString("arrived = 0 hero = Engine.GetActor('hero')\n"
                               "Engine.ActorWalkTo(hero, 1, 2, 3, function()\n"
                               "  arrived = arrived + 1\n"
                               "  local t = {} t.big = strrep('x', 10000)\n"
                               "end)"));
    // From here the end action is held only by its lock, not by any script variable.
    ASSERT_NE(-1, hero.walkEnd);
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(main.runString("for_garbage = {} i = 0 while i < 500 do "
                                   "for_garbage[i] = {i} i = i + 1 end for_garbage = nil"));
        // Each round builds 500 tables and collects; the locked function has to survive all three
        // rounds.
        lua_collectgarbage(0);
    }
    scriptCallRef(hero.walkEnd); // the reference stays
    EXPECT_EQ("1", main.global("arrived"));
    // The first call runs the action and clears the field; the second finds -1 and does nothing,
    // so arrived goes from 1 to 2.
    scriptCallRefOnce(hero.walkEnd);
    scriptCallRefOnce(hero.walkEnd);
    EXPECT_EQ("2", main.global("arrived"));
    EXPECT_EQ(-1, hero.walkEnd);
    EXPECT_TRUE(boxes.empty());

    // A released reference calls nothing, even after collections reuse memory.
    ASSERT_TRUE(main.runString("Engine.ActorWalkTo(hero, 0, 0, 0, function() arrived = 99 end)"));
    // x = 0 is not negative, so this action is stored, not run.
    int old = hero.walkEnd;
    scriptUnref(hero.walkEnd);
    lua_collectgarbage(0);
    // After the unref and a collection, the old number resolves to LUA_NOOBJECT, so neither call
    // below runs the function.
    EXPECT_EQ(LUA_NOOBJECT, lua_getref(old));
    scriptCallRef(old);
    scriptCallRefOnce(hero.walkEnd);
    EXPECT_EQ("2", main.global("arrived"));
}

TEST_F(GameHost, GameEventsAreCalledWithTheirElements) {
    LuaScript main;
    registerCommands(main);
    ASSERT_TRUE(
        main.runString("Game = {}\n"
                       "function Game.DoUseItem(e, item) return e.name .. '+' .. item.name end\n"
                       "function Game.DoTickAction() ticks = (ticks or 0) + 1 end\n"
                       "door = {name = 'door'} key = {name = 'key'}"));
    lua_beginblock();
    int door = -1, key = -1;
    // Locked inside a block; once the globals are cleared and collected, only these locks keep the
    // two tables alive.
    scriptRef(door, lua_getglobal("door"));
    scriptRef(key, lua_getglobal("key"));
    lua_endblock();
    ASSERT_TRUE(main.runString("door = nil key = nil"));
    lua_collectgarbage(0);
    EXPECT_EQ("door+key", main.callGameEvent("DoUseItem", {door, key}));
    // Game has no DoExamine, so nothing is called.
    EXPECT_EQ("(not called)", main.callGameEvent("DoExamine", {door}));
    // DoTickAction returns nothing, which reads as nil; the two calls raise ticks to 2.
    EXPECT_EQ("nil", main.callGameEvent("DoTickAction", {}));
    EXPECT_EQ("nil", main.callGameEvent("DoTickAction", {}));
    EXPECT_EQ("2", main.global("ticks"));

    // The animation fields written into an element's table.
    lua_beginblock();
    main.setTableNumber(lua_getref(door), "AnimMode", 2);
    // A missing table is skipped without an error.
    main.setTableNumber(LUA_NOOBJECT, "AnimMode", 3);
    lua_endblock();
    ASSERT_TRUE(main.runString("function Game.DoAction(e) return e.AnimMode end"));
    EXPECT_EQ("2", main.callGameEvent("DoAction", {door}));
    scriptUnref(door);
    scriptUnref(key);
}

TEST_F(GameHost, ErrorReportsListTheStackAndRunsReturnFailure) {
    LuaScript main;
    registerCommands(main);
    writeScript("main.scr", "function inner(t)\n"
                            "  return t.x.y\n"
                            "end\n"
                            "function main()\n"
                            "  inner({})\n"
                            "end\n");
    std::string path = (baseDir / "int\\all\\scripts\\main.scr").string();
    // Loading only defines the two functions; the error comes later, from calling main.
    ASSERT_TRUE(main.runFile(path));
    lua_beginblock();
    EXPECT_NE(0, lua_callfunction(lua_getglobal("main")));
    lua_endblock();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("indexed expression not a table\n\n"
              "Src: (C)  Line: -1  ExecLine: -1\n"
              "Src: @" +
                  path +
                  "  Line: 1  ExecLine: 2\n"
                  "Src: @" +
                  path + "  Line: 4  ExecLine: 5\n",
              boxes[0]);

    // A failing event leaves the host able to go on.
    ASSERT_TRUE(main.runString("Game = {} function Game.DoRoomAction() Error('in room') end"));
    // Error is only a call to the hook, so DoRoomAction goes on and returns nothing: the result is
    // nil, not (failed).
    EXPECT_EQ("nil", main.callGameEvent("DoRoomAction", {}));
    EXPECT_EQ(0u, boxes[1].find("in room\n\nSrc: (C)  Line: -1  ExecLine: -1\n"));
    ASSERT_TRUE(main.runString("function Game.DoRoomExamine() error('bad') end"));
    // error() fails the call; its report lists the hook, a second C level, and then the event
    // function.
    EXPECT_EQ("(failed)", main.callGameEvent("DoRoomExamine", {}));
    ASSERT_EQ(3u, boxes.size());
    EXPECT_EQ(0u, boxes[2].find("bad\n\nSrc: (C)  Line: -1  ExecLine: -1\n"
                                "Src: (C)  Line: -1  ExecLine: -1\nSrc: function Game"));

    // Syntax errors: no function is active but the hook itself.
    EXPECT_FALSE(main.runString("x = = 1"));
    ASSERT_EQ(4u, boxes.size());
    // find and rfind agree, so the report has exactly one Src line: the hook's.
    EXPECT_EQ(boxes[3].find("Src:"), boxes[3].rfind("Src:"));

    // An error while no call is active is reported and does not end the game.
    lua_beginblock();
    lua_pushnumber(1);
    lua_pushstring("x");
    // Indexing a number with no call active is reported through the hook and yields LUA_NOOBJECT
    // rather than ending the program.
    EXPECT_EQ(LUA_NOOBJECT, lua_gettable());
    lua_endblock();
    ASSERT_EQ(5u, boxes.size());
    EXPECT_EQ(0u, boxes[4].find("indexed expression not a table\n\n"));
    EXPECT_TRUE(main.runString("still = 1"));
    EXPECT_EQ("1", main.global("still"));
}

TEST_F(GameHost, RunawayScriptsEndInErrors) {
    LuaScript main;
    // The unbounded recursion ends in a stack size overflow error, and the state stays usable
    // afterwards.
    EXPECT_FALSE(main.runString("function f(n) return f(n + 1) + 1 end f(1)"));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(0u, boxes.back().find("stack size overflow"));
    boxes.clear();
    EXPECT_TRUE(main.runString("ok = 1"));
    EXPECT_EQ("1", main.global("ok"));
}

TEST_F(GameHost, IncludeRunsInTheCallingStateAndMissingFilesGoOn) {
    // The C++ literal '\\\\' is '\\' in the script's text, which gives one backslash in the Lua
    // string, so the name is dlg\common.scr.
    writeScript("init/dialogs.scr", "include('dlg\\\\common.scr')\n"
                                    "include('nothere.scr')\n"
                                    "after = common + 1\n");
    fs::create_directories(baseDir / "int" / "all" / "scripts" / "dlg");
    writeScript("dlg/common.scr", "common = 41\n");
    writeScript("main.scr", "include('init\\\\helper.scr')\n"
                            "function main() return helper * 2 end\n");
    writeScript("init/helper.scr", "helper = 21\n");

    LuaScript main;
    registerCommands(main);
    // main runs first and includes helper.scr into its own state.
    ASSERT_TRUE(main.runFile(baseDir.string() + "/int\\all\\scripts\\main.scr"));
    {
        LuaScript dialogs;
        // dialogs has only include registered; its included files set globals only in its own
        // state, so after = 41 + 1.
        dialogs.registerGlobal(include, "include");
        ASSERT_TRUE(dialogs.runFile(baseDir.string() + "/int\\all\\scripts\\init\\dialogs.scr"));
        EXPECT_EQ("42", dialogs.global("after"));
        // helper was set in main's state, so it is nil here.
        EXPECT_EQ("nil", dialogs.global("helper"));
    } // closed, as after the dialog script
    // common was set in the dialogs state, which closed at the brace; main never had it.
    EXPECT_EQ("nil", main.global("common"));
    // Closing dialogs changed the current state, so main is made current again before the direct
    // API calls.
    main.use();
    lua_beginblock();
    // main returns helper * 2 = 21 * 2 = 42.
    ASSERT_EQ(0, lua_callfunction(lua_getglobal("main")));
    EXPECT_EQ(42, lua_getnumber(lua_lua2C(1)));
    lua_endblock();
    // Only nothere.scr is noted; the two includes that exist ran without notes.
    ASSERT_EQ(1u, notes.size());
    EXPECT_EQ("Missing Scriptfile: " + baseDir.string() + "/int\\all\\scripts\\nothere.scr",
              notes[0]);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GameHost, TwoStatesKeepTheirReferencesApart) {
    LuaScript a;
    LuaScript b;
    // Both states define v and f under the same names.
    ASSERT_TRUE(a.runString("v = 'from a' function f() return v end"));
    ASSERT_TRUE(b.runString("v = 'from b' function f() return v end"));
    a.use();
    lua_beginblock();
    int ra = -1;
    scriptRef(ra, lua_getglobal("f"));
    lua_endblock();
    b.use();
    lua_beginblock();
    int rb = -1;
    scriptRef(rb, lua_getglobal("f"));
    lua_endblock();
    // Collecting in each state leaves the locked functions in place.
    for (const auto* s : {&a, &b}) {
        s->use();
        lua_collectgarbage(0);
    }
    a.use();
    lua_beginblock();
    // Each reference is resolved with its own state current, and each gives back that state's f.
    ASSERT_EQ(0, lua_callfunction(lua_getref(ra)));
    EXPECT_STREQ("from a", lua_getstring(lua_lua2C(1)));
    lua_endblock();
    b.use();
    lua_beginblock();
    ASSERT_EQ(0, lua_callfunction(lua_getref(rb)));
    EXPECT_STREQ("from b", lua_getstring(lua_lua2C(1)));
    lua_endblock();
    a.use();
    // a is made current for the unref, since the reference was made in a.
    scriptUnref(ra);
    // b still holds its reference: it dies with the state, as the main state's do with the world.
}

// Script positions compared with a tolerance of 0.00001.
TEST_F(GameHost, NumberEqualityNearTheTolerance) {
    LuaScript main;
    // The tolerance is absolute, not relative: 100000 and 100000.000001 differ by 1e-6 and are
    // equal, while 1e15 and 1e15 + 0.125 differ by 0.125 and are not. A difference of exactly
    // 0.00001 is not equal, and ordering such as 2.5 >= 2.500001 stays exact.
    const struct {
        const char* expr;
        bool truth;
    } cases[] = {
        {"0 == 0.0000099", true},
        {"0 == 0.00001", false},
        {"-0 == 0", true},
        {"-5 == -5.000009", true},
        {"-5 ~= -5.00002", true},
        {"-1 == 1", false},
        {"100000 == 100000.000001", true},
        {"1e15 == 1e15 + 0.125", false},
        {"1e300 == 1e300", true},
        {"1/0 == 1/0", true},
        {"-1/0 == 1/0", false},
        {"-0.000004 == 0.000004", true},
        {"2.5 >= 2.500001", false},
    };
    for (const auto& c : cases) {
        std::string chunk = std::string("r = ") + c.expr;
        ASSERT_TRUE(main.runString(chunk.c_str())) << c.expr;
        // A comparison yields 1 for true and nil for false, so a non-nil r means true.
        EXPECT_EQ(c.truth, main.global("r") != "nil") << c.expr;
    }
    // A loop that steps by tenths ends where the script writer expects.
    ASSERT_TRUE(
        main.runString("x = 0 n = 0 while x ~= 1 and n < 100 do x = x + 0.1 n = n + 1 end"));
    // Ten additions of 0.1 give a double just below 1; the tolerant ~= treats it as 1, so the loop
    // stops at n = 10.
    EXPECT_EQ("10", main.global("n"));
}

TEST_F(GameHost, NearEqualNumbersAsKeys) {
    LuaScript main;
    // Keys match within the tolerance too: -1.000003 finds -1, and both -0.000002 and 0 find
    // 0.000002. -7.250001 overwrites -7.25 instead of adding a key, so t ends with 4 keys.
    ASSERT_TRUE(main.runString("t = {}\n"
                               "t[-1] = 'm' m = t[-1.000003]\n"
                               "t[0.000002] = 'z' z = t[-0.000002] z0 = t[0]\n"
                               "t[123456.5] = 'l' l = t[123456.500001]\n"
                               "t[-7.25] = 'n' t[-7.250001] = 'n2' n = t[-7.25]\n"
                               "count = 0 k = next(t, nil) while k do count = count + 1 "
                               "k = next(t, k) end\n"
                               "h = {} h[1e20] = 'big' big = h[1e20] h[-1e300] = 'neg' "
                               "neg = h[-1e300] h[1/0] = 'inf' inf = h[1/0]"));
    EXPECT_EQ("m", main.global("m"));
    EXPECT_EQ("z", main.global("z"));
    EXPECT_EQ("z", main.global("z0"));
    EXPECT_EQ("l", main.global("l"));
    EXPECT_EQ("n2", main.global("n"));
    EXPECT_EQ("4", main.global("count"));
    // Very large and infinite keys are still found exactly.
    EXPECT_EQ("big", main.global("big"));
    EXPECT_EQ("neg", main.global("neg"));
    EXPECT_EQ("inf", main.global("inf"));

    // Through the C interface, as commands read table fields.
    main.use();
    lua_beginblock();
    lua_Object t = lua_createtable();
    for (int i = 1; i <= 8; i++) {
        lua_pushobject(t);
        // Keys stored as i + 0.000004 are found by the plain integers i, the way a command reads
        // fields 1 to 8.
        lua_pushnumber(i + 0.000004);
        lua_pushnumber(i * 10);
        lua_settable();
    }
    for (int i = 1; i <= 8; i++) {
        lua_pushobject(t);
        lua_pushnumber(i);
        EXPECT_EQ(i * 10, lua_getnumber(lua_gettable())) << i;
    }
    lua_endblock();
}

TEST_F(GameHost, EndActionsCalledFromInsideACommand) {
    LuaScript main;
    registerCommands(main);
    ASSERT_TRUE(main.runString(
        "log = '' hero = Engine.GetActor('hero')\n"
        "Engine.ActorWalkTo(hero, -1, 0, 0, function()\n"
        "  log = log .. 'a'\n"
        "  Engine.ActorWalkTo(hero, -1, 0, 0, function() log = log .. 'b' end)\n"
        "end)\n"
        "log = log .. 'c'\n"
        "Engine.ActorWalkTo(hero, -1, 0, 0, function() log = log .. 'd' error('e') end)\n"
        "Engine.ActorWalkTo(hero, 1, 0, 0, function() log = log .. 'g' end)\n"
        "log = log .. 'f'\n"));
    // d's error does not stop the chunk: the failing end action returns into walkTo, and the chunk
    // goes on to append f. g (x = 1) is stored, not run.
    EXPECT_EQ("abcdf", main.global("log"));
    ASSERT_EQ(1u, boxes.size());
    // the hook, error, the end action, the command, the chunk
    size_t lines = 0;
    for (size_t at = boxes[0].find("Src:"); at != std::string::npos;
         at = boxes[0].find("Src:", at + 1))
        lines++;
    EXPECT_EQ(0u, boxes[0].find("e\n\n"));
    EXPECT_EQ(5u, lines);
    EXPECT_NE(std::string::npos, boxes[0].find("Line: 7  ExecLine: 7\n"));
    ASSERT_NE(-1, hero.walkEnd);
    // The stored g runs now.
    scriptCallRefOnce(hero.walkEnd);
    EXPECT_EQ("abcdfg", main.global("log"));
}

TEST_F(GameHost, ScriptsWithWindowsLineEnds) {
    writeScript(
        "crlf.scr",
        "a = 'x\\\r\ny' .. [[\r\nz]]\r\nfunction f()\r\n  Error('crlf')\r\nend\r\n\r\nf()\r\n");
    LuaScript main;
    std::string path = baseDir.string() + "/int\\all\\scripts\\crlf.scr";
    ASSERT_TRUE(main.runFile(path));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("crlf\n\nSrc: (C)  Line: -1  ExecLine: -1\n"
              "Src: @" +
                  path +
                  "  Line: 4  ExecLine: 5\n"
                  "Src: @" +
                  path + "  Line: 0  ExecLine: 8\n",
              boxes[0]);
    EXPECT_EQ("x\ny\nz", main.global("a")); // a CR LF in a string is one line feed
}

TEST_F(GameHost, EndActionsThatRecurseThroughCommandsEndInAnError) {
    LuaScript main;
    registerCommands(main);
    // Each end action calls walkTo with x < 0, which runs the next action at once, nesting deeper
    // until the stack overflows.
    EXPECT_TRUE(
        main.runString("n = 0 hero = Engine.GetActor('hero')\n"
                       "function again() n = n + 1 Engine.ActorWalkTo(hero, -1, 0, 0, again) end\n"
                       "again()"));
    // The innermost call fails; every outer end action returns normally.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find("stack size overflow\n\n"));
    // At least 50 levels ran before the overflow.
    EXPECT_GE(std::stoi(main.global("n")), 50);
    // Every call cleared the field before running its action, so no end action is left.
    EXPECT_EQ(-1, hero.walkEnd);
    ASSERT_TRUE(main.runString("after = 1"));
    EXPECT_EQ("1", main.global("after"));
}
