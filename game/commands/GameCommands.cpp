// The commands that end the program: each enables a quit timer whose first
// tick retires the world, shows the credits and closes the application.
#include "app/GameApp.h"
#include "core/GameStatics.h"
#include "play/GameWorld.h"
#include "commands/ScriptCommands.h"
#include "script/ScriptRefs.h"

void EngineQuitApp() {
    if (!FromMainState()) return;
    if (GameWorld* world = App().World()) world->StartQuitTimer();
}

void EngineQuitGame() {
    if (FromMainState()) App().StartQuitTimer();
}
