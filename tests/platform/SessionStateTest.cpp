// What one session leaves behind is not seen by the next: each module's state
// lives in the session and goes when it ends.
#include "platform/Adapter.h"
#include "platform/File.h"
#include "platform/FindFile.h"
#include "platform/Gdi.h"
#include "platform/Kernel.h"
#include "platform/Module.h"
#include "platform/Host.h"
#include "platform/Session.h"
#include "platform/User.h"
#include "platform/Vbe.h"
#include "platform/Vbeaf.h"
#include "platform/Vga.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

int Answer() {
    return 42;
}
const platform::ModuleExport kExports[] = {{"Answer", platform::ExportOf(&Answer)}};

constexpr uint32_t kHookMark = 0x4F4B;

void MarkingBios(platform::RealModeRegs* r, uint8_t*) {
    r->eax = kHookMark;
}

// Whether the VESA BIOS of a fresh card answers through the hook.
bool BiosHooked() {
    platform::UseHost(platform::HostKind::Memory);
    if (!platform::UseAdapter("vbe20")) return false;
    platform::RealModeRegs r{};
    r.eax = 0x4F00;
    platform::RealModeInterrupt(0x10, &r);
    return r.eax == kHookMark;
}

struct Case {
    const char* name;
    // Changes the running session's state; returns what the check needs.
    std::function<void*(const std::string& folder)> leave;
    // Whether the running session sees what `leave` left.
    std::function<bool(void* left)> sees;
};

TEST(SessionState, TheNextSessionStartsClean) {
    testsupport::TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("b.txt", "b");
    const Case cases[] = {
        {"drive",
         [](const std::string& folder) {
             platform::MapDrive('Q', folder.c_str());
             return nullptr;
         },
         [](void*) { return !platform::DriveFolder('Q').empty(); }},
        {"program path",
         [](const std::string&) {
             platform::SetProgramPathForTests("/left/program.exe");
             return nullptr;
         },
         [](void*) {
             char path[256] = {};
             GetModuleFileNameA(nullptr, path, sizeof path);
             return std::string(path) == "/left/program.exe";
         }},
        {"memory block", [](const std::string&) -> void* { return GlobalAlloc(GMEM_MOVEABLE, 24); },
         [](void* block) { return GlobalSize(block) != 0; }},
        {"folder search",
         [](const std::string& folder) -> void* {
             platform::MapDrive('Q', folder.c_str());
             WIN32_FIND_DATAA found;
             return FindFirstFileA("Q:\\*.txt", &found);
         },
         [](void* search) {
             WIN32_FIND_DATAA found;
             return FindNextFileA(search, &found) != FALSE;
         }},
        {"module",
         [](const std::string&) {
             platform::RegisterModule("left.dll", kExports, std::size(kExports));
             return nullptr;
         },
         [](void*) { return LoadLibraryA("left.dll") != nullptr; }},
        {"system module handle",
         [](const std::string&) -> void* { return GetModuleHandleA("gdi32.dll"); },
         [](void* handle) {
             return GetProcAddress(static_cast<HMODULE>(handle), "BitBlt") != nullptr;
         }},
        {"simulated version",
         [](const std::string&) {
             platform::SetSimulatedVersion(platform::kVersionWin32s);
             return nullptr;
         },
         [](void*) { return GetVersion() == platform::kVersionWin32s; }},
        {"VESA BIOS hook",
         [](const std::string&) {
             platform::SetVbeBiosHook(MarkingBios);
             return nullptr;
         },
         [](void*) { return BiosHooked(); }},
        // A handle kept past its session must not reach the address it stood
        // for (adapter memory among them goes with the session).
        {"VBE/AF handle",
         [](const std::string&) -> void* {
             static int target = 0;
             return reinterpret_cast<void*>(uintptr_t(platform::VbeafHandleOf(&target)));
         },
         [](void* handle) {
             return platform::VbeafAddressOf(uint32_t(reinterpret_cast<uintptr_t>(handle))) !=
                    nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* left = nullptr;
        {
            platform::Session first;
            left = c.leave(dir.Path().string());
            ASSERT_TRUE(c.sees(left));
        }
        platform::Session second;
        EXPECT_FALSE(c.sees(left));
    }
}

// The options give a session its whole start: the host, the clock and the
// memory desktop; a session inside it starts from the defaults again.
TEST(SessionState, OptionsGiveTheDesktopAndTheClockFromTheStart) {
    struct Desktop {
        int width, height, bits;
        bool operator==(const Desktop&) const = default;
    };
    const auto desktop = [] {
        HDC screen = GetDC(nullptr);
        const Desktop d{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                        GetDeviceCaps(screen, BITSPIXEL)};
        ReleaseDC(nullptr, screen);
        return d;
    };
    platform::Session outer({.host = platform::HostKind::Memory,
                             .virtualClockFrom = 1234,
                             .memoryDesktop = platform::MemoryDesktopMode{640, 480, 8}});
    EXPECT_EQ(platform::CurrentHost(), platform::HostKind::Memory);
    EXPECT_EQ(timeGetTime(), 1234u);
    EXPECT_EQ(desktop(), (Desktop{640, 480, 8}));
    {
        platform::Session inner({.virtualClockFrom = 7});
        EXPECT_EQ(timeGetTime(), 7u);
        EXPECT_EQ(desktop(), (Desktop{1024, 768, 32}));
    }
    EXPECT_EQ(desktop(), (Desktop{1024, 768, 32}));
}

} // namespace
