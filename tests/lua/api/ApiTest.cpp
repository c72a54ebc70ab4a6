// The C interface as a host uses it: the lua2C/C2lua protocol, blocks,
// references, userdata, states and errors outside protected calls.
#include <cstdio>
#include <cstring>
#include <string>

#include "LuaFixture.h"
#include "luahost.h"

using ApiTest = LuaFixture;

namespace {

// Tools.hello(name [, times]) -> times * 2, name
void hello() {
    // lua_getstring gives null for a value that is not a string, so a call with no arguments
    // reaches the lua_error. That call does not return to this function.
    char* name = lua_getstring(lua_getparam(1));
    lua_Object t = lua_getparam(2);
    // A missing second argument counts as 1, so hello('y') returns 2 and 'y'.
    int times = (t == LUA_NOOBJECT) ? 1 : static_cast<int>(lua_getnumber(t));
    if (name == nullptr) lua_error("hello: string expected");
    // Results are pushed in order: times · 2 first, then the name. For example, hello('x', 3)
    // gives 6, 'x'.
    lua_pushnumber(times * 2);
    lua_pushstring(name);
}

// With two upvalues and one argument, parameters 1 and 2 are 'u1' and 7 and parameter 3 is 'arg'.
// All three are pushed back as results in that order.
void upvalues() {
    // upvalues come first, then the arguments
    lua_pushobject(lua_getparam(1));
    lua_pushobject(lua_getparam(2));
    lua_pushobject(lua_getparam(3));
}

// The script expects 5 + a + b = 8. That only holds if the caller's block, with its locals, is
// left intact.
void unbalanced() {
    // closing blocks it did not open must not reach into its caller's
    lua_endblock();
    lua_endblock();
    lua_pushnumber(5);
}

// Opens blocks and fails inside them.
void failInBlocks() {
    // The 50 blocks are never closed by this function, because lua_error does not return.
    for (int i = 0; i < 50; i++)
        lua_beginblock();
    lua_pushnumber(1);
    lua_error("failed inside blocks");
}

} // namespace

// The block releases the handles for the table and the global lookups once the table is stored.
TEST_F(ApiTest, HostRegistersFunctionsInTablesAndScriptsCallThem) {
    lua_beginblock();
    lua_Object tools = lua_getglobal("Tools");
    // Tools must not exist yet in the fixture's fresh state.
    ASSERT_TRUE(lua_isnil(tools));
    tools = lua_createtable();
    lua_pushobject(tools);
    lua_setglobal("Tools");
    // lua_settable takes the table, the key and the value from the C2lua stack in the order they
    // were pushed.
    lua_pushobject(tools);
    lua_pushstring("hello");
    lua_pushcclosure(hello, 0);
    lua_settable();
    lua_endblock();
    ASSERT_EQ(0, run("a, b = Tools.hello('x', 3)  c = Tools.hello('y')"));
    EXPECT_EQ(6, num("a"));
    EXPECT_EQ("x", str("b"));
    EXPECT_EQ(2, num("c"));
    // run returns 1 on error. The fixture's errors string receives the message with a trailing
    // newline.
    EXPECT_EQ(1, run("Tools.hello()"));
    EXPECT_EQ("hello: string expected\n", errors);
}

TEST_F(ApiTest, CallFunctionProtocol) {
    ASSERT_EQ(0, run("function f(a, b) return a + b, a .. b, nil end"));
    lua_beginblock();
    lua_pushnumber(1);
    lua_pushstring("2");
    // The arguments pushed before the call are passed to f in the order pushed: a = 1, b = "2". So
    // a + b is 3 and a .. b is "12".
    ASSERT_EQ(0, lua_callfunction(lua_getglobal("f")));
    EXPECT_EQ(3, lua_getnumber(lua_getresult(1)));
    EXPECT_STREQ("12", lua_getstring(lua_getresult(2)));
    EXPECT_TRUE(lua_isnil(lua_getresult(3)));
    // A result index beyond those returned gives LUA_NOOBJECT, which is not nil. A nil that was
    // returned as result 3 is a real object.
    EXPECT_EQ(LUA_NOOBJECT, lua_getresult(4));
    EXPECT_FALSE(lua_isnil(LUA_NOOBJECT));
    // a failing call keeps the previous results and empties C2lua
    lua_pushnumber(1);
    lua_pushobject(lua_createtable());
    // 1 + {} fails inside f, so the call returns 1 and the message reaches errors.
    EXPECT_EQ(1, lua_callfunction(lua_getglobal("f")));
    EXPECT_EQ("unexpected type in arithmetic operation\n", errors);
    EXPECT_EQ(3, lua_getnumber(lua_getresult(1)));
    // Calling LUA_NOOBJECT, or the nil value of an undefined global, also fails with 1.
    EXPECT_EQ(1, lua_callfunction(LUA_NOOBJECT));
    EXPECT_EQ(1, lua_callfunction(lua_getglobal("nothing")));
    lua_endblock();
}

// Upvalues pushed before lua_pushcclosure are read as the first parameters of each call.
TEST_F(ApiTest, CClosureUpvaluesPrecedeArguments) {
    lua_pushstring("u1");
    lua_pushnumber(7);
    lua_pushcclosure(upvalues, 2);
    lua_setglobal("up");
    ASSERT_EQ(0, run("a, b, c = up('arg') "));
    EXPECT_EQ("u1", str("a"));
    EXPECT_EQ(7, num("b"));
    EXPECT_EQ("arg", str("c"));
    lua_pushcfunction(hello);
    lua_setglobal("h1");
    lua_pushcfunction(hello);
    lua_setglobal("h2");
    // Two separate lua_pushcfunction calls for the same C function must compare equal from Lua.
    ASSERT_EQ(0, run("same = h1 == h2"));
    EXPECT_FALSE(isnil("same"));
}

TEST_F(ApiTest, NestedBlocksRestoreTheirContext) {
    lua_beginblock();
    ASSERT_EQ(0, run("return 1, 2"));
    // This handle must stay valid across the inner blocks; it is checked again after they close.
    lua_Object outer = lua_getresult(1);
    lua_beginblock();
    ASSERT_EQ(0, run("return 'inner'"));
    EXPECT_STREQ("inner", lua_getstring(lua_getresult(1)));
    lua_beginblock();
    lua_Object t = lua_createtable();
    EXPECT_TRUE(lua_istable(t));
    lua_endblock();
    // Closing the innermost block must bring back the results of the run made in the middle block.
    EXPECT_STREQ("inner", lua_getstring(lua_getresult(1)));
    lua_endblock();
    // the outer block sees its own results again
    EXPECT_EQ(1, lua_getnumber(lua_getresult(1)));
    EXPECT_EQ(2, lua_getnumber(lua_getresult(2)));
    EXPECT_EQ(1, lua_getnumber(outer));
    lua_endblock();
    // unbalanced end: harmless
    lua_endblock();
}

TEST_F(ApiTest, ACFunctionCannotCloseItsCallersBlocks) {
    lua_register("unbalanced", unbalanced);
    lua_beginblock();
    ASSERT_EQ(0, run("local a, b = 1, 2 x = unbalanced() + a + b"));
    lua_endblock();
    // Works out to 5 from unbalanced plus a = 1 plus b = 2.
    EXPECT_EQ(8, num("x"));
}

// Each iteration leaves a result and a getglobal handle, and the block's end releases both. 20000
// iterations must therefore not overflow, unlike the unblocked loop in
// HandlesWithoutBlocksOverflowIntoAnError.
TEST_F(ApiTest, ManyCallsInsideBlocksDoNotOverflow) {
    for (int i = 0; i < 20000; i++) {
        lua_beginblock();
        ASSERT_EQ(0, run("return 1"));
        lua_getglobal("print");
        lua_endblock();
    }
    EXPECT_EQ("", errors);
}

// The blocks of a C function that fails are closed with it, so a host
// whose commands fail now and then keeps its own blocks, however often.
TEST_F(ApiTest, BlocksOfAFailingCFunctionCloseWithIt) {
    lua_register("failInBlocks", failInBlocks);
    ASSERT_EQ(0, run("function viaLua() failInBlocks() end"));
    lua_beginblock();
    ASSERT_EQ(0, run("return 'mine'"));
    // Each failing call opens 50 blocks, so 2100 calls open far more in total than the limit on
    // blocks open at once. The test passes only if each failure closes its own blocks.
    for (int i = 0; i < 2100; i++) { // more blocks in all than may be open at once
        lua_beginblock();
        // Calls alternate between calling failInBlocks directly and calling it through the Lua
        // function viaLua; both must fail with 1.
        ASSERT_EQ(1, lua_callfunction(lua_getglobal(i % 2 ? "viaLua" : "failInBlocks")));
        lua_endblock();
    }
    // After all the failures, the outer block's result from the run made before the loop is still
    // readable.
    EXPECT_STREQ("mine", lua_getstring(lua_getresult(1)));
    lua_endblock();
    lua_beginblock();
    EXPECT_EQ(0, run("x = 1"));
    lua_endblock();
    EXPECT_EQ(std::string::npos, errors.find("nested blocks")) << errors;
}

// Without a block, every getglobal handle stays alive. The loop stops at the first LUA_NOOBJECT,
// which must come within 400000 calls and be reported as an overflow.
TEST_F(ApiTest, HandlesWithoutBlocksOverflowIntoAnError) {
    bool failed = false;
    for (int i = 0; i < 400000 && !failed; i++)
        failed = lua_getglobal("print") == LUA_NOOBJECT;
    EXPECT_TRUE(failed);
    EXPECT_NE(std::string::npos, errors.find("Lua2C - C2Lua overflow"));
}

TEST_F(ApiTest, ErrorsOutsideProtectedCallsReportAndFail) {
    lua_beginblock();
    lua_pushnil();
    lua_pushstring("x");
    // Indexing nil outside a protected call reports the error and returns LUA_NOOBJECT instead of
    // aborting.
    EXPECT_EQ(LUA_NOOBJECT, lua_gettable());
    EXPECT_EQ("indexed expression not a table\n", errors);
    errors.clear();
    lua_pushobject(lua_createtable());
    lua_pushnil();
    lua_pushnumber(1);
    // A nil key reports an error and stores nothing.
    lua_settable();
    EXPECT_EQ("unexpected type to index table\n", errors);
    errors.clear();
    // A host's own lua_error outside any protected call returns here after reporting.
    lua_error("from host");
    EXPECT_EQ("from host\n", errors);
    errors.clear();
    lua_pushobject(LUA_NOOBJECT);
    EXPECT_EQ("API error - attempt to push a NOOBJECT\n", errors);
    errors.clear();
    // This lua_settable call has nothing pushed since the error above, so it reports a wrong
    // argument count.
    lua_settable();
    EXPECT_EQ("API error - wrong number of arguments in C2lua stack\n", errors);
    lua_endblock();
    // the state still works
    ASSERT_EQ(0, run("x = 1"));
}

TEST_F(ApiTest, ReferencesLockValuesAcrossCollections) {
    lua_beginblock();
    lua_Object t = lua_createtable();
    lua_pushobject(t);
    lua_pushstring("k");
    lua_pushnumber(42);
    lua_settable();
    lua_pushobject(t);
    // lua_ref(1) locks the table against collection. lua_ref(0) only refers to the value, so an
    // otherwise unreferenced value can still be collected.
    int locked = lua_ref(1);
    lua_pushobject(lua_createtable());
    int weak = lua_ref(0);
    lua_pushnil();
    // Referencing nil gives −1. lua_getref(−1) later returns nil.
    EXPECT_EQ(-1, lua_ref(1));
    lua_endblock();
    // In the fixture's fresh state, references are numbered from 0 in order of creation.
    EXPECT_EQ(0, locked);
    EXPECT_EQ(1, weak);
    // After the collections, the locked table survives with k = 42. The weakly referenced table
    // had no other holder, so its reference gives LUA_NOOBJECT.
    lua_collectgarbage(0);
    lua_collectgarbage(0);
    lua_beginblock();
    lua_Object back = lua_getref(locked);
    ASSERT_TRUE(lua_istable(back));
    lua_pushobject(back);
    lua_pushstring("k");
    EXPECT_EQ(42, lua_getnumber(lua_gettable()));
    EXPECT_EQ(LUA_NOOBJECT, lua_getref(weak));
    EXPECT_TRUE(lua_isnil(lua_getref(-1)));
    // Numbers never handed out, whether large or negative (other than −1), give LUA_NOOBJECT.
    EXPECT_EQ(LUA_NOOBJECT, lua_getref(12345));
    EXPECT_EQ(LUA_NOOBJECT, lua_getref(-5));
    lua_endblock();
    // Unreferencing the same number twice, and unreferencing −1, are exercised with no further
    // check other than the lookup that follows.
    lua_unref(locked);
    lua_unref(locked);
    lua_unref(-1);
    lua_beginblock();
    EXPECT_EQ(LUA_NOOBJECT, lua_getref(locked));
    lua_pushnumber(5);
    // With locked = 0 and weak = 1, the new lock is expected to take 0, the smallest released
    // number.
    EXPECT_EQ(weak < locked ? weak : locked, lua_ref(1)) << "released numbers are reused";
    lua_endblock();
}

TEST_F(ApiTest, UserdataAreInternedByPointerAndTag) {
    // static gives the pointer a fixed address for the whole test.
    static int a;
    int tag = lua_newtag();
    lua_pushuserdata(&a);
    lua_setglobal("u1");
    lua_pushuserdata(&a);
    lua_setglobal("u2");
    lua_pushusertag(&a, tag);
    lua_setglobal("u3");
    lua_pushusertag(&a, LUA_ANYTAG);
    lua_setglobal("u4");
    // u1 and u2 hold the same pointer and tag, so they are equal and t[u2] finds the value stored
    // under t[u1]. u3 differs only by tag. u4 was pushed with LUA_ANYTAG and must equal one of the
    // two.
    ASSERT_EQ(
        0, run("same = u1 == u2  differ = u1 ~= u3  t = {} t[u1] = 1  any = u4 == u1 or u4 == u3 "
               "x = t[u2]"));
    EXPECT_FALSE(isnil("same"));
    EXPECT_FALSE(isnil("differ"));
    EXPECT_FALSE(isnil("any"));
    EXPECT_EQ(1, num("x"));
    lua_beginblock();
    lua_Object u = lua_getglobal("u3");
    EXPECT_EQ(&a, lua_getuserdata(u));
    EXPECT_EQ(tag, lua_tag(u));
    lua_endblock();
    // Pushing with a tag that lua_newtag never returned reports an error.
    lua_pushusertag(&a, -3);
    EXPECT_EQ("tag -3 was not created by `newtag'\n", errors);
}

TEST_F(ApiTest, ConversionsToC) {
    ASSERT_EQ(0, run("n = 12.5  s = '7'  z = 'a\\0b'"));
    lua_beginblock();
    lua_Object n = lua_getglobal("n");
    // Reading 12.5 as a string gives "12.5", so lua_strlen is 4.
    EXPECT_STREQ("12.5", lua_getstring(n));
    EXPECT_EQ(4, lua_strlen(n));
    // reading a number as a string does not change what the handle holds
    EXPECT_EQ(-1, lua_tag(n));
    EXPECT_TRUE(lua_isnumber(n));
    lua_Object s = lua_getglobal("s");
    EXPECT_TRUE(lua_isnumber(s));
    EXPECT_EQ(7, lua_getnumber(s));
    // The escaped zero inside 'a\0b' is kept, so the length is 3, not 1.
    EXPECT_EQ(3, lua_strlen(lua_getglobal("z")));
    // A table converts to the number 0 and to a null string, and LUA_NOOBJECT also gives a null
    // string.
    EXPECT_EQ(0, lua_getnumber(lua_createtable()));
    EXPECT_EQ(nullptr, lua_getstring(lua_createtable()));
    EXPECT_EQ(nullptr, lua_getstring(LUA_NOOBJECT));
    EXPECT_EQ(-6, lua_tag(LUA_NOOBJECT));
    EXPECT_TRUE(lua_isfunction(lua_getglobal("print")));
    EXPECT_TRUE(lua_iscfunction(lua_getglobal("print")));
    lua_endblock();
}

TEST_F(ApiTest, TraversalFromC) {
    ASSERT_EQ(0, run("t = {10, 20; x = 30}  g1 = 1"));
    lua_beginblock();
    lua_Object t = lua_getglobal("t");
    double sum = 0;
    int count = 0;
    // lua_next returns 0 after the last entry. Otherwise it returns the position to pass next,
    // with the key in result 1 and the value in result 2. Here there are three entries: 10 + 20 +
    // 30 = 60.
    for (int i = lua_next(t, 0); i != 0; i = lua_next(t, i)) {
        sum += lua_getnumber(lua_getresult(2));
        count++;
    }
    EXPECT_EQ(3, count);
    EXPECT_EQ(60, sum);
    // The C traversal gives the same order as next: the key 0 first, then
    // small integers ascending, and a key removed mid-way still leads on.
    ASSERT_EQ(0, run("u = {} local i = 6 while i >= 0 do u[i * 2] = i i = i - 1 end"));
    lua_Object u = lua_getglobal("u");
    std::string order;
    for (int i = lua_next(u, 0); i != 0; i = lua_next(u, i)) {
        order += std::to_string(static_cast<int>(lua_getnumber(lua_getresult(1)))) + " ";
        if (order == "0 ") {
            // Removing the key just visited must not end or derail the traversal.
            ASSERT_EQ(0, run("u[0] = nil"));
        }
    }
    EXPECT_EQ("0 2 4 6 8 10 12 ", order);
    bool seen = false;
    // lua_nextvar(nullptr) gives the first global name, and it returns null after the last.
    for (const char* name = lua_nextvar(nullptr); name; name = lua_nextvar(name))
        seen = seen || std::strcmp(name, "g1") == 0;
    EXPECT_TRUE(seen);
    // g1 holds a number, so lua_next reports an API error instead of traversing.
    lua_next(lua_getglobal("g1"), 0);
    EXPECT_EQ("API error - object is not a table in `lua_next'\n", errors);
    lua_endblock();
}

TEST_F(ApiTest, TwoStatesSwitchedByAssigningTheCurrentState) {
    ASSERT_EQ(0, run("who = 'first'"));
    lua_State* first = lua_state;
    // Clearing the current state before lua_open makes the new state current while first stays
    // open. The check after it requires the two to differ.
    lua_state = nullptr;
    lua_open();
    lua_State* second = lua_state;
    ASSERT_NE(first, second);
    // The second state needs its own _ERRORMESSAGE so its errors reach the fixture's errors
    // string.
    lua_register("_ERRORMESSAGE", onError);
    ASSERT_EQ(0, run("who = 'second'"));
    lua_state = first;
    EXPECT_EQ("first", str("who"));
    lua_state = second;
    EXPECT_EQ("second", str("who"));
    // lua_close closes the current state and leaves lua_state null. A second close then has no
    // state to act on.
    lua_close();
    EXPECT_EQ(nullptr, lua_state);
    lua_close(); // no current state: nothing happens
    // lua_setstate is expected to return the previous current state, which is null here, and to
    // make first current again.
    EXPECT_EQ(first, lua_setstate(first) == nullptr ? first : nullptr);
    EXPECT_EQ("first", str("who"));
}

TEST_F(ApiTest, SetErrorMethodAndSilentErrors) {
    ASSERT_EQ(0, run("function h(m) caught = m end"));
    lua_beginblock();
    lua_pushobject(lua_getglobal("h"));
    // lua_seterrormethod takes the handler pushed just before it and returns the old one, which is
    // a C function.
    lua_Object old = lua_seterrormethod();
    EXPECT_TRUE(lua_iscfunction(old));
    lua_endblock();
    EXPECT_EQ(1, run("error('boom')"));
    EXPECT_EQ("boom", str("caught"));
    // an error inside the handler is silent
    ASSERT_EQ(0, run("function h(m) error('again') end"));
    // When the handler itself fails, the run still returns 1; nothing is asserted about errors.
    EXPECT_EQ(1, run("error('x')"));
}

namespace {
// Only "virtual.lua" opens. It is a temporary file holding a two-line chunk, rewound so that
// reading starts at its beginning. The mode is ignored.
FILE* hookedopen(const char* name, const char* mode) {
    if (std::strcmp(name, "virtual.lua") != 0) return nullptr;
    FILE* f = std::tmpfile();
    std::fputs("fromhook = 1\nreturn 5\n", f);
    std::rewind(f);
    (void)mode;
    return f;
}
} // namespace

TEST_F(ApiTest, DofileGoesThroughTheFileOpenHook) {
    lua_setfileopenhook(hookedopen);
    EXPECT_EQ(0, lua_dofile("virtual.lua"));
    EXPECT_EQ(1, num("fromhook"));
    // A name the hook refuses makes lua_dofile return 2, with nothing written to errors.
    EXPECT_EQ(2, lua_dofile("missing.lua"));
    EXPECT_EQ("", errors);
    // From Lua, dofile gives the chunk's return value 5, and nil for a file that cannot be opened.
    ASSERT_EQ(0, run("r = dofile('virtual.lua')  m = dofile('missing.lua')"));
    EXPECT_EQ(5, num("r"));
    EXPECT_TRUE(isnil("m"));
}

TEST_F(ApiTest, DobufferKeepsZerosAndNamesTheChunk) {
    const char chunk[] = "s = 'a\\0b' x = 1";
    // The size excludes the array's terminating zero. The escaped \0 is source text inside a Lua
    // string, so the chunk runs.
    EXPECT_EQ(0, lua_dobuffer(chunk, static_cast<int>(sizeof chunk - 1), "name"));
    EXPECT_EQ(1, num("x"));
    // A buffer made only of the four bytes "\033Lua" fails with 1.
    EXPECT_EQ(1, lua_dobuffer("\033Lua", 4, "bin"));
    const char zero[] = "x = 2\0 y = 3";
    // The real zero byte in this buffer lies inside the given size, and the call fails with 1.
    EXPECT_EQ(1, lua_dobuffer(zero, static_cast<int>(sizeof zero - 1), "z"));
}
