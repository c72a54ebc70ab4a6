// Display settings over the modes the host offers.
#include "../host/SessionParts.h"
#include "../kernel/OutOfMemory.h"
#include "GdiInternal.h"

#include "../window/WindowSurface.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// The session's display setting changes and restores.
struct DisplayCounts {
    // Both counters are atomic. `changes` rises only after `SetDisplayMode` succeeds, and
    // `restores` only for a restore that is not a test.
    std::atomic<int> changes{0}, restores{0};
};

DisplayCounts& Counts() {
    return platform::SessionState<platform::PartId::DisplayCounts, DisplayCounts>();
}

// Zeroes the whole structure and fills it back in. A `dmSize` of 0 from the caller becomes
// `sizeof(DEVMODEA)`, and any other value is kept.
void Describe(const platform::DisplayMode& mode, DEVMODEA* out) {
    // Keep what the caller set in dmSize and dmDriverExtra, as Windows does.
    const WORD size = out->dmSize, extra = out->dmDriverExtra;
    std::memset(out, 0, sizeof *out);
    std::strncpy(reinterpret_cast<char*>(out->dmDeviceName), "DISPLAY", CCHDEVICENAME - 1);
    out->dmSpecVersion = 0x0400;
    out->dmSize = size ? size : sizeof(DEVMODEA);
    out->dmDriverExtra = extra;
    out->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = static_cast<DWORD>(mode.bitsPerPixel);
    out->dmPelsWidth = static_cast<DWORD>(mode.width);
    out->dmPelsHeight = static_cast<DWORD>(mode.height);
    out->dmDisplayFrequency = static_cast<DWORD>(mode.frequency);
}

// The desktop's own mode: the one in use when the session first asks about
// display settings, before it changes them.
struct Desktop {
    std::once_flag known;
    platform::DisplayMode mode{};
};

platform::DisplayMode DesktopMode() {
    Desktop& desktop = platform::SessionState<platform::PartId::DesktopMode, Desktop>();
    // `call_once` takes the snapshot once per session, so later calls return the same mode even
    // after the settings change.
    std::call_once(desktop.known, [&] { platform::GetCurrentDisplayMode(&desktop.mode); });
    return desktop.mode;
}

} // namespace

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
    return platform::OrOutOfMemory<LONG>(DISP_CHANGE_FAILED, [&]() -> LONG {
        // Taken first so that the desktop mode is recorded before this call can change anything.
        // `EnumDisplaySettingsA` reports it for `ENUM_REGISTRY_SETTINGS`.
        DesktopMode();
        if (flags & ~DWORD(CDS_UPDATEREGISTRY | CDS_TEST | CDS_FULLSCREEN))
            return DISP_CHANGE_BADFLAGS;
        // A null mode means go back to the desktop. With `CDS_TEST` nothing is restored or
        // counted, but the call still succeeds.
        if (!mode) {
            if (!(flags & CDS_TEST)) {
                platform::RestoreDisplayMode();
                ++Counts().restores;
            }
            return DISP_CHANGE_SUCCESSFUL;
        }
        // The caller's structure must reach at least to the end of `dmDisplayFrequency`, the last
        // field read here.
        if (mode->dmSize < offsetof(DEVMODEA, dmDisplayFrequency) + sizeof(DWORD))
            return DISP_CHANGE_BADPARAM;
        // Fields the caller leaves out keep their current values.
        platform::DisplayMode want{};
        platform::GetCurrentDisplayMode(&want);
        if (mode->dmFields & DM_PELSWIDTH) want.width = static_cast<int>(mode->dmPelsWidth);
        if (mode->dmFields & DM_PELSHEIGHT) want.height = static_cast<int>(mode->dmPelsHeight);
        if (mode->dmFields & DM_BITSPERPEL)
            want.bitsPerPixel = static_cast<int>(mode->dmBitsPerPel);
        // Frequency 0 matches any listed frequency. A listed frequency of 0 also matches whatever
        // was asked.
        want.frequency =
            (mode->dmFields & DM_DISPLAYFREQUENCY) ? static_cast<int>(mode->dmDisplayFrequency) : 0;
        // A setting the adapter lists but refuses fails; one it never lists is a bad mode.
        bool known = false, usable = false;
        // The loop stops at the first usable match. Example: a mode listed twice, first refused
        // and then accepted, ends with `known` and `usable` both true and succeeds. If only the
        // refused entry exists, the result is `DISP_CHANGE_FAILED`.
        for (int i = 0, n = platform::DisplayModeCount(); i < n && !usable; ++i) {
            platform::DisplayMode m{};
            if (!platform::GetDisplayModeAt(i, &m)) continue;
            const bool same =
                m.width == want.width && m.height == want.height &&
                m.bitsPerPixel == want.bitsPerPixel &&
                (want.frequency == 0 || m.frequency == 0 || m.frequency == want.frequency);
            known = known || same;
            usable = same && !m.refused;
        }
        if (!known) return DISP_CHANGE_BADMODE;
        if (!usable) return DISP_CHANGE_FAILED;
        // A test call ends here after validating the mode, leaving the mode and the counters
        // unchanged.
        if (flags & CDS_TEST) return DISP_CHANGE_SUCCESSFUL;
        if (!platform::SetDisplayMode(want)) return DISP_CHANGE_FAILED;
        ++Counts().changes;
        return DISP_CHANGE_SUCCESSFUL;
    });
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* out) {
    return platform::OrOutOfMemory<BOOL>(FALSE, [&]() -> BOOL {
        // Only the default device, given as a null name, is answered.
        if (device || !out) return FALSE;
        platform::DisplayMode mode = DesktopMode();
        if (index == ENUM_CURRENT_SETTINGS) {
            platform::GetCurrentDisplayMode(&mode);
        } else if (index == ENUM_REGISTRY_SETTINGS) {
            // Already in `mode`.
        } else if (!platform::GetDisplayModeAt(static_cast<int>(index), &mode)) {
            return FALSE;
        }
        Describe(mode, out);
        return TRUE;
    });
}

platform::DisplaySettingsCalls platform::DisplaySettingsCallCount() {
    // Each counter is loaded separately, so the pair may straddle a change made on another thread.
    return {Counts().changes.load(), Counts().restores.load()};
}
