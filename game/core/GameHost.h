// What the game's lower folders ask of the application and of the game in
// progress, without knowing either: the application (app/GameApp) implements
// GameHost, the world of the game in progress (play/GameWorld) GameRound.
// Screens, dialogs and commands are built below both and reach them only
// through these two classes.
#pragma once

#include <cstdint>

class DialogView;
class DragItem;
class InventorySlot;
class MapView;
class ScriptCursors;
class THintForm;
class TInventoryView;
class TRoom;
class TWinApp;

// The game in progress: its room and screens, the held item, the task bar.
class GameRound {
public:
    virtual TRoom& RoomView() = 0;
    virtual TInventoryView& InventoryView() = 0;
    virtual MapView& Map() = 0;
    virtual DialogView& Dialogs() = 0;
    virtual ScriptCursors& Cursors() = 0;

    // The inventory refreshed, then shown at once or dismissed.
    virtual void ShowInventory() = 0;
    virtual void HideInventory() = 0;
    // The record goes to the pointer.
    virtual void TakeItem(InventorySlot* record) = 0;
    // The held record's script reference; false when nothing is held.
    virtual bool GetHeldItem(int32_t* reference) const = 0;
    virtual InventorySlot* HeldRecord() const = 0;
    virtual void DropHeldItem() = 0;
    virtual DragItem& Dragged() = 0;

    virtual bool DialogRunning() const = 0;
    // The actor speaking in the running dialog.
    virtual int32_t DialogSpeaker() const = 0;

    // The map dismissed, and the scripts told of the place chosen on it.
    virtual void HideMap() = 0;
    virtual void DoMapAction(int32_t reference) = 0;
    // The room's or an actor's busy value when either is busy, else
    // Map.DoShow: 1 when the scripts took the request over, else 0.
    virtual int32_t DoShow() = 0;
    // A task bar panel dismissed.
    virtual void HideLeftPanel() = 0;
    virtual void HideRightPanel() = 0;
    // The task bar's AGAIN: the scripts' repeat dialog.
    virtual void RepeatDialog() = 0;
    virtual int32_t OpenGameMenu() = 0;
    // The scripts' tick event.
    virtual void DoTickAction() = 0;
    virtual void StartQuitTimer() = 0;
    // After a language switch: the room, its hints, the inventory's and the
    // map's take the new language's texts.
    virtual void TakeNewLanguage() = 0;

protected:
    ~GameRound() = default;
};

// The application: the engine's application the game runs in, its menu, its
// questions and the game in progress.
class GameHost {
public:
    virtual ~GameHost() = default;

    virtual TWinApp& Application() = 0;
    // The game in progress, or null.
    virtual GameRound* Round() const = 0;

    virtual void OpenMenu() = 0;
    virtual void CloseMenu() = 0;
    virtual int32_t MenuCount() const = 0;
    // The music option moved while no game runs: the start menu's theme
    // follows it (a game's music is its room's).
    virtual void SetMenuMusicVolume(int32_t volume) = 0;
    // Set while the menu or one of the standard questions is up.
    virtual int32_t MenuFlag() const = 0;
    virtual THintForm& HintWindow() = 0;

    // The error box (true for its left button), the question box (non-zero
    // for yes).
    virtual bool AskUser(const char* text) = 0;
    virtual int32_t AskYesNo(const char* text) = 0;

    virtual int32_t NewGame() = 0;
    virtual int32_t SaveGame(const char* path) = 0;
    virtual int32_t LoadGame(const char* path) = 0;
    // Engine.QuitGame: the program ends at the quit timer's first tick.
    virtual void StartQuitTimer() = 0;
    // Retires the world, shows the credits and ends the main loop.
    virtual void EndProgram() = 0;
};

// The current engine's application, for the folders below it.
GameHost& Host();
