// The pieces of the layer's state a session owns. Each module keeps its state
// in a part of the running session, made on first use and given back when the
// session ends: an inner session starts with none, and when it ends the outer
// one makes its parts afresh.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace platform {

// The parts, in the order an ending session closes and frees them: windows
// first (their procedures may still call the rest), the clock last.
enum class PartId : int {
    User,
    Cursors,
    MessageBoxes,
    DisplayChoice,
    Sound,
    WaveOut,
    Timers,
    Modules,
    ModuleRegistry,
    Registry,
    MemoryDesktop,
    Adapter,
    Accelerator,
    DirectDraw,
    FsDirect,
    GdlHelp,
    WinG,
    VbeafHandles,
    Vga,
    VesaBios,
    FileSwitches,
    AviSwitches,
    AviChoice,
    DisplayCounts,
    DesktopMode,
    ScreenSaver,
    DebugOutput,
    MessageWaits,
    FindSearches,
    PathDrives,
    ProgramPath,
    GlobalMemory,
    Clock,
    Count
};

struct SessionPart {
    virtual ~SessionPart() = default;
    // What must run while every part still lives: windows destroyed, the
    // sound device closed, threads stopped.
    virtual void Close() {}
};

// The parts of one session.
class SessionParts {
public:
    SessionParts() = default;
    ~SessionParts() { Clear(); }
    SessionParts(const SessionParts&) = delete;
    SessionParts& operator=(const SessionParts&) = delete;

    // Part `id`, made by `make` on its first use.
    SessionPart& Get(PartId id, SessionPart* (*make)());
    // Closes every part, then frees them, in the order of PartId; a part a
    // closing one makes anew goes as well.
    void Clear();

private:
    std::recursive_mutex mutex_;
    std::array<std::atomic<SessionPart*>, static_cast<size_t>(PartId::Count)> parts_{};
};

// The running session's parts; outside any session (a tool, a static's
// constructor or destructor) the process's own.
SessionParts& CurrentParts();

template <class T> struct PartHolder final : SessionPart {
    T value{}; // a plain type starts zeroed, never indeterminate
    void Close() override {
        if constexpr (requires(T & t) { t.Close(); }) value.Close();
    }
};

// The running session's state of type T, kept as part `Id`.
template <PartId Id, class T> T& SessionState() {
    SessionPart& part = CurrentParts().Get(Id, []() -> SessionPart* { return new PartHolder<T>; });
    return static_cast<PartHolder<T>&>(part).value;
}

} // namespace platform
