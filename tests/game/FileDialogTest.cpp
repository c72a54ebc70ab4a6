// The save and load pages: the file dialog over the save folder (Scores of
// the index), its rules for a typed name, and the menu's Save and Load
// buttons played by clicks and typing on the headless window: a game saved
// under a typed name and loaded back by choosing it in the list.
#include "GameTestFixture.h"

#include "screens/FileDialog.h"
#include "screens/GameMenu.h"
#include "MenuClicks.h"

#include <filesystem>
#include <set>

namespace gametest {
namespace {

namespace mc = menuclicks;

std::string Story() {
    return tools::DefaultMainScript() + R"(
Value = 1
function SaveTheGame() SaveGame.WriteNumber(Value) end
function LoadGame() Value = SaveGame.ReadNumber() end
)";
}

class FileDialogTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        fixture.mainScript = Story();
    }
    static bool ValueIs(int value) {
        return Run("if Value ~= " + std::to_string(value) + " then Error('value ' .. Value) end") &&
               Boxes("value").empty();
    }
    // What the file dialog shows, if one is open: its name field, whether
    // its OK button (SAVE or LOAD) takes a click and whether its picture is
    // the one of a button that takes none.
    struct DialogLook {
        bool open = false;
        std::string field;
        bool okEnabled = false;
        bool okLooksDisabled = false;
    };
    static DialogLook LookAtDialog() {
        DialogLook look;
        App().WalkChildren(true, [&](TComp* child) {
            auto* dialog = dynamic_cast<FileDialog*>(child);
            if (!dialog || !dialog->IsVisible()) return false;
            TListForm& ok = dialog->OkButton();
            // Laid out as the loop does before it draws.
            ok.Update();
            const bool looksDisabled =
                ok.GetLook().source == ok.GetStyleRecords().GetRecord(3).source;
            look = {true, dialog->NameField().GetText().c_str(), ok.IsEnabled(), looksDisabled};
            return true;
        });
        return look;
    }
    static mc::Step LookInto(std::vector<DialogLook>& looks) {
        return mc::Step::Look([&looks] { looks.push_back(LookAtDialog()); });
    }
    // The files under the game's folder, the save folder's and all others.
    std::set<std::string> GameFiles() const {
        std::set<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (entry.is_regular_file()) files.insert(entry.path().string());
        return files;
    }
    // The files under the game's folder that are not in `before`.
    std::vector<std::string> FilesAddedTo(const std::set<std::string>& before) const {
        std::vector<std::string> added;
        for (const std::string& file : GameFiles())
            if (!before.count(file)) added.push_back(file);
        return added;
    }
    size_t SaveFolderFiles() const {
        const auto files = std::filesystem::directory_iterator(dir.File("data/saves"));
        return size_t(std::distance(std::filesystem::begin(files), std::filesystem::end(files)));
    }
    // The save folder as the engine writes paths: the program folder's
    // path with "\" for "/".
    std::string Saves() const {
        std::string path = dir.File("data/saves/");
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
};

// Saved under a typed name (Enter confirms), the game goes on; a change and
// the file chosen in the list (OK) bring the saved value back.
TEST_F(FileDialogTest, AGameSavedUnderATypedNameLoadsBackFromTheList) {
    Start();
    ASSERT_TRUE(Run("Value = 7"));
    App().OpenMenu();
    mc::Play({mc::kSave, mc::kNameField, "save1.sav\n"});
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/saves/save1.sav")));
    EXPECT_EQ(App().MenuCount(), 0) << "a save returns to the game";

    ASSERT_TRUE(Run("Value = 3"));
    App().OpenMenu();
    mc::Play({mc::kLoad, mc::kFirstFile, mc::kDialogOk});
    EXPECT_TRUE(ValueIs(7));
    EXPECT_EQ(App().MenuCount(), 0);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    Stop();
}

// The save page opens with the name field ready for typing: a name typed at
// once, without a click into the field, is taken and saved under.
TEST_F(FileDialogTest, TheSavePageTakesANameTypedAtOnce) {
    Start();
    // The second time, the page opens after the menu's own focus moves.
    for (const char* name : {"quick.sav", "again.sav"}) {
        SCOPED_TRACE(name);
        App().OpenMenu();
        // Cancel closes a page that lost the name; a page that took it has
        // closed already and the click lands in the room.
        mc::Play({mc::kSave, (std::string(name) + "\n").c_str(), mc::kDialogCancel});
        ASSERT_TRUE(std::filesystem::exists(dir.File(std::string("data/saves/") + name)));
        EXPECT_EQ(App().MenuCount(), 0) << "a save returns to the game";
    }
    Stop();
}

// A save folder on a drive: the drive, the folder from its root and the
// name join with one separator each.
TEST_F(FileDialogTest, ADriveAndItsFolderJoinWithOneSeparator) {
    fixture.scores = "x:\\saves\\";
    Start();
    FileDialog dialog;
    dialog.Build(&App(), FileDialog::kSave);
    dialog.NameField().SetText("save1.sav");
    dialog.OnEditChange(nullptr, nullptr);
    dialog.OnOkClick(nullptr, nullptr);
    const char* path = dialog.GetFileName();
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "x:\\saves\\save1.sav");
    dialog.Close();
    Stop();
}

// A double click on a file confirms at once; Cancel loads nothing and
// leaves the menu as it was.
TEST_F(FileDialogTest, ADoubleClickConfirmsAndCancelChangesNothing) {
    Start();
    ASSERT_TRUE(Run("Value = 9"));
    App().OpenMenu();
    mc::Play({mc::kSave, mc::kNameField, "a.sav", mc::kDialogOk});
    ASSERT_TRUE(std::filesystem::exists(dir.File("data/saves/a.sav")));
    ASSERT_TRUE(Run("Value = 4"));
    App().OpenMenu();
    GameWorld* running = App().World();
    mc::Play({mc::kLoad, mc::kFirstFile, mc::kDialogCancel});
    EXPECT_EQ(App().World(), running);
    EXPECT_TRUE(ValueIs(4));
    EXPECT_EQ(App().MenuCount(), 1);
    EXPECT_TRUE(App().Menu().IsVisible());
    EXPECT_TRUE(App().Menu().SaveButton().IsEnabled());

    mc::Play({mc::kLoad, mc::Step::Twice(mc::kFirstFile)});
    EXPECT_TRUE(ValueIs(9));
    EXPECT_EQ(App().MenuCount(), 0);
    Stop();
}

// A double click on the menu's LOAD or SAVE: the first press opens the page,
// the second lands on its file list, below the list's one entry. The window
// pairs the two presses (the same spot within 500 ms), but the second is the
// list's first: a single press. As a player's (the clicks 100 ms apart, the
// page drawn between them) it picks the entry above it, whose name the field
// shows, and chooses nothing; at once, before the page is laid out, it picks
// nothing.
// The page stays open over the game as it was: nothing loaded, nothing
// saved; Cancel goes back to the menu.
TEST_F(FileDialogTest, ADoubleClickOnLoadOrSaveOpensThePageAndChoosesNothing) {
    Start();
    ASSERT_TRUE(Run("Value = 9"));
    App().OpenMenu();
    mc::Play({mc::kSave, mc::kNameField, "a.sav", mc::kDialogOk});
    ASSERT_TRUE(std::filesystem::exists(dir.File("data/saves/a.sav")));
    const std::vector<unsigned char> saved =
        testsupport::TempDir::Read(dir.File("data/saves/a.sav"));
    const struct {
        mc::Point button;
        bool atOnce;
    } cases[] = {{mc::kLoad, false}, {mc::kSave, false}, {mc::kLoad, true}, {mc::kSave, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.button.y == mc::kLoad.y ? "LOAD" : "SAVE") +
                     (c.atOnce ? " at once" : " 100 ms apart"));
        ASSERT_TRUE(Run("Value = 4"));
        App().OpenMenu();
        GameWorld* running = App().World();
        const std::set<std::string> before = GameFiles();
        std::vector<DialogLook> looks;
        std::vector<mc::Step> steps{c.button, c.button};
        if (c.atOnce) steps = {mc::Step::Twice(c.button)};
        steps.push_back(LookInto(looks));
        steps.push_back(mc::kDialogCancel);
        mc::Play(steps);
        ASSERT_EQ(looks.size(), 1u);
        EXPECT_TRUE(looks[0].open) << "the page waits for a choice";
        EXPECT_EQ(looks[0].okEnabled, !c.atOnce) << "the entry picked";
        EXPECT_EQ(looks[0].field, c.atOnce ? "" : "a.sav");
        EXPECT_EQ(App().World(), running);
        EXPECT_TRUE(ValueIs(4)) << "nothing loaded";
        EXPECT_EQ(FilesAddedTo(before), std::vector<std::string>{}) << "nothing saved";
        EXPECT_EQ(testsupport::TempDir::Read(dir.File("data/saves/a.sav")), saved);
        EXPECT_EQ(App().MenuCount(), 1) << "Cancel returns to the menu";
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        App().CloseMenu();
    }
    Stop();
}

// Only a plain name is taken: with a drive or a folder, or a name or
// extension of ".", OK does nothing and the field keeps the name. A taken
// name is joined to the list's folder, at any length.
TEST_F(FileDialogTest, OnlyAPlainTypedNameConfirms) {
    const std::string deep(150, 'd');
    fixture.scores = "saves\\" + deep + "\\" + deep + "\\";
    fixture.extraFiles = {{"data/saves/" + deep + "/" + deep + "/old.sav", "x"}};
    Start();
    const struct {
        const char* typed;
        bool confirmed;
    } cases[] = {{"save1.sav", true}, {"..\\x", false}, {"c:x.sav", false}, {"saves\\x", false},
                 {".", false},        {"x.", false},    {"noext", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        FileDialog dialog;
        dialog.Build(&App(), FileDialog::kSave);
        dialog.NameField().SetText(c.typed);
        dialog.OnEditChange(nullptr, nullptr);
        dialog.OnOkClick(nullptr, nullptr);
        EXPECT_STREQ(dialog.NameField().GetText().c_str(), c.typed);
        EXPECT_EQ(dialog.GetModalResult(), c.confirmed ? FileDialog::kConfirmed : 0);
        const char* path = dialog.GetFileName();
        if (c.confirmed) {
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(std::string(path), Saves() + deep + "\\" + deep + "\\" + c.typed);
            EXPECT_GT(std::string(path).size(), 255u);
        } else {
            EXPECT_EQ(path, nullptr);
        }
        dialog.Close();
    }
    Stop();
}

// The save page as the player meets it, looked at after typing, after Enter
// and after a click on SAVE: characters a file name cannot hold are refused
// while typing; a name the page cannot save under stays in the field as
// typed, with SAVE disabled, and neither Enter nor SAVE saves (an empty
// field included); a name it can save under is saved by Enter.
TEST_F(FileDialogTest, ANameThatCannotBeSavedKeepsSaveDisabled) {
    const struct {
        const char* typed; // '\b' is Backspace
        const char* field;
        bool saved; // SAVE enabled, and Enter saves under the field's text
    } cases[] = {
        {"save1.sav", "save1.sav", true},
        {"a.b", "a.b", true},
        {"sa?ve*2/", "save2", true},
        {"a<b>|\"c\xE9", "abc", true},
        {"\xC4rger\xDF", "\xC4rger\xDF", true},
        {"../evil", "..evil", false},
        {"..evil", "..evil", false},
        {"..", "..", false},
        {".", ".", false},
        {"x.", "x.", false},
        {"", "", false},
        {"ab\b\b", "", false},
        {"c:x.sav", "c:x.sav", false},
        {"ab:c", "ab:c", false},
        {"saves\\x", "saves\\x", false},
    };
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<DialogLook> looks;
        const mc::Step look = mc::Step::Look([&] { looks.push_back(LookAtDialog()); });
        App().OpenMenu();
        mc::Play({mc::kSave, c.typed, look, mc::Step::Press(platform::KeyCode::Return), look,
                  mc::kDialogOk, look, mc::kDialogCancel});
        ASSERT_EQ(looks.size(), 3u);
        EXPECT_TRUE(looks[0].open);
        EXPECT_EQ(looks[0].field, c.field);
        EXPECT_EQ(looks[0].okEnabled, c.saved);
        EXPECT_EQ(looks[0].okLooksDisabled, !c.saved);
        if (c.saved) {
            EXPECT_FALSE(looks[1].open) << "Enter saves";
            EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("data/saves/") + c.field)));
            EXPECT_EQ(App().MenuCount(), 0) << "a save returns to the game";
        } else {
            for (const DialogLook& after : {looks[1], looks[2]}) {
                EXPECT_TRUE(after.open);
                EXPECT_EQ(after.field, c.field) << "the field keeps the name";
                EXPECT_FALSE(after.okEnabled);
                EXPECT_TRUE(after.okLooksDisabled);
            }
            EXPECT_EQ(App().MenuCount(), 1) << "Cancel returns to the menu";
            App().CloseMenu();
        }
        EXPECT_EQ(SaveFolderFiles(), c.saved ? 1u : 0u);
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        std::filesystem::remove_all(dir.File("data/saves"));
        std::filesystem::create_directories(dir.File("data/saves"));
    }
    Stop();
}

// A file chosen in the list is taken whatever its name: one the field would
// not take when typed still enables LOAD.
TEST_F(FileDialogTest, AListedFileIsTakenWhateverItsName) {
    fixture.extraFiles = {{"data/saves/x.", "x"}};
    Start();
    std::vector<DialogLook> looks;
    App().OpenMenu();
    mc::Play({mc::kLoad, mc::kFirstFile, mc::Step::Look([&] { looks.push_back(LookAtDialog()); }),
              mc::kDialogCancel});
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_TRUE(looks[0].open);
    EXPECT_EQ(looks[0].field, "x.");
    EXPECT_TRUE(looks[0].okEnabled);
    Stop();
}

// The SAVE button's picture follows whether it takes a click at every
// step: the page opened, a character typed and taken back, a file chosen
// in the list, a name typed over it that cannot be saved, Enter refused.
TEST_F(FileDialogTest, TheOkButtonLooksAsItTakesClicks) {
    fixture.extraFiles = {{"data/saves/old.sav", "old"}};
    Start();
    App().OpenMenu();
    std::vector<DialogLook> looks;
    mc::Play({mc::kSave, LookInto(looks), "a", LookInto(looks), "\b", LookInto(looks),
              mc::kFirstFile, LookInto(looks), mc::kNameField, "..", LookInto(looks),
              mc::Step::Press(platform::KeyCode::Return), LookInto(looks),
              mc::Step::Press(platform::KeyCode::Tab), mc::Step::Press(platform::KeyCode::Return),
              LookInto(looks), mc::kDialogCancel});
    const struct {
        const char* field;
        bool enabled;
    } expected[] = {{"", false},   {"a", true},   {"", false},  {"old.sav", true},
                    {"..", false}, {"..", false}, {"..", false}};
    ASSERT_EQ(looks.size(), std::size(expected));
    for (size_t i = 0; i < looks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(looks[i].open);
        EXPECT_EQ(looks[i].field, expected[i].field);
        EXPECT_EQ(looks[i].okEnabled, expected[i].enabled);
        EXPECT_EQ(looks[i].okLooksDisabled, !expected[i].enabled);
    }
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("data/saves/old.sav")),
              std::vector<uint8_t>({'o', 'l', 'd'}));
    Stop();
}

// The load page the same way: Enter in the list, after a name the page
// refuses was typed over the chosen entry, leaves LOAD greyed and loads
// nothing.
TEST_F(FileDialogTest, EnterInTheListLoadsNothingOverARefusedName) {
    fixture.extraFiles = {{"data/saves/old.sav", "old"}};
    Start();
    ASSERT_TRUE(Run("Value = 4"));
    App().OpenMenu();
    std::vector<DialogLook> looks;
    mc::Play({mc::kLoad, mc::kFirstFile, mc::kNameField, "..", LookInto(looks),
              mc::Step::Press(platform::KeyCode::Tab), mc::Step::Press(platform::KeyCode::Return),
              LookInto(looks), mc::kDialogOk, LookInto(looks), mc::kDialogCancel});
    ASSERT_EQ(looks.size(), 3u);
    for (const DialogLook& look : looks) {
        EXPECT_TRUE(look.open);
        EXPECT_EQ(look.field, "..");
        EXPECT_FALSE(look.okEnabled);
        EXPECT_TRUE(look.okLooksDisabled);
    }
    EXPECT_TRUE(ValueIs(4));
    EXPECT_EQ(App().MenuCount(), 1);
    Stop();
}

// The list takes Enter and a double click as a choice, whatever the field
// then holds: on both pages, a name the page refuses, however it came into
// the field, keeps OK greyed through the choice and nothing is saved or
// loaded; a plain name typed over a chosen entry is the one saved, and an
// entry chosen by Enter is the one loaded.
TEST_F(FileDialogTest, AChoiceInTheListNeverLightsOkOverARefusedName) {
    fixture.extraFiles = {{"data/saves/old.sav", "old"}};
    const mc::Step tab = mc::Step::Press(platform::KeyCode::Tab);
    const mc::Step enter = mc::Step::Press(platform::KeyCode::Return);
    // The list's edge, left of its cells: a double click there chooses the
    // selected entry without selecting again (a click on the cells below
    // the entry would select it).
    const mc::Point listEdge{177, 160};
    const struct {
        const char* what;
        std::vector<mc::Step> steps;
        const char* field;
    } cases[] = {
        {"typed, no entry chosen", {mc::kNameField, "..", tab, enter}, ".."},
        {"over the entry, Enter", {mc::kFirstFile, mc::kNameField, "x.", tab, enter}, "x."},
        {"over the entry, all selected",
         {mc::kFirstFile, mc::Step::Twice(mc::kNameField), "c:x", tab, enter},
         "c:x"},
        {"the entry erased", {mc::kFirstFile, mc::kNameField, "\b\b\b\b\b\b\b", tab, enter}, ""},
        {"over the entry, a double click on the list's edge",
         {mc::kFirstFile, mc::kNameField, "..", mc::Step::Twice(listEdge)},
         ".."},
    };
    Start();
    ASSERT_TRUE(Run("Value = 6"));
    for (const auto& [page, pageName] : {std::pair{mc::kSave, "save: "}, {mc::kLoad, "load: "}})
        for (const auto& c : cases) {
            SCOPED_TRACE(pageName + std::string(c.what));
            std::vector<DialogLook> looks;
            std::vector<mc::Step> steps{page};
            steps.insert(steps.end(), c.steps.begin(), c.steps.end());
            steps.push_back(LookInto(looks));
            steps.push_back(mc::kDialogOk);
            steps.push_back(LookInto(looks));
            steps.push_back(mc::kDialogCancel);
            App().OpenMenu();
            mc::Play(steps);
            ASSERT_EQ(looks.size(), 2u);
            for (const DialogLook& look : looks) {
                EXPECT_TRUE(look.open);
                EXPECT_EQ(look.field, c.field);
                EXPECT_FALSE(look.okEnabled);
                EXPECT_TRUE(look.okLooksDisabled);
            }
            EXPECT_EQ(App().MenuCount(), 1) << "Cancel returns to the menu";
            App().CloseMenu();
            EXPECT_EQ(SaveFolderFiles(), 1u) << "nothing saved";
            EXPECT_TRUE(ValueIs(6)) << "nothing loaded";
        }
    EXPECT_EQ(testsupport::TempDir::Read(dir.File("data/saves/old.sav")),
              std::vector<uint8_t>({'o', 'l', 'd'}));

    App().OpenMenu();
    mc::Play({mc::kSave, mc::kFirstFile, mc::kNameField, "new.sav", tab, enter});
    EXPECT_TRUE(std::filesystem::exists(dir.File("data/saves/new.sav")));
    EXPECT_EQ(App().MenuCount(), 0) << "a save returns to the game";
    // Enter in the list over the entry itself (new.sav, the first) loads it.
    ASSERT_TRUE(Run("Value = 2"));
    App().OpenMenu();
    mc::Play({mc::kLoad, mc::kFirstFile, enter});
    EXPECT_TRUE(ValueIs(6));
    EXPECT_EQ(App().MenuCount(), 0) << "a load returns to the game";
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    Stop();
}

// The field takes no more characters than it shows, typed one at a time
// or faster than it is drawn: the game is saved under the name the player
// sees.
TEST_F(FileDialogTest, ANameWiderThanTheFieldIsSavedAsShown) {
    const std::string name(100, 'l');
    Start();
    for (const bool oneByOne : {true, false}) {
        SCOPED_TRACE(oneByOne ? "one by one" : "at once");
        std::vector<DialogLook> looks;
        std::vector<mc::Step> steps{mc::kSave};
        if (oneByOne)
            steps.insert(steps.end(), name.size(), mc::Step("l"));
        else
            steps.emplace_back(name.c_str());
        steps.push_back(LookInto(looks));
        steps.push_back(mc::Step::Press(platform::KeyCode::Return));
        App().OpenMenu();
        mc::Play(steps);
        ASSERT_EQ(looks.size(), 1u);
        const std::string shown = looks[0].field;
        EXPECT_LT(shown.size(), name.size()) << "the field is narrower than the name";
        EXPECT_EQ(shown, name.substr(0, shown.size()));
        std::vector<std::string> saved;
        for (const auto& entry : std::filesystem::directory_iterator(dir.File("data/saves")))
            saved.push_back(entry.path().filename().string());
        EXPECT_EQ(saved, std::vector<std::string>{shown});
        std::filesystem::remove_all(dir.File("data/saves"));
        std::filesystem::create_directories(dir.File("data/saves"));
    }
    Stop();
}

// The LOAD page takes a typed name as the SAVE page does: one it cannot
// load keeps LOAD disabled and stays in the field, Enter doing nothing;
// the name of a saved game loads it.
TEST_F(FileDialogTest, TheLoadPageLoadsATypedName) {
    Start();
    ASSERT_TRUE(Run("Value = 8"));
    App().OpenMenu();
    mc::Play({mc::kSave, "kept.sav\n"});
    ASSERT_TRUE(std::filesystem::exists(dir.File("data/saves/kept.sav")));
    ASSERT_TRUE(Run("Value = 2"));
    App().OpenMenu();
    std::vector<DialogLook> looks;
    mc::Play({mc::kLoad, mc::kNameField, "..", mc::Step::Press(platform::KeyCode::Return),
              LookInto(looks), "\b\bkept.sav\n"});
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_TRUE(looks[0].open);
    EXPECT_EQ(looks[0].field, "..");
    EXPECT_FALSE(looks[0].okEnabled);
    EXPECT_TRUE(ValueIs(8));
    EXPECT_EQ(App().MenuCount(), 0) << "a load returns to the game";
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    Stop();
}

// A file chosen in the list is the file saved over (after the question)
// and loaded, whatever its name holds. One whose name holds a '\', which a
// path reads as a separator, names another file, even outside the save
// folder: it is listed, but neither OK nor a double click takes it, on
// either page, and nothing is written.
TEST_F(FileDialogTest, AListedFileIsTheFileSavedAndLoaded) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"x.", true},           {"noext", true},   {"a:b", true},           {"c:x", true},
        {"\xC4rger.sav", true}, {" blank ", true}, {"..\\..\\evil", false}, {"..\\evil.sav", false},
        {"\\x", false}};
    fixture.mainTexts = {{"GAME_OVERWRITE_WARNING", "Replace # now?"}};
    Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The only file of the save folder: the list's first.
        const std::string listed = dir.Write(std::string("data/saves/") + c.name, "old");
        platform::ClearMessageBoxLog();
        ASSERT_TRUE(Run("Value = 5"));
        const std::set<std::string> files = GameFiles();
        std::vector<DialogLook> looks;
        if (c.taken) {
            App().OpenMenu();
            mc::Play({mc::kSave, mc::kFirstFile, LookInto(looks), mc::kDialogOk});
            ASSERT_EQ(looks.size(), 1u);
            EXPECT_EQ(looks[0].field, c.name);
            EXPECT_TRUE(looks[0].okEnabled);
            EXPECT_EQ(Boxes("Replace ").size(), 1u) << "the question before a file is replaced";
            const std::vector<uint8_t> saved = testsupport::TempDir::Read(listed);
            ASSERT_GE(saved.size(), 4u);
            EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4),
                      std::vector<uint8_t>({40, 0, 0, 0}));
            EXPECT_EQ(FilesAddedTo(files), std::vector<std::string>()) << "no other file written";

            ASSERT_TRUE(Run("Value = 3"));
            App().OpenMenu();
            mc::Play({mc::kLoad, mc::Step::Twice(mc::kFirstFile)});
            EXPECT_TRUE(ValueIs(5));
            EXPECT_EQ(App().MenuCount(), 0);
        } else {
            for (const mc::Point page : {mc::kSave, mc::kLoad}) {
                App().OpenMenu();
                mc::Play({page, mc::kFirstFile, LookInto(looks), mc::kDialogOk, LookInto(looks),
                          mc::Step::Twice(mc::kFirstFile), LookInto(looks), mc::kDialogCancel});
                App().CloseMenu();
            }
            ASSERT_EQ(looks.size(), 6u);
            for (const DialogLook& look : looks) {
                EXPECT_TRUE(look.open) << "still open";
                EXPECT_EQ(look.field, c.name);
                EXPECT_FALSE(look.okEnabled);
                EXPECT_TRUE(look.okLooksDisabled);
            }
            EXPECT_EQ(testsupport::TempDir::Read(listed), std::vector<uint8_t>({'o', 'l', 'd'}));
            EXPECT_EQ(FilesAddedTo(files), std::vector<std::string>()) << "nothing written";
            EXPECT_TRUE(ValueIs(5));
        }
        EXPECT_TRUE(Boxes("GAME_").empty());
        std::filesystem::remove(listed);
    }
    Stop();
}

// The folder of Scores: its last part counts as a file name without a
// trailing "\" (the parent is listed); without the key, the root of c:.
TEST_F(FileDialogTest, TheListShowsTheSaveFolder) {
    const struct {
        const char* scores;
        const char* drive;
        const char* ends; // the list's directory ends so
    } cases[] = {{"saves\\", "", "\\data\\saves\\"}, {"saves", "", "\\data\\"}, {"", "c:", "\\"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scores);
        fixture.scores = c.scores;
        Start();
        platform::ClearMessageBoxLog();
        FileDialog dialog;
        dialog.Build(&App(), FileDialog::kLoad);
        const std::string directory = dialog.FileList().GetDirectory().c_str();
        EXPECT_STREQ(dialog.FileList().GetDrive().c_str(), c.drive);
        EXPECT_GE(directory.size(), std::strlen(c.ends));
        EXPECT_EQ(directory.substr(directory.size() - std::strlen(c.ends)), c.ends);
        EXPECT_FALSE(dialog.OkButton().IsEnabled()) << "OK waits for a choice";
        EXPECT_TRUE(Boxes().empty()) << "a missing key is no error";
        dialog.Close();
        Stop();
    }
}

} // namespace
} // namespace gametest
