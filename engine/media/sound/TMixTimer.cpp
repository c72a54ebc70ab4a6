/*
 * Drives a periodic callback from the engine's multimedia timer, holding this object's own lock
 * across each call so that other code can keep ticks out by taking the lock.
 */
#include "media/sound/TMixTimer.h"

#include "foundation/TMMTimer.h"

TMixTimer::TMixTimer() {
    InitializeCriticalSection(&lock_);
}

TMixTimer::~TMixTimer() {
    // The multimedia timer waits for a tick on its way before it goes, so no
    // tick can find the lock deleted below.
    DeleteThenClear(timer_);
    DeleteCriticalSection(&lock_);
}

bool TMixTimer::Start(uint32_t period, uint32_t resolution, uintptr_t argument, Callback callback) {
    if (period == 0 || !callback || resolution > period) return false;
    // The underlying timer is made once and reused by later calls to Start.
    if (!timer_) timer_.reset(new TMMTimer);
    if (!timer_) return false;
    // The fields are written under the lock, so a tick still running from an earlier Start never
    // sees a half-updated callback and argument.
    Lock();
    period_ = period;
    resolution_ = resolution;
    callback_ = callback;
    argument_ = argument;
    Unlock();
    // Proc receives this object as its target. Any nonzero answer from TMMTimer::Start counts as
    // success.
    return timer_->Start(period, resolution, 0, this, &TMixTimer::Proc) != 0;
}

bool TMixTimer::IsRunning() const {
    return timer_ && timer_->Running();
}

void TMixTimer::Proc(void* target, uintptr_t) {
    auto* self = static_cast<TMixTimer*>(target);
    // A tick that finds another inside its callback leaves at once instead of queueing on the
    // lock.
    if (self->busy_.load()) return;
    self->Lock();
    self->busy_ = true;
    // A disabled tick still takes the lock but calls nothing.
    if (self->enabled_.load() && self->callback_) self->callback_(self->argument_);
    self->busy_ = false;
    self->Unlock();
}

void TMixTimer::SetEnabled(bool on) {
    // An unchanged state returns without locking. A change waits for any running tick, so once
    // SetEnabled(false) returns, no callback is in progress.
    if (enabled_.load() == on) return;
    Lock();
    enabled_ = on;
    Unlock();
}
