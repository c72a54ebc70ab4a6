// A fresh desktop for display tests: the memory host and a 1024 x 768
// desktop of the given depth.
#pragma once

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/Session.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace testsupport {

// The options of a session (or an engine) on the memory host with a
// 1024 x 768 desktop of the given depth, on virtual time from
// `virtualClockFrom` ms: a fixture holds that session as its first member,
// so the state is the session's from its start and ends with the fixture.
inline platform::SessionOptions MemoryDesktopOptions(int bitsPerPixel = 16,
                                                     uint32_t virtualClockFrom = 1000) {
    return {.host = platform::HostKind::Memory,
            .virtualClockFrom = virtualClockFrom,
            .memoryDesktop = platform::MemoryDesktopMode{.bitsPerPixel = bitsPerPixel}};
}

// The desktop alone, switched on the running session. For code that has no
// session of its own to give the options to.
inline void UseMemoryDesktopKeepingTheClock(int bitsPerPixel = 16) {
    platform::UseHost(platform::HostKind::Memory);
    platform::SetMemoryDesktop(1024, 768, bitsPerPixel);
}

} // namespace testsupport
