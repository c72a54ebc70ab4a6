/*
 * Gives the current engine's world-state part, stored under a fixed name.
 */
#include "WorldState.h"

WorldState& World() {
    return EnginePart<WorldState>("world state");
}
