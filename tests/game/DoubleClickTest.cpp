// Double clicks on the game's screens as a player makes them: two clicks at
// one spot 100 ms apart, which the window pairs. On the menu's buttons, on
// the buttons of its pages, on the task bar, the map and the inventory: a
// click that opens or closes a page hands the second press to whatever lies
// under the pointer then, as a single press, and nothing is loaded or saved
// that the player did not choose.
#include "GameTestFixture.h"

#include "screens/FileDialog.h"
#include "screens/GameMenu.h"
#include "screens/OptionsPage.h"
#include "screens/QuitPage.h"
#include "screens/TInventoryView.h"
#include "screens/TQuestionBox.h"
#include "MenuClicks.h"

#include "media/devices/TDispDev.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gametest {
namespace {

namespace mc = menuclicks;

// The fixture's story, counting the script events in Seen by name.
std::string Story() {
    return tools::FullMainScript() + R"(
Seen = {}
function Report(name) Seen[name] = (Seen[name] or 0) + 1 end
function Game.DoMapAction(v) Report("DoMapAction") end
Value = 1
function SaveTheGame() SaveGame.WriteNumber(Value) end
function LoadGame() Value = SaveGame.ReadNumber() end
)";
}

class DoubleClickTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fixture.mainScript = Story();
        fixture.mainTexts = {{"GAME_NEW_WARNING", "Start a new game?"}};
    }
    // The game with a.sav saved (Value 9) and Value 4 playing; the question
    // boxes wait for the player's clicks.
    void StartWithASave() {
        Start();
        App().SetScriptedInput(true);
        ASSERT_TRUE(Run("Value = 9"));
        App().OpenMenu();
        mc::Play({mc::kSave, mc::kNameField, "a.sav", mc::kDialogOk});
        ASSERT_EQ(Saves().count("a.sav"), 1u);
    }

    // The pages open over the game, front to back: "question", "quit",
    // "file", "options" and "menu", each followed by a blank.
    static std::string Pages() {
        std::string pages;
        App().WalkChildren(true, [&](TComp* child) {
            auto* control = dynamic_cast<TControl*>(child);
            if (!control || !control->IsVisible()) return false;
            if (dynamic_cast<TQuestionBox*>(child)) pages += "question ";
            if (dynamic_cast<QuitPage*>(child)) pages += "quit ";
            if (dynamic_cast<FileDialog*>(child)) pages += "file ";
            if (dynamic_cast<OptionsPage*>(child)) pages += "options ";
            if (dynamic_cast<GameMenu*>(child)) pages += "menu ";
            return false;
        });
        return pages;
    }
    // A step that notes the pages open then and closes the front one as a
    // player would (No, Cancel, back to the menu); with the menu alone, or
    // nothing, open it does nothing.
    mc::Step NoteAndCloseThePage(std::vector<std::string>& noted) {
        return mc::Step::Look([this, &noted] {
            const std::string pages = Pages();
            noted.push_back(pages);
            const auto front = [&](const char* page) { return pages.rfind(page, 0) == 0; };
            if (front("question"))
                Click(no_);
            else if (front("quit"))
                Click(mc::kQuitNo);
            else if (front("file"))
                Click(mc::kDialogCancel);
            else if (front("options"))
                Click(mc::kBackToMenu);
        });
    }
    // A click of `button` at a point of the game screen, from the player's
    // timer.
    static void Click(mc::Point at, platform::MouseButton button = platform::MouseButton::Left) {
        TRectArea screen;
        App().GetScreenRect(screen);
        const HWND window = TDispDev::Global().GetWindow();
        const int x = screen.left + at.x, y = screen.top + at.y;
        platform::InjectMouseMove(window, x, y);
        platform::InjectMouseButton(window, button, true, x, y);
        platform::InjectMouseButton(window, button, false, x, y);
    }
    static mc::Step MoveTo(mc::Point at) {
        return mc::Step::Look([at] {
            TRectArea screen;
            App().GetScreenRect(screen);
            platform::InjectMouseMove(TDispDev::Global().GetWindow(), screen.left + at.x,
                                      screen.top + at.y);
        });
    }
    // How often the script heard `event` since the last look; then none.
    static int Heard(const std::string& event) {
        platform::ClearMessageBoxLog();
        if (!Run("Error('heard ' .. (Seen." + event + " or 0)) Seen." + event + " = nil"))
            return -1;
        const std::vector<std::string> boxes = Boxes("heard ");
        platform::ClearMessageBoxLog();
        return boxes.empty() ? -1 : std::stoi(boxes.back().substr(6));
    }
    static int Value() {
        platform::ClearMessageBoxLog();
        if (!Run("Error('value ' .. Value)")) return -1;
        const std::vector<std::string> boxes = Boxes("value ");
        platform::ClearMessageBoxLog();
        return boxes.empty() ? -1 : std::stoi(boxes.back().substr(6));
    }
    // The save folder's files and their bytes.
    std::map<std::string, std::vector<unsigned char>> Saves() const {
        std::map<std::string, std::vector<unsigned char>> saves;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("data/saves")))
            saves[entry.path().filename().string()] =
                testsupport::TempDir::Read(entry.path().string());
        return saves;
    }

    mc::Point no_{0, 0};
};

// Every button of the menu's main page and of its pages, double clicked. The
// first press acts; the second is a single press on what lies under the
// pointer then: on the page the first opened (the options page's way back
// to the menu lies under OPTIONS, the file list under LOAD and SAVE), on the
// menu under a page the first closed, or in the room once the menu is gone
// (the keeper walks there). A game is saved only under a name the player
// typed or chose and confirmed, loaded only when he chose it, and a new one
// begins only on his Yes.
TEST_F(DoubleClickTest, EachPressOfAMenuDoubleClickActsOnceWhereItLands) {
    StartWithASave();
    no_ = mc::QuestionButton("Start a new game?", false);
    const mc::Point yes = mc::QuestionButton("Start a new game?", true);
    const struct {
        const char* name;
        std::vector<mc::Step> before; // from the menu's main page
        mc::Point at;                 // the point double clicked
        const char* pages;            // open once both presses are taken
        int roomClicks;               // the second press's, in the room
        const char* done;             // "load", "new" or the name saved under
    } cases[] = {
        {"NEW", {}, mc::kNew, "question menu ", 0, nullptr},
        {"LOAD", {}, mc::kLoad, "file ", 0, nullptr},
        {"SAVE", {}, mc::kSave, "file ", 0, nullptr},
        {"EXIT", {}, mc::kExit, "quit menu ", 0, nullptr},
        {"OPTIONS", {}, mc::kOptions, "menu ", 0, nullptr},
        {"BACK", {}, mc::kBack, "", 1, nullptr},
        // The overwrite question waits, unanswered by the second press.
        {"save, OK", {mc::kSave, mc::kFirstFile}, mc::kDialogOk, "question menu ", 0, nullptr},
        {"load, Cancel", {mc::kLoad}, mc::kDialogCancel, "menu ", 0, nullptr},
        {"save, the name field",
         {mc::kSave, mc::kNameField, "b.sav"},
         mc::kNameField,
         "file ",
         0,
         nullptr},
        {"quit, No", {mc::kExit}, mc::kQuitNo, "menu ", 0, nullptr},
        {"new game, No", {mc::kNew}, no_, "menu ", 0, nullptr},
        {"options, back to the game", {mc::kOptions}, mc::kBackToGame, "", 1, nullptr},
        // The second press on OPTIONS.
        {"options, back to the menu", {mc::kOptions}, mc::kBackToMenu, "options ", 0, nullptr},
        // Both presses on the list: a double click on a file chooses it.
        {"load, the list", {mc::kLoad}, mc::kFirstFile, "", 0, "load"},
        {"load, OK", {mc::kLoad, mc::kFirstFile}, mc::kDialogOk, "", 1, "load"},
        {"save, OK under a typed name",
         {mc::kSave, mc::kNameField, "z.sav"},
         mc::kDialogOk,
         "",
         1,
         "z.sav"},
        {"new game, Yes", {mc::kNew}, yes, "", 1, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run("Value = 4"));
        if (App().MenuCount() == 0) App().OpenMenu();
        Heard("DoRoomAction");
        GameWorld* playing = App().World();
        const auto saves = Saves();
        std::vector<std::string> noted;
        std::vector<mc::Step> steps = c.before;
        steps.insert(steps.end(), {c.at, c.at});
        for (int i = 0; i < 3; ++i)
            steps.push_back(NoteAndCloseThePage(noted));
        mc::Play(steps);
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        ASSERT_FALSE(noted.empty());
        EXPECT_EQ(noted.front(), c.pages);
        EXPECT_EQ(Heard("DoRoomAction"), c.roomClicks);
        const std::string done = c.done ? c.done : "";
        const bool loaded = done == "load", begun = done == "new";
        auto expected = saves;
        if (!done.empty() && !loaded && !begun) {
            EXPECT_EQ(saves.count(done), 0u);
            EXPECT_EQ(Saves().count(done), 1u) << "saved";
            expected[done] = Saves()[done];
        }
        EXPECT_EQ(Saves(), expected) << "nothing else saved";
        EXPECT_EQ(Value(), loaded ? 9 : begun ? 1 : 4) << "loaded or begun only when chosen";
        EXPECT_EQ(App().World() == playing, !loaded && !begun);
        EXPECT_EQ(App().MenuCount(), c.pages == std::string() ? 0 : 1);
    }
    Stop();
}

// The screens of the world double clicked: the task bar's way to the menu,
// the map's back button, a place on it and the right button on it, an item
// of the inventory and a point outside the inventory. Each first press acts
// once; where it has closed what it lay on, the second is a single press in
// the room (a walk, or with the right button a look).
TEST_F(DoubleClickTest, EachPressOfADoubleClickOnTheWorldsScreensActsOnce) {
    Start();
    GameWorld& world = *App().World();
    const mc::Point menuButton{60, 550}; // of the task bar's left panel
    // Places of the map (at 60, 10) and of the inventory window (at 80, 120).
    const mc::Point mapBack{635, 544}, hall{265, 195}, slot0{370, 160};
    enum class Open { Nothing, Map, Inventory };
    const struct {
        const char* name;
        Open open;
        mc::Point at;              // the point double clicked
        bool right;                // with the right button
        const char* heard;         // the script event the first press asks for, if any
        int roomClicks, roomLooks; // the second press's, in the room
        const char* shows;         // what is up after both presses
    } cases[] = {
        {"the task bar's menu button", Open::Nothing, menuButton, false, nullptr, 0, 0, "menu "},
        {"the map's back button", Open::Map, mapBack, false, nullptr, 1, 0, ""},
        {"a place on the map", Open::Map, hall, false, "DoMapAction", 1, 0, ""},
        {"the right button on the map", Open::Map, {400, 300}, true, nullptr, 0, 1, ""},
        // The item's slot goes with it: the second press lands on the window.
        {"an item of the inventory", Open::Inventory, slot0, false, "DoItemAction", 0, 0,
         "inventory held "},
        {"outside the inventory", Open::Inventory, {40, 40}, false, nullptr, 1, 0, ""},
    };
    const auto shows = [&world] {
        return std::string(App().MenuCount() ? "menu " : "") +
               (world.Map().IsVisible() ? "map " : "") +
               (world.InventoryView().IsVisible() ? "inventory " : "") +
               (world.HeldRecord() ? "held " : "");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mc::Play({MoveTo({400, 300})});
        for (const char* event : {"DoRoomAction", "DoRoomExamine", "DoMapAction", "DoItemAction"})
            Heard(event);
        std::vector<mc::Step> steps;
        if (c.open == Open::Map) world.DoShow();
        if (c.open == Open::Inventory) world.ShowInventory();
        // The task bar's panel comes up from its strip below it.
        if (c.open == Open::Nothing) steps.push_back(MoveTo({30, 595}));
        const auto button = c.right ? platform::MouseButton::Right : platform::MouseButton::Left;
        for (int press = 0; press < 2; ++press)
            steps.push_back(mc::Step::Look([&c, button] { Click(c.at, button); }));
        mc::Play(steps);
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        if (c.heard) {
            EXPECT_EQ(Heard(c.heard), 1);
        }
        EXPECT_EQ(Heard("DoRoomAction"), c.roomClicks);
        EXPECT_EQ(Heard("DoRoomExamine"), c.roomLooks);
        EXPECT_EQ(shows(), c.shows);
        if (App().MenuCount()) App().CloseMenu();
        world.DropHeldItem();
        world.HideInventory();
    }
    Stop();
}

} // namespace
} // namespace gametest
