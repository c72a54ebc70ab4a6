// A fresh desktop for display tests: the memory host and a 1024 x 768
// desktop of the given depth.
#pragma once

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <string>

namespace testsupport {

// The desktop alone, for code that builds its own session or engine: the
// clock is what that session's options chose.
inline void UseMemoryDesktopKeepingTheClock(int bitsPerPixel = 16) {
    platform::UseHost(platform::HostKind::Memory);
    platform::SetMemoryDesktop(1024, 768, bitsPerPixel);
}

// The desktop on virtual time from 1000 ms, for fixtures that run on the
// session the test program built before them (on real time): they have no
// options of their own to ask for virtual time with.
inline void UseMemoryDesktop(int bitsPerPixel = 16) {
    platform::UseHost(platform::HostKind::Memory);
    platform::ClockUseVirtual(true, 1000);
    platform::SetMemoryDesktop(1024, 768, bitsPerPixel);
}

// The same with the registry in a folder of the test's own, for code that
// writes settings (full screen sets the AutoRun policy bit).
inline void UseMemoryDesktopWithRegistryIn(const std::string& folder, int bitsPerPixel = 16) {
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    UseMemoryDesktop(bitsPerPixel);
}

} // namespace testsupport
