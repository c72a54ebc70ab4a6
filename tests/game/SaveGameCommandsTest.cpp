// The scripts' save-game functions: their bytes, their reads back, and what
// they do without a save or load in progress (or in another engine).
#include "GameTestFixture.h"

#include "save/SaveGameCommands.h"

namespace gametest {
namespace {

// A global of the main state as text ("nil" for nil).
std::string Global(const char* name) {
    // lua_getglobal and lua_getstring take no state argument, so the scope selects the world's
    // main state before they are called.
    LuaStateScope scope(App().World()->MainState()->State());
    const lua_Object value = lua_getglobal(name);
    if (lua_isnil(value)) return "nil";
    return lua_getstring(value);
}

// The body is installed as the script's SaveTheGame, and then the host save runs it against a
// writer over a fresh vector. The vector is returned whatever the save reports, and the result is
// passed out only when asked for.
std::vector<uint8_t> Saved(const std::string& body, int* result = nullptr) {
    EXPECT_TRUE(GameTest::Run("function SaveTheGame() " + body + " end"));
    std::vector<uint8_t> bytes;
    platform::ByteWriter out(bytes);
    const int r = ScriptSaveTheGame(out);
    if (result) *result = r;
    return bytes;
}

// The body is installed as the script's LoadGame, and then the host load reads it from a reader
// over the given bytes. The load's result is returned.
int Loaded(const std::vector<uint8_t>& bytes, const std::string& body) {
    EXPECT_TRUE(GameTest::Run("function LoadGame() " + body + " end"));
    platform::ByteReader in(bytes);
    return ScriptLoadGame(in);
}

TEST_F(GameTest, ScriptValuesWriteTheirBytesAndReadBack) {
    Start();
    int result = 0;
    const auto bytes =
        Saved("SaveGame.WriteString('abc') SaveGame.WriteBool(nil) SaveGame.WriteNumber(2.9) "
              "SaveGame.WriteNumber(-2.9) SaveGame.WriteNumber(3e9) SaveGame.WriteFloat(1.5) "
              "SaveGame.WriteString(nil) SaveGame.WriteBool('x')",
              &result);
    // 1 marks a save whose script ran through; every write, including those of nil and wrong
    // types, still adds bytes.
    EXPECT_EQ(result, 1);
    const std::vector<uint8_t> expected = {
        4,    0,    0,    0,    'a',  'b', 'c', 0,    0,    0, 0, 0, 2, 0, 0, 0, 0xfe, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0x7f, 0,   0,   0xc0, 0x3f, 1, 0, 0, 0, 0, 0, 0, 0,    0};
    // The writes are compared byte for byte against a fixed layout, so a change to any write's
    // encoding shows up here.
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(
        Loaded(bytes,
               "s = SaveGame.ReadString() b = SaveGame.ReadBool() n1 = SaveGame.ReadNumber() "
               "n2 = SaveGame.ReadNumber() n3 = SaveGame.ReadNumber() f = SaveGame.ReadFloat() "
               "e = SaveGame.ReadString() x = SaveGame.ReadBool()"),
        1);
    // The reads show numbers cut toward zero (2.9 gives 2, -2.9 gives -2) and 3e9 held at
    // 2147483647. A nil string reads back empty, while nil and 'x' written as bools both read back
    // nil.
    const std::pair<const char*, const char*> read[] = {
        {"s", "abc"},         {"b", "nil"}, {"n1", "2"}, {"n2", "-2"},
        {"n3", "2147483647"}, {"f", "1.5"}, {"e", ""},   {"x", "nil"}};
    for (const auto& [name, value] : read)
        EXPECT_EQ(Global(name), value) << name;
    Stop();
}

// Each case's bytes run out before the read is complete. The load then returns 0, and v holds the
// part that was read or the type's empty value.
TEST_F(GameTest, ShortReadsFailTheLoadAndGiveWhatIsThere) {
    Start();
    struct Case {
        std::vector<uint8_t> bytes;
        const char* read;
        const char* value;
    } cases[] = {
        {{}, "v = SaveGame.ReadNumber()", "0"},
        {{1, 0}, "v = SaveGame.ReadBool()", "nil"},
        {{}, "v = SaveGame.ReadFloat()", "0"},
        {{0, 0, 0, 0}, "v = SaveGame.ReadString()", ""},
        {{9, 0, 0, 0, 'h', 'i'}, "v = SaveGame.ReadString()", "hi"},
        {{0, 0, 0, 0x80, 'h', 0, 'i'}, "v = SaveGame.ReadString()", ""},
        {{0xff, 0xff, 0xff, 0x7f, 'o', 'k', 0, 'x'}, "v = SaveGame.ReadString()", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        // Every case here fails the load, even when a usable value was recovered.
        EXPECT_EQ(Loaded(c.bytes, c.read), 0);
        EXPECT_EQ(Global("v"), c.value);
    }
    Stop();
}

// With no save or load running, the writes are dropped and the reads give defaults.
TEST_F(GameTest, WithoutAnOpenFileTheFunctionsTouchNothing) {
    Start();
    ASSERT_TRUE(Run("SaveGame.WriteNumber(5) SaveGame.WriteString('x') a = SaveGame.ReadNumber() "
                    "b = SaveGame.ReadBool() c = SaveGame.ReadString() d = SaveGame.ReadFloat()"));
    EXPECT_EQ(Global("a"), "0");
    EXPECT_EQ(Global("b"), "nil");
    // A string read with no file open gives nil, whereas a short read from an open file gives "".
    EXPECT_EQ(Global("c"), "nil");
    EXPECT_EQ(Global("d"), "0");
    Stop();
}

// Both an error raised inside SaveTheGame and a missing SaveTheGame make the save return 0.
TEST_F(GameTest, AMissingOrFailingScriptFunctionFailsTheSave) {
    Start();
    int result = 1;
    Saved("error('broken')", &result);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(Run("SaveTheGame = nil"));
    std::vector<uint8_t> bytes;
    platform::ByteWriter out(bytes);
    EXPECT_EQ(ScriptSaveTheGame(out), 0);
    Stop();
}

// A host command that, while the save runs, starts an engine of its own and
// has a script there write a number: that engine's game has no save open.
void WriteFromAnotherEngine() {
    // The inner engine lives only for this call; its script registers just WriteNumber and writes
    // 7.
    TEngine inner;
    LuaScript script;
    script.RegisterTableFunction("SaveGame", &SaveGameWriteNumber, "WriteNumber");
    script.RunString("SaveGame.WriteNumber(7)");
}

// The 7 written from the other engine must not reach this save: the bytes hold only 1 and 2, and
// the save still succeeds.
TEST_F(GameTest, TheOpenSaveFileIsOnlyItsOwnEngines) {
    Start();
    App().World()->MainState()->RegisterGlobalFunction(&WriteFromAnotherEngine, "Elsewhere");
    int result = 0;
    const auto bytes =
        Saved("SaveGame.WriteNumber(1) Elsewhere() SaveGame.WriteNumber(2)", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
    Stop();
}

} // namespace
} // namespace gametest
