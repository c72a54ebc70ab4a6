/*
 * Gives the program a millisecond clock that either counts real time from the first reading of
 * RealStart or returns a virtual time that callers set and advance by hand, with all calls
 * reaching the shared state through C().
 */
#include "platform/Clock.h"

#include "../host/SessionParts.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Process-wide: real time counts from the program's start, in every session.
const SteadyClock::time_point& RealStart() {
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// The session's clock: real time, or virtual time its owner thread moves.
struct SessionClock {
    std::atomic<bool> virtualOn{false};
    std::atomic<uint32_t> virtualNow{0};
    std::atomic<ClockAdvanceHook> advanceHook{nullptr};
    std::atomic<std::thread::id> ownerThread{std::this_thread::get_id()};
};

SessionClock& C() {
    return SessionState<PartId::Clock, SessionClock>();
}

} // namespace

uint32_t ClockNow() {
    if (C().virtualOn.load(std::memory_order_acquire))
        return C().virtualNow.load(std::memory_order_acquire);
    // The count is cut to 32 bits, so it wraps back to 0 after 2^32 ms, about 49.7 days.
    auto elapsed = SteadyClock::now() - RealStart();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void ClockUseVirtual(bool on, uint32_t start) {
    C().ownerThread.store(std::this_thread::get_id());
    // Stored before the flag with release order, so a reader whose acquire load sees the flag on
    // also sees this start value.
    C().virtualNow.store(start, std::memory_order_release);
    C().virtualOn.store(on, std::memory_order_release);
}

bool ClockIsVirtual() {
    return C().virtualOn.load(std::memory_order_acquire);
}

bool ClockIsOwnerThread() {
    return C().ownerThread.load() == std::this_thread::get_id();
}

void ClockSetVirtualNow(uint32_t now) {
    C().virtualNow.store(now, std::memory_order_release);
}

void ClockSetAdvanceHook(ClockAdvanceHook hook) {
    C().advanceHook.store(hook);
}

void ClockAdvance(uint32_t ms) {
    if (!ClockIsVirtual()) return;
    uint32_t target = C().virtualNow.load(std::memory_order_acquire) + ms;
    // The hook gets the new time while ClockNow still reports the old one; starting from 1000 with
    // ms 16, the hook sees 1016 and then the clock moves to 1016.
    if (ClockAdvanceHook hook = C().advanceHook.load()) hook(target);
    ClockSetVirtualNow(target);
}

} // namespace platform
