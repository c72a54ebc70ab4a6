// Host selection, the desktop's display modes and the user state a session resets.
#include "../adapter/AdapterInternal.h"
#include "../cursor/Cursor.h"
#include "../window/UserState.h"
#include "../window/WindowSurface.h"
#include "HostBackend.h"
#include "SessionParts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

namespace {

// `thread` is the thread that made the current host. `failure` stays set after a fallback to the
// memory host, so it can still be reported.
struct HostSlot {
    std::mutex mutex;
    std::unique_ptr<HostBackend> host;
    std::thread::id thread;
    // Why the host is not SDL: the environment's choice, or SDL's failure.
    std::string failure;
};

// Process-wide: the host (SDL started once) serves every session, and
// windows may outlive every static.
HostSlot& Slot() {
    static HostSlot* slot = new HostSlot;
    return *slot;
}

// The display mode a session chose through SetDisplayMode; width 0 = the
// desktop's own.
struct DisplayChoice {
    std::mutex mutex;
    DisplayMode chosen{};
};

// Per session, so a display mode one session chose does not carry into another.
DisplayChoice& Choice() {
    return SessionState<PartId::DisplayChoice, DisplayChoice>();
}

// Why the environment asks for the memory host; empty when SDL is to be tried.
std::string MemoryHostReason() {
    // ADV_HOST wins over every other test; "sdl" tries SDL even when no display variable is set.
    const char* choice = std::getenv("ADV_HOST");
    if (choice && std::strcmp(choice, "memory") == 0) return "ADV_HOST=memory";
    if (choice && std::strcmp(choice, "sdl") == 0) return "";
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return std::string("SDL_VIDEODRIVER=") + driver;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    return "";
}

// Caller holds `s.mutex`. Only the first call creates a host: SDL unless a memory-host reason
// exists, else memory, also when SDL fails and fills `failure`.
HostBackend& StartLocked(HostSlot& s) {
    if (!s.host) {
        s.failure = MemoryHostReason();
        HostBackend* h = s.failure.empty() ? CreateSdlHost(&s.failure) : nullptr;
        s.host.reset(h ? h : CreateMemoryHost());
        s.thread = std::this_thread::get_id();
    }
    return *s.host;
}

} // namespace

// The first caller starts the host and so becomes its thread.
HostBackend& Host() {
    HostSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return StartLocked(s);
}

bool IsHostThread() {
    // Asking never starts the host: the thread that first uses it (the one
    // making windows and reading messages) owns it.
    HostSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.host && s.thread == std::this_thread::get_id();
}

// Asking for the kind already running succeeds without change. Otherwise it switches only while no
// window is live. A failed SDL start keeps the old host.
bool UseHost(HostKind kind) {
    HostSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.host && s.host->Kind() == kind) return true;
    {
        // The host mutex is taken before the window-state mutex.
        std::lock_guard<std::mutex> users(user::State().mutex);
        for (auto& [id, w] : user::State().windows)
            if (!w->destroyed) return false; // windows keep the host they were made on
    }
    HostBackend* h = kind == HostKind::Sdl ? CreateSdlHost(&s.failure) : CreateMemoryHost();
    if (!h) return false;
    s.host.reset(h);
    s.thread = std::this_thread::get_id();
    return true;
}

// Empty while SDL runs as the host or has not yet been tried.
std::string NoDesktopReason() {
    HostSlot& s = Slot();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.failure;
}

HostKind CurrentHost() {
    return Host().Kind();
}

// --- desktop modes -----------------------------------------------------------

namespace {

// Either output may be null. Modes come from the host first, then the adapter. A session's chosen
// mode replaces only the reported desktop mode, not the list.
void Modes(DisplayMode* desktop, std::vector<DisplayMode>* modes) {
    Host().DesktopModes(desktop, modes);
    // A simulated adapter's settings are the ones the desktop offers.
    AdapterDisplayModes(modes);
    DisplayChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (c.chosen.width > 0 && desktop) *desktop = c.chosen;
}

// A zero depth or frequency in `want` matches any. A refused mode, or one that fails when set,
// never matches.
bool Matches(const DisplayMode& want, const DisplayMode& have) {
    return !have.refused && !have.failsWhenSet && want.width == have.width &&
           want.height == have.height &&
           (!want.bitsPerPixel || want.bitsPerPixel == have.bitsPerPixel) &&
           (!want.frequency || want.frequency == have.frequency);
}

} // namespace

// The list is rebuilt on every call, so an index stays valid only while the host's and adapter's
// lists stay the same.
int DisplayModeCount() {
    std::vector<DisplayMode> modes;
    Modes(nullptr, &modes);
    return static_cast<int>(modes.size());
}

bool GetDisplayModeAt(int index, DisplayMode* out) {
    std::vector<DisplayMode> modes;
    Modes(nullptr, &modes);
    if (!out || index < 0 || index >= static_cast<int>(modes.size())) return false;
    *out = modes[static_cast<size_t>(index)];
    return true;
}

void GetCurrentDisplayMode(DisplayMode* out) {
    if (!out) return;
    Modes(out, nullptr);
}

// The first matching entry is stored, with its own depth and frequency. Asking for 640x480 at
// depth 0 stores the first listed 640x480 mode.
bool SetDisplayMode(const DisplayMode& mode) {
    std::vector<DisplayMode> modes;
    Modes(nullptr, &modes);
    for (const DisplayMode& m : modes)
        if (Matches(mode, m)) {
            DisplayChoice& c = Choice();
            std::lock_guard<std::mutex> lock(c.mutex);
            c.chosen = m;
            return true;
        }
    return false;
}

// Width 0 returns GetCurrentDisplayMode to the desktop's own mode.
void RestoreDisplayMode() {
    DisplayChoice& c = Choice();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.chosen = DisplayMode{};
}

// --- state for tests ----------------------------------------------------------

int LiveWindowCount() {
    auto& st = user::State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return static_cast<int>(
        std::count_if(st.windows.begin(), st.windows.end(),
                      [](const auto& entry) { return !entry.second->destroyed; }));
}

int RegisteredClassCount() {
    auto& st = user::State();
    std::lock_guard<std::mutex> lock(st.mutex);
    return static_cast<int>(st.classes.size());
}

} // namespace platform

// Sizes come from the session's chosen mode or else the desktop's; every other metric is fixed,
// and unknown indexes give 0.
int GetSystemMetrics(int index) {
    platform::DisplayMode mode{};
    platform::GetCurrentDisplayMode(&mode);
    switch (index) {
        case SM_CXSCREEN:
        case SM_CXFULLSCREEN:
        case SM_CXMAXIMIZED: return mode.width;
        case SM_CYSCREEN: return mode.height;
        // Leaves out one caption height, the 19 that SM_CYCAPTION returns.
        case SM_CYFULLSCREEN: return mode.height - 19;
        case SM_CYMAXIMIZED: return mode.height;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 16;
        case SM_CYCAPTION:
        case SM_CYMENU: return 19;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_MOUSEPRESENT: return 1;
        case SM_CXMIN: return 112;
        case SM_CYMIN: return 27;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CMOUSEBUTTONS: return 3;
        default: return 0;
    }
}
