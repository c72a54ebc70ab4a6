/*
 * Runs the session's single sound device: one owner at a time claims it, Start opens a sink and a
 * periodic timer, and each tick the pump moves bytes from the owner's Source into the Sink.
 * handed_ counts every byte given to the sink, silence included, and the play position reported
 * back to the source is handed_ minus what the sink still queues. When recording is on, every
 * handed byte is also kept, so tests read the exact stream. Claim, Start, Stop and Idle expect the
 * caller to hold the device lock; the timer tick and test hooks take it themselves.
 */
#include "SoundDevice.h"

#include "../host/SessionParts.h"

#include "platform/Host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::sound {
namespace {

// Interval of the periodic timer Start sets for the pump.
constexpr UINT kPumpPeriodMs = 10;

// ADV_AUDIO set to none reports no device; unset or any other value gives one.
UINT DeviceCountFromEnvironment() {
    const char* audio = std::getenv("ADV_AUDIO");
    return audio && std::strcmp(audio, "none") == 0 ? 0 : 1;
}

std::unique_ptr<Sink> OpenSink(SoundSinkChoice choice, const WAVEFORMATEX& format,
                               std::string* sdlFailure) {
    // Cleared first, so a reason from an earlier open does not outlive a later open that succeeded
    // or never tried SDL.
    sdlFailure->clear();
    // Auto chooses SDL only under the SDL host; when SDL fails to open, the recording sink is used
    // and sdlFailure holds the reason.
    bool sdl = choice == SoundSinkChoice::Sdl ||
               (choice == SoundSinkChoice::Auto && CurrentHost() == HostKind::Sdl);
    if (sdl)
        if (auto sink = OpenSdlSink(format, sdlFailure)) return sink;
    return OpenRecordingSink(format);
}

} // namespace

// Example: 44100 Hz stereo 16-bit passes only with nBlockAlign 4 and nAvgBytesPerSec 176400.
bool IsPlayableFormat(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 100000) return false;
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8 &&
           f->nAvgBytesPerSec == f->nBlockAlign * f->nSamplesPerSec;
}

Device& Device::Get() {
    return SessionState<PartId::Sound, Device>();
}

// No lock here: the session builds its parts under its own lock, and the
// device's lock is taken while the session's is asked for (a timer on start):
// taking it here would order the two both ways.
Device::Device() : deviceCount_(DeviceCountFromEnvironment()), caps_(DefaultDirectSoundCaps()) {}

// Claims do not nest: a second claim fails even from the same owner.
bool Device::Claim(Owner owner) {
    if (owner_ != Owner::None) return false;
    owner_ = owner;
    return true;
}

// Stops first, so the pump is detached from the source before the owner can free it.
void Device::Unclaim() {
    Stop();
    owner_ = Owner::None;
}

// Restarting replaces the sink and timer. handed_ starts again at 0, the stream position Fill and
// Played see, and the recording restarts with the new format, dropping the previous one.
void Device::Start(const WAVEFORMATEX& format, Source* source) {
    Stop();
    format_ = format;
    sink_ = OpenSink(sinkChoice_, format, &sdlFailure_);
    source_ = source;
    handed_ = 0;
    dry_ = true;
    playedAny_ = false;
    recording_ = SoundRecording{};
    recording_.format = format;
    timer_ = timeSetEvent(kPumpPeriodMs, 0, &Device::PumpTick, 0, TIME_PERIODIC);
}

// The timer is killed before the sink goes; a tick already waiting on the lock then finds sink_
// null and returns. format_ is kept.
void Device::Stop() {
    if (timer_) timeKillEvent(timer_);
    timer_ = 0;
    sink_.reset();
    source_ = nullptr;
}

// Sink and timer stay; only the queued sound is dropped, and clearing playedAny_ keeps the coming
// gap from counting as an underrun.
void Device::Idle() {
    if (sink_) sink_->Drop();
    dry_ = true;
    playedAny_ = false;
}

// Finds the device through Get rather than the timer's user data, which Start sets to 0.
void CALLBACK Device::PumpTick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    Device& d = Get();
    std::lock_guard<std::mutex> lock(d.mutex_);
    d.Pump();
}

// Hands on what is due plus the lead. Data that comes after the device ran
// dry is placed at its arrival: the silence before it goes into the stream
// (on the recording sink), and the gap counts as an underrun unless the
// device had been idle.
void Device::Pump() {
    if (!sink_ || !source_) return; // detached: closed after this tick was due
    if (dry_) {
        uint32_t arrival = 0;
        if (!source_->Pending(&arrival)) {
            // While nothing is pending the played position still advances, so the source can
            // retire data as the sink's lead plays out.
            source_->Played(handed_ - std::min(handed_, sink_->Queued())); // the lead plays out
            return;
        }
        bool starved = false;
        // The gap is filled with silence ahead of the new data; a sink that plays silence by
        // itself reports no gap.
        HandSilence(sink_->GapBefore(arrival, &starved));
        if (starved && playedAny_) ++recording_.underruns;
        dry_ = false;
    }
    uint64_t queued = sink_->Queued();
    // Overdue bytes plus what tops the queue up to the lead, rounded down to whole blocks.
    // Example: lead 1764, queued 998, nothing overdue, block 4: 766 becomes 764. The max with 1
    // keeps the modulo defined when nBlockAlign is 0.
    uint64_t want = sink_->Overdue() + (sink_->Lead() > queued ? sink_->Lead() - queued : 0);
    want -= want % std::max<uint64_t>(1, format_.nBlockAlign);
    while (want > 0) {
        // handed_ is the stream position of this chunk's first byte, and Hand advances it, so each
        // call sees the position after the last. A source returning 0 ends the loop even if want
        // remains.
        size_t n = source_->Fill(chunk_.data(), std::min<uint64_t>(want, chunk_.size()), handed_);
        if (n == 0) break;
        Hand(chunk_.data(), n);
        want -= n;
        playedAny_ = true;
    }
    // With nothing left to hand on, the next data takes the dry path and may get silence before
    // it.
    if (!source_->Pending(nullptr)) dry_ = true;
    // The min guards the subtraction should the sink report more queued than was handed.
    source_->Played(handed_ - std::min(handed_, sink_->Queued()));
}

// The only place handed_ grows, so the recording holds exactly the bytes the sink was given.
void Device::Hand(const uint8_t* data, size_t bytes) {
    sink_->Hand(data, bytes);
    handed_ += bytes;
    if (recordingOn_) recording_.bytes.insert(recording_.bytes.end(), data, data + bytes);
}

// Feeds silence through Hand in 4096-byte pieces, so it counts toward handed_ and the recording
// like real data.
void Device::HandSilence(uint64_t bytes) {
    std::array<uint8_t, 4096> silence;
    silence.fill(SilenceByte(format_));
    while (bytes > 0) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, silence.size()));
        Hand(silence.data(), n);
        bytes -= n;
    }
}

// --- test hooks ----------------------------------------------------------------

void Device::SetFailure(SoundCall call, uint32_t result) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A call outside the SoundCall range is ignored.
    if (call < SoundCall::Count) failures_[static_cast<size_t>(call)] = result;
}

void Device::SetDeviceCount(UINT count) {
    std::lock_guard<std::mutex> lock(mutex_);
    deviceCount_ = count;
}

void Device::SetFormats(DWORD formats) {
    std::lock_guard<std::mutex> lock(mutex_);
    formats_ = formats;
}

void Device::SetCaps(const DSCAPS& caps) {
    std::lock_guard<std::mutex> lock(mutex_);
    caps_ = caps;
}

void Device::SetSinkChoice(SoundSinkChoice choice) {
    std::lock_guard<std::mutex> lock(mutex_);
    sinkChoice_ = choice;
}

void Device::SetRecording(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    recordingOn_ = on;
}

SoundRecording Device::Recording() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recording_;
}

// For polling: pass the total from the last call as from to get only the new bytes; a from at or
// past the end gives an empty vector.
std::vector<uint8_t> Device::RecordingSince(size_t from, size_t* total) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<uint8_t>& bytes = recording_.bytes;
    if (total) *total = bytes.size();
    if (from >= bytes.size()) return {};
    return std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(from), bytes.end());
}

} // namespace platform::sound

namespace platform {

void SetSoundRecording(bool on) {
    sound::Device::Get().SetRecording(on);
}
SoundRecording GetSoundRecording() {
    return sound::Device::Get().Recording();
}
std::vector<uint8_t> GetSoundRecordingSince(size_t from, size_t* total) {
    return sound::Device::Get().RecordingSince(from, total);
}
void SetSoundSink(SoundSinkChoice choice) {
    sound::Device::Get().SetSinkChoice(choice);
}
// Takes the lock because the sink it looks at changes on start and stop.
bool SoundPlaysThroughSdl() {
    sound::Device& d = sound::Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    return d.ThroughSdl();
}
std::string SoundSdlFailure() {
    sound::Device& d = sound::Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    return d.SdlFailure();
}
void SetSoundDeviceCount(UINT count) {
    sound::Device::Get().SetDeviceCount(count);
}
void SetWaveOutFormats(DWORD formats) {
    sound::Device::Get().SetFormats(formats);
}
void SetDirectSoundCaps(const DSCAPS& caps) {
    sound::Device::Get().SetCaps(caps);
}
void SetSoundFailure(SoundCall call, uint32_t result) {
    sound::Device::Get().SetFailure(call, result);
}
// The secondary rate range matches the rates IsPlayableFormat accepts.
DSCAPS DefaultDirectSoundCaps() {
    DSCAPS caps{};
    caps.dwSize = sizeof caps;
    caps.dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT |
                   DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE | DSCAPS_EMULDRIVER |
                   DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                   DSCAPS_SECONDARY16BIT;
    caps.dwMinSecondarySampleRate = 100;
    caps.dwMaxSecondarySampleRate = 100000;
    caps.dwPrimaryBuffers = 1;
    return caps;
}

} // namespace platform
