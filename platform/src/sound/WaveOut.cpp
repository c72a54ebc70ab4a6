// waveOut over the sound device: one open handle, its headers played in the
// order written. Header flags are shared with the caller's threads, so they
// are read and written atomically.
#include "platform/Clock.h"
#include "platform/WaveOut.h"
#include "../host/SessionParts.h"
#include "../kernel/OutOfMemory.h"
#include "SoundDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>

namespace platform::sound {
namespace {

// dwFlags lives in the caller's header and is polled by the caller's threads, so every access goes
// through atomic_ref.
DWORD LoadFlags(WAVEHDR* h) {
    return std::atomic_ref<DWORD>(h->dwFlags).load();
}
void StoreFlags(WAVEHDR* h, DWORD flags) {
    std::atomic_ref<DWORD>(h->dwFlags).store(flags);
}

// The pump's Source for waveOut: headers queue in write order, are copied out in turn, and are
// marked done once the device has played past their last byte.
class WaveOutStream final : public Source {
public:
    // The serial doubles as the handle value; blockAlign_ trims each header to whole frames.
    WaveOutStream(uintptr_t serial, const WAVEFORMATEX& format)
        : serial_(serial), blockAlign_(format.nBlockAlign) {}

    HWAVEOUT Handle() const { return reinterpret_cast<HWAVEOUT>(serial_); }
    bool HasQueued() const { return !queue_.empty(); }

    void Queue(WAVEHDR* h) {
        // A trailing partial frame is never played. Example: 1023 bytes with blocks of 4 give
        // 1020. The arrival time is what the pump uses to place data after a dry spell.
        size_t usable = h->dwBufferLength - h->dwBufferLength % blockAlign_;
        queue_.push_back(Entry{h, ClockNow(), usable, 0, 0, false});
    }

    // Every queued header becomes done and leaves the queue.
    void Flush() {
        for (Entry& e : queue_)
            StoreFlags(e.header, (LoadFlags(e.header) | WHDR_DONE) & ~DWORD{WHDR_INQUEUE});
        queue_.clear();
    }

    bool Pending(uint32_t* arrival) override {
        // Only headers not yet fully handed on count; those waiting to play out do not keep the
        // pump from going dry.
        for (const Entry& e : queue_)
            if (!e.handed) {
                if (arrival) *arrival = e.arrival;
                return true;
            }
        return false;
    }

    // Copies across headers in order. Example: headers of 300 and 500 bytes, 400 asked at stream
    // 1000: the first is copied whole and ends at 1300, the second gives 100 and keeps offset 100
    // for the next call. A zero-length header is marked handed at once with nothing copied.
    size_t Fill(uint8_t* out, size_t bytes, uint64_t stream) override {
        size_t copied = 0;
        for (Entry& e : queue_) {
            if (e.handed) continue;
            size_t n = std::min(bytes - copied, e.length - e.offset);
            std::memcpy(out + copied, e.header->lpData + e.offset, n);
            e.offset += n;
            copied += n;
            // A header left part-way means out is full, so later headers wait.
            if (e.offset < e.length) break;
            e.handed = true;
            e.end = stream + copied;
        }
        return copied;
    }

    void Played(uint64_t played) override {
        // Retires in order and stops at the first header not yet played through, so done flags are
        // set in write order.
        while (!queue_.empty() && queue_.front().handed && queue_.front().end <= played) {
            WAVEHDR* h = queue_.front().header;
            StoreFlags(h, (LoadFlags(h) | WHDR_DONE) & ~DWORD{WHDR_INQUEUE});
            queue_.pop_front();
        }
    }

private:
    // One queued header and how far the pump has got through it.
    struct Entry {
        WAVEHDR* header;
        uint32_t arrival;
        size_t length; // whole blocks only
        size_t offset;
        uint64_t end; // stream position after its last byte, once handed on
        bool handed;
    };

    uintptr_t serial_;
    size_t blockAlign_;
    std::deque<Entry> queue_;
};

// Process-wide: a closed handle never names a later stream, in any session.
std::atomic<uintptr_t> nextSerial{0x5700};

// The session's open stream. The device's pump reads it as the device's
// source under the device lock, so it is made, found and freed only with that
// lock held, and freed only once the pump is detached from it.
struct OpenStream {
    // Freed after Unclaim has detached the pump, here and in waveOutClose.
    std::unique_ptr<WaveOutStream> stream;
    // At the session's end a stream still open goes with the device's claim.
    void Close() {
        if (!stream) return;
        Device& d = Device::Get();
        std::lock_guard<std::mutex> lock(d.Mutex());
        d.Unclaim();
        stream.reset();
    }
};

// Call with the device lock held.
OpenStream& Open() {
    return SessionState<PartId::WaveOut, OpenStream>();
}

WaveOutStream* Find(HWAVEOUT handle) {
    // Only the current stream matches; a closed stream's handle fails, since serials are never
    // reused.
    WaveOutStream* current = Open().stream.get();
    return current && current->Handle() == handle ? current : nullptr;
}

// The WAVEOUTCAPSA bit of a standard format; 0 for other rates.
DWORD StandardFormatBit(const WAVEFORMATEX& f) {
    // Each standard rate owns four bits, one per pairing of channels and width. Example: 22050 Hz
    // stereo 16-bit is shift 4 plus index 3, bit 7.
    int rateShift = f.nSamplesPerSec == 11025   ? 0
                    : f.nSamplesPerSec == 22050 ? 4
                    : f.nSamplesPerSec == 44100 ? 8
                                                : -1;
    if (rateShift < 0) return 0;
    int index = (f.nChannels == 2 ? 1 : 0) + (f.wBitsPerSample == 16 ? 2 : 0);
    return DWORD{1} << (rateShift + index);
}

MMRESULT CheckHeader(WAVEHDR* header, UINT size) {
    // The size must equal sizeof(WAVEHDR) exactly.
    if (!header || size != sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

} // namespace
} // namespace platform::sound

using platform::SoundCall;
using platform::sound::Device;
using platform::sound::Find;
using platform::sound::LoadFlags;
using platform::sound::StoreFlags;
using platform::sound::WaveOutStream;

UINT waveOutGetNumDevs() {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    return d.DeviceCount();
}

MMRESULT waveOutGetDevCapsA(UINT_PTR deviceId, LPWAVEOUTCAPSA caps, UINT size) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    // The failure switch is checked before anything else. WAVE_MAPPER is accepted as a device, and
    // the caps are copied up to the caller's size, so a short struct gets a prefix.
    if (uint32_t failure = d.Failure(SoundCall::WaveOutGetDevCaps)) return failure;
    if (d.DeviceCount() == 0) return MMSYSERR_NODRIVER;
    if (deviceId >= d.DeviceCount() && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!caps) return MMSYSERR_INVALPARAM;
    WAVEOUTCAPSA c{};
    c.wMid = 1;
    c.vDriverVersion = 0x0100;
    // strncpy into a zeroed struct with one byte held back leaves the name terminated.
    std::strncpy(c.szPname, "Sound device", MAXPNAMELEN - 1);
    c.dwFormats = d.WaveOutFormats();
    c.wChannels = 2;
    std::memcpy(caps, &c, std::min<size_t>(size, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR,
                     DWORD flags) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    // Checks run in a fixed order: failure switch, callback type, device, format. With
    // WAVE_FORMAT_QUERY the call stops after the format checks without claiming the device. Only
    // CALLBACK_NULL is accepted, so callers poll header flags.
    if (uint32_t failure = d.Failure(SoundCall::WaveOutOpen)) return failure;
    if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
    if (d.DeviceCount() == 0) return MMSYSERR_NODRIVER;
    if (deviceId >= d.DeviceCount() && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
    if (!format) return MMSYSERR_INVALPARAM;
    if (!platform::sound::IsPlayableFormat(format)) return WAVERR_BADFORMAT;
    DWORD bit = platform::sound::StandardFormatBit(*format);
    // A rate outside the standard set has no bit and passes this check.
    if (bit && !(d.WaveOutFormats() & bit)) return WAVERR_BADFORMAT;
    if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
    if (!handle) return MMSYSERR_INVALPARAM;
    if (!d.Claim(platform::sound::Owner::WaveOut)) return MMSYSERR_ALLOCATED;
    // Out of memory the device is given back: a claim without a stream would
    // refuse every later open.
    const MMRESULT result = platform::OrOutOfMemory(MMRESULT{MMSYSERR_NOMEM}, [&] {
        auto stream = std::make_unique<WaveOutStream>(
            platform::sound::nextSerial.fetch_add(0x10, std::memory_order_relaxed), *format);
        auto& open = platform::sound::Open();
        // The stream starts before it moves into open; the heap object itself does not move, so
        // the pump's source pointer stays valid.
        d.Start(*format, stream.get());
        open.stream = std::move(stream);
        return MMRESULT{MMSYSERR_NOERROR};
    });
    if (result != MMSYSERR_NOERROR) {
        d.Unclaim();
        return result;
    }
    *handle = platform::sound::Open().stream->Handle();
    return MMSYSERR_NOERROR;
}

// Preparing only sets WHDR_PREPARED; a null buffer is accepted only with length zero.
MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    if (uint32_t failure = d.Failure(SoundCall::WaveOutPrepareHeader)) return failure;
    if (!Find(handle)) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = platform::sound::CheckHeader(header, size)) return r;
    if (!header->lpData && header->dwBufferLength) return MMSYSERR_INVALPARAM;
    StoreFlags(header, LoadFlags(header) | WHDR_PREPARED);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    if (uint32_t failure = d.Failure(SoundCall::WaveOutUnprepareHeader)) return failure;
    if (!Find(handle)) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = platform::sound::CheckHeader(header, size)) return r;
    DWORD flags = LoadFlags(header);
    // A header still queued stays prepared and the call fails.
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    StoreFlags(header, flags & ~DWORD{WHDR_PREPARED});
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    if (uint32_t failure = d.Failure(SoundCall::WaveOutWrite)) return failure;
    platform::sound::WaveOutStream* stream = Find(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    if (MMRESULT r = platform::sound::CheckHeader(header, size)) return r;
    DWORD flags = LoadFlags(header);
    if (!(flags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (flags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    // DONE is cleared and INQUEUE set before queueing, so a header cannot be queued again until it
    // is done.
    StoreFlags(header, (flags & ~DWORD{WHDR_DONE}) | WHDR_INQUEUE);
    stream->Queue(header);
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT handle) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    if (uint32_t failure = d.Failure(SoundCall::WaveOutReset)) return failure;
    platform::sound::WaveOutStream* stream = Find(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    // Every queued header, partly played or not, is marked done; Idle then drops the sink's queue
    // so the gap before new data is no underrun.
    stream->Flush();
    d.Idle();
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT handle) {
    Device& d = Device::Get();
    std::lock_guard<std::mutex> lock(d.Mutex());
    if (uint32_t failure = d.Failure(SoundCall::WaveOutClose)) return failure;
    platform::sound::WaveOutStream* stream = Find(handle);
    if (!stream) return MMSYSERR_INVALHANDLE;
    // Headers still queued block the close; waveOutReset, or letting them play out, empties the
    // queue.
    if (stream->HasQueued()) return WAVERR_STILLPLAYING;
    d.Unclaim(); // the pump lets go of the stream first
    platform::sound::Open().stream.reset();
    return MMSYSERR_NOERROR;
}
