// What the game keeps for the whole run: the developer options, the named
// resources, the language and the application (made by the application's
// own folder at its first use), built in this order and destroyed in the
// reverse one, with checked references to the script states the commands
// and events use and to the world's screens (each reads null once its object
// is gone). It belongs to the current engine, so a test's fresh engine gets
// fresh ones and nothing outlives it.
#pragma once

#include "core/DevOptions.h"
#include "core/ErrorTexts.h"
#include "core/GameHost.h"
#include "core/Language.h"
#include "core/NamedResources.h"

#include "foundation/TRef.h"
#include "media/devices/TRandom.h"
#include "ui/TEngine.h"

#include <memory>

namespace platform {
class ByteReader;
class ByteWriter;
} // namespace platform

class DialogManager;
class LuaScript;
class MapView;
class TInventoryView;

// The instructions one entry from the host into a script may run, unless
// the statics say fewer.
inline constexpr long kScriptInstructionBudget = 50000000;

struct GameStatics : TEnginePart {
    GameStatics();
    ~GameStatics() override;

    TEngine* engine;
    DevOptions devOptions;
    NamedResources resources;
    Language language{resources};
    // The application, once made; it goes first when the statics go.
    std::unique_ptr<GameHost> app;
    // Set while the statics go: no application is made any more.
    bool closing = false;
    // The game's error texts, the error handler's table while the run lasts.
    ErrorTexts errorTexts;

    // The state that Dialog, Statement and the calls of globals use (the
    // dialog state while dialogs.scr runs, then the main one).
    TRef<LuaScript> script;
    // The main state the commands, events and references act on; null while
    // no game runs.
    TRef<LuaScript> commands;
    // The declared dialogs of the world in progress (its own), null without.
    TRef<DialogManager> dialogManager;
    // The option DialogText: 1 shows the texts of spoken phrases.
    int32_t dialogText = 1;
    // Set while a retired world goes: its references die with its state and
    // must not reach the next world's.
    int32_t worldTeardown = 0;
    // The night-vision flag: cleared by each new world, saved with the game.
    int32_t nightVision = 0;
    // The one inventory window while it exists.
    TRef<TInventoryView> inventory;
    // The one map screen while it exists.
    TRef<MapView> map;
    // The scripts' random source (Engine.Random).
    TRandom random;
    // The save game the scripts' SaveGame.* functions write to or read from,
    // open only while SaveTheGame or LoadGame runs; `failed` records a short
    // read or write of that run.
    struct OpenSaveFile {
        platform::ByteWriter* writer = nullptr;
        platform::ByteReader* reader = nullptr;
        bool failed = false;
    } saveFile;
    // The instructions one entry from the host into a script may run (a
    // fuzzer lowers it to get through endless loops quickly).
    long instructionBudget = kScriptInstructionBudget;
    // Where the host's notes (a missing parameter, a missing script) go
    // besides the debug output; tests listen here.
    void (*noteHook)(const char* text) = nullptr;
};

// The current engine's game statics.
GameStatics& Statics();
inline DevOptions& Options() {
    return Statics().devOptions;
}
inline NamedResources& Resources() {
    return Statics().resources;
}
