// The C interface as a host sees it: states, handles, the lua2C array and
// the C2lua stack, blocks, references, tags and the debug interface.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

extern "C" {
#include "lua.h"
#include "luadebug.h"
#include "lualib.h"
}

#include "RecordingState.h"

namespace {

// Each test runs on a fresh state from RecordingState, so globals set by run() start unset and
// every error message lands in messages; the helpers read globals back through the lua2C handles.
class LuaApi : public RecordingState {
protected:
    // Runs a chunk that must succeed.
    void run(const char* code) { ASSERT_EQ(lua_dostring(code), 0) << code; }
    // lua_getnumber gives 0 for values that are not numbers, as TypeTestsAndConversions shows for
    // a table, so a non-numeric global reads as 0 instead of failing.
    double number(const char* global) { return lua_getnumber(lua_getglobal(global)); }
    std::string string(const char* global) {
        const char* s = lua_getstring(lua_getglobal(global));
        // lua_getstring gives null for non-strings and for no object, and the "<null>" text keeps
        // a std::string from ever being built from a null pointer.
        return s ? s : "<null>";
    }
};

// Records how a C function saw its parameters.
std::vector<std::string> seen;

// Records parameters 0 to 4 as text, then leaves results for the caller. Index 0 always records
// "none", so parameters count from 1; a nil argument records "nil" and each index past the last
// argument records "none". Only the number and the string pushed at the end become results, which
// is why a third assignment target gets nil.
void describeParams() {
    seen.clear();
    // Reading up to index 4 goes past the arguments the tests pass, so the trailing "none" entries
    // show what an absent parameter looks like.
    for (int i = 0; i <= 4; ++i) {
        lua_Object o = lua_getparam(i);
        if (o == LUA_NOOBJECT) {
            seen.push_back("none");
        } else if (lua_isnil(o)) {
            seen.push_back("nil");
        } else {
            // A table or other non-string argument gives null here and is recorded as "?".
            const char* s = lua_getstring(o);
            seen.push_back(s ? s : "?");
        }
    }
    lua_pushnumber(1);
    lua_pushstring("two");
    lua_getglobal("print"); // a handle obtained, not a result
}

TEST_F(LuaApi, StatesOpenOnceAndCloseToNull) {
    lua_State* s = lua_state;
    // With a state already current, lua_open keeps it and makes no new one.
    lua_open();
    EXPECT_EQ(lua_state, s);
    lua_close();
    EXPECT_EQ(lua_state, nullptr);
    // A second close finds no current state and changes nothing.
    lua_close(); // with no current state: nothing happens
    EXPECT_EQ(lua_state, nullptr);
    // A state is reopened so that TearDown has one to close; it lacks the _ERRORMESSAGE recorder
    // that SetUp put in the state just closed.
    lua_open();

    // A second state has only the built-in functions.
    lua_strlibopen();
    // lua_setstate(nullptr) detaches the current state and returns it, so the next lua_open builds
    // a separate state instead of keeping this one.
    lua_State* first = lua_setstate(nullptr);
    lua_open();
    EXPECT_TRUE(lua_isfunction(lua_getglobal("print")));
    // strlen came from lua_strlibopen on the first state only.
    EXPECT_TRUE(lua_isnil(lua_getglobal("strlen")));
    EXPECT_EQ(lua_getstring(lua_getglobal("_VERSION")), std::string(LUA_VERSION));
    lua_close();
    // Once the second state is closed, setstate(first) makes the first current again, and its
    // string library is still there.
    lua_setstate(first);
    EXPECT_TRUE(lua_isfunction(lua_getglobal("strlen")));
}

TEST_F(LuaApi, ParametersResultsAndAbsentValues) {
    // With no C function being called there are no parameters, so even index 1 is no object.
    EXPECT_EQ(lua_getparam(1), LUA_NOOBJECT); // empty at the host's top level
    lua_register("describe", describeParams);
    // describe receives (nil, 'x') and returns two values, so c, the third target, is nil.
    run("a, b, c = describe(nil, 'x')");
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "nil", "x", "none", "none"}));
    EXPECT_EQ(number("a"), 1);
    EXPECT_EQ(string("b"), "two");
    EXPECT_TRUE(lua_isnil(lua_getglobal("c")));
    // The absent object is not nil, and each accessor below answers 0 or null for it without
    // raising an error.
    EXPECT_FALSE(lua_isnil(LUA_NOOBJECT));
    EXPECT_EQ(lua_tag(LUA_NOOBJECT), -6);
    EXPECT_EQ(lua_getnumber(LUA_NOOBJECT), 0);
    EXPECT_EQ(lua_getstring(LUA_NOOBJECT), nullptr);
    EXPECT_EQ(lua_strlen(LUA_NOOBJECT), 0);
    EXPECT_EQ(lua_getuserdata(LUA_NOOBJECT), nullptr);
    EXPECT_EQ(lua_getcfunction(LUA_NOOBJECT), nullptr);
}

TEST_F(LuaApi, TypeTestsAndConversions) {
    // The C literal holds a backslash escape, so Lua builds z from three bytes with a zero in the
    // middle: lua_strlen gives 3 where strlen would stop after one byte.
    run("n = 12.5  s = ' 7 '  t = {}  f = function () end  z = 'a\\0b'");
    lua_Object n = lua_getglobal("n"), s = lua_getglobal("s"), t = lua_getglobal("t");
    lua_Object f = lua_getglobal("f"), p = lua_getglobal("print"), z = lua_getglobal("z");
    // Numbers count as strings, and the text ' 7 ' counts as a number even with its spaces;
    // lua_getnumber turns it into 7.
    EXPECT_TRUE(lua_isnumber(n) && lua_isstring(n) && lua_isnumber(s) && lua_isstring(s));
    EXPECT_FALSE(lua_isnumber(t) || lua_isstring(t) || lua_isfunction(t));
    // A function written in Lua is a function but not a C function; print passes both tests.
    EXPECT_TRUE(lua_isfunction(f) && !lua_iscfunction(f) && lua_isfunction(p) &&
                lua_iscfunction(p));
    EXPECT_EQ(lua_getnumber(s), 7);
    EXPECT_EQ(lua_getnumber(t), 0);
    EXPECT_EQ(lua_getstring(t), nullptr);
    EXPECT_EQ(lua_strlen(t), 0);
    EXPECT_EQ(lua_strlen(z), 3);
    // Converting a number to text changes nothing observable.
    EXPECT_STREQ(lua_getstring(n), "12.5");
    EXPECT_EQ(lua_strlen(n), 4);
    // After lua_getstring turned 12.5 into "12.5" (length 4), the value keeps the tag of a number
    // and Lua still sees type 'number'.
    EXPECT_EQ(lua_tag(n), -1);
    EXPECT_TRUE(lua_isnumber(n));
    run("assert(type(n) == 'number')");
}

// Host code written for 3.2 keeps these results in char*.
TEST(LuaApiTypes, StringResultsAreCharPointers) {
    // decltype only inspects the call's type, so the LUA_NOOBJECT and nullptr arguments never
    // reach the library.
    EXPECT_TRUE((std::is_same_v<decltype(lua_getstring(LUA_NOOBJECT)), char*>));
    EXPECT_TRUE((std::is_same_v<decltype(lua_nextvar(nullptr)), char*>));
    EXPECT_TRUE((std::is_same_v<decltype(lua_getobjname(LUA_NOOBJECT, nullptr)), char*>));
}

TEST_F(LuaApi, PushingValues) {
    // Pushing a null string pushes nil.
    lua_pushstring(nullptr);
    lua_setglobal("fromnull");
    EXPECT_TRUE(lua_isnil(lua_getglobal("fromnull")));
    // The length is given, so the zero at index 1 is kept and the string has 3 bytes.
    lua_pushlstring("a\0b", 3);
    lua_setglobal("withzero");
    EXPECT_EQ(lua_strlen(lua_getglobal("withzero")), 3);

    // Userdata are unique per pointer and tag.
    int cell = 0;
    int tg = lua_newtag();
    // lua_pushuserdata and lua_pushusertag with tag 0 make the same value for the same pointer, so
    // u0 == u0b; the same pointer with tag tg is a different value.
    lua_pushusertag(&cell, 0);
    lua_setglobal("u0");
    lua_pushuserdata(&cell);
    lua_setglobal("u0b");
    lua_pushusertag(&cell, tg);
    lua_setglobal("ut");
    lua_pushusertag(&cell, 5);
    lua_setglobal("u5");
    // A null pointer is a valid userdata and prints as "userdata: (nil)".
    lua_pushusertag(nullptr, 0);
    lua_setglobal("unull");
    // The comparisons give 1 for true and nil for false, which is why same and differ read back as
    // 1 and closame later reads as nil.
    run("same = (u0 == u0b)  differ = (u0 ~= ut)  t5 = tag(u5)  text = tostring(unull)");
    EXPECT_EQ(number("same"), 1);
    EXPECT_EQ(number("differ"), 1);
    EXPECT_EQ(number("t5"), 5);
    EXPECT_EQ(string("text"), "userdata: (nil)");
    EXPECT_EQ(lua_getuserdata(lua_getglobal("ut")), &cell);
    EXPECT_EQ(lua_tag(lua_getglobal("ut")), tg);

    // LUA_ANYTAG finds an existing userdata whatever its tag, else makes tag 0.
    int other = 0;
    lua_pushusertag(&other, tg);
    lua_setglobal("o1");
    // &other already has a userdata with tag tg, so LUA_ANYTAG returns that same value and o1 ==
    // o2.
    lua_pushusertag(&other, LUA_ANYTAG);
    lua_setglobal("o2");
    int fresh = 0;
    // &fresh has no userdata yet, so LUA_ANYTAG makes one with tag 0.
    lua_pushusertag(&fresh, LUA_ANYTAG);
    lua_setglobal("o3");
    run("anysame = (o1 == o2)  freshtag = tag(o3)");
    EXPECT_EQ(number("anysame"), 1);
    EXPECT_EQ(number("freshtag"), 0);
}

// Two plain pushes of one function pointer compare equal, while the two closures, each holding the
// upvalue "up", are separate objects and compare unequal.
void pushClosures() {
    lua_pushcfunction(describeParams);
    lua_setglobal("plain1");
    lua_pushcfunction(describeParams);
    lua_setglobal("plain2");
    lua_pushstring("up");
    // The string pushed just before becomes the closure's single upvalue, as the count 1 says.
    lua_pushcclosure(describeParams, 1);
    lua_setglobal("clo1");
    lua_pushstring("up");
    lua_pushcclosure(describeParams, 1);
    lua_setglobal("clo2");
}

TEST_F(LuaApi, ClosuresAndTheirUpvalues) {
    pushClosures();
    run("plainsame = (plain1 == plain2)  closame = (clo1 == clo2)");
    EXPECT_EQ(number("plainsame"), 1);
    EXPECT_TRUE(lua_isnil(lua_getglobal("closame")));
    run("clo1('arg')");
    // Upvalues come before the call's arguments: parameter 1 is the upvalue "up" and parameter 2
    // is the argument "arg".
    EXPECT_EQ(seen, (std::vector<std::string>{"none", "up", "arg", "none", "none"}));
    // lua_getcfunction on a closure gives back the C function it wraps.
    EXPECT_EQ(lua_getcfunction(lua_getglobal("clo1")), describeParams);
}

TEST_F(LuaApi, CallingLuaFromC) {
    run("function pair(a, b) return b, a end  function fail() error('bad') end");
    lua_pushnumber(1);
    lua_pushstring("x");
    // The arguments must be pushed before lua_callfunction: pair gets (1, 'x'), returns ('x', 1),
    // and there is no result 3.
    ASSERT_EQ(lua_callfunction(lua_getglobal("pair")), 0);
    EXPECT_STREQ(lua_getstring(lua_getresult(1)), "x");
    EXPECT_EQ(lua_getnumber(lua_getresult(2)), 1);
    EXPECT_EQ(lua_getresult(3), LUA_NOOBJECT);

    // A failed call returns 1 and leaves the previous results in place.
    EXPECT_EQ(lua_call("fail"), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"bad"});
    EXPECT_STREQ(lua_getstring(lua_getresult(1)), "x");

    messages.clear();
    // Calling no object fails with 1 without reaching the handler, whereas calling a nil global
    // does reach it.
    EXPECT_EQ(lua_callfunction(LUA_NOOBJECT), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(lua_callfunction(lua_getglobal("undefined")), 1);
    EXPECT_EQ(messages, std::vector<std::string>{"call expression not a function"});
}

TEST_F(LuaApi, RunningChunks) {
    // A file that cannot be opened gives 2, not the 1 of a failing chunk, and calls no handler.
    EXPECT_EQ(lua_dofile("/nonexistent/chunk.lua"), 2);
    EXPECT_TRUE(messages.empty());
    // The syntax message names a dostring chunk by its own text.
    EXPECT_EQ(lua_dostring("x = = 1"), 1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "<expression> expected;\n  last token read: `=' at line 1 in string `x = = 1'");
    EXPECT_EQ(lua_dostring("error('run')"), 1);
    EXPECT_EQ(messages.back(), "run");

    // Values returned by a chunk become results 1, 2 and so on; a chunk that returns nothing
    // leaves no result 1.
    EXPECT_EQ(lua_dostring("return 1, 'two'"), 0);
    EXPECT_EQ(lua_getnumber(lua_getresult(1)), 1);
    EXPECT_STREQ(lua_getstring(lua_getresult(2)), "two");
    EXPECT_EQ(lua_dostring("x = 1"), 0);
    EXPECT_EQ(lua_getresult(1), LUA_NOOBJECT);

    // dobuffer reads exactly size bytes; the name shows in messages.
    const char buffer[] = "s = 'a\0b'";
    // buffer holds 9 source bytes with a raw zero inside the quotes; sizeof buffer - 1 drops only
    // the terminator, so Lua reads the zero as part of the string and s has length 3.
    EXPECT_EQ(lua_dobuffer(buffer, sizeof buffer - 1, "buf"), 0);
    EXPECT_EQ(lua_strlen(lua_getglobal("s")), 3);
    const char good[] = "v = 5 garbage";
    // Only the 5 bytes "v = 5" are parsed; the trailing word is never read, so there is no syntax
    // error.
    EXPECT_EQ(lua_dobuffer(good, 5, "@named.lua"), 0);
    EXPECT_EQ(number("v"), 5);
    messages.clear();
    // With no name the message shows `?'; a name starting with @ is reported as a file without the
    // @.
    EXPECT_EQ(lua_dobuffer("x = = 1", 7, nullptr), 1);
    EXPECT_EQ(messages.at(0),
              "<expression> expected;\n  last token read: `=' at line 1 in string `?'");
    messages.clear();
    EXPECT_EQ(lua_dobuffer("x = = 1", 7, "@named.lua"), 1);
    EXPECT_EQ(messages.at(0),
              "<expression> expected;\n  last token read: `=' at line 1 in file `named.lua'");
    messages.clear();
    EXPECT_NE(lua_dobuffer("\033Lua", 4, "bin"), 0);
}

TEST_F(LuaApi, ReferencesFromZero) {
    lua_pushstring("first");
    // lua_ref pops the value and returns its reference number; a lock of 1 keeps the value alive.
    // Numbers start at 0, then 1.
    int r0 = lua_ref(1);
    lua_pushnumber(2);
    int r1 = lua_ref(1);
    EXPECT_EQ(r0, 0);
    EXPECT_EQ(r1, 1);
    EXPECT_STREQ(lua_getstring(lua_getref(r0)), "first");
    lua_unref(r0);
    // Releasing a number twice, a negative number or one never handed out is ignored without
    // error.
    lua_unref(r0); // twice: ignored
    lua_unref(-1);
    lua_unref(12345);
    EXPECT_EQ(lua_getref(r0), LUA_NOOBJECT);
    lua_pushnumber(3);
    // The released 0 is the next number handed out.
    EXPECT_EQ(lua_ref(1), r0); // released numbers are reused
    lua_pushnil();
    // A nil value gets -1 rather than a slot, and getref(-1) answers nil, while other numbers
    // never handed out, such as 12345 or -5, give no object.
    int rn = lua_ref(1);
    EXPECT_EQ(rn, -1);
    EXPECT_TRUE(lua_isnil(lua_getref(rn)));
    EXPECT_EQ(lua_getref(12345), LUA_NOOBJECT);
    EXPECT_EQ(lua_getref(-5), LUA_NOOBJECT);

    // An unlocked reference lets its table go.
    lua_beginblock();
    lua_pushobject(lua_createtable());
    int weak = lua_ref(0);
    lua_pushobject(lua_createtable());
    int strong = lua_ref(1);
    lua_endblock();
    lua_collectgarbage(0);
    EXPECT_EQ(lua_getref(weak), LUA_NOOBJECT);
    EXPECT_TRUE(lua_istable(lua_getref(strong)));
}

// Reads parameter 1 around two chunks. After a dostring wrapped in a block, parameter 1 is still
// 'mine'; after an unwrapped dostring it is the chunk's own result, so own, again and now come
// back as "mine", "mine", "result".
void paramsAfterCall() {
    lua_Object own = lua_getparam(1);
    lua_beginblock();
    lua_dostring("return 'inner'");
    lua_endblock();
    lua_Object again = lua_getparam(1);
    lua_dostring("return 'result'");
    lua_Object now = lua_getparam(1);
    lua_pushobject(own);
    lua_pushobject(again);
    lua_pushobject(now);
}

// The number pushed before the block is dropped when the block ends, so the function returns no
// values.
void pushThenBlock() {
    lua_pushnumber(1);
    lua_beginblock();
    lua_endblock();
}

TEST_F(LuaApi, BlocksRestoreParameters) {
    lua_register("params", paramsAfterCall);
    lua_register("pushblock", pushThenBlock);
    // p.n holds the count of values pushblock returned, read back below.
    run("a, b, c = params('mine')  p = call(pushblock, {}, 'p')  n = p.n");
    EXPECT_EQ(string("a"), "mine");
    EXPECT_EQ(string("b"), "mine");
    EXPECT_EQ(string("c"), "result");
    // Values pending when a block began are gone after it ends.
    EXPECT_EQ(number("n"), 0);

    // Deep nesting of blocks is allowed.
    for (int i = 0; i < 2000; ++i)
        lua_beginblock();
    // Every block opened by the loop above is closed here, keeping begin and end calls paired.
    for (int i = 0; i < 2000; ++i)
        lua_endblock();
    // Many calls inside blocks never overflow.
    for (int i = 0; i < 20000; ++i) {
        // Each block releases what its dostring left, so 20000 iterations keep the stack from
        // growing.
        lua_beginblock();
        ASSERT_EQ(lua_dostring("return 1"), 0);
        lua_endblock();
    }
}

// Each of these C functions misuses the interface once; MisuseRaisesErrors calls each and expects
// exactly one handler message.
void misuse() {
    lua_pushnumber(1);
    lua_settable(); // needs three values
}

void pushNoObject() {
    lua_pushobject(LUA_NOOBJECT);
}

void settagNumber() {
    lua_pushnumber(1);
    // The new tag is valid, but a number cannot take any tag.
    lua_settag(lua_newtag());
}

void pushPredefinedTag() {
    int x = 0;
    // -3 is refused as a userdata tag because lua_newtag did not create it.
    lua_pushusertag(&x, -3);
}

void pushNullFunction() {
    lua_pushcfunction(nullptr);
}

void nextNonTable() {
    lua_pushnumber(1);
    // lua_pop turns the pushed number into an object, which lua_next refuses because it is not a
    // table.
    lua_next(lua_pop(), 0);
}

TEST_F(LuaApi, MisuseRaisesErrors) {
    struct Case {
        const char* name;
        lua_CFunction f;
        const char* message;
    };
    const Case cases[] = {
        {"misuse", misuse, "API error - wrong number of arguments in C2lua stack"},
        {"pushnoobject", pushNoObject, "API error - attempt to push a NOOBJECT"},
        {"settagnumber", settagNumber, "cannot change the tag of a number"},
        {"pushpredefined", pushPredefinedTag, "tag -3 was not created by `newtag'"},
        {"pushnull", pushNullFunction, "API error - attempt to push a NULL Cfunction"},
        {"nextnontable", nextNonTable, "API error - object is not a table in `lua_next'"},
    };
    // messages is cleared per case, so each case checks that its function made lua_call return 1
    // and produced exactly its own text.
    for (const Case& c : cases) {
        messages.clear();
        lua_register(c.name, c.f);
        EXPECT_EQ(lua_call(c.name), 1) << c.name;
        EXPECT_EQ(messages, std::vector<std::string>{c.message}) << c.name;
    }
}

TEST_F(LuaApi, TraversalFromC) {
    run("t = {10, 20, 30}");
    lua_Object t = lua_getglobal("t");
    double sum = 0;
    int count = 0;
    // lua_next returns a non-zero cursor while entries remain and 0 at the end, leaving key and
    // value as results 1 and 2. For {10, 20, 30} the keys are 1 to 3, so sum = 1*10 + 2*20 + 3*30
    // = 140.
    for (int i = lua_next(t, 0); i != 0; i = lua_next(t, i)) {
        sum += lua_getnumber(lua_getresult(1)) * lua_getnumber(lua_getresult(2));
        ++count;
        // The bound stops a cursor that never reaches 0 from looping forever.
        ASSERT_LT(count, 10);
    }
    EXPECT_EQ(count, 3);
    EXPECT_EQ(sum, 10 + 40 + 90);

    run("zz_global_for_nextvar = 1");
    bool found = false;
    int guard = 0;
    // lua_nextvar walks the globals starting from null; each step returns the global's name and
    // also leaves name and value as results 1 and 2.
    for (const char* n = lua_nextvar(nullptr); n != nullptr; n = lua_nextvar(n)) {
        if (std::string(n) == "zz_global_for_nextvar") {
            found = true;
            EXPECT_STREQ(lua_getstring(lua_getresult(1)), n);
            EXPECT_EQ(lua_getnumber(lua_getresult(2)), 1);
        }
        ASSERT_LT(++guard, 10000);
    }
    EXPECT_TRUE(found);
}

TEST_F(LuaApi, TagsAndTagMethodsFromC) {
    int a = lua_newtag();
    int b = lua_newtag();
    // Each new tag is one below the previous one.
    EXPECT_EQ(b, a - 1);
    lua_pushnumber(42); // any value is accepted as a method
    // The pushed value is popped as the new method; what comes back is the old one, nil on a new
    // tag.
    lua_Object old = lua_settagmethod(a, "gc");
    EXPECT_TRUE(lua_isnil(old));
    EXPECT_EQ(lua_getnumber(lua_gettagmethod(a, "gc")), 42);
    // lua_copytagmethods(b, a) copies a's methods into b and returns b.
    EXPECT_EQ(lua_copytagmethods(b, a), b);
    EXPECT_EQ(lua_getnumber(lua_gettagmethod(b, "gc")), 42);
    // lua_clonetag makes a new tag that starts with a's methods.
    int c = lua_clonetag(a);
    EXPECT_EQ(lua_getnumber(lua_gettagmethod(c, "gc")), 42);
    lua_pushnil();
    // Each gc method is set back to nil, so no tag keeps the number 42 as a method when the state
    // closes.
    lua_settagmethod(a, "gc");
    lua_pushnil();
    lua_settagmethod(b, "gc");
    lua_pushnil();
    lua_settagmethod(c, "gc");

    // lua_settag works on userdata too.
    int cell = 0;
    lua_pushusertag(&cell, a);
    // lua_settag retags the pushed userdata; pushing &cell again with tag b and popping it then
    // reads tag b.
    lua_settag(b);
    lua_pushusertag(&cell, b);
    EXPECT_EQ(lua_tag(lua_pop()), b);
}

void errorFromC() {
    lua_error("from C");
}

TEST_F(LuaApi, ErrorsFromC) {
    lua_register("cerr", errorFromC);
    // The error from C stops the function, r gets nil and the handler still records the message
    // once.
    run("r = call(cerr, {}, 'x')");
    EXPECT_TRUE(lua_isnil(lua_getglobal("r")));
    EXPECT_EQ(messages, std::vector<std::string>{"from C"});

    // lua_seterrormethod returns the previous handler.
    lua_pushcfunction(describeParams);
    // The pushed function is popped as the new handler and also becomes _ERRORMESSAGE; the
    // previous one is the fixture's recordMessage.
    lua_Object prev = lua_seterrormethod();
    EXPECT_EQ(lua_getcfunction(prev), recordMessage);
    EXPECT_EQ(lua_getcfunction(lua_getglobal("_ERRORMESSAGE")), describeParams);
}

// The game never lets the interpreter end the process: an error outside any
// protected call is reported once through the handler and the call returns.
TEST(LuaApiExit, ErrorOutsideProtectedCallIsReportedAndReturns) {
    // A plain TEST gets no fixture, so it opens its own state, registers the recorder and closes
    // the state itself.
    lua_open();
    messages.clear();
    lua_register("_ERRORMESSAGE", recordMessage);
    lua_error("boom");
    EXPECT_EQ(messages, std::vector<std::string>{"boom"});
    lua_pushnil();
    // With only one value pushed, lua_gettable reports an error and answers no object, raising the
    // message count to 2.
    lua_Object missing = lua_gettable(); // too few values: reported, no object
    EXPECT_EQ(missing, LUA_NOOBJECT);
    EXPECT_EQ(messages.size(), 2u);
    lua_close();
}

TEST_F(LuaApi, CloseRunsGcMethods) {
    // keep1 and keep2 are tables tagged T, whose gc method increments collected.
    run("collected = 0  T = newtag()  settagmethod(T, 'gc', function (o) collected = collected + 1 "
        "end)"
        "  keep1 = settag({}, T)  keep2 = settag({}, T)");
    // Routing _ALERT to recordMessage puts alert text into messages.
    lua_register("_ALERT", recordMessage);
    run("settagmethod(tag(nil), 'gc', function () _ALERT('nil tag ' .. collected) end)");
    messages.clear();
    lua_close();
    // "nil tag 2" shows that closing ran the gc method of both T tables before the one for the nil
    // tag.
    EXPECT_EQ(messages, std::vector<std::string>{"nil tag 2"});
    // Reopened so that TearDown has a state to close.
    lua_open();
}

// --- debug interface -------------------------------------------------

std::vector<std::string> stack;

// Walks lua_stackedfunction upward from level 0, inspect itself, until no object remains,
// recording "source:line defined:current line:kind:name" per level.
void inspect() {
    stack.clear();
    for (int level = 0;; ++level) {
        lua_Function f = lua_stackedfunction(level);
        if (f == LUA_NOOBJECT) break;
        char* source = nullptr;
        int line = 0;
        // C functions report "(C)" and -1; a main chunk reports its text as source and 0 as its
        // line.
        lua_funcinfo(f, &source, &line);
        char* name = nullptr;
        // The kind is "global" for functions found under a global name and empty for a main chunk,
        // whose name stays null and is shown as "-".
        const char* kind = lua_getobjname(f, &name);
        stack.push_back(std::string(source ? source : "<null>") + ":" + std::to_string(line) + ":" +
                        std::to_string(lua_currentline(f)) + ":" + kind + ":" +
                        (name ? name : "-"));
        ASSERT_LT(level, 50);
    }
}

TEST_F(LuaApi, StackInspection) {
    EXPECT_EQ(lua_stackedfunction(0), LUA_NOOBJECT);
    lua_register("inspect", inspect);
    lua_setdebug(1);
    const char* chunk = "function lf()\n  inspect()\nend\nlf()";
    ASSERT_EQ(lua_dostring(chunk), 0);
    std::string src = chunk;
    EXPECT_EQ(stack, (std::vector<std::string>{"(C):-1:-1:global:inspect", src + ":1:2:global:lf",
                                               src + ":0:4::-"}));
    // A chunk run by dostring has dostring one level further out.
    ASSERT_EQ(lua_dostring("dostring('inspect()')"), 0);
    // The dostring call adds a C level and a second main chunk, giving four levels.
    ASSERT_EQ(stack.size(), 4u);
    EXPECT_EQ(stack[1], "inspect():0:1::-");
    EXPECT_EQ(stack[2], "(C):-1:-1:global:dostring");
    EXPECT_EQ(stack[3], "dostring('inspect()'):0:1::-");
    lua_setdebug(0);
    ASSERT_EQ(lua_dostring("function lf2() inspect() end\nlf2()"), 0);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(stack[1], "function lf2() inspect() end\nlf2():1:-1:global:lf2");
}

// $nodebug lasts only for its own chunk, also when the host turned debugging on.
TEST_F(LuaApi, PragmaDebugFlagIsPerChunk) {
    lua_register("inspect", inspect);
    lua_setdebug(1);
    // a is compiled under $nodebug, so it later reports current line -1 even though debug was on
    // here.
    ASSERT_EQ(lua_dostring("$nodebug\nfunction a()\n  inspect()\nend"), 0);
    ASSERT_EQ(lua_dostring("function b()\n  inspect()\nend"), 0);
    // Turning debug off before the calls shows that what counts is the setting when each function
    // was compiled.
    lua_setdebug(0);
    ASSERT_EQ(lua_dostring("a()"), 0);
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[1], "$nodebug\nfunction a()\n  inspect()\nend:2:-1:global:a");
    ASSERT_EQ(lua_dostring("b()"), 0);
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack[1], "function b()\n  inspect()\nend:1:2:global:b");
}

std::string localsSeen;

// Level 1 is the Lua function that called locals. Locals are numbered from 1 until no object; a
// table such as arg is recorded as "?". Setting local 2 returns 1 on success and 0 when there is
// no such local.
void readLocals() {
    lua_Function f = lua_stackedfunction(1);
    localsSeen.clear();
    for (int n = 1;; ++n) {
        char* name = nullptr;
        lua_Object v = lua_getlocal(f, n, &name);
        if (v == LUA_NOOBJECT) break;
        const char* s = lua_getstring(v);
        localsSeen += std::string(name) + "=" + (s ? s : "?") + " ";
    }
    lua_pushstring("changed");
    // With withlocals, local 2 is arg, because d is declared on the line that calls locals and is
    // not visible yet; with later, local 2 is d, so later returns "changed".
    localsSeen += "set2=" + std::to_string(lua_setlocal(f, 2));
    lua_pushstring("x");
    localsSeen += " set99=" + std::to_string(lua_setlocal(f, 99));
}

TEST_F(LuaApi, LocalsThroughDebugInterface) {
    lua_register("locals", readLocals);
    lua_setdebug(1);
    run("function withlocals(p, ...)\n  local d = 1  locals()\n  return p, d\nend\n"
        "a, b = withlocals('P', 'extra')");
    EXPECT_EQ(localsSeen, "p=P arg=? set2=1 set99=0");
    EXPECT_EQ(string("a"), "P");

    run("function later(p)\n  local d = 1\n  locals()\n  return d\nend\nr = later(5)");
    EXPECT_EQ(localsSeen, "p=5 d=1 set2=1 set99=0");
    EXPECT_EQ(string("r"), "changed");

    lua_setdebug(0);
    run("function nodebug(p) locals() end nodebug(1)");
    // Without debug info there are no locals, so both lua_setlocal calls return 0.
    EXPECT_EQ(localsSeen, "set2=0 set99=0");
}

void countUpvalues() {
    // Level 0 is countUpvalues itself, so the count is that of the closure being called.
    lua_pushnumber(lua_nups(lua_stackedfunction(0)));
}

TEST_F(LuaApi, UpvalueCountOfClosures) {
    lua_pushstring("a");
    lua_pushstring("b");
    // Both pushed strings become upvalues, so two() reports 2 while the plainly registered none()
    // reports 0.
    lua_pushcclosure(countUpvalues, 2);
    lua_setglobal("two");
    lua_register("none", countUpvalues);
    run("n2 = two()  n0 = none()");
    EXPECT_EQ(number("n2"), 2);
    EXPECT_EQ(number("n0"), 0);
}

std::vector<int> hookLines;
std::vector<std::string> hookCalls;

void lineHook(int line) {
    hookLines.push_back(line);
}
void callHook(lua_Function f, char* file, int line) {
    hookCalls.push_back(std::string(f == LUA_NOOBJECT ? "exit " : "enter ") +
                        (file ? file : "<null>") + " " + std::to_string(line));
}

TEST_F(LuaApi, Hooks) {
    lua_setdebug(1);
    // Each set returns the previous hook, null at first.
    EXPECT_EQ(lua_setlinehook(lineHook), nullptr);
    ASSERT_EQ(lua_dostring("local a = 1\nlocal b = 2\n\nfunction k()\n  return 1\nend\nk()"), 0);
    EXPECT_EQ(lua_setlinehook(nullptr), lineHook);
    EXPECT_EQ(hookLines, (std::vector<int>{1, 2, 4, 7, 5}));

    lua_setdebug(0);
    hookLines.clear();
    lua_setlinehook(lineHook);
    // A chunk compiled with debug off carries no lines, so the hook is never called.
    ASSERT_EQ(lua_dostring("local a = 1\nlocal b = 2"), 0);
    lua_setlinehook(nullptr);
    EXPECT_TRUE(hookLines.empty());

    EXPECT_EQ(lua_setcallhook(callHook), nullptr);
    ASSERT_EQ(lua_dostring("print()"), 0);
    lua_setcallhook(nullptr);
    // Entering a C function is reported as "(C)" and -1; each exit passes no object, which
    // callHook writes as "exit".
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"enter print() 0", "enter (C) -1",
                                                   "exit (return) 0", "exit (return) 0"}));
}

} // namespace
