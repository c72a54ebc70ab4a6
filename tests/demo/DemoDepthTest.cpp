// Where the keeper is drawn among the things of the demo's rooms: the game
// plays its own scripts, and on every way point and the middle and thirds of
// every way line of both rooms (the cabin's door closed and open) the keeper
// must be drawn in front of what stands behind him and behind what stands
// before him, and a click must reach what is drawn on top. He leaves the
// cabin through its doorway and the shore by the sign, where the path comes
// down, a click on the floor on his way out keeping him in the room, and each
// room receives him where he comes in.
// Where each thing stands is read off the pictures (the tables below), not
// off the scripts' numbers.
#include "ReplayGame.h"
#include "TempDir.h"

#include "app/GameApp.h"
#include "app/GameEntry.h"
#include "play/GameWorld.h"
#include "script/LuaScript.h"

#include "Camera3D.h"
#include "TActor.h"
#include "TAnimObject.h"
#include "TRoom.h"
#include "foundation/TRef.h"
#include "MemoryDesktop.h"

#include "media/devices/TDispDev.h"
#include "platform/File.h"
#include "platform/Host.h"
#include "platform/Kernel.h"
#include "ui/TEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Where a thing stands in its room's picture: the screen row where it meets
// the floor (for a thing on the wall, the wall's foot; on the sea, the sea's
// edge). The camera looks level across the room from above the floor, so the
// lower that row, the nearer the thing stands.
struct Stance {
    const char* room;
    const char* element;
    int32_t footRow;
    const char* where;
};

const Stance kStances[] = {
    {"Cabin", "lamp", 375, "on the back wall, whose foot is row 375"},
    {"Cabin", "window", 375, "in the back wall"},
    {"Cabin", "door", 375, "in the back wall: its picture ends at the wall's foot"},
    {"Cabin", "radio", 375, "on the table, whose legs stand at the wall's foot"},
    {"Cabin", "bed", 590, "at the front: its feet reach row 590"},
    {"Cabin", "crate", 500, "at the front, right: its bottom is row 500"},
    {"Shore", "boat", 340, "on the sea, beyond the surf along rows 338 to 342"},
    {"Shore", "buoy", 340, "on the sea, beyond the surf"},
    // The path has no picture: it is the way up to the cabin, off the beach
    // behind the sign, which is painted into the background. The keeper
    // walking the beach over it (at the sign's post, row 470, and up the line
    // from there) stands in front of the sign and of the way behind it, so a
    // click on him is his: it counts as standing at the beach's back edge.
    {"Shore", "path", 340, "the way up behind the sign, off the beach"},
};

const Stance* StanceOf(const std::string& room, const std::string& element) {
    for (const Stance& s : kStances)
        if (room == s.room && element == s.element) return &s;
    return nullptr;
}

// The places where the keeper comes and goes, in the rooms' pictures: the
// cabin's door (its album frame at x 580, 100 wide, down to the back wall's
// foot, row 375) and the shore's sign (its board x 40 to 160 from row 360 to
// 394, its post's foot on row 470), by which the path from the cabin comes
// down.
constexpr int32_t kDoorLeft = 580, kDoorRight = 680, kWallFoot = 375;
constexpr int32_t kSignBoardRight = 160, kSignPostFoot = 470;

// Positions that put an element behind or before everything else in the room
// (the camera stands at z 0 and looks along +z).
constexpr float kFarthest = 1000.0f, kNearest = 1.5f;

// The finished game's settings, without the intro, the menu and the credits,
// and with the zones outlined, so that where they are drawn shows too.
constexpr const char* kDevSwitches = "[DEBUG]\r\nShowIntro=0\r\nShowZones=1\r\nShowTaskbar=0\r\n"
                                     "ShowGameMenu=0\r\nShowDebugLabel=0\r\nShowCredits=0\r\n";

struct Box {
    int32_t left, top, right, bottom;
    bool Empty() const { return left >= right || top >= bottom; }
};

Box BoxOf(TRoomElement& e) {
    return {e.GetX(), e.GetY(), e.GetX() + e.GetWidth(), e.GetY() + e.GetHeight()};
}

// The keeper in the doorway: his whole figure inside the door's width, his
// feet on the floor just before the wall.
bool InDoorway(const Box& keeper, float feetRow) {
    return keeper.left >= kDoorLeft && keeper.right <= kDoorRight && feetRow >= kWallFoot &&
           feetRow <= kWallFoot + 20;
}

// The part of both on the game screen.
Box Overlap(const Box& a, const Box& b) {
    return {std::max({a.left, b.left, 0}), std::max({a.top, b.top, 0}),
            std::min({a.right, b.right, 800}), std::min({a.bottom, b.bottom, 600})};
}

class DemoDepth : public ::testing::Test {
protected:
    TEngine engine_{testsupport::MemoryDesktopOptions()};
    testsupport::TempDir dir_;

    void SetUp() override {
        // Every copy of the demo has the same caption: its window lock lives
        // in a folder of this test's own.
        setenv("XDG_RUNTIME_DIR", dir_.File("run").c_str(), 1);
        std::filesystem::create_directories(dir_.File("run"));
        std::string error;
        ASSERT_TRUE(testsupport::CopyGameTree(DEMO_TREE, dir_.File("game"), &error)) << error;
        dir_.Write("e/Adventuredev.ini", kDevSwitches);
        platform::SetProgramPathForTests(dir_.File("game/adventure").c_str());
        platform::MapDrive('E', dir_.File("e").c_str());
        ASSERT_TRUE(GameSetUp());
        App().Show();
        RunTicks(10);
        ASSERT_NE(App().World(), nullptr);
        TRectArea screen;
        App().GetScreenRect(screen);
        left_ = screen.left;
        top_ = screen.top;
        // The pointer out of the way, in a corner where nothing stands.
        platform::InjectMouseMove(TDispDev::Global().GetWindow(), left_ + 799, top_);
    }
    void TearDown() override {
        if (!App().IsStarted()) return;
        App().Close();
        App().Shutdown();
    }

    static TRoom& Room() { return App().World()->RoomView(); }
    // Where `spot` of the room is on the screen.
    static Point3D ScreenOf(Point3D spot) {
        Room().GetCamera().Transform(spot);
        Room().GetCamera().Project(spot);
        return spot;
    }
    // Where the keeper's feet are on the screen.
    static Point3D FeetOf(TActor& keeper) { return ScreenOf(*keeper.GetPosition()); }
    static void Run(const std::string& script) {
        ASSERT_TRUE(App().World()->MainState()->RunString(script.c_str())) << script;
    }
    // Lets the room draw what changed and presents it.
    static void Settle() { RunTicks(6); }
    platform::Frame Grab() const {
        return platform::PresentedFrame(TDispDev::Global().GetWindow());
    }
    // Whether two frames agree inside `box` of the game screen.
    bool Same(const platform::Frame& a, const platform::Frame& b, const Box& box) const {
        for (int32_t y = box.top; y < box.bottom; ++y)
            for (int32_t x = box.left; x < box.right; ++x) {
                const size_t at = size_t(top_ + y) * size_t(a.width) + size_t(left_ + x);
                if (a.pixels.at(at) != b.pixels.at(at)) return false;
            }
        return true;
    }

    // Nothing moves but the keeper: the animations stopped where they are.
    static void HoldStill() {
        for (int32_t i = 0; i < Room().ElementCount(); ++i)
            if (auto* object = dynamic_cast<TAnimObject*>(Room().ElementAt(i)))
                object->SetAnimMode(TAnimObject::amStopped);
    }

    // The room's way points, and the middle and both thirds of each of its
    // way lines: a thing whose depth lies between a line's ends is passed
    // there, and the thirds see him on both sides of it.
    static std::vector<Point3D> Spots() {
        const WayGraph& graph = Room().GetWayGraph();
        std::vector<Point3D> spots;
        for (int32_t i = 0; i < graph.NodeCount(); ++i) {
            const WayNode* node = graph.GetNode(i);
            spots.push_back(node->Position());
            for (int32_t k = 0; k < node->neighbours.Count(); ++k) {
                const WayNode* other = graph.GetNode(node->neighbours[k]);
                if (node->neighbours[k] < i) continue;
                for (float t : {1.0f / 3, 0.5f, 2.0f / 3})
                    spots.push_back({node->x + (other->x - node->x) * t,
                                     node->y + (other->y - node->y) * t,
                                     node->z + (other->z - node->z) * t});
            }
        }
        return spots;
    }

    static int32_t IndexOf(const TRoomElement* element) {
        for (int32_t i = 0; i < Room().ElementCount(); ++i)
            if (Room().ElementAt(i) == element) return i;
        return -1;
    }

    // The room's elements, but for the actors (each drawn where it walks),
    // whose rectangle overlaps the keeper's.
    static std::vector<TRef<TRoomElement>> Overlapping(TActor& keeper) {
        std::vector<TRef<TRoomElement>> found;
        for (int32_t i = 0; i < Room().ElementCount(); ++i) {
            TRoomElement* e = Room().ElementAt(i);
            if (e->GetType() != TRoomElement::tyActor && !Overlap(BoxOf(keeper), BoxOf(*e)).Empty())
                found.emplace_back(e);
        }
        return found;
    }

    // The frame drawn with `element` at `position`.
    platform::Frame DrawnWith(const TRef<TRoomElement>& element, const Point3D& position) {
        if (TRoomElement* e = element.Get()) e->SetPosition(position);
        Settle();
        return Grab();
    }

    // The keeper at `spot`: every element whose rectangle overlaps his is
    // drawn before him (earlier) when it stands behind him, and after him
    // when it stands before him, in the room's order and on the screen.
    void CheckSpot(const std::string& scene, const Point3D& spot) {
        const TRef<TActor> keeper(Room().FindActor(1));
        ASSERT_NE(keeper.Get(), nullptr);
        keeper.Get()->SetPosition(spot);
        Settle();
        const platform::Frame shown = Grab();
        ASSERT_NE(keeper.Get(), nullptr);
        const Point3D feet = FeetOf(*keeper.Get());
        const bool inDoorway = InDoorway(BoxOf(*keeper.Get()), feet.y);
        for (const TRef<TRoomElement>& element : Overlapping(*keeper.Get())) {
            TRoomElement* e = element.Get();
            ASSERT_NE(e, nullptr);
            const Box box = Overlap(BoxOf(*keeper.Get()), BoxOf(*e));
            const std::string name = e->GetName().c_str();
            SCOPED_TRACE(scene + ": the keeper at (" + std::to_string(spot.x) + ", " +
                         std::to_string(spot.y) + ", " + std::to_string(spot.z) +
                         "), feet on row " + std::to_string(feet.y) + ", and " + name);
            const Stance* stance = StanceOf(Room().GetName().c_str(), name);
            if (!stance) {
                ADD_FAILURE() << "the table does not say where it stands";
                continue;
            }
            const bool before = float(stance->footRow) > feet.y;
            SCOPED_TRACE(std::string(before ? "before him, " : "behind him, ") + stance->where);
            overlapping_.insert(scene + ": " + name);
            EXPECT_EQ(IndexOf(e) > IndexOf(keeper.Get()), before);
            // The frame must be the one drawn with the element put behind
            // (or before) everything, where those two differ.
            const Point3D at = *e->GetPosition();
            const platform::Frame behindAll = DrawnWith(element, {at.x, at.y, kFarthest});
            const platform::Frame beforeAll = DrawnWith(element, {at.x, at.y, kNearest});
            DrawnWith(element, at);
            if (Same(behindAll, beforeAll, box)) continue; // no pixel of his on one of its
            seen_.insert(scene + ": " + name);
            if (inDoorway && name == "door") seen_.insert(scene + ": the door around him");
            EXPECT_TRUE(Same(shown, before ? beforeAll : behindAll, box));
        }
    }

    void CheckRoom(const std::string& scene) {
        HoldStill();
        const std::vector<Point3D> spots = Spots();
        ASSERT_GE(spots.size(), 8u);
        for (const Point3D& spot : spots)
            CheckSpot(scene, spot);
    }

    // What a right click at (x, y) of the game screen examines: the name of
    // the element the room hands to the script, or "floor".
    std::string ExaminedAt(int32_t x, int32_t y) {
        Run("Examined = nil");
        ClickAt(platform::MouseButton::Right, x, y);
        Settle();
        LuaStateScope scope(App().World()->MainState()->State());
        lua_beginblock();
        const lua_Object value = lua_getglobal("Examined");
        std::string name = lua_isstring(value) ? lua_getstring(value) : "(nothing)";
        lua_endblock();
        return name;
    }

    // A click at (x, y) of the game screen, the pointer then out of the way.
    void ClickAt(platform::MouseButton button, int32_t x, int32_t y) const {
        const HWND window = TDispDev::Global().GetWindow();
        platform::InjectMouseMove(window, left_ + x, top_ + y);
        platform::InjectMouseButton(window, button, true, left_ + x, top_ + y);
        platform::InjectMouseButton(window, button, false, left_ + x, top_ + y);
        Settle();
        platform::InjectMouseMove(window, left_ + 799, top_);
    }

    int32_t left_ = 0, top_ = 0;
    // "scene: element" of the elements found overlapping the keeper, and of
    // those where the screen showed which of the two was drawn over the other.
    std::set<std::string> overlapping_, seen_;
};

TEST_F(DemoDepth, TheKeeperIsDrawnBetweenWhatStandsBehindAndWhatStandsBeforeHim) {
    ASSERT_STREQ(Room().GetName().c_str(), "Cabin");
    CheckRoom("the cabin, its door closed");
    // Open, as the key leaves it: its last picture.
    Run("Engine.SetObjectImage(Cabin.door.obj, Engine.GetObjectImageCount(Cabin.door.obj) - 1)");
    CheckRoom("the cabin, its door open");
    // The gull walks the beach on its own; the sky holds still.
    Run("GoTo('Shore') Engine.HideActor(Gull.obj) Gull.obj = nil Sky.SetSpeed(0, 0)");
    ASSERT_STREQ(Room().GetName().c_str(), "Shore");
    CheckRoom("the shore");

    // The screen told the order wherever the keeper covers a part of a thing
    // behind him, also in the doorway; the crate only ever overlaps him where
    // neither has pixels.
    for (const char* pair :
         {"the cabin, its door closed: door", "the cabin, its door open: door",
          "the cabin, its door closed: the door around him",
          "the cabin, its door open: the door around him", "the cabin, its door closed: radio",
          "the cabin, its door closed: window", "the shore: boat", "the shore: buoy",
          "the shore: path"})
        EXPECT_EQ(seen_.count(pair), 1u) << pair;
    EXPECT_EQ(overlapping_.count("the cabin, its door closed: crate"), 1u);
}

// A click goes to what is drawn on top where it lands: to the keeper where
// his picture covers a thing behind him, through him where his picture is
// clear, and to a thing before him. Each place below is worked out from the
// pictures: a thing's rectangle in the room's picture, and the keeper's
// figure (80 x 230, his feet at its bottom middle, seen at 5 / z of that
// size: the body 40 wide from row 60 to 155 of the figure, the head above
// it, clear beside the body).
struct Click {
    const char* scene;
    Point3D keeper;
    int32_t x, y;
    const char* examined;
    const char* what;
};

const Click kClicks[] = {
    // The keeper at the floor's right end, his feet on row 470 at x 600,
    // his body x 575 to 625 from row 257 to 376; the door x 580 to 680 from
    // row 185 to 375.
    {"closed", {7, 0, 4}, 600, 300, "keeper", "his chest before the door"},
    {"closed", {7, 0, 4}, 660, 300, "door", "the door beside him"},
    {"closed", {7, 0, 4}, 645, 300, "door", "the door through his clear border"},
    {"open", {7, 0, 4}, 600, 300, "keeper", "his chest before the open door"},
    {"open", {7, 0, 4}, 660, 300, "door", "the open door beside him"},
    // In the doorway, his feet on row 380 at x 631, his figure x 607 to 654
    // from row 245, his body x 619 to 642 from row 280 to 336.
    {"closed", {9.9f, 0, 8.5f}, 630, 300, "keeper", "his chest before the closed door"},
    {"closed", {9.9f, 0, 8.5f}, 668, 276, "door", "the closed door beside him"},
    {"open", {9.9f, 0, 8.5f}, 630, 300, "keeper", "his chest in the open doorway"},
    {"open", {9.9f, 0, 8.5f}, 668, 276, "door", "the open door beside him"},
    {"open", {9.9f, 0, 8.5f}, 612, 300, "door", "the open door through his clear border"},
    // The crate, x 640 to 732 from row 436 to 500, beside his legs.
    {"closed", {7, 0, 4}, 700, 480, "crate", "the crate beside him"},
    // In the middle of the floor's front line his head (rows 195 to 250)
    // covers the window's lower frame (the window down to row 214).
    {"closed", {5, 0, 4}, 400, 205, "keeper", "his head before the window"},
    {"closed", {5, 0, 4}, 460, 150, "window", "the window above him"},
    // By the table: his body from x 275, the radio x 250 to 330, rows 254
    // to 300.
    {"closed", {4, 0, 4}, 300, 280, "keeper", "his chest before the radio"},
    {"closed", {4, 0, 4}, 260, 280, "radio", "the radio through his clear border"},
    {"closed", {3, 0, 4}, 100, 540, "bed", "the bed at the front"},
    {"closed", {3, 0, 4}, 150, 120, "lamp", "the lamp on the wall"},
    // On the shore: at the beach's west end he stands on the sign's post
    // (his body x 75 to 125 down to row 376), before the way up (the path,
    // x 20 to 180 from row 340), which takes the clicks around him.
    {"shore", {2, 0, 4}, 100, 365, "keeper", "his chest before the sign"},
    {"shore", {2, 0, 4}, 160, 375, "path", "the sign's board beside him"},
    {"shore", {2, 0, 4}, 60, 450, "path", "the beach beside his feet"},
    // At the beach's east end his body (x 675 to 725) covers the boat's hull
    // (x 600 to 760, rows 328 to 356).
    {"shore", {8, 0, 4}, 700, 340, "keeper", "his body before the boat"},
    {"shore", {8, 0, 4}, 655, 340, "boat", "the boat through his clear border"},
    {"shore", {8, 0, 4}, 620, 340, "boat", "the boat beside him"},
    // Half way there his body (x 511 to 556) covers the buoy (x 502 to 530,
    // rows 314 to 338).
    {"shore", {6.5f, 0, 4.5f}, 520, 326, "keeper", "his chest before the buoy"},
    {"shore", {6.5f, 0, 4.5f}, 505, 326, "buoy", "the buoy through his clear border"},
};

TEST_F(DemoDepth, ClicksReachWhatIsDrawnOnTop) {
    // Every right click names what it reached.
    Run("function Game.DoExamine(element) Examined = element.name end "
        "function Game.DoRoomExamine() Examined = 'floor' end");
    const char* scenes[][2] = {
        {"closed", ""},
        {"open", "Engine.SetObjectImage(Cabin.door.obj, "
                 "Engine.GetObjectImageCount(Cabin.door.obj) - 1)"},
        {"shore", "GoTo('Shore') Engine.HideActor(Gull.obj) Gull.obj = nil Sky.SetSpeed(0, 0)"},
    };
    int32_t checked = 0;
    for (const auto& scene : scenes) {
        if (*scene[1]) Run(scene[1]);
        HoldStill();
        for (const Click& click : kClicks) {
            if (std::string(click.scene) != scene[0]) continue;
            SCOPED_TRACE(std::string(click.scene) + ": " + click.what);
            const TRef<TActor> keeper(Room().FindActor(1));
            ASSERT_NE(keeper.Get(), nullptr);
            keeper.Get()->SetPosition(click.keeper);
            Settle();
            EXPECT_EQ(ExaminedAt(click.x, click.y), click.examined)
                << "at (" << click.x << ", " << click.y << ")";
            ++checked;
        }
    }
    EXPECT_EQ(checked, int32_t(std::size(kClicks)));
}

// Where a room receives the keeper, read off its picture.
enum class Place { Doorway, InTheCabin, BySign };

class DemoWays : public DemoDepth {
protected:
    static constexpr int32_t kTickLimit = 3000;

    static TActor* Keeper() { return Room().FindActor(1); }
    static TAnimObject* Door() {
        for (int32_t i = 0; i < Room().ElementCount(); ++i)
            if (Room().ElementAt(i)->GetName() == "door")
                return dynamic_cast<TAnimObject*>(Room().ElementAt(i));
        return nullptr;
    }
    static void RunUntil(const std::function<bool()>& done) {
        for (int32_t tick = 0; tick < kTickLimit && !done(); ++tick)
            RunTicks(1);
        ASSERT_TRUE(done()) << "not within " << kTickLimit << " ticks";
    }

    static void ExpectAt(Place place, TActor& keeper) {
        ExpectAt(place, BoxOf(keeper), FeetOf(keeper));
    }
    // The keeper's figure `box`, his feet at `feet` on the screen, at `place`.
    static void ExpectAt(Place place, const Box& box, const Point3D& feet) {
        SCOPED_TRACE("his feet at (" + std::to_string(feet.x) + ", " + std::to_string(feet.y) +
                     "), his figure from x " + std::to_string(box.left) + " to " +
                     std::to_string(box.right));
        switch (place) {
            case Place::Doorway: EXPECT_TRUE(InDoorway(box, feet.y)); break;
            // Well before the back wall, away from the door.
            case Place::InTheCabin: EXPECT_GE(feet.y, kWallFoot + 25); break;
            // On the beach beside the sign, his figure clear of its board.
            case Place::BySign:
                EXPECT_GE(box.left, kSignBoardRight);
                EXPECT_LE(feet.x, kSignBoardRight + 150);
                EXPECT_NEAR(feet.y, kSignPostFoot, 30);
                break;
        }
    }

    // The keeper has just come into `room` at `place`. In the cabin the door
    // closes behind one who comes in by it, and stays shut otherwise.
    static void ExpectArrived(const char* room, Place place) {
        ASSERT_STREQ(Room().GetName().c_str(), room);
        ASSERT_NE(Keeper(), nullptr);
        ExpectAt(place, *Keeper());
        if (std::string(room) != "Cabin") return;
        TAnimObject* door = Door();
        ASSERT_NE(door, nullptr);
        if (place == Place::Doorway) {
            EXPECT_EQ(door->GetEntry()->frame, door->GetImageCount() - 1);
            EXPECT_EQ(door->GetAnimMode(), TAnimObject::amOnceBack);
            RunUntil([] { return Door() && Door()->GetAnimMode() == TAnimObject::amStopped; });
            door = Door();
            ASSERT_NE(door, nullptr);
        }
        EXPECT_EQ(door->GetEntry()->frame, 0);
        EXPECT_EQ(door->GetAnimMode(), TAnimObject::amStopped);
    }

    // Runs `script`, which sends the keeper out of the room on show, and
    // checks that he walked there and took his last step in it at `place`.
    static void ExpectLeavesFrom(Place place, const std::string& script) {
        const std::string room = Room().GetName().c_str();
        Run(script);
        Box box{};
        Point3D feet{};
        int32_t steps = 0;
        RunUntil([&] {
            if (Room().GetName() != room.c_str()) return true;
            if (TActor* keeper = Keeper()) {
                box = BoxOf(*keeper);
                feet = FeetOf(*keeper);
                ++steps;
            }
            return false;
        });
        ASSERT_GT(steps, 0) << "he left the " << room << " at once, without a step";
        SCOPED_TRACE("his last step in the " + room);
        ExpectAt(place, box, feet);
    }
};

TEST_F(DemoWays, TheKeeperLeavesByTheDoorwayAndComesInWhereHisWayEnds) {
    {
        SCOPED_TRACE("a new game");
        ExpectArrived("Cabin", Place::InTheCabin);
    }
    {
        SCOPED_TRACE("the key opens the door, and he steps into its doorway");
        Run("Story.keyTaken = 1 Cabin.UnlockDoor(Cabin.door, Items.key)");
        RunUntil([] { return Keeper() && Keeper()->GetWalker(); });
        RunUntil([] { return Keeper() && !Keeper()->GetWalker(); });
        ExpectAt(Place::Doorway, *Keeper());
    }
    {
        SCOPED_TRACE("from the floor's first way point out through the open door");
        Keeper()->SetPosition(Room().GetWayGraph().GetNode(0)->Position());
        ExpectLeavesFrom(Place::Doorway, "Game.DoAction(Cabin.door)");
        ExpectArrived("Shore", Place::BySign);
    }
    {
        SCOPED_TRACE("from the beach's east end up the path: he walks to the sign first");
        Keeper()->SetPosition({8, 0, 4});
        ExpectLeavesFrom(Place::BySign, "Game.DoAction(Shore.path)");
        ExpectArrived("Cabin", Place::Doorway);
    }
    const std::string inCabin = dir_.File("cabin.sav"), onShore = dir_.File("shore.sav");
    ASSERT_EQ(App().SaveGame(inCabin.c_str()), 1);
    {
        SCOPED_TRACE("out through the door shut behind him: it opens again");
        ExpectLeavesFrom(Place::Doorway, "Game.DoAction(Cabin.door)");
        ExpectArrived("Shore", Place::BySign);
    }
    ASSERT_EQ(App().SaveGame(onShore.c_str()), 1);
    {
        SCOPED_TRACE("by the map to the cabin");
        Run("Game.DoMapAction(Places.cabin)");
        ExpectArrived("Cabin", Place::Doorway);
    }
    {
        SCOPED_TRACE("by the map to the shore");
        Run("Game.DoMapAction(Places.shore)");
        ExpectArrived("Shore", Place::BySign);
    }
    {
        SCOPED_TRACE("a game saved in the cabin, loaded");
        ASSERT_EQ(App().LoadGame(inCabin.c_str()), 1);
        ExpectArrived("Cabin", Place::InTheCabin);
    }
    {
        SCOPED_TRACE("a game saved on the shore, loaded");
        ASSERT_EQ(App().LoadGame(onShore.c_str()), 1);
        ExpectArrived("Shore", Place::BySign);
    }
}

// On his way out of either room the keeper still takes orders: a click on
// the floor sends him there instead and he stays, and the way out clicked
// again takes him out as before.
struct WalkOut {
    const char* scene;
    const char* setUp;
    Point3D start;
    const char* out;
    Point3D instead;
    Place leavesAt;
};

const WalkOut kWalksOut[] = {
    {"the cabin, its door open, from the floor's left end",
     "Story.doorOpen = 1 "
     "Engine.SetObjectImage(Cabin.door.obj, Engine.GetObjectImageCount(Cabin.door.obj) - 1)",
     {3, 0, 4},
     "Game.DoAction(Cabin.door)",
     {5, 0, 5},
     Place::Doorway},
    // Without the gull, which walks that beach.
    {"the shore, from the beach's east end",
     "GoTo('Shore') Engine.HideActor(Gull.obj) Gull.obj = nil",
     {8, 0, 4},
     "Game.DoAction(Shore.path)",
     {5, 0, 5},
     Place::BySign},
};

TEST_F(DemoWays, AClickOnTheFloorOnHisWayOutKeepsHimInTheRoom) {
    for (const WalkOut& walk : kWalksOut) {
        SCOPED_TRACE(walk.scene);
        Run(walk.setUp);
        const std::string room = Room().GetName().c_str();
        ASSERT_NE(Keeper(), nullptr);
        Keeper()->SetPosition(walk.start);
        Run(walk.out);
        RunTicks(5);
        ASSERT_NE(Keeper(), nullptr);
        ASSERT_NE(Keeper()->GetWalker(), nullptr) << "he is not on his way out";
        const Point3D there = ScreenOf(walk.instead);
        ClickAt(platform::MouseButton::Left, int32_t(there.x), int32_t(there.y));
        RunUntil([] { return !Keeper() || !Keeper()->GetWalker(); });
        RunTicks(20);
        ASSERT_STREQ(Room().GetName().c_str(), room.c_str());
        ASSERT_NE(Keeper(), nullptr);
        const Point3D feet = FeetOf(*Keeper());
        EXPECT_NEAR(feet.x, there.x, 1);
        EXPECT_NEAR(feet.y, there.y, 1);
        ExpectLeavesFrom(walk.leavesAt, walk.out);
    }
}

} // namespace
