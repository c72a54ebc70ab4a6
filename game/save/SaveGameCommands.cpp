/*
 * Connects the scripts' SaveGame functions to a save buffer kept in the engine statics.
 * ScriptSaveTheGame or ScriptLoadGame puts a writer or a reader there, and RunWithFile calls the
 * main state's global of that name. While it runs, each SaveGame call reads or writes through
 * File(). Afterwards both ends are cleared but the failed flag is kept. A short read does not stop
 * the script; it only turns the call's result to 0.
 */
#include "save/SaveGameCommands.h"

#include "core/GameStatics.h"
#include "script/LuaScript.h"
#include "script/ScriptParams.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using OpenSaveFile = GameStatics::OpenSaveFile;

// The save or load in progress of the current engine's game.
OpenSaveFile& File() {
    return Statics().saveFile;
}

// Outside a load this gives 0. On a short read it still returns whatever S32 gave, but it marks
// the whole transfer as failed.
int32_t ReadInt() {
    OpenSaveFile& current = File();
    if (!current.reader) return 0;
    const int32_t value = current.reader->S32();
    if (!current.reader->Ok()) current.failed = true;
    return value;
}

// Runs the global `name` of the main state with the file open.
int RunWithFile(const char* name) {
    // The state comes from the command reference. With none, or with a closed one, nothing runs
    // and ran stays 0.
    LuaScript* main = Statics().commands.Get();
    OpenSaveFile& current = File();
    current.failed = false;
    int ran = 0;
    if (main && main->IsOpen()) {
        LuaStateScope scope(main->State());
        lua_beginblock();
        const lua_Object function = lua_getglobal(name);
        if (lua_isfunction(function)) ran = main->Call(function);
        lua_endblock();
    }
    // Both ends are cleared, so any later SaveGame call touches nothing, but failed is carried
    // over for the result below.
    current = OpenSaveFile{nullptr, nullptr, current.failed};
    // The result is 1 only when the global was a function, Call returned nonzero, and no read came
    // short.
    return ran && !current.failed ? 1 : 0;
}

} // namespace

void SaveGameWriteNumber() {
    OpenSaveFile& current = File();
    const int32_t value = IntParam(1);
    if (current.writer) current.writer->S32(value);
}

void SaveGameReadBool() {
    const int32_t value = ReadInt();
    // A stored 0 comes back as nil, which a script's test takes as false. Any other number comes
    // back as it was.
    if (value == 0)
        lua_pushnil();
    else
        lua_pushnumber(value);
}

void SaveGameReadNumber() {
    lua_pushnumber(ReadInt());
}

void SaveGameWriteFloat() {
    OpenSaveFile& current = File();
    // The number is narrowed to a float and its bit pattern is stored, so ReadFloat restores that
    // same float exactly. Precision a double held beyond a float is lost.
    const float value = static_cast<float>(NumberParam(1));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if (current.writer) current.writer->U32(bits);
}

void SaveGameReadFloat() {
    OpenSaveFile& current = File();
    uint32_t bits = 0;
    if (current.reader) {
        bits = current.reader->U32();
        if (!current.reader->Ok()) current.failed = true;
    }
    float value;
    std::memcpy(&value, &bits, sizeof value);
    lua_pushnumber(value);
}

void SaveGameWriteString() {
    OpenSaveFile& current = File();
    const char* text = StringParam(1);
    if (!current.writer) return;
    const std::string s = text ? text : "";
    // The length counts the trailing zero. "abc" writes 4, then the three bytes, then 0. A missing
    // parameter writes length 1 and a lone zero.
    current.writer->S32(static_cast<int32_t>(s.size() + 1));
    current.writer->Text(s);
    current.writer->U8(0);
}

// A length of 0, below, or past the bytes left is a short read; what is
// there is still given, up to its first zero, and never more than the file.
void SaveGameReadString() {
    OpenSaveFile& current = File();
    // Outside a load there is no string to give: nil, as ReadBool gives.
    if (!current.reader) {
        lua_pushnil();
        return;
    }
    const int32_t length = ReadInt();
    platform::ByteReader& in = *current.reader;
    size_t count = 0;
    // With a length of 4 and 2 bytes left, the read is marked failed, count becomes 2, and the
    // text is those two bytes up to any zero. With a length of 0 or below, count stays 0 and the
    // text is empty.
    if (length <= 0 || static_cast<size_t>(length) > in.Remaining()) current.failed = true;
    if (length > 0) count = std::min(static_cast<size_t>(length), in.Remaining());
    const auto* bytes = reinterpret_cast<const char*>(in.Take(count));
    const std::string text = bytes ? std::string(bytes, strnlen(bytes, count)) : std::string();
    lua_pushstring(text.c_str());
}

int ScriptSaveTheGame(platform::ByteWriter& file) {
    File() = OpenSaveFile{&file, nullptr, false};
    return RunWithFile("SaveTheGame");
}

int ScriptLoadGame(platform::ByteReader& file) {
    File() = OpenSaveFile{nullptr, &file, false};
    return RunWithFile("LoadGame");
}

// This is the same lookup as RunWithFile, but no file is opened and the call's result is dropped.
void ScriptInventoryAddItem(int32_t id) {
    LuaScript* main = Statics().commands.Get();
    if (!main || !main->IsOpen()) return;
    LuaStateScope scope(main->State());
    lua_beginblock();
    const lua_Object function = lua_getglobal("SysInventoryAddItem");
    if (lua_isfunction(function)) {
        lua_pushnumber(id);
        main->Call(function);
    }
    lua_endblock();
}
