// The debug interface: activations, lines, locals and hooks.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LuaFixture.h"
#include "lualib.h"

using DebugTest = LuaFixture;

namespace {

// Filled by stackreport each time it runs as the error handler.
std::string report;

// An error handler like a game's: one line per active function.
void stackreport() {
    report = lua_getstring(lua_getparam(1));
    report += "\n";
    for (int level = 0;; level++) {
        lua_Function f = lua_stackedfunction(level);
        if (f == LUA_NOOBJECT) break;
        char* source;
        int defined;
        lua_funcinfo(f, &source, &defined);
        report += std::string(source) + ":" + std::to_string(defined) + ":" +
                  std::to_string(lua_currentline(f)) + "\n";
    }
}

std::vector<std::string> locals;
void listlocals() {
    // Level 0 is listlocals itself, so level 1 is the Lua function that called it.
    lua_Function f = lua_stackedfunction(1);
    char* name;
    for (int n = 1;; n++) {
        // Locals are numbered from 1 until LUA_NOOBJECT. Values that are not strings or numbers,
        // such as the vararg table arg, are listed as "?".
        lua_Object v = lua_getlocal(f, n, &name);
        if (v == LUA_NOOBJECT) break;
        const char* s = lua_getstring(v);
        locals.push_back(std::string(name) + "=" + (s ? s : "?"));
    }
    // Local 1 is set to "changed", so f's return a gives "changed" and g's next listing shows
    // a=changed.
    lua_pushstring("changed");
    lua_setlocal(f, 1);
}

std::vector<int> lines;
void onLine(int line) {
    lines.push_back(line);
}

std::vector<std::string> calls;
// A LUA_NOOBJECT function marks a return and is recorded as "ret". Each entry is recorded as
// source:line.
void onCall(lua_Function f, char* file, int line) {
    calls.push_back(f == LUA_NOOBJECT ? std::string("ret")
                                      : std::string(file) + ":" + std::to_string(line));
}

void whoami() {
    char* name;
    // Pushes the kind and name of the caller at level 1, for example "global" and "g", or
    // "tag-method" for an index method.
    const char* kind = lua_getobjname(lua_stackedfunction(1), &name);
    lua_pushstring(kind);
    lua_pushstring(name);
}

} // namespace

TEST_F(DebugTest, StackedFunctionInsideTheErrorHandler) {
    lua_register("_ERRORMESSAGE", stackreport);
    // Debug information is needed for the line numbers in the report.
    lua_setdebug(1);
    const char* chunk = "function f(x)\n  return x + {}\nend\n\nf(1)\n";
    EXPECT_EQ(1, lua_dobuffer(chunk, static_cast<int>(std::strlen(chunk)), "@st.lua"));
    EXPECT_EQ("unexpected type in arithmetic operation\n(C):-1:-1\n@st.lua:1:2\n@st.lua:0:5\n",
              report);
    EXPECT_EQ(1, run("error('x')"));
    // A chunk run from a string is named by its own text. Both the handler and error itself appear
    // as (C) levels.
    EXPECT_EQ("x\n(C):-1:-1\n(C):-1:-1\nerror('x'):0:1\n", report);
    // a syntax error: no function is active
    EXPECT_EQ(1, run("x = = 1"));
    // The report must hold exactly three newlines.
    EXPECT_EQ(1u, std::count(report.begin(), report.end(), '\n') - 2u);
}

TEST_F(DebugTest, NoLineInformationWithoutDebug) {
    lua_register("_ERRORMESSAGE", stackreport);
    EXPECT_EQ(1, run("function f() return 1 + nil end f()"));
    // Without debug, the defined line is still known but the current line is −1.
    EXPECT_NE(std::string::npos, report.find("function f() return 1 + nil end f():1:-1"));
    // lua_setdebug returns the previous setting: 0 at first, then 1.
    EXPECT_EQ(0, lua_setdebug(1));
    EXPECT_EQ(1, lua_setdebug(1));
    EXPECT_EQ(1, run("$nodebug\nfunction f() return 1 + nil end f()"));
    EXPECT_NE(std::string::npos, report.find(":2:-1"));
}

TEST_F(DebugTest, LocalsAreListedAndSet) {
    lua_setdebug(1);
    lua_register("locals", listlocals);
    ASSERT_EQ(
        0, run("function f(a, b, ...)\n local c = 3\n locals()\n return a\nend\nr = f(1, 2, 9)"));
    // The fixed parameters come first, then arg for the varargs, then c.
    EXPECT_EQ((std::vector<std::string>{"a=1", "b=2", "arg=?", "c=3"}), locals);
    EXPECT_EQ("changed", str("r"));
    // a local is listed from the line after its declaration
    locals.clear();
    ASSERT_EQ(0, run("function g(a)\n local d = 1 locals()\n locals()\nend\ng(5)"));
    // The first locals() shares a line with the declaration of d, so it lists only a. The second
    // call also sees d, and sees a as changed by the first call.
    EXPECT_EQ((std::vector<std::string>{"a=5", "a=changed", "d=1"}), locals);
}

TEST_F(DebugTest, LineHookSeesEachNewLine) {
    lua_setdebug(1);
    lua_setlinehook(onLine);
    ASSERT_EQ(0, run("local a = 1\nlocal b = 2\n\nfunction k()\n  return 1\nend\nk()"));
    lua_setlinehook(nullptr);
    EXPECT_EQ((std::vector<int>{1, 2, 4, 7, 5}), lines);
}

TEST_F(DebugTest, CallHookOnEntryAndExit) {
    ASSERT_EQ(0, run("function k() return 1 end"));
    // The hook is set only after k was defined, so that definition run is not recorded.
    lua_setcallhook(onCall);
    ASSERT_EQ(0, run("k()"));
    lua_setcallhook(nullptr);
    EXPECT_EQ((std::vector<std::string>{"k():0", "function k() return 1 end:1", "ret", "ret"}),
              calls);
}

// Hooks set by the debug library belong to their own state: each state runs
// its own, turning one off leaves the other's, and a state opened after a
// hooked one was closed starts without any.
TEST_F(DebugTest, LuaHooksAreEachStatesOwn) {
    const char* hook =
        "function k() end n = 0 setcallhook(function (f) if f then n = n + 1 end end)";
    lua_State* first = lua_state;
    lua_dblibopen();
    ASSERT_EQ(0, run(hook));
    // Clearing the current state lets lua_open create a second state while the fixture's first
    // stays open.
    lua_setstate(nullptr);
    lua_open();
    lua_State* second = lua_state;
    lua_dblibopen();
    ASSERT_EQ(0, run(hook));
    // Turning the hook off in the second state stops its counting, so n stays 0.
    ASSERT_EQ(0, run("setcallhook() n = 0 k() k()"));
    EXPECT_EQ(0, num("n"));
    lua_setstate(first);
    ASSERT_EQ(0, run("k() k()"));
    // The first state's hook is still on and counts at least the two calls.
    EXPECT_GE(num("n"), 2);
    lua_close();
    lua_open();
    lua_dblibopen();
    // A state opened after the hooked first one was closed must start without a hook, so n stays
    // 0.
    ASSERT_EQ(0, run("function k() end n = 0 k() setcallhook() setlinehook() k()"));
    EXPECT_EQ(0, num("n"));
    ASSERT_EQ(0, run(hook));
    ASSERT_EQ(0, run("k()"));
    EXPECT_GE(num("n"), 1);
    lua_close();
    // The second state's hook, turned off earlier, must still be off after the third state was
    // closed.
    lua_setstate(second);
    ASSERT_EQ(0, run("n = 0 k()"));
    EXPECT_EQ(0, num("n"));
    ASSERT_EQ(0, run(hook));
    ASSERT_EQ(0, run("k()"));
    EXPECT_GE(num("n"), 1);
}

TEST_F(DebugTest, ObjectNamesOfGlobalsAndTagMethods) {
    lua_register("whoami", whoami);
    ASSERT_EQ(0, run("function g() return whoami() end a, b = g()  "
                     "T = newtag() settagmethod(T, 'index', function () return whoami() end) "
                     "t = {} settag(t, T) c = t.x"));
    EXPECT_EQ("global", str("a"));
    EXPECT_EQ("g", str("b"));
    EXPECT_EQ("tag-method", str("c"));
}

TEST_F(DebugTest, FuncinfoOfValues) {
    ASSERT_EQ(0, run("\nfunction f() end"));
    lua_beginblock();
    char* source;
    int line;
    lua_funcinfo(lua_getglobal("f"), &source, &line);
    EXPECT_EQ(2, line);
    EXPECT_STREQ("\nfunction f() end", source);
    // A C function reports "(C)" and line −1.
    lua_funcinfo(lua_getglobal("print"), &source, &line);
    EXPECT_STREQ("(C)", source);
    EXPECT_EQ(-1, line);
    // Called from the host outside any function call, level 0 gives LUA_NOOBJECT.
    EXPECT_EQ(LUA_NOOBJECT, lua_stackedfunction(0));
    lua_endblock();
}
