// The graphics library back at its start when an input is done, whichever way
// the input ends: the next one starts from nothing any input left behind. An
// input with a session of its own makes it before this, so that the library
// shuts down while that session's adapter and windows are still there.
#pragma once

#include "gdl/driver.h"

namespace fuzzsupport {

struct FreshLibrary {
    FreshLibrary() = default;
    ~FreshLibrary() { GDL_resetLibrary(); }
    FreshLibrary(const FreshLibrary&) = delete;
    FreshLibrary& operator=(const FreshLibrary&) = delete;
};

} // namespace fuzzsupport
