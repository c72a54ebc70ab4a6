/*
 * Builds the left task-bar panel at x 0 with its map and menu buttons, and forwards their clicks
 * and its own dismissal to the current round; with no round, each of these does nothing.
 */
#include "screens/TaskBarPanel1.h"

#include "core/GameHost.h"
#include "core/GamePictures.h"

#include "foundation/TEvent.h"

void TaskBarPanel1::Create(TControl* parent) {
    Build(0, "picPanel1", {5, 3, 48, 49}, {55, 3, 48, 49});
    SetButtonPictures(first_, "picGameBtnMap1a", "picGameBtnMap1a", "picGameBtnMap1a",
                      "picGameBtnMap1a");
    SetButtonPictures(second_, "picGameBtnMenu1a", "picGameBtnMenu1b", "picGameBtnMenu1a",
                      "picGameBtnMenu1b");
    first_.Add<TaskBarPanel1, &TaskBarPanel1::OnMapClick>(evCommand, this);
    second_.Add<TaskBarPanel1, &TaskBarPanel1::OnMenuClick>(evCommand, this);
    Finish(parent);
}

int TaskBarPanel1::OnMapClick(TObject*, TEvent*) {
    if (GameRound* world = Host().Round()) world->DoShow();
    return 1;
}

int TaskBarPanel1::OnMenuClick(TObject*, TEvent*) {
    if (GameRound* world = Host().Round()) {
        // The panel is dismissed through the world before the game menu is opened.
        world->HideLeftPanel();
        world->OpenGameMenu();
    }
    return 1;
}

void TaskBarPanel1::HideThroughWorld() {
    if (GameRound* world = Host().Round()) world->HideLeftPanel();
}
