// The game menu's main page and the quit question: the buttons' pictures
// and enabled states by whether a game runs, a new game asked for over a
// running one, Exit through the application's quit question, Back.
#include "GameTestFixture.h"

#include "screens/FileDialog.h"
#include "screens/GameMenu.h"
#include "screens/MenuPage.h"
#include "MenuClicks.h"
#include "screens/QuitPage.h"

#include "GameServices.h"
#include "PlayedValues.h"
#include "SaveFileWriter.h"
#include "WavWriter.h"
#include "TRoom.h"
#include "TRoomSound.h"

#include "platform/Sound.h"

#include <filesystem>
#include <set>

namespace gametest {
namespace {

namespace mc = menuclicks;

class GameMenuTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fixture.mainTexts = {{"GAME_NEW_WARNING", "Start a new game?"}};
    }
    void TearDown() override {
        platform::SetMessageBoxPolicy(platform::BoxPolicy::FirstButton);
        platform::WhileMessageBoxShown(nullptr);
        GameTest::TearDown();
    }
    // The game from its start menu, with sound, its index naming the room
    // sound as the menu's theme or no theme.
    void StartInTheMenu(bool theme) {
        WriteDevOptions("[DEBUG]\r\nShowGameMenu=1\r\n");
        fixture.sound = true;
        WriteGame();
        if (theme) {
            const std::vector<unsigned char> bytes =
                testsupport::TempDir::Read(dir.File("resource.ini"));
            std::string index(bytes.begin(), bytes.end());
            const std::string drip = "wavDrip=sounds\\drip.wav\r\n";
            const size_t at = index.find(drip);
            ASSERT_NE(at, std::string::npos);
            index.insert(at + drip.size(), "musMenu=sounds\\drip.wav\r\n");
            dir.Write("resource.ini", index);
        }
        Statics().noteHook = &RecordNote;
        ASSERT_TRUE(GameSetUp());
        App().Show();
        RunTicks(1);
    }
    static TSound& Theme() { return App().MenuMusic(); }
};

// The start menu's theme loops while the menu shows without a game, at the
// music option's volume, which the options page moves; it stops when a game begins, the menu over a
// game leaves it off, and the menu of no game plays it again. A game whose index names no theme has
// a silent menu.
TEST_F(GameMenuTest, TheStartMenusThemePlaysUntilAGameBegins) {
    fixture.options = "MusicVolume=80\r\n";
    StartInTheMenu(true);
    ASSERT_EQ(App().World(), nullptr);
    EXPECT_TRUE(Theme().IsPlaying());
    EXPECT_EQ(Theme().Audio().GetVolume(), uint32_t(Game().MusicVolume()));
    RunTicks(100);
    EXPECT_TRUE(Theme().IsPlaying());
    // The music slider of the options page reaches it at once.
    mc::Play({mc::kOptions, mc::kMusicDown, mc::kBackToMenu});
    EXPECT_EQ(Theme().Audio().GetVolume(), 79u);

    ASSERT_EQ(App().NewGame(), 1);
    EXPECT_FALSE(Theme().IsStarted());
    EXPECT_FALSE(Theme().IsPlaying());
    App().OpenMenu();
    EXPECT_FALSE(Theme().IsStarted());
    App().CloseMenu();

    App().DestroyWorld();
    App().OpenMenu();
    EXPECT_TRUE(Theme().IsPlaying());
    Stop();
}

TEST_F(GameMenuTest, WithoutAThemeTheStartMenuIsSilent) {
    StartInTheMenu(false);
    ASSERT_EQ(App().World(), nullptr);
    EXPECT_FALSE(Theme().IsStarted());
    Stop();
}

TEST_F(GameMenuTest, WithoutAGameSaveAndBackShowTheirDisabledPictures) {
    Start();
    App().DestroyWorld();
    App().OpenMenu();
    GameMenu& menu = App().Menu();
    ASSERT_TRUE(menu.Built());
    EXPECT_TRUE(menu.IsVisible());
    for (auto [button, disabled] : {std::pair{&menu.SaveButton(), "picMenuBtnSave1c"},
                                    std::pair{&menu.BackButton(), "picMenuBtnGoBack1c"}}) {
        SCOPED_TRACE(disabled);
        EXPECT_FALSE(button->IsEnabled());
        EXPECT_EQ(button->GetStyleRecords().GetRecord(3).source, MenuPicture(disabled));
        EXPECT_NE(MenuPicture(disabled), nullptr);
    }
    EXPECT_TRUE(menu.NewButton().IsEnabled());
    EXPECT_EQ(menu.NewButton().GetStyleRecords().GetRecord(4).source,
              MenuPicture("picMenuBtnNew1b"));
    EXPECT_EQ(menu.NewButton().GetX(), 175);

    // Opened again over a game, the page is laid out anew: both work.
    App().CloseMenu();
    EXPECT_FALSE(menu.Built());
    ASSERT_EQ(App().NewGame(), 1);
    App().OpenMenu();
    EXPECT_TRUE(menu.SaveButton().IsEnabled());
    EXPECT_TRUE(menu.BackButton().IsEnabled());
    Stop();
}

// New over a running game asks first: no keeps the game behind the open
// menu, yes starts a new one and closes the menu. Without a game nothing is
// asked.
TEST_F(GameMenuTest, NewAsksBeforeItReplacesARunningGame) {
    Start();
    App().OpenMenu();
    GameWorld* running = App().World();
    GameMenu& menu = App().Menu();
    platform::ScriptMessageBoxAnswers({IDNO, IDYES});
    platform::ClearMessageBoxLog();
    menu.OnNewClick(nullptr, nullptr);
    EXPECT_EQ(App().World(), running);
    EXPECT_EQ(App().MenuCount(), 1);
    EXPECT_TRUE(menu.Built());
    EXPECT_TRUE(menu.SaveButton().IsEnabled());
    EXPECT_EQ(Boxes("Start a new game?").size(), 1u);

    menu.OnNewClick(nullptr, nullptr);
    EXPECT_NE(App().World(), running);
    EXPECT_EQ(App().MenuCount(), 0);
    EXPECT_FALSE(menu.Built());

    App().DestroyWorld();
    App().OpenMenu();
    platform::ClearMessageBoxLog();
    menu.OnNewClick(nullptr, nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(App().World(), nullptr);
    Stop();
}

// A main script that stops half way begins no game: its error is said once
// and the menu stays as it was, without a half-built scene behind it, its
// theme playing again.
TEST_F(GameMenuTest, NewWithABrokenMainScriptStaysInTheMenu) {
    fixture.mainScript = tools::DefaultMainScript() + "Game = {}\nbroken(\n";
    StartInTheMenu(true);
    ASSERT_EQ(App().World(), nullptr);
    GameMenu& menu = App().Menu();
    platform::ClearMessageBoxLog();
    menu.OnNewClick(nullptr, nullptr);
    EXPECT_EQ(App().World(), nullptr);
    EXPECT_TRUE(menu.Built());
    EXPECT_TRUE(menu.IsVisible());
    EXPECT_EQ(App().MenuCount(), 1);
    EXPECT_FALSE(menu.SaveButton().IsEnabled());
    EXPECT_TRUE(Theme().IsPlaying()) << "the theme comes back";
    RunTicks(5);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].find("define no table"), std::string::npos) << boxes[0];
    Stop();
}

// Exit never quits at once: it asks the application's quit question, and
// no goes back to the menu as it was. Back closes the menu on the game.
TEST_F(GameMenuTest, ExitAsksTheQuitQuestionAndBackReturnsToTheGame) {
    Start();
    App().OpenMenu();
    GameWorld* running = App().World();
    GameMenu& menu = App().Menu();
    platform::ScriptMessageBoxAnswers({IDNO});
    platform::ClearMessageBoxLog();
    menu.OnExitClick(nullptr, nullptr);
    EXPECT_TRUE(App().IsEnabled());
    RunTicks(2);
    EXPECT_EQ(Boxes("QuitPage").size(), 1u) << "the close request asked";
    EXPECT_TRUE(App().IsEnabled());
    EXPECT_EQ(App().World(), running);
    EXPECT_EQ(App().MenuFlag(), 1) << "the question gives the menu flag back";
    EXPECT_TRUE(menu.Built());

    menu.OnBackClick(nullptr, nullptr);
    EXPECT_EQ(App().MenuCount(), 0);
    EXPECT_EQ(App().MenuFlag(), 0);
    EXPECT_FALSE(menu.IsVisible());
    EXPECT_TRUE(running->IsVisible());
    Stop();
}

// By the player's clicks, the question waiting for him: New over a running
// game answered No keeps it behind the open menu (its sounds silent); Back
// returns to it with the room's sounds at the SoundVolume option.
TEST_F(GameMenuTest, NewAnsweredNoThenBackRestoresTheSounds) {
    fixture.options = "Hints=Yes\r\nSoundVolume=70\r\n";
    Start();
    App().SetScriptedInput(true);
    ASSERT_TRUE(Run("Engine.PlaySound('wavDrip', 1)"));
    GameWorld* running = App().World();
    TRoom& room = running->RoomView();
    ASSERT_EQ(room.PlayingSoundCount(), 1);
    const auto volume = [&room] { return room.PlayingSoundAt(0)->Sound().Audio().GetVolume(); };
    App().OpenMenu();
    EXPECT_EQ(volume(), 0u);
    mc::Play({mc::kNew, mc::QuestionButton("Start a new game?", false)});
    EXPECT_EQ(App().World(), running);
    EXPECT_EQ(App().MenuCount(), 1);
    EXPECT_TRUE(App().Menu().IsVisible());
    EXPECT_TRUE(App().Menu().SaveButton().IsEnabled());
    EXPECT_EQ(volume(), 0u);

    mc::Play({mc::kBack});
    EXPECT_EQ(App().MenuCount(), 0);
    EXPECT_TRUE(running->IsVisible());
    EXPECT_EQ(volume(), 70u);
    Stop();
}

// New in a copy of the game without its main script says so in a box. The
// player goes on pressing Enter and Escape and clicks Load beside the box
// while it is up: none of it acts once it closes (no second box, no load
// page), and the menu takes his next click.
TEST_F(GameMenuTest, KeysAndClicksWhileABoxIsUpDoNothingAfterIt) {
    StartInTheMenu(false);
    std::filesystem::remove(dir.File("data/int/all/scripts/main.scr"));
    App().SetScriptedInput(true);
    platform::ClearMessageBoxLog();
    TRectArea screen;
    App().GetScreenRect(screen);
    const HWND window = TDispDev::Global().GetWindow();
    int shown = 0;
    platform::WhileMessageBoxShown([&] {
        if (++shown > 1) return;
        for (platform::KeyCode key :
             {platform::KeyCode::Return, platform::KeyCode::Escape, platform::KeyCode::Return}) {
            platform::InjectKey(key, true);
            platform::InjectKey(key, false);
        }
        const int x = screen.left + mc::kLoad.x, y = screen.top + mc::kLoad.y;
        platform::InjectMouseMove(window, x, y);
        platform::InjectMouseButton(window, platform::MouseButton::Left, true, x, y);
        platform::InjectMouseButton(window, platform::MouseButton::Left, false, x, y);
    });
    bool menuShown = false, pageOpen = true;
    // Cancel closes a load page that opened, or lands beside the menu's buttons.
    mc::Play({mc::kNew, mc::Step::Look([&] {
                  menuShown = App().Menu().IsVisible();
                  pageOpen = false;
                  App().WalkChildren(true, [&](TComp* child) {
                      auto* page = dynamic_cast<FileDialog*>(child);
                      pageOpen = pageOpen || (page && page->IsVisible());
                      return false;
                  });
              }),
              mc::kDialogCancel});
    EXPECT_EQ(Boxes("Missing Scriptfile: ").size(), 1u);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(menuShown);
    EXPECT_FALSE(pageOpen);
    EXPECT_EQ(App().World(), nullptr);
    EXPECT_EQ(App().MenuCount(), 1);
    // The next click acts: New again, and its box.
    mc::Play({mc::kNew});
    EXPECT_EQ(Boxes("Missing Scriptfile: ").size(), 2u);
    Stop();
}

// The quit page: its picture buttons at their places, 6 for yes, 7 for no.
TEST_F(GameMenuTest, TheQuitPageAnswersSixOrSeven) {
    Start();
    QuitPage page;
    page.Build(&App());
    EXPECT_EQ(page.YesButton().GetX(), 310);
    EXPECT_EQ(page.NoButton().GetX(), 430);
    page.OnNoClick(nullptr, nullptr);
    EXPECT_EQ(page.GetModalResult(), 7);
    page.OnYesClick(nullptr, nullptr);
    EXPECT_EQ(page.GetModalResult(), 6);
    page.Close();
    Stop();
}

// The demo's art on the quit page: at their places, Yes and No lie side by
// side without overlapping, both on the question's picture.
TEST(GameMenuArt, TheDemosQuitButtonsLieApartOnTheQuestion) {
    const std::filesystem::path menu =
        std::filesystem::path(DEMO_TREE) / "data" / "int" / "all" / "pictures" / "menu";
    const auto width = [&menu](const std::string& name) {
        const auto bytes = testsupport::TempDir::Read((menu / name).string());
        EXPECT_GE(bytes.size(), 26u) << name;
        if (bytes.size() < 26) return 0;
        return int(bytes[18] | bytes[19] << 8 | bytes[20] << 16 | uint32_t(bytes[21]) << 24);
    };
    constexpr int kQuestionX = 200, kYesX = 310, kNoX = 430;
    const int question = width("questexit.bmp");
    for (const char* state : {"a", "b"}) {
        SCOPED_TRACE(state);
        const int yes = width(std::string("btnyes1") + state + ".bmp");
        const int no = width(std::string("btnno1") + state + ".bmp");
        EXPECT_GT(yes, 0);
        EXPECT_LE(kYesX + yes, kNoX) << "Yes reaches under No";
        EXPECT_LE(kNoX + no, kQuestionX + question) << "No leaves the question";
    }
}

// The start menu's theme against the game's other music, each wave one
// constant value: what the mixer plays shows which of them sound, and a
// value that is neither's alone shows two sounding at once.
class MenuThemeTest : public GameMenuTest {
protected:
    void StartWithMusic(const std::string& devOptions) {
        WriteDevOptions(devOptions);
        fixture.sound = true;
        tools::AddDefaultCredits(fixture);
        fixture.settings[0].second.insert(std::string("[Global]\r\n").size(), "Wave=musEnd\r\n");
        WriteGame();
        const auto wave = [](int16_t value, int seconds) {
            return tools::PcmWav16(1, 11025, std::vector<int16_t>(11025 * seconds, value));
        };
        dir.Write("data/sounds/theme.wav", wave(2000, 1));
        dir.Write("data/sounds/room.wav", wave(-3000, 1));
        dir.Write("data/sounds/end.wav", wave(-5000, 8)); // the credits' music plays once
        const std::vector<unsigned char> bytes =
            testsupport::TempDir::Read(dir.File("resource.ini"));
        std::string index(bytes.begin(), bytes.end());
        const std::string waves = "[Waves]\r\n";
        const size_t at = index.find(waves);
        ASSERT_NE(at, std::string::npos);
        index.insert(at + waves.size(), "musMenu=sounds\\theme.wav\r\nmusRoom=sounds\\room.wav\r\n"
                                        "musEnd=sounds\\end.wav\r\n");
        dir.Write("resource.ini", index);
        platform::SetSoundRecording(true);
        Statics().noteHook = &RecordNote;
        ASSERT_TRUE(GameSetUp());
        App().Show();
        RunTicks(1);
    }
    static size_t Seconds(double s) {
        return size_t(s * double(platform::GetSoundRecording().format.nAvgBytesPerSec)) &
               ~size_t(3);
    }
};

// The quit question answered Yes from the start menu: the credits play
// their own music alone, the theme gone before they begin.
TEST_F(MenuThemeTest, TheCreditsPlayWithoutTheTheme) {
    StartWithMusic("[DEBUG]\r\nShowGameMenu=1\r\nShowCredits=1\r\n");
    ASSERT_TRUE(Theme().IsPlaying());
    const size_t start = testsupport::RecordedBytes();
    RunTicks(20);
    const std::set<int16_t> theme = testsupport::ValuesPlayedSince(start + Seconds(0.5));
    ASSERT_EQ(theme.size(), 1u);
    ASSERT_GT(*theme.begin(), 0);
    const size_t quit = testsupport::RecordedBytes();
    mc::Play({mc::kExit}); // the quit question answered Yes by the box policy
    EXPECT_FALSE(App().IsEnabled()) << "the program ends after the credits";
    EXPECT_FALSE(Theme().IsStarted());
    // From the credits' first second on: their music, nothing mixed into it.
    const size_t bytes = testsupport::RecordedBytes() - quit;
    ASSERT_GT(bytes, Seconds(4));
    const std::set<int16_t> credits = testsupport::ValuesPlayedSince(quit + Seconds(2.5));
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_LT(*credits.begin(), 0);
    Stop();
}

// A load from the start menu that the scripts refuse after the loaded room
// began its music: the menu's theme plays again, and alone.
TEST_F(MenuThemeTest, AFailedLoadLeavesOnlyTheTheme) {
    fixture.mainScript = tools::DefaultMainScript() + R"(
function SaveTheGame() SaveGame.WriteNumber(1) end
function LoadGame()
    SaveGame.ReadNumber()
    Engine.EnterRoom("Hall", "musRoom")
    error("refused")
end
)";
    fixture.mainTexts = {{"GAME_LOAD_FAILED", "Load failed"}};
    StartWithMusic("[DEBUG]\r\nShowGameMenu=1\r\n");
    ASSERT_EQ(App().World(), nullptr);
    testsupport::SaveFileWriter file;
    file.Version().DialogCount(1).Dialog("chat", 0, {{1, {0, 1, 0}}, {0, {2}}, {0, {0}}});
    file.Inventory({}).Number(1).Flag(0);
    platform::ClearMessageBoxLog();
    EXPECT_EQ(App().LoadGame(dir.Write("game.sav", file.Text()).c_str()), 0);
    EXPECT_EQ(Boxes("Load failed").size(), 1u);
    EXPECT_EQ(App().World(), nullptr);
    EXPECT_TRUE(Theme().IsPlaying());
    const size_t after = testsupport::RecordedBytes();
    RunTicks(60);
    const std::set<int16_t> heard = testsupport::ValuesPlayedSince(after + Seconds(1.5));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_GT(*heard.begin(), 0);
    Stop();
}

} // namespace
} // namespace gametest
