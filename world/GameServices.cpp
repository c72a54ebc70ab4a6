#include "GameServices.h"

#include "WorldState.h"

GameServices& Game() {
    // Process-wide: the stand-in holds no state; every engine may share it.
    static SilentGame silent;
    GameServices* set = World().game;
    return set ? *set : silent;
}

void SetGameServices(GameServices* services) {
    World().game = services;
}
