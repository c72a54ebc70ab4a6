// Windows for tests: the memory host with fresh user-interface state, on
// virtual time or real time, and one window of a class of its own.
#pragma once

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/Session.h"
#include "platform/User.h"

#include <cstdint>
#include <optional>

namespace testsupport {

// The options of a session on the memory host (which starts with no windows,
// classes, timers or input state), on virtual time from `virtualFromMs` (real
// time without one): a fixture holds that session as its first member.
inline platform::SessionOptions HeadlessOptions(std::optional<uint32_t> virtualFromMs) {
    return {.host = platform::HostKind::Memory, .virtualClockFrom = virtualFromMs};
}

struct HeadlessWindowOptions {
    const char* className = nullptr;
    WNDPROC proc = DefWindowProcA;
    int x = 0, y = 0, width = 64, height = 64;
    DWORD style = WS_POPUP | WS_VISIBLE;
    UINT classStyle = CS_DBLCLKS;
};

// Opens the window in the running session; null when the class or the
// window fails.
inline HWND OpenHeadlessWindow(const HeadlessWindowOptions& options) {
    WNDCLASSA wc{};
    wc.style = options.classStyle;
    wc.lpfnWndProc = options.proc;
    wc.lpszClassName = options.className;
    if (!RegisterClassA(&wc)) return nullptr;
    return CreateWindowExA(0, options.className, options.className, options.style, options.x,
                           options.y, options.width, options.height, nullptr, nullptr, nullptr,
                           nullptr);
}

// The window of the event tests: one visible popup of a double-click class
// with the default window procedure, switching the running session to the
// memory host on virtual time from `startMs` first. For code that has no
// session of its own to give the options to.
inline HWND OpenHeadlessWindow(const char* className, uint32_t startMs, int x, int y, int width,
                               int height) {
    platform::UseHost(platform::HostKind::Memory);
    platform::ClockUseVirtual(true, startMs);
    return OpenHeadlessWindow(
        {.className = className, .x = x, .y = y, .width = width, .height = height});
}

} // namespace testsupport
