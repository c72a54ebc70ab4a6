/*
 * The game menu's main page: BuildMainPage opens the form, shows six picture buttons with their
 * click handlers, and enables Save and Back only while Host().Round() is non-null. CloseMainPage
 * undoes this, and built_ records whether the page is up. Load, Save and Options hide the menu,
 * run their own modal form, and show the menu again only if built_ is still set. When a game is
 * running or has been started, New, Load and Back end the menu's modal run with 1. Options does
 * the same when its page answers kToGame.
 */
#include "screens/GameMenu.h"

#include "core/GameHost.h"
#include "ui/TWinApp.h"
#include "screens/GameBox.h"
#include "screens/FileDialog.h"
#include "core/GameStatics.h"
#include "screens/MenuPage.h"
#include "screens/OptionsPage.h"

#include "foundation/TEventMgr.h"
#include "media/devices/TCursDev.h"

GameMenu::GameMenu() = default;

GameMenu::~GameMenu() = default;

void GameMenu::BuildMainPage(TControl* parent) {
    OpenMenuPage(*this, parent, background_);
    ShowMenuButton(new_, this, 175, 150, "picMenuBtnNew1a", "picMenuBtnNew1b");
    new_.Add<GameMenu, &GameMenu::OnNewClick>(evCommand, this);
    ShowMenuButton(load_, this, 175, 200, "picMenuBtnLoad1a", "picMenuBtnLoad1b");
    load_.Add<GameMenu, &GameMenu::OnLoadClick>(evCommand, this);
    ShowMenuButton(save_, this, 175, 250, "picMenuBtnSave1a", "picMenuBtnSave1b",
                   "picMenuBtnSave1c");
    save_.Add<GameMenu, &GameMenu::OnSaveClick>(evCommand, this);
    save_.SetEnabled(Host().Round() != nullptr);
    ShowMenuButton(exit_, this, 175, 300, "picMenuBtnExit1a", "picMenuBtnExit1b");
    exit_.Add<GameMenu, &GameMenu::OnExitClick>(evCommand, this);
    ShowMenuButton(options_, this, 80, 490, "picMenuBtnOptions1a", "picMenuBtnOptions1b");
    options_.Add<GameMenu, &GameMenu::OnOptionsClick>(evCommand, this);
    ShowMenuButton(back_, this, 470, 490, "picMenuBtnGoBack1a", "picMenuBtnGoBack1b",
                   "picMenuBtnGoBack1c");
    back_.Add<GameMenu, &GameMenu::OnBackClick>(evCommand, this);
    back_.SetEnabled(Host().Round() != nullptr);
    built_ = true;
}

void GameMenu::CloseMainPage() {
    if (!built_) return;
    built_ = false;
    background_.Detach();
    // Buttons are taken down in the reverse of the order BuildMainPage showed them, and each loses
    // its evCommand handler first, so no click reaches a menu that is closing.
    for (TListForm* button : {&back_, &options_, &exit_, &save_, &load_, &new_}) {
        button->Hide();
        button->Remove(evCommand, this);
        // Off the form, its drawing surface goes back to the display now:
        // the form outlives the display, which closes before the
        // application goes.
        button->Detach();
    }
    Close();
    Detach();
}

void GameMenu::EnableGameButtons(bool on) {
    save_.SetEnabled(on);
    back_.SetEnabled(on);
}

int GameMenu::OnNewClick(TObject*, TEvent*) {
    GameHost& app = Host();
    // Without a round the game starts at once; with one, the warning is asked, and a "no" falls
    // through to EndModal(1), which returns to the running game with both game buttons on.
    if (!app.Round() || app.AskYesNo(GameBox::MainText("GAME_NEW_WARNING"))) {
        TCursDev& cursor = TCursDev::Global();
        cursor.SetCursorRes(Resources().Cursor("curClock"), 1);
        const int32_t started = app.NewGame();
        cursor.SetCursorRes(nullptr, 1);
        // A failed NewGame leaves the menu open, with Save and Back disabled.
        if (!started) {
            EnableGameButtons(false);
            return 0;
        }
    }
    EndModal(1);
    EnableGameButtons(true);
    return 0;
}

std::optional<std::string> GameMenu::AskFile(int32_t mode) {
    FileDialog dialog;
    Hide();
    dialog.Build(&Host().Application(), mode);
    dialog.ShowModal();
    const char* path = dialog.GetFileName();
    std::optional<std::string> chosen;
    // A path counts only when the dialog was also confirmed; it is copied here because
    // GetFileName's pointer is valid only until Close.
    if (path && dialog.GetModalResult() == FileDialog::kConfirmed) chosen = path;
    dialog.Close();
    // The page may have been taken down while the dialog ran; showing the form then would bring
    // back an empty menu.
    if (built_) Show();
    return chosen;
}

int GameMenu::OnLoadClick(TObject*, TEvent*) {
    const std::optional<std::string> path = AskFile(FileDialog::kLoad);
    if (!path) return 0;
    GameHost& app = Host();
    TCursDev& cursor = TCursDev::Global();
    cursor.SetCursorRes(Resources().Cursor("curClock", 1), 1);
    // Done when LoadGame reports success, or when a round exists afterwards (for example the game
    // that was already running); only then does the menu close.
    const bool done = app.LoadGame(path->c_str()) != 0 || app.Round() != nullptr;
    cursor.SetCursorRes(nullptr, 1);
    EnableGameButtons(done);
    if (done) EndModal(1);
    return 0;
}

int GameMenu::OnSaveClick(TObject*, TEvent*) {
    const std::optional<std::string> path = AskFile(FileDialog::kSave);
    if (!path) return 0;
    TCursDev& cursor = TCursDev::Global();
    cursor.SetCursorRes(Resources().Cursor("curClock", 1), 1);
    // SaveGame's result is not checked, and the menu stays open after saving.
    Host().SaveGame(path->c_str());
    cursor.SetCursorRes(nullptr, 1);
    return 0;
}

int GameMenu::OnExitClick(TObject*, TEvent*) {
    // The application's close request asks the quit question.
    TEvent quit;
    quit.SetType(evQuit);
    TEventMgr::Global().Post(&quit);
    return 0;
}

int GameMenu::OnOptionsClick(TObject*, TEvent*) {
    OptionsPage page;
    Hide();
    page.Build(&Host().Application());
    page.ShowModal();
    const int32_t result = page.GetModalResult();
    page.TakeDown();
    // Back to the game has closed the menu already: nothing to show then.
    if (built_) Show();
    if (result == OptionsPage::kToGame) EndModal(1);
    return 0;
}

int GameMenu::OnBackClick(TObject*, TEvent*) {
    // The modal run ends before the host closes the menu, so CloseMenu does not act on a form that
    // is still running modally.
    EndModal(1);
    Host().CloseMenu();
    return 0;
}
