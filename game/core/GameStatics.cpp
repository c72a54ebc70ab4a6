#include "core/GameStatics.h"

#include "foundation/TError.h"

#include "WorldState.h"

#include <cstdio>
#include <cstdlib>

namespace {
// The statics while they go: the engine has already let go of them, and
// what their members' destructors ask for must still be them.
struct Going {
    GameStatics* statics = nullptr;
    TEngine* engine = nullptr;
};
// Process-wide: the engine no longer holds the statics while they go; nested games hand it back.
Going g_going;

// The world's state, built before the statics so that it outlives them.
TEngine& WithWorldState() {
    World();
    return TEngine::Require("the game");
}
} // namespace

GameStatics::GameStatics() : engine(&WithWorldState()) {}

GameStatics::~GameStatics() {
    const Going outer = g_going;
    g_going = {this, engine};
    closing = true;
    app.reset();
    // The error handler outlives these texts.
    if (errorTexts.Table() && TError::GetTable() == errorTexts.Table())
        TError::SetTable(TError::GermanTable());
    g_going = outer;
}

GameStatics& Statics() {
    TEngine& engine = TEngine::Require("the game");
    if (g_going.statics && g_going.engine == &engine) return *g_going.statics;
    return EnginePart<GameStatics>("the game");
}

GameHost& Host() {
    GameStatics& statics = Statics();
    if (!statics.app) {
        // A program error: the application is made by App() before any
        // screen, dialog or command can run.
        std::fputs("fatal: the game's application was asked for before it was made\n", stderr);
        std::abort();
    }
    return *statics.app;
}
