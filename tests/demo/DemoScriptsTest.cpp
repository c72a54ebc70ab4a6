// The demo's scripts on the stand-in commands of demo/check: they run to the
// end, use every acting command, name only resources and texts the indexes
// hold, and walk only where the floor is drawn.
#include "DemoCheck.h"
#include "TempDir.h"

#include "Camera3D.h"
#include "RleSprite16.h"
#include "RlaStdioStream.h"
#include "TRlaFile.h"
#include "WayGraph.h"
#include "foundation/TCache.h"
#include "foundation/TFileCtl.h"
#include "foundation/TSectTxt.h"
#include "media/resources/TMetaImg.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <set>

using namespace demotest;

namespace {

const char* kScripts[] = {"main.scr", "rooms/common.scr", "rooms/cabin.scr", "rooms/shore.scr",
                          "init/dialogs.scr"};

// Table.Name of every command the stand-in offers; with `acting`, without the
// names that are the empty function in the game.
std::vector<std::string> Vocabulary(bool acting) {
    // Vocabulary reads check/stub.lua as plain text and keeps only the slice from "StubVocabulary
    // = {" up to "StubPending =", so the stub must keep both markers, in that order.
    const std::string stub = testsupport::ReadTextFile(Source("check/stub.lua"));
    const size_t begin = stub.find("StubVocabulary = {"), end = stub.find("StubPending =");
    std::vector<std::string> out;
    std::string table;
    for (const std::string& line : Split(stub.substr(begin, end - begin), '\n')) {
        const size_t eq = line.find(" = {");
        // A line holding " = {" that is not the StubVocabulary line opens a table. Its name, with
        // leading spaces cut off, becomes the prefix of every quoted name until the next such
        // line.
        if (eq != std::string::npos && line.find("StubVocabulary") == std::string::npos)
            table = line.substr(line.find_first_not_of(' '), eq - line.find_first_not_of(' '));
        // Each pair of quotes gives one name. q is moved to the closing quote, so the next search
        // starts after it.
        for (size_t q = line.find('"'); q != std::string::npos; q = line.find('"', q + 1)) {
            const size_t close = line.find('"', q + 1);
            const std::string name = line.substr(q + 1, close - q - 1);
            q = close;
            // A leading '=' marks a name that is the empty function in the game. Acting lists skip
            // it; otherwise it is listed without the '='. For example, table Sky with "=X" gives
            // nothing when acting and "Sky.X" when not.
            if (name[0] == '=' && acting) continue;
            out.push_back(table + "." + (name[0] == '=' ? name.substr(1) : name));
        }
    }
    return out;
}

// Calls returns every CALL record whose first field is the full Table.Name, in recorded order, as
// pointers into the records RunCheck returns.
std::vector<const Record*> Calls(const std::string& name) {
    std::vector<const Record*> out;
    for (const Record& r : RunCheck().records)
        if (r.kind == "CALL" && !r.fields.empty() && r.fields[0] == name) out.push_back(&r);
    return out;
}

} // namespace

TEST(DemoScripts, RunToTheEndOnTheStandInCommands) {
    const CheckRun& run = RunCheck();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("CHECK DONE"), std::string::npos) << run.output;
    // Any other record kind fails here. That covers the reports the check prints for broken
    // scripts, such as UNKNOWN, UNSET, UNDECLARED and FAIL in the next test.
    for (const Record& r : run.records)
        EXPECT_TRUE(r.kind == "CALL" || r.kind == "DIALOG" || r.kind == "PHRASE" ||
                    r.kind == "CHECK DONE")
            << r.kind << " " << (r.fields.empty() ? "" : r.fields[0]);
    // Both rooms are entered, saved and loaded on the way.
    EXPECT_GE(Calls("Engine.EnterRoom").size(), 2u);
    // A save write and a save read both appear among the calls, so the run went through saving and
    // loading.
    EXPECT_FALSE(Calls("SaveGame.WriteString").empty());
    EXPECT_FALSE(Calls("SaveGame.ReadString").empty());
}

// The check must catch what would break the game: each case spoils a copy of
// the scripts.
TEST(DemoScripts, CheckCatchesBrokenScripts) {
    // Each case replaces the first occurrence of from with to in one script and expects says in
    // the output. The cases are a misspelt command, an unset table, an extra loop in main, an
    // undeclared text key and an unclosed call.
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"rooms/cabin.scr", "Engine.SetRoomImage(0)", "Engine.SetRoomImag(0)",
         "UNKNOWN\tEngine.SetRoomImag"},
        {"rooms/shore.scr", "Sky.SetImage(0)", "Skies.SetImage(0)", "UNSET\tSkies"},
        {"main.scr", "function main()", "function main()\n  for i = 1, 2 do end", "FAIL\tmain.scr"},
        {"rooms/cabin.scr", "Say(\"LOOK_DOOR_LOCKED\")", "Say(\"LOOK_DOOR_LOCK\")",
         "UNDECLARED\t\"LOOK_DOOR_LOCK"},
        {"init/dialogs.scr", "Dialog(\"radio\")", "Dialog(\"radio\"", "FAIL\tinit/dialogs.scr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Each case spoils a fresh recursive copy of the demo in its own temporary directory. No
        // broken script reaches the next case or the demo tree the other tests read.
        testsupport::TempDir dir;
        const std::string copy = dir.File("demo");
        std::filesystem::copy(DEMO_SOURCE, copy, std::filesystem::copy_options::recursive);
        const std::string file = Cat({copy, "/scripts/", c.file});
        std::string text = testsupport::ReadTextFile(file);
        const size_t at = text.find(c.from);
        // If the script no longer contains from, the case stops instead of checking an unspoilt
        // copy.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, std::strlen(c.from), c.to);
        // The file is truncated and rewritten in binary mode, so it holds exactly the changed
        // text.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        const CheckRun run = RunCheckIn(copy);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output.substr(0, 2000);
        // A spoilt run must not reach CHECK DONE as well as failing with the expected report.
        EXPECT_EQ(run.output.find("CHECK DONE"), std::string::npos);
    }
}

TEST(DemoScripts, UseEveryActingCommand) {
    std::string sources;
    // All five scripts are joined into one text. A command counts as used if its Table.Name
    // followed by "(" appears in any file.
    for (const char* s : kScripts)
        sources += testsupport::ReadTextFile(Source(Cat({"scripts/", s})));
    const std::vector<std::string> names = Vocabulary(true);
    // The lower bound of 90 names catches a parse that quietly returns too few, for example after
    // the stub's markers move.
    ASSERT_GT(names.size(), 90u);
    for (const std::string& name : names)
        EXPECT_NE(sources.find(name + "("), std::string::npos) << name << " is never used";
}

namespace {

// RoomRecord holds the camera and the way-line end points rebuilt for one room from its recorded
// calls. nodes stores the lines as consecutive start and end pairs.
struct RoomRecord {
    Camera3D camera;
    std::vector<Point3D> nodes;
};

float Number(const Record* r, size_t i) {
    // A missing field reads as 0, and strtof also gives 0 for text that does not start with a
    // number.
    return i < r->fields.size() ? std::strtof(r->fields[i].c_str(), nullptr) : 0.0f;
}

// The camera and way lines each room's script set, as the commands record them.
std::map<std::string, RoomRecord> RoomsAsRecorded() {
    std::map<std::string, RoomRecord> rooms;
    RoomRecord* room = nullptr;
    for (const Record& r : RunCheck().records) {
        if (r.kind != "CALL" || r.fields.empty()) continue;
        const std::string& name = r.fields[0];
        if (name == "Engine.EnterRoom") {
            // Rooms are keyed by name. Entering a room again clears its record, so only the setup
            // after the last entry counts.
            room = &rooms[Text(r.fields.at(1))];
            *room = RoomRecord{};
        }
        // Calls recorded before the first EnterRoom belong to no room and are ignored.
        if (!room) continue;
        Camera3D& c = room->camera;
        if (name == "Camera.SetPosition")
            c.SetPosition({Number(&r, 1), Number(&r, 2), Number(&r, 3)});
        if (name == "Camera.SetRotation")
            c.SetRotation(Number(&r, 1), Number(&r, 2), Number(&r, 3));
        if (name == "Camera.SetDistance") c.SetDistance(Number(&r, 1));
        if (name == "Camera.SetBaseScale") c.SetBaseScale(Number(&r, 1));
        if (name == "Camera.SetScaleAdjust") c.SetScaleAdjust(Number(&r, 1));
        // originalDistance is assigned straight to the field, while the other camera values go
        // through setters.
        if (name == "Camera.SetOriginalDistance") c.originalDistance = Number(&r, 1);
        // Path.Reset drops the lines recorded so far for the current room.
        if (name == "Path.Reset") room->nodes.clear();
        if (name == "Path.AddLine") {
            room->nodes.push_back({Number(&r, 1), Number(&r, 2), Number(&r, 3)});
            room->nodes.push_back({Number(&r, 4), Number(&r, 5), Number(&r, 6)});
        }
    }
    return rooms;
}

} // namespace

TEST(DemoScripts, EveryWayNodeProjectsOntoOpaqueFloor) {
    const auto rooms = RoomsAsRecorded();
    // The recorded run must have entered exactly two distinct rooms.
    ASSERT_EQ(rooms.size(), 2u);
    // Each index is loaded as the profile in turn, and the back picture is looked up through it,
    // so both indexes must point to pictures whose floor matches the nodes.
    for (const char* index : {"resource.ini", "resource_de.ini"}) {
        TFileCtl::SetRootPath(DEMO_TREE);
        TFileCtl::SetProfile(Tree(index).c_str());
        for (const auto& [name, room] : rooms) {
            SCOPED_TRACE(Cat({index, " ", name}));
            ASSERT_GE(room.nodes.size(), 4u);
            TString path;
            // The background key is "rla", then the room name, then "Back", in the Pictures
            // section. A room named X gives "rlaXBack".
            ASSERT_TRUE(TFileCtl::GetPath("Pictures", ("rla" + name + "Back").c_str(), path));
            RlaStdioStream stream;
            TRlaFile back;
            ASSERT_TRUE(stream.Open(path.c_str(), "rb") && back.Open(&stream));
            ASSERT_GT(back.FrameCount(0), 0);
            // Every frame at index 0 of the back picture is checked, so each node must stay on
            // opaque pixels in all of them.
            for (int32_t f = 0; f < back.FrameCount(0); ++f) {
                auto* sprite = dynamic_cast<RleSprite16*>(back.GetFrame(0, f));
                ASSERT_NE(sprite, nullptr);
                for (Point3D p : room.nodes) {
                    const Point3D at = p;
                    // Nodes are first taken into camera space. A node with z not above 0 is on or
                    // behind the camera and fails before it is projected.
                    room.camera.Transform(p);
                    ASSERT_GT(p.z, 0.0f);
                    room.camera.Project(p);
                    // The rounded screen point is shifted into the sprite's own coordinates.
                    // Projected (412.6, 300.2) with the sprite at (12, 0) tests pixel (401, 300),
                    // which must lie inside 800 by 600 and be opaque.
                    const int32_t x = int32_t(std::lround(p.x)) - sprite->x;
                    const int32_t y = int32_t(std::lround(p.y)) - sprite->y;
                    EXPECT_TRUE(x >= 0 && y >= 0 && x < 800 && y < 600 && sprite->IsOpaqueAt(x, y))
                        << "node (" << at.x << ", " << at.y << ", " << at.z << ") frame " << f
                        << " at " << x << ", " << y;
                }
            }
        }
    }
}

// A click on the floor sends the keeper to the way point nearest to it, so
// from where he stands every point of the room's network must be reachable.
// Lines join only at their ends: one that starts in the middle of another
// makes a network of its own.
TEST(DemoScripts, EveryRoomsWayNetworkHangsTogether) {
    for (const auto& [name, room] : RoomsAsRecorded()) {
        SCOPED_TRACE(name);
        WayGraph graph;
        // Lines are added as the pairs (0,1), (2,3) and so on, exactly as Path.AddLine recorded
        // them.
        for (size_t i = 0; i + 1 < room.nodes.size(); i += 2)
            graph.AddLine(room.nodes[i], room.nodes[i + 1]);
        ASSERT_GT(graph.NodeCount(), 0);
        // A depth-first search runs from node 0 over the neighbour lists. reached marks each node
        // once, so cycles end and every node is pushed at most once.
        std::vector<bool> reached(size_t(graph.NodeCount()), false);
        std::vector<int32_t> open{0};
        reached[0] = true;
        while (!open.empty()) {
            const WayNode* node = graph.GetNode(open.back());
            open.pop_back();
            for (int32_t i = 0; i < node->neighbours.Count(); ++i) {
                const int32_t next = node->neighbours[i];
                if (reached[size_t(next)]) continue;
                reached[size_t(next)] = true;
                open.push_back(next);
            }
        }
        // Any node still unmarked lies in a network that node 0 cannot reach.
        for (int32_t i = 0; i < graph.NodeCount(); ++i) {
            const WayNode* node = graph.GetNode(i);
            EXPECT_TRUE(reached[size_t(i)])
                << "node (" << node->x << ", " << node->y << ", " << node->z << ") is cut off";
        }
    }
}

namespace {

// Entries of an album key and the frames of one entry; 0 when it does not load.
int32_t AlbumEntries(const char* key) {
    // Only a loaded album of kind kAlbum reports its entries. Any other kind or a failed load
    // gives 0, which makes the callers' greater-than checks fail.
    TMetaImg album(key);
    album.Update();
    return album.GetKind() == TMetaImg::kAlbum && album.IsLoaded() ? album.EntryCount() : 0;
}

// Unlike AlbumEntries, AlbumFrames does not check the kind, only that the album loaded.
int32_t AlbumFrames(const char* key, int32_t entry) {
    TMetaImg album(key);
    album.Update();
    return album.IsLoaded() ? album.GetFrameCount(entry) : 0;
}

// RoomOf scans up to the given call and keeps the name from the last EnterRoom before it, which is
// the room active at that call. It returns an empty name if no room was entered yet.
std::string RoomOf(const std::vector<Record>& records, const Record* call) {
    std::string room;
    for (const Record& r : records) {
        if (&r == call) break;
        if (r.kind == "CALL" && r.fields[0] == "Engine.EnterRoom") room = Text(r.fields.at(1));
    }
    return room;
}

} // namespace

TEST(DemoScripts, NamesOnlyWhatBothIndexesHold) {
    const std::vector<Record>& records = RunCheck().records;
    for (const char* index : {"resource.ini", "resource_de.ini"}) {
        SCOPED_TRACE(index);
        TFileCtl::SetRootPath(DEMO_TREE);
        TFileCtl::SetProfile(Tree(index).c_str());
        // The global cache is started again after each profile switch, before the section and
        // album lookups below.
        TCache::Global().Start();
        // Hints: elements in their room's text, actors, items and places in txtHint.
        for (const char* show : {"Engine.ShowObject", "Engine.ShowZone"})
            for (const Record* r : Calls(show))
                EXPECT_TRUE(HasSection("txt" + RoomOf(records, r), Text(r->fields.at(2))))
                    << Text(r->fields.at(2));
        for (const Record* r : Calls("Engine.ShowActor")) {
            char name[16];
            // The actor id in field 3 is written with two digits: 7 gives "Actor07" and 12 gives
            // "Actor12".
            std::snprintf(name, sizeof name, "Actor%02d", std::atoi(r->fields.at(3).c_str()));
            EXPECT_TRUE(HasSection("txtHint", name)) << name;
        }
        for (const Record* r : Calls("Engine.AddInventoryItem"))
            EXPECT_TRUE(HasSection("txtHint", Text(r->fields.at(2))));
        for (const Record* r : Calls("Engine.CreateMapEntry"))
            EXPECT_TRUE(HasSection("txtHint", "Map" + Text(r->fields.at(2))));
        // Every phrase has its text; all but one have speech.
        TString found;
        ASSERT_TRUE(TFileCtl::GetPath("Main", "PathDialog", found));
        std::string speech = found.c_str();
        // Backslashes in the configured path become slashes before it is joined with phrase names.
        std::replace(speech.begin(), speech.end(), '\\', '/');
        int32_t silent = 0, phrases = 0;
        for (const Record& r : records) {
            if (r.kind != "PHRASE") continue;
            ++phrases;
            EXPECT_TRUE(HasSection("txtDialoge", Text(r.fields.at(0)))) << r.fields.at(0);
            // The speech file is the dialog path followed directly by the phrase key and ".wav",
            // so PathDialog must end in a separator for any file to be found.
            silent += !std::filesystem::exists(Cat({speech, Text(r.fields.at(0)), ".wav"}));
        }
        EXPECT_GT(phrases, 10);
        // Exactly one phrase may lack its speech file.
        EXPECT_EQ(silent, 1);
        // Sounds, music and cursors the scripts name are keys of the index.
        const std::pair<const char*, size_t> waves[] = {
            {"Engine.PlaySound", 1}, {"Engine.ActorAddWalkSound", 2}, {"Engine.EnterRoom", 2}};
        for (const auto& [call, field] : waves)
            for (const Record* r : Calls(call)) {
                if (r->fields.size() <= field) continue; // a room without music
                const std::string wave = Text(r->fields[field]);
                EXPECT_TRUE(TFileCtl::HasKey("Waves", wave.c_str())) << wave;
            }
        for (const Record* r : Calls("Cursor.Create"))
            EXPECT_TRUE(TFileCtl::HasKey("Cursors", Text(r->fields.at(1)).c_str()));
        for (const char* section :
             {"SHUTDOWN", "GAME_NEW_WARNING", "GAME_OVERWRITE_WARNING", "GAME_SAVE_FAILED",
              "GAME_LOAD_WRONG_VERSION", "GAME_LOAD_FAILED", "STDERROR_CAPTION", "STDQUEST_CANCEL",
              "STDQUEST_OK", "STDQUEST_YES", "STDQUEST_NO"})
            EXPECT_TRUE(HasSection("txtMain", section)) << section;
        // The error texts the game's start reads, "0" up to the first gap.
        TString errors;
        ASSERT_TRUE(TFileCtl::GetPath("Config", "error", errors));
        TSectTxt table;
        table.SetPath(errors.c_str());
        ASSERT_TRUE(table.Load());
        int32_t codes = 0;
        // Sections "0", "1" and so on are tried until the first one missing. With sections 0 to 63
        // present and 64 absent, codes ends at 64.
        for (;; ++codes) {
            table.SetSection(std::to_string(codes).c_str());
            if (!table.GetSection()) break;
        }
        table.Unload();
        EXPECT_GE(codes, 64) << "the engine's codes 0 to 63 each have a text";
        // Albums are (frame, entry) to the game: an entry per item id with its
        // normal and lit frames, an entry per speaker, the five panels.
        for (const Record* r : Calls("Engine.AddInventoryItem")) {
            // The item id from field 3 indexes albInventory directly: id 3 needs at least four
            // entries, and entry 3 needs at least two frames.
            const int32_t id = std::atoi(r->fields.at(3).c_str());
            EXPECT_GT(AlbumEntries("albInventory"), id);
            EXPECT_GE(AlbumFrames("albInventory", id), 2);
        }
        for (const Record& r : records) {
            if (r.kind != "PHRASE") continue;
            // Field 1 of each PHRASE is the speaker's entry index, which must lie inside
            // albSpeechAnims.
            EXPECT_GT(AlbumEntries("albSpeechAnims"), std::atoi(r.fields.at(1).c_str()));
        }
        EXPECT_EQ(AlbumEntries("albPanels"), 5);
    }
}
