// The simulated adapter: the chosen personality, video memory in one
// page-aligned mapping with a first-fit allocator and optional write
// protection, the beam, and the scan-out that shows a part of video memory in
// the full-screen window.
#include "AccelInternal.h"
#include "AdapterInternal.h"
#include "Personalities.h"
#include "VgaInternal.h"

#include "../gdi/BlitRows.h"
#include "../window/WindowSurface.h"
#include "platform/Clock.h"
#include "platform/Kernel.h"
#include "platform/User.h"
#include "../host/SessionParts.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

namespace platform::adapter {

namespace {

// Per-session adapter state, reached through St(). The lock is recursive because locked entry
// points call others that lock again, as RefreshScanOutWindow does when it calls ShowScanOut.
struct AdapterState {
    // Set once the environment has been consulted or any adapter has been chosen, so ADV_ADAPTER
    // never overrides an explicit choice.
    bool envRead = false;
    std::optional<AdapterPersonality> personality;
    uint8_t* memory = nullptr;
    size_t size = 0;
    // Allocations in video memory, ordered by start offset, with sizes already rounded to 64
    // bytes. That ordering is what lets AllocateVideo scan for the first gap.
    std::map<uint32_t, uint32_t> used; // offset -> bytes
    // Write protection asked for by SetAdapterWriteProtect. It only takes effect while openWriters
    // is zero.
    bool protect = false;
    bool readOnly = false; // as the memory is mapped now
    // Nesting count of OpenForWriting calls not yet closed.
    int openWriters = 0;
    ScanOut scan;
    // Number of WaitRetrace calls, reported by AdapterRetraceWaits.
    uint32_t retraces = 0;
    // Stays -1 until RecordEscapeOffset stores a value.
    int64_t escapeOffset = -1;
    // Guards the adapter and every object on it (DirectDraw, FSDirect, the
    // accelerator, the VGA chip).
    std::recursive_mutex lock;
    // At the session's end: no adapter; its memory and every object on it go.
    void Close();
};

AdapterState& St() {
    return SessionState<PartId::Adapter, AdapterState>();
}

// Brings the page protection in line with protect and openWriters: the memory is read-only only
// when protection is on and no writer is open.
void applyProtection() {
    AdapterState& s = St();
    if (!s.memory) return;
    const bool readOnly = s.protect && s.openWriters == 0;
    // Every write-back opens and closes the memory: a call that changes
    // nothing would still walk the page tables of megabytes.
    if (readOnly == s.readOnly) return;
    mprotect(s.memory, s.size, readOnly ? PROT_READ : PROT_READ | PROT_WRITE);
    s.readOnly = readOnly;
}

// Drops the mapping and forgets everything that pointed into it: the allocations, the open writers
// and the scan-out registers.
void unmap() {
    AdapterState& s = St();
    if (s.memory) munmap(s.memory, s.size);
    s.memory = nullptr;
    s.size = 0;
    s.used.clear();
    s.openWriters = 0;
    s.readOnly = false; // a new mapping starts writable
    s.scan = ScanOut{};
}

// Switches to personality p, or to none, by tearing down in order. The DirectDraw, FSDirect and
// accelerator objects that refer into video memory go first, then the mapping, then the VGA chip.
// A new VGA chip is built for any personality, but a personality with zero videoMemory gets no
// video memory.
void choose(std::optional<AdapterPersonality> p) {
    AdapterState& s = St();
    DirectDrawReset();
    FsDirectReset();
    AccelReset();
    unmap();
    VgaDestroy();
    s.personality = std::move(p);
    s.envRead = true;
    if (s.personality) VgaCreate(s.personality->vga);
    if (!s.personality || s.personality->videoMemory == 0) return;
    const size_t page = 4096;
    // Rounds up to whole pages: a videoMemory of 1000000 gives 245 pages, which is 1003520 bytes.
    // s.size is this rounded figure, so allocations may use the padding.
    const size_t size = (size_t(s.personality->videoMemory) + page - 1) / page * page;
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        s.personality.reset(); // no memory, no adapter
        return;
    }
    s.memory = static_cast<uint8_t*>(m);
    s.size = size;
    // Reapplies any write protection that was already switched on before the switch.
    applyProtection();
}

// Exact name match against the built-in list. The returned pointer points into that list.
const AdapterPersonality* findBuiltin(const char* name) {
    for (const AdapterPersonality& p : BuiltinPersonalities())
        if (p.name == name) return &p;
    return nullptr;
}

// Runs lazily from Personality. envRead is set before choose so the nested calls inside choose
// don't read the environment again. An empty or unknown ADV_ADAPTER leaves no adapter.
void readEnvironmentOnce() {
    AdapterState& s = St();
    if (s.envRead) return;
    s.envRead = true;
    const char* name = std::getenv("ADV_ADAPTER");
    if (!name || !*name) return;
    if (const AdapterPersonality* p = findBuiltin(name)) choose(*p);
}

// A channel of `mask` widened to 8 bits by repeating its high bits, as the
// paint path widens 5- and 6-bit channels.
uint32_t widen(uint32_t value, uint32_t mask) {
    // Example: mask 0xF800 gives shift 11 and width 5. A value of 31 yields 31<<3 | 31>>2 = 255
    // and 0 yields 0, so the whole 0..255 range is reached. Channels of 8 bits or more keep their
    // top 8 bits, and a zero mask gives 0.
    if (!mask) return 0;
    const int shift = __builtin_ctz(mask);
    const int width = 32 - __builtin_clz(mask >> shift);
    const uint32_t v = (value & mask) >> shift;
    if (width >= 8) return (v >> (width - 8)) & 0xFF;
    uint32_t out = 0;
    for (int at = 8 - width; at > -width; at -= width)
        out |= at >= 0 ? v << at : v >> -at;
    return out & 0xFF;
}

// Turns count pixels of r's format into 0x00RRGGBB. 8-bit pixels go through the scan-out palette;
// other pixels are built by widening each channel mask. r.bits must be a multiple of 8 no larger
// than 32.
void convertRow(const ScanOut& r, const uint8_t* in, uint32_t* out, int count) {
    const int bytes = r.bits / 8;
    for (int i = 0; i < count; ++i, in += bytes) {
        uint32_t v = 0;
        std::memcpy(&v, in, size_t(bytes));
        if (r.bits == 8) {
            const PALETTEENTRY& e = r.palette[v & 0xFF];
            out[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
        } else {
            out[i] = widen(v, r.masks[0]) << 16 | widen(v, r.masks[1]) << 8 | widen(v, r.masks[2]);
        }
    }
}

// Rows of the scan-out that lie within video memory.
int visibleRows(const ScanOut& r) {
    // Example: 1 MiB of video memory, start 0, pitch 1280 and height 480 give min(819, 480) = 480
    // rows. A start near the end clips the count, so nothing past the mapping is read.
    const AdapterState& s = St();
    if (!r.enabled || !s.memory || r.pitch <= 0 || r.start >= s.size) return 0;
    const size_t rows = (s.size - r.start) / size_t(r.pitch);
    return int(std::min<size_t>(rows, size_t(std::max(r.height, 0))));
}

// Runs with the lock held, so no other thread sees a half torn-down adapter.
void AdapterState::Close() {
    std::lock_guard g(lock);
    choose(std::nullopt);
}

} // namespace

std::recursive_mutex& Lock() {
    return St().lock;
}

const AdapterPersonality* Personality() {
    // Reading the environment here means the first caller, whoever it is, settles the default
    // adapter.
    readEnvironmentOnce();
    return St().personality ? &*St().personality : nullptr;
}

// First fit over the sorted allocations, in 64-byte units. Example: 100 bytes become 128. With
// blocks {0:128, 256:64}, at moves past the first block to 128, then the scan stops at the block
// at 256 because 128+128 fits before it, so offset 128 is returned. Fails with no memory, zero
// bytes or no gap large enough.
bool AllocateVideo(uint32_t bytes, uint32_t* offset) {
    AdapterState& s = St();
    if (!s.memory || bytes == 0) return false;
    const uint64_t want = (uint64_t(bytes) + 63) / 64 * 64;
    uint64_t at = 0;
    for (const auto& [o, n] : s.used) {
        if (o >= at + want) break;
        at = std::max<uint64_t>(at, uint64_t(o) + n);
    }
    if (at + want > s.size) return false;
    s.used[uint32_t(at)] = uint32_t(want);
    *offset = uint32_t(at);
    return true;
}

// Offsets that were never allocated are ignored. The caller must pass the offset AllocateVideo
// returned, not one inside the block.
void FreeVideo(uint32_t offset) {
    St().used.erase(offset);
}

// Returns null past the end. The caller must still keep its own accesses within VideoSize.
uint8_t* VideoAt(uint32_t offset) {
    AdapterState& s = St();
    return s.memory && offset < s.size ? s.memory + offset : nullptr;
}

void ClearVideo() {
    AdapterState& s = St();
    // Untouched pages of the private mapping read as zeros again, without
    // writing megabytes of them.
    if (s.memory && madvise(s.memory, s.size, MADV_DONTNEED) != 0) {
        // The fallback zeroes by hand and opens the memory first, so a write-protected mapping can
        // take the writes.
        OpenForWriting();
        std::memset(s.memory, 0, s.size);
        CloseForWriting();
    }
}

// Zero when nothing is mapped, even if a personality is chosen.
size_t VideoSize() {
    return St().memory ? St().size : 0;
}

uint32_t VideoFree() {
    uint64_t used = 0;
    for (const auto& [o, n] : St().used)
        used += n;
    // Clamped so the result is never negative.
    return uint32_t(St().size - std::min<uint64_t>(used, St().size));
}

void OpenForWriting() {
    // Only the first opener here, and the last closer below, change the protection. An unbalanced
    // close at zero is ignored.
    if (St().openWriters++ == 0) applyProtection();
}

void CloseForWriting() {
    if (St().openWriters > 0 && --St().openWriters == 0) applyProtection();
}

void WaitRetrace() {
    {
        // Only the counter is locked. The sleep below runs unlocked, so other threads can use the
        // adapter meanwhile.
        std::lock_guard g(Lock());
        ++St().retraces;
    }
    const uint32_t now = ClockNow();
    // Sleeps until the next 60 Hz boundary of the millisecond clock, rounded up. Example: now 1000
    // gives tick 61 and due 1017, a 17 ms sleep; now 1017 gives tick 62 and due 1034.
    const uint64_t tick = uint64_t(now) * 60 / 1000 + 1;
    const uint32_t due = uint32_t((tick * 1000 + 59) / 60);
    if (due > now) Sleep(due - now);
}

void SetScanOut(const ScanOut& registers) {
    {
        std::lock_guard g(Lock());
        St().scan = registers;
        // Setting the registers always enables the scan-out. Only DisableScanOut turns it off
        // again.
        St().scan.enabled = true;
    }
    ShowScanOut();
}

void SetScanOutStart(uint32_t start) {
    {
        std::lock_guard g(Lock());
        St().scan.start = start;
    }
    ShowScanOut();
}

void SetScanOutPalette(int first, int count, const PALETTEENTRY* entries) {
    {
        std::lock_guard g(Lock());
        // Clamps the range to the 256 entries: first 250 with count 10 copies just 6 entries.
        first = std::clamp(first, 0, 256);
        count = std::clamp(count, 0, 256 - first);
        std::copy(entries, entries + count, St().scan.palette + first);
    }
    ShowScanOut();
}

void DisableScanOut() {
    std::lock_guard g(Lock());
    // The window keeps its last picture; nothing is repainted.
    St().scan.enabled = false;
}

namespace {
// A VBE mode's registers are the scan-out's while it is set.
void takeVbeScanOut() {
    // The VBE registers overwrite the stored scan-out, so they stay after the mode ends until the
    // scan-out is set again.
    ScanOut vbe;
    if (VgaChip* v = Vga(); v && VbeScanOutRegisters(*v, &vbe)) St().scan = vbe;
}
} // namespace

ScanOut CurrentScanOut() {
    std::lock_guard g(Lock());
    // Flushes the accelerator and takes the VBE registers in the same order as ShowScanOut, so the
    // caller gets the registers that would be shown.
    AccelFlush();
    takeVbeScanOut();
    return St().scan;
}

void ShowScanOut() {
    std::lock_guard g(Lock());
    // A frame the VGA chip shows itself takes precedence over the scan-out in video memory.
    if (VgaShowFrame()) return;
    AccelFlush();
    takeVbeScanOut();
    const ScanOut& r = St().scan;
    const int rows = visibleRows(r);
    if (rows <= 0 || !r.window) return;
    WindowPixels px{};
    if (!LockWindowPixels(r.window, &px)) return;
    // The copy is clipped to both the scan-out and the window's pixel buffer.
    const int w = std::min(r.width, px.width), h = std::min(rows, px.height);
    if (px.pixels && w > 0 && h > 0) {
        gdi::Surface src;
        src.bits = St().memory + r.start;
        src.width = r.width;
        src.height = rows;
        src.stride = r.pitch;
        src.bpp = r.bits;
        std::copy(r.masks, r.masks + 3, src.masks);
        RGBQUAD colours[256];
        if (r.bits == 8) { // indexes go through the scan-out's palette
            for (int i = 0; i < 256; ++i)
                colours[i] = {r.palette[i].peBlue, r.palette[i].peGreen, r.palette[i].peRed, 0};
            src.colors = colours;
            src.colorCount = 256;
        }
        gdi::Surface dst;
        dst.bits = reinterpret_cast<uint8_t*>(px.pixels);
        dst.width = px.width;
        dst.height = px.height;
        dst.stride = px.pitchPixels * 4;
        dst.bpp = 32;
        dst.masks[0] = 0xFF0000;
        dst.masks[1] = 0x00FF00;
        dst.masks[2] = 0x0000FF;
        // CopyRowsToXrgb is tried first. When it declines the format, convertRow does the work row
        // by row.
        if (!gdi::CopyRowsToXrgb(src, 0, 0, dst, 0, 0, w, h))
            for (int y = 0; y < h; ++y)
                convertRow(r, src.Row(y), px.pixels + size_t(y) * size_t(px.pitchPixels), w);
        // The accelerator's cursor is drawn after the copy, so the copy can't overwrite it.
        AccelOverlayCursor(px.pixels, px.pitchPixels, w, h, r.palette);
    }
    UnlockWindowPixels(r.window, nullptr);
}

void RefreshScanOutWindow(HWND window) {
    std::lock_guard g(Lock());
    VgaChip* v = Vga();
    // Repaints only while a VBE mode is set and the window is the VGA chip's screen.
    if (window && v && v->vbe.mode && v->screen == window) ShowScanOut();
}

void RecordEscapeOffset(int64_t offset) {
    std::lock_guard g(Lock());
    St().escapeOffset = offset;
}

void NoteAppSwitchedAway() {
    HWND window = nullptr;
    {
        std::lock_guard g(Lock());
        if (St().personality) window = DirectDrawAppSwitchedAway();
    }
    // Minimising happens after the lock is released.
    if (window) ShowWindow(window, SW_MINIMIZE);
}

} // namespace platform::adapter

namespace platform {

using namespace adapter;

bool UseAdapter(const char* name) {
    std::lock_guard g(Lock());
    // A null or empty name drops the adapter and succeeds. An unknown name fails and leaves the
    // current adapter as it was.
    if (!name || !*name) {
        choose(std::nullopt);
        return true;
    }
    const AdapterPersonality* p = findBuiltin(name);
    if (!p) return false;
    choose(*p);
    return true;
}

void UseAdapter(const AdapterPersonality& personality) {
    std::lock_guard g(Lock());
    choose(personality);
}

const AdapterPersonality* CurrentAdapter() {
    std::lock_guard g(Lock());
    return Personality();
}

std::vector<std::string> AdapterNames() {
    std::vector<std::string> out;
    for (const AdapterPersonality& p : BuiltinPersonalities())
        out.push_back(p.name);
    return out;
}

VideoMemoryView AdapterVideoMemory() {
    std::lock_guard g(Lock());
    // Called only for its side effect: the environment may choose the adapter.
    Personality();
    // Writes the banked window back, so the view holds the latest writes.
    if (VgaChip* v = Vga()) VbeWriteBack(*v, false);
    AccelFlush(); // whoever reads video memory sees the accelerator's work
    return {St().memory, St().size};
}

void SetAdapterWriteProtect(bool on) {
    std::lock_guard g(Lock());
    St().protect = on;
    // Takes effect at once unless a writer is open.
    applyProtection();
}

ScanOut AdapterScanOut() {
    return CurrentScanOut();
}

Frame AdapterScanOutFrame() {
    std::lock_guard g(Lock());
    // As in ShowScanOut, a VGA frame takes precedence.
    if (VgaShowing()) return VgaFrame();
    AccelFlush();
    takeVbeScanOut();
    const ScanOut& r = St().scan;
    Frame f;
    const int rows = visibleRows(r);
    if (rows <= 0 || r.width <= 0) return f;
    f.width = r.width;
    f.height = rows;
    f.pixels.resize(size_t(r.width) * size_t(rows));
    for (int y = 0; y < rows; ++y)
        convertRow(r, St().memory + r.start + size_t(y) * size_t(r.pitch),
                   f.pixels.data() + size_t(y) * size_t(r.width), r.width);
    // The frame is tightly packed, so its pitch in pixels equals its width.
    AccelOverlayCursor(f.pixels.data(), r.width, r.width, rows, r.palette);
    return f;
}

uint32_t AdapterRetraceWaits() {
    std::lock_guard g(Lock());
    return St().retraces;
}

int64_t AdapterEscapeOffset() {
    std::lock_guard g(Lock());
    return St().escapeOffset;
}

bool AdapterDisplayModes(std::vector<DisplayMode>* modes) {
    std::lock_guard g(Lock());
    const AdapterPersonality* p = Personality();
    if (!p) return false;
    if (modes) {
        modes->clear();
        // When the personality's settings list is non-empty it replaces the mode list. Every mode
        // is reported at 60 Hz, and a null modes only checks that an adapter exists.
        const std::vector<AdapterMode>& list = p->settings.empty() ? p->modes : p->settings;
        for (const AdapterMode& m : list)
            if (!(m.surfaceCaps & 0x00200000)) // mode X is no display setting
                modes->push_back({m.width,
                                  m.height,
                                  m.bits,
                                  60,
                                  {m.red, m.green, m.blue},
                                  m.refused,
                                  m.failsWhenSet});
    }
    return true;
}

} // namespace platform
