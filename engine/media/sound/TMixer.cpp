/*
 * Mixes up to kVoices sample rings into one accumulator array on each 100 ms timer tick and hands
 * the result to the output picked at Init. A tick works under the mixer lock: it moves every
 * active voice on by how far the output clock advanced, sums the voices from their read positions,
 * writes the pass, and gathers refill callbacks, which run only after the lock is released. Voice
 * changes from other threads take the same lock. Opening and closing the output take the timer
 * lock, so no tick overlaps them. Attached processors form an intrusive doubly linked list and are
 * told when the mixer is destroyed.
 */
#include "media/sound/TMixer.h"

#include "media/sound/SoundMemory.h"
#include "media/sound/TSoundProcessor.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Number of samples GetVoiceLevel averages.
constexpr int kLevelSamples = 300;

} // namespace

TMixer::TMixer() {
    InitializeCriticalSection(&lock_);
}

TMixer::~TMixer() {
    // Each processor is unlinked before MixerGone, so the loop ends once the list is empty.
    while (processors_) {
        TSoundProcessor* p = processors_;
        RemoveProcessor(p);
        p->MixerGone();
    }
    Shutdown();
    // With flags 0, Shutdown returns early and leaves the timer, so the timer is removed here as
    // well.
    DeleteThenClear(timer_);
    DeleteCriticalSection(&lock_);
}

int TMixer::Init(HWND window) {
    kind_ = 0;
    output_ = nullptr;
    // Already initialised, or no output flags: this reports success and builds nothing. With flags
    // 0, Shutdown and Advance also do nothing.
    if (mix_ || flags_ == 0) return 0;
    waveOut_.SetDevice(0);
    directSound_.SetDevice(0);
    // DirectSound (bit 2) wins over waveOut (bit 1) when both are asked for and available. With
    // neither, mix_ and the timer are still built but output_ stays null, so ticks mix without
    // writing anywhere.
    if ((flags_ & 2) && directSound_.IsAvailable()) {
        directSound_.SetWindow(window);
        output_ = &directSound_;
        kind_ = 2;
    } else if ((flags_ & 1) && waveOut_.IsAvailable()) {
        // A waveOut Init failure returns its code before any accumulators are allocated.
        if (int code = waveOut_.Init(window)) return code;
        output_ = &waveOut_;
        kind_ = 1;
    }
    mix_ = static_cast<int32_t*>(SoundAlloc(kMixSamples * sizeof(int32_t)));
    // Either allocation failing yields code 2.
    if (!mix_) return 2;
    timer_.reset(new TMixTimer);
    if (!timer_) return 2;
    // The timer starts disabled. OpenOutput enables it only over an output that opened, or when
    // there is no output.
    timer_->SetEnabled(false);
    // Ticks every 100 ms, passing this mixer as the argument that TimerTick casts back.
    timer_->Start(100, 0, reinterpret_cast<uintptr_t>(this), &TMixer::TimerTick);
    return 0;
}

void TMixer::Shutdown() {
    if (flags_ == 0) return;
    // The timer goes before the output and the rings, so no later tick touches them.
    DeleteThenClear(timer_); // waits for a tick on its way
    if (output_) output_->Release();
    // The lock keeps other threads' voice calls off the rings while they are freed.
    Held held(lock_);
    for (Voice& v : voices_) {
        v.active = false;
        SoundFree(v.ring);
        v.ring = nullptr;
        v.size = 0;
    }
    SoundFree(mix_);
    mix_ = nullptr;
}

// A failed open cleans up what it had built (DirectSound releases the
// buffers a tick would lock): no tick may run beside it, nor afterwards over
// an output that is not open. The next focus change or enable tries again.
int TMixer::OpenOutput() {
    TMixTimerLock tick(timer_.get());
    int code = 0;
    if (output_) {
        code = output_->Open();
        Held held(lock_);
        // The output position is sampled right after opening, so the first tick's delta counts
        // only from now.
        outputPos_ = output_->GetPosition();
    }
    // Enabled when there is no output at all, or when the output reports open. A failed open
    // leaves ticks off.
    if (timer_) timer_->SetEnabled(!output_ || output_->IsOpen());
    return code;
}

void TMixer::CloseOutput() {
    TMixTimerLock tick(timer_.get());
    // Disabled under the timer lock before closing, so no tick writes to an output that is being
    // closed.
    if (timer_) timer_->SetEnabled(false);
    if (output_) output_->Close();
}

int TMixer::AllocVoice(int64_t samples) {
    // Fails before Init or for a non-positive size. Otherwise it takes the first voice without a
    // ring and returns -1 when all kVoices have one or the ring cannot be allocated. samples
    // counts 16-bit values, two bytes each.
    if (!mix_ || samples <= 0) return -1;
    Held held(lock_);
    for (int i = 0; i < kVoices; ++i) {
        Voice& v = voices_[i];
        if (v.ring) continue;
        v.ring = static_cast<int16_t*>(SoundAlloc(static_cast<size_t>(samples) * 2));
        if (!v.ring) return -1;
        // A fresh voice is stopped and unlooped, with no refill, until told otherwise.
        v.active = false;
        v.justStarted = false;
        v.size = samples;
        v.loop = false;
        v.played = 0;
        v.readPos = 0;
        v.callback = nullptr;
        v.argument = 0;
        return i;
    }
    return -1;
}

void TMixer::FreeVoice(int voice) {
    if (!Valid(voice)) return;
    Held held(lock_);
    Voice& v = voices_[voice];
    v.active = false;
    v.justStarted = false;
    SoundFree(v.ring);
    v.ring = nullptr;
    v.size = 0;
    v.callback = nullptr;
    v.argument = 0;
}

void TMixer::StartVoice(int voice) {
    // Starting an active voice does nothing. justStarted makes the next Advance skip the voice, so
    // its first pass plays from readPos.
    if (!Valid(voice) || voices_[voice].active.load()) return;
    Held held(lock_);
    voices_[voice].justStarted = true;
    voices_[voice].active = true;
}

void TMixer::StopVoice(int voice) {
    if (!Valid(voice)) return;
    Held held(lock_);
    voices_[voice].active = false;
}

bool TMixer::SetVoiceCallback(int voice, Refill callback, uintptr_t argument) {
    // A zero argument is refused, so a stored callback always carries a nonzero argument.
    if (!Valid(voice) || argument == 0) return false;
    Held held(lock_); // the tick copies both under this lock
    voices_[voice].callback = callback;
    voices_[voice].argument = argument;
    return true;
}

void TMixer::SetVoiceLoop(int voice, bool on) {
    // Set without the lock because loop is atomic and each tick reads it.
    if (Valid(voice)) voices_[voice].loop = on;
}

bool TMixer::IsVoiceActive(int voice) const {
    return Valid(voice) && voices_[voice].active.load();
}

int64_t TMixer::GetPlayed(int voice) const {
    return Valid(voice) ? voices_[voice].played.load() : 0;
}

bool TMixer::GetVoiceBlock(int voice, int64_t position, int64_t maxCount, TSoundBlock* block) {
    if (!Valid(voice) || !block) return false;
    Held held(lock_);
    const Voice& v = voices_[voice];
    const int64_t played = v.played.load();
    if (!v.ring || v.size == 0) return false;
    // Only positions from played up to one ring length ahead map into the ring. For size 1000 and
    // played 2500, positions 2500 to 3499 pass.
    if (position < played || position >= played + v.size) return false;
    const int64_t index = position % v.size;
    // From index, the window runs to the ring's end when index is at or past readPos, otherwise up
    // to readPos. For size 1000 and readPos 200, index 700 gives 300 samples and index 100 gives
    // 100.
    const int64_t writable = index >= v.readPos ? v.size - index : v.readPos - index;
    *block = TSoundBlock{2, 22050, 16, std::min(maxCount, writable), v.ring + index};
    return true;
}

int TMixer::GetVoiceLevel(int voice) {
    if (!Valid(voice)) return 0;
    Held held(lock_);
    const Voice& v = voices_[voice];
    if (!v.active.load() || !v.ring || v.size == 0) return 0;
    // The level is the mean absolute value of up to kLevelSamples samples from readPos, wrapping
    // to the ring start only for a looping voice. It is scaled so 16384 maps to 100 and capped at
    // 100: 300 samples summing 2457600 give 2457600*100/(300*16384) = 50.
    int64_t n = std::min<int64_t>(kLevelSamples, v.size - v.readPos);
    int64_t sum = 0;
    for (int64_t i = 0; i < n; ++i)
        sum += std::abs(int32_t{v.ring[v.readPos + i]});
    if (n < kLevelSamples && v.loop.load()) {
        const int64_t rest = std::min(kLevelSamples - n, v.readPos);
        for (int64_t i = 0; i < rest; ++i)
            sum += std::abs(int32_t{v.ring[i]});
        n += rest;
    }
    if (n == 0) return 0;
    return static_cast<int>(std::min<int64_t>(100, sum * 100 / (n * 16384)));
}

int64_t TMixer::OutputPosition() {
    // Without an output the stored position comes back, so Advance sees no movement and voices
    // never advance.
    return output_ ? output_->GetPosition() : outputPos_;
}

void TMixer::Advance() {
    // advancing_ makes an overlapping call leave at once.
    if (flags_ == 0 || advancing_.exchange(true)) return;
    const int64_t now = OutputPosition();
    // Backward steps count as 0 and large steps are capped at one pass. Output moving from 1000 to
    // 40000 advances voices by 16384.
    const int64_t delta = std::min(std::max<int64_t>(now - outputPos_, 0), kMixSamples);
    outputPos_ = now;
    for (Voice& v : voices_) {
        if (!v.ring || !v.active.load()) continue;
        // A voice started since the last pass keeps its position for one pass.
        if (v.justStarted.exchange(false)) continue;
        const int64_t played = v.played.load() + delta;
        v.played = played;
        // A set ring implies a positive size (AllocVoice), so the modulo is defined. A non-looping
        // voice stops once it has played its ring length.
        v.readPos = (v.readPos + delta) % v.size;
        if (!v.loop.load() && played >= v.size) v.active = false;
    }
    advancing_ = false;
}

void TMixer::MixVoices() {
    if (!mix_) return;
    int32_t* acc = mix_;
    // Cleared each pass. Each voice is halved (>>1) before it is summed.
    std::fill(acc, acc + kMixSamples, 0);
    for (Voice& v : voices_) {
        if (!v.ring || !v.active.load()) continue;
        const int16_t* ring = v.ring;
        // first is the run from readPos to the ring's end, capped at kMixSamples. A looping voice
        // wraps for the rest, up to readPos. For size 20000 and readPos 10000, first is 10000 and
        // second is min(6384, 10000) = 6384. A non-looping voice leaves the tail of the pass at 0.
        int64_t first = v.size - v.readPos, second = 0;
        if (first < kMixSamples) {
            if (v.loop.load()) second = std::min(kMixSamples - first, v.readPos);
        } else {
            first = kMixSamples;
        }
        const int16_t* from = ring + v.readPos;
        if (first == kMixSamples) { // the usual case: a fixed count vectorises
            for (int64_t i = 0; i < kMixSamples; ++i)
                acc[i] += from[i] >> 1;
            continue;
        }
        for (int64_t i = 0; i < first; ++i)
            acc[i] += from[i] >> 1;
        for (int64_t i = 0; i < second; ++i)
            acc[first + i] += ring[i] >> 1;
    }
}

void TMixer::MixPass() {
    if (flags_ == 0 || !mix_) return;
    MixVoices();
    // Written at outputPos_, which Advance has just set to the output's current position.
    if (output_) output_->Write(outputPos_, mix_, kMixSamples);
}

// callbacks and arguments must hold kVoices entries. TimerTick calls this under the mixer lock.
int TMixer::CollectRefills(Refill* callbacks, uintptr_t* arguments) {
    int n = 0;
    for (const Voice& v : voices_) {
        if (!v.ring || !v.active.load() || !v.callback) continue;
        callbacks[n] = v.callback;
        arguments[n++] = v.argument;
    }
    return n;
}

int TMixer::TimerTick(uintptr_t argument) {
    auto* mixer = reinterpret_cast<TMixer*>(argument);
    if (!mixer) return 0;
    // tickBusy_ drops a tick that overlaps a running one. 1 is returned either way, and 0 only for
    // a null mixer.
    if (mixer->tickBusy_.exchange(true)) return 1;
    Refill callbacks[kVoices];
    uintptr_t arguments[kVoices];
    int count = 0;
    {
        Held held(mixer->lock_);
        mixer->Advance();
        mixer->MixPass();
        count = mixer->CollectRefills(callbacks, arguments);
    }
    mixer->tickBusy_ = false;
    // Without the mixer lock: each refill takes its processor's lock first.
    for (int i = 0; i < count; ++i)
        callbacks[i](arguments[i]);
    return 1;
}

void TMixer::AddProcessor(TSoundProcessor* p) {
    // The processor becomes the head and is expected not to be in the list already.
    p->prevAttached = nullptr;
    p->nextAttached = processors_;
    if (processors_) processors_->prevAttached = p;
    processors_ = p;
}

void TMixer::RemoveProcessor(TSoundProcessor* p) {
    // A processor without a predecessor is removed only if it is the head. Otherwise it is not
    // listed and nothing changes, so a second removal has no effect.
    if (p->prevAttached)
        p->prevAttached->nextAttached = p->nextAttached;
    else if (processors_ == p)
        processors_ = p->nextAttached;
    else
        return; // not in the list
    if (p->nextAttached) p->nextAttached->prevAttached = p->prevAttached;
    p->nextAttached = p->prevAttached = nullptr;
}
