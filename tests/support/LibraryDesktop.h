// A graphics test's own session: the memory host with a 1024 x 768 desktop
// of the given depth on virtual time from 1000 ms, and the registry in a
// folder of the test's own. The library is reset while the session still
// stands: the test program's own reset comes after the session has ended.
#pragma once

#include "MemoryDesktop.h"

#include "gdl/driver.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

class LibraryDesktop {
public:
    LibraryDesktop(const std::filesystem::path& registryFolder, int bitsPerPixel = 16)
        : session_(MemoryDesktopOptions(bitsPerPixel)) {
        setenv("XDG_CONFIG_HOME", registryFolder.c_str(), 1);
    }
    ~LibraryDesktop() { GDL_resetLibrary(); }
    LibraryDesktop(const LibraryDesktop&) = delete;
    LibraryDesktop& operator=(const LibraryDesktop&) = delete;

private:
    platform::Session session_;
};

} // namespace testsupport
