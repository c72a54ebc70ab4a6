// The commands that end the program: each enables a quit timer whose first
// tick retires the world, shows the credits and closes the application.
#include "core/GameHost.h"
#include "core/GameStatics.h"
#include "commands/ScriptCommands.h"
#include "script/ScriptRefs.h"

void EngineQuitApp() {
    if (!FromMainState()) return;
    if (GameRound* world = Host().Round()) world->StartQuitTimer();
}

void EngineQuitGame() {
    if (FromMainState()) Host().StartQuitTimer();
}
