#include "platform/Session.h"

#include "SessionParts.h"
#include "platform/Clock.h"
#include "platform/Host.h"

namespace platform {

namespace {

// The session whose parts the layer's calls reach; null outside any session.
// Process-wide: the layer's functions take no session argument, and the
// timer, sound and cursor threads reach the same session as the main thread.
std::atomic<SessionParts*> g_running{nullptr};

} // namespace

SessionPart& SessionParts::Get(PartId id, SessionPart* (*make)()) {
    std::atomic<SessionPart*>& slot = parts_[static_cast<size_t>(id)];
    if (SessionPart* part = slot.load(std::memory_order_acquire)) return *part;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    SessionPart* part = slot.load(std::memory_order_acquire);
    if (!part) {
        part = make();
        slot.store(part, std::memory_order_release);
    }
    return *part;
}

void SessionParts::Clear() {
    for (bool any = true; any;) {
        any = false;
        for (auto& slot : parts_)
            if (SessionPart* part = slot.load(std::memory_order_acquire)) part->Close();
        for (auto& slot : parts_)
            if (SessionPart* part = slot.exchange(nullptr, std::memory_order_acq_rel)) {
                delete part;
                any = true;
            }
    }
}

SessionParts& CurrentParts() {
    if (SessionParts* running = g_running.load(std::memory_order_acquire)) return *running;
    // Process-wide: the parts outside any session, never freed, as statics
    // may call the layer while the program exits.
    static SessionParts* const outside = new SessionParts;
    return *outside;
}

Session::Session(const SessionOptions& options) : parts_(std::make_unique<SessionParts>()) {
    if (options.host) hostReady_ = UseHost(*options.host);
    // The state before this session (an outer one's, or that of no session)
    // is given back: the outer session goes on from the defaults.
    CurrentParts().Clear();
    outer_ = g_running.exchange(parts_.get(), std::memory_order_acq_rel);
    // The clock belongs to the thread that starts the session.
    ClockUseVirtual(options.virtualClockFrom.has_value(), options.virtualClockFrom.value_or(0));
    if (const auto& desktop = options.memoryDesktop)
        SetMemoryDesktop(desktop->width, desktop->height, desktop->bitsPerPixel);
}

Session::~Session() {
    parts_->Clear();
    g_running.store(outer_, std::memory_order_release);
}

} // namespace platform
