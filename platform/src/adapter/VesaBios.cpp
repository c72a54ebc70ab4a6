// The VESA BIOS Extensions of interrupt 10h: controller and mode information
// by the personality's version, mode set (linear framebuffer, kept memory, a
// CRTC block from 3.0 on), the window, scan-line length, display start with
// scheduling and stereo, DAC width, palette, the protected-mode table and
// pixel clocks. Blocks go through ES:DI in real-mode memory, bounded by it.
#include "AdapterInternal.h"
#include "../host/SessionParts.h"
#include "VgaInternal.h"

#include "platform/FsDirect.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::adapter {

namespace {

// Status words in AX: AL = 4Fh says the function exists, and AH holds 0 for success, 1 for
// failure, 2 for a request the hardware cannot meet, and 3 for a call that is invalid in the
// current mode.
constexpr uint32_t kOk = 0x004F, kFailed = 0x014F, kNotInHardware = 0x024F, kInvalidNow = 0x034F;

// `n` bytes at seg:off of real-mode memory, or null when they leave it.
uint8_t* realAt(VgaChip& v, uint32_t segment, uint32_t offset, size_t n) {
    // The segment and offset are each cut to 16 bits, as in real mode. For example, ES = 1000h and
    // DI = 0010h give 10010h; the result is null when the n bytes would run past the end of the
    // real-mode memory vector.
    const uint64_t at = (uint64_t(segment & 0xFFFF) << 4) + (offset & 0xFFFF);
    return at + n <= v.real.size() ? v.real.data() + at : nullptr;
}

void put16(uint8_t* p, uint32_t value) {
    p[0] = uint8_t(value), p[1] = uint8_t(value >> 8);
}
void put32(uint8_t* p, uint32_t value) {
    put16(p, value), put16(p + 2, value >> 16);
}
uint16_t get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16;
}
// Builds a real-mode far pointer into the ROM segment, with the segment in the high 16 bits and
// the offset in the low 16, which is how VBE blocks store pointers.
uint32_t farPointer(uint16_t offset) {
    return uint32_t(kVbeRomSegment) << 16 | offset;
}

// Only AX changes; the upper half of EAX is kept.
void setAx(RealModeRegs* r, uint32_t ax) {
    r->eax = (r->eax & 0xFFFF0000u) | ax;
}

// A 4-bit planar mode gives 0, and 15 bits count as 16. So 15 or 16 bits give 2 bytes, 24 bits
// give 3 and 32 bits give 4.
int bytesPerPixel(const AdapterVbeMode& m) {
    return m.bits == 4 ? 0 : (m.bits == 15 ? 16 : m.bits) / 8;
}

// Planar modes give one plane's bytes per line, e.g. 800 / 8 = 100. Packed modes round up to a
// multiple of 8, e.g. 1366 x 3 = 4098 becomes 4104.
uint32_t pitchOf(const AdapterVbeMode& m) {
    if (m.bits == 4) return uint32_t(m.width) / 8;
    return (uint32_t(m.width) * uint32_t(bytesPerPixel(m)) + 7) & ~7u;
}

// Pages of the mode that video memory holds (planar modes: one plane of 64 KB).
uint32_t pagesOf(const AdapterVbeMode& m) {
    const uint64_t page = uint64_t(pitchOf(m)) * uint64_t(m.height);
    const uint64_t memory = m.bits == 4 ? kVgaPlaneSize : VideoSize();
    // The count is capped at 256 because the mode block stores pages - 1 in a byte. A zero-sized
    // page gives 0 pages, and such modes are left out of the list and refused by 4F01h and 4F02h.
    return page ? uint32_t(std::min<uint64_t>(memory / page, 256)) : 0;
}

const AdapterVbeMode* findMode(const AdapterVbe& b, uint32_t number) {
    // Masking with 1FFh drops the flag bits (linear 4000h, keep memory 8000h, CRTC 0800h), so
    // 4101h finds mode 101h.
    number &= 0x1FF;
    for (const AdapterVbeMode& m : b.modes)
        if (m.number == number) return &m;
    return nullptr;
}

// The strings and the mode list in the ROM, the block pointing at them.
void controllerInfo(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    // 512 bytes at ES:DI are required even when only the 256-byte layout is filled. A caller's
    // "VBE2" signature selects the 512-byte layout, and only from version 2.0 on.
    uint8_t* block = realAt(v, r->es, r->edi, 512);
    if (!block) return setAx(r, kFailed);
    const bool wide = std::memcmp(block, "VBE2", 4) == 0 && b.version >= 0x0200;
    std::memset(block, 0, wide ? 512 : 256);
    std::memcpy(block, "VESA", 4);
    put16(block + 4, b.version);
    uint16_t at = kVbeStringsOffset;
    // Appends a NUL-terminated string in the ROM segment from `at` onwards, moves `at` past it and
    // returns the string's far pointer, so the strings and the mode list follow one another.
    auto string = [&](const std::string& s) {
        const uint16_t start = at;
        uint8_t* p = realAt(v, kVbeRomSegment, at, s.size() + 1);
        std::memcpy(p, s.c_str(), s.size() + 1);
        at = uint16_t(at + s.size() + 1);
        return farPointer(start);
    };
    put32(block + 6, string(b.oem));
    put32(block + 10, b.capabilities);
    // The mode list starts right after the OEM string. Only modes with pages are listed, and FFFFh
    // ends the list; the version 2 strings then follow it.
    put32(block + 14, farPointer(at));
    for (const AdapterVbeMode& m : b.modes)
        if (pagesOf(m) > 0) put16(realAt(v, kVbeRomSegment, at, 2), m.number), at += 2;
    put16(realAt(v, kVbeRomSegment, at, 2), 0xFFFF), at += 2;
    // Total memory goes in 64 KB units, e.g. 4 MB gives 64.
    put16(block + 18, uint32_t(VideoSize() >> 16));
    if (b.version < 0x0200) return setAx(r, kOk);
    put16(block + 20, 0x0100);
    const uint32_t vendor = string(b.vendor);
    // The vendor string always takes its room in the ROM, but its pointer is stored only when
    // vendorPointer is set.
    put32(block + 22, b.vendorPointer ? vendor : 0);
    put32(block + 26, string(b.product));
    put32(block + 30, string(b.revision));
    setAx(r, kOk);
}

uint16_t attributesOf(const AdapterVbe& b, const AdapterVbeMode& m) {
    uint16_t a = 0x001B; // supported, extended information, colour, graphics
    // Bit 5 is set for modes deeper than 8 bits. Bit 7, the linear framebuffer bit, needs a linear
    // personality at version 2.0 or later and a packed mode. The personality's own bits are ORed
    // in last, so they can add bits but never clear these.
    if (m.bits > 8) a |= 0x0020;
    if (b.linear && b.version >= 0x0200 && m.bits != 4) a |= 0x0080;
    return uint16_t(a | m.attributes);
}

void modeInfo(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    const AdapterVbeMode* m = findMode(b, r->ecx);
    uint8_t* block = realAt(v, r->es, r->edi, 256);
    // Mode numbers whose CX word is below 100h are refused here, even though findMode would match
    // them.
    if (!m || !block || (r->ecx & 0xFFFF) < 0x100 || pagesOf(*m) == 0) return setAx(r, kFailed);
    std::memset(block, 0, 256);
    const uint32_t pages = pagesOf(*m);
    put16(block + 0, attributesOf(b, *m));
    // A single window is readable and writable (07h). A pair splits the work: window A reads (03h)
    // and window B writes (05h), both at segment A000h.
    block[2] = b.windowPair ? 0x03 : 0x07;
    block[3] = b.windowPair ? 0x05 : 0x00;
    put16(block + 4, uint32_t(b.granularityKB));
    put16(block + 6, 64);
    put16(block + 8, 0xA000);
    put16(block + 10, b.windowPair ? 0xA000 : 0);
    put16(block + 16, pitchOf(*m));
    put16(block + 18, uint32_t(m->width));
    put16(block + 20, uint32_t(m->height));
    // From here the fields are the character cell 8 x 16, the planes (4 for planar modes), the
    // bits per pixel, 1 bank, the memory model, image pages - 1, and a reserved byte of 1. The
    // eight colour mask and position bytes are copied from the mode at 31.
    block[22] = 8, block[23] = 16;
    block[24] = m->bits == 4 ? 4 : 1;
    block[25] = uint8_t(m->bits);
    block[26] = 1;
    block[27] = m->model;
    block[29] = uint8_t(pages - 1);
    block[30] = 1;
    std::memcpy(block + 31, m->fields, 8);
    if (b.version < 0x0200) return setAx(r, kOk);
    // The physical base pointer is written only when attribute bit 7 was granted.
    if (block[0] & 0x80) put32(block + 40, kLinearFrameBuffer);
    if (b.version < 0x0300) return setAx(r, kOk);
    // The VBE 3.0 fields are the linear pitch, the bank and linear page counts, the linear colour
    // masks and the maximum pixel clock, taken as the last entry of the clock list.
    put16(block + 50, pitchOf(*m));
    block[52] = block[53] = uint8_t(pages - 1);
    std::memcpy(block + 54, m->fields, 8);
    put32(block + 62, b.clocks.empty() ? 0 : b.clocks.back());
    setAx(r, kOk);
}

// An 800 x 600 planar mode: mode 12h's registers with 100 columns of 600 lines.
bool setPlanar(VgaChip& v, bool keep) {
    if (!BiosSetMode(v, 0x12, keep)) return false;
    // Horizontal display end 63h gives 100 columns of 8 pixels, i.e. 800 pixels. 57h plus overflow
    // bit 9 gives 200h + 57h = 599, i.e. 600 lines. The offset 32h is 50 words, which equals
    // pitchOf's 100 bytes.
    v.crtc[0x01] = 0x63;
    v.crtc[0x07] = uint8_t((v.crtc[0x07] & ~0x02) | 0x40); // display end 599: bit 9, not 8
    v.crtc[0x12] = 0x57;
    v.crtc[0x13] = 0x32;
    return true;
}

void setMode(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    const uint32_t bx = r->ebx & 0xFFFF;
    const bool linear = bx & 0x4000, keep = bx & 0x8000, crtc = bx & 0x0800;
    // Standard modes below 100h go to the BIOS mode set, and the CRTC flag makes them fail.
    if ((bx & 0x1FF) < 0x100) {
        const bool ok = !crtc && BiosSetMode(v, uint8_t(bx), keep);
        return setAx(r, ok ? kOk : kFailed);
    }
    const AdapterVbeMode* m = findMode(b, bx);
    if (!m || pagesOf(*m) == 0 || (crtc && b.version < 0x0300)) return setAx(r, kFailed);
    if (linear && !(attributesOf(b, *m) & 0x80)) return setAx(r, kFailed);
    // Reads the 19-byte CRTC block: six 16-bit timings (horizontal total, sync start and end, then
    // the same three vertical), a flags byte at 12, a 32-bit pixel clock at 13 and the 16-bit
    // refresh rate at 17.
    const uint8_t* block = crtc ? realAt(v, r->es, r->edi, 19) : nullptr;
    if (crtc && !block) return setAx(r, kFailed);
    if (m->bits == 4) {
        if (!setPlanar(v, keep)) return setAx(r, kFailed);
    } else {
        BiosSetMode(v, 0x03, true); // ends any mode first, the DAC at 6 bits
        VbeBeginMode(v);
        if (!keep) ClearVideo();
    }
    VbeChip& s = v.vbe;
    s.number = uint16_t(m->number);
    // A null mode marks a planar mode. After it, scanLine and displayStart return 034Fh and window
    // accepts only bank 0, which also keeps their divisions by bytes per pixel away from zero. A
    // nonzero number marks any VBE mode as set.
    s.mode = m->bits == 4 ? nullptr : m;
    s.linear = linear;
    s.pitch = pitchOf(*m);
    s.start = 0;
    s.position[0] = s.position[1] = 0;
    s.crtcUsed = crtc;
    if (crtc)
        s.crtc = {get16(block),     get16(block + 2),  get16(block + 4),
                  get16(block + 6), get16(block + 8),  get16(block + 10),
                  block[12],        get32(block + 13), get16(block + 17)};
    if (s.mode && !linear) VbeLoadWindow(v);
    setAx(r, kOk);
}

void window(VgaChip& v, RealModeRegs* r) {
    VbeChip& s = v.vbe;
    const int which = r->ebx & 0xFF;
    // With no VBE mode set the result is 014Fh. In a linear mode, or for a window number above 1,
    // it is 034Fh. A BH other than 1 counts as a set.
    if (!s.number || s.linear || which > 1) return setAx(r, s.number ? kInvalidNow : kFailed);
    if (((r->ebx >> 8) & 0xFF) == 1) {
        r->edx = (r->edx & 0xFFFF0000u) | (s.position[which] & 0xFFFF);
        return setAx(r, kOk);
    }
    // A 16-colour mode's window shows the planes whole: bank 0 is all it has.
    const uint32_t position = r->edx & 0xFFFF;
    if (!s.mode && position != 0) return setAx(r, kFailed);
    setAx(r, VbeSetWindow(v, which, position) ? kOk : kFailed);
}

void scanLine(VgaChip& v, RealModeRegs* r) {
    VbeChip& s = v.vbe;
    if (!s.mode) return setAx(r, kInvalidNow);
    const uint32_t bpp = uint32_t(bytesPerPixel(*s.mode));
    const uint32_t least = pitchOf(*s.mode), height = uint32_t(s.mode->height);
    // Request 0 is in pixels, 2 in bytes, 1 gets and 3 returns the maximum without storing it. For
    // example, at 16 bits, CX = 700 pixels gives 1400 bytes, and a 640-wide mode's least pitch,
    // 1280, is then exceeded. Any request below the mode's own pitch is raised to it.
    const uint32_t most = uint32_t(std::min<size_t>(VideoSize() / height, 0xFFF8)) & ~7u;
    const uint32_t cx = r->ecx & 0xFFFF;
    uint32_t bytes = s.pitch;
    switch (r->ebx & 0xFF) {
        case 0: bytes = (cx * bpp + 7) & ~7u; break;
        case 2: bytes = (cx + 7) & ~7u; break;
        case 1: break;
        case 3: bytes = most; break;
        default: return setAx(r, kFailed);
    }
    bytes = std::max(bytes, least);
    if (bytes > most) return setAx(r, kNotInHardware);
    if ((r->ebx & 0xFF) != 3) s.pitch = bytes;
    r->ebx = (r->ebx & 0xFFFF0000u) | bytes;
    r->ecx = (r->ecx & 0xFFFF0000u) | (bytes / bpp);
    // DX gets how many lines of that length fit in video memory, capped at FFFFh.
    r->edx = (r->edx & 0xFFFF0000u) | uint32_t(std::min<size_t>(VideoSize() / bytes, 0xFFFF));
    setAx(r, kOk);
}

// A scheduled start takes effect at the retrace after the next status poll,
// so that a caller polling for it on virtual time never waits for ever.
void applyPending(VbeChip& s) {
    // Called before every immediate change, so that a start scheduled earlier cannot land later on
    // top of the new one.
    if (s.pending) s.start = s.pendingStart;
    s.pending = false;
}

bool displayStart(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    VbeChip& s = v.vbe;
    const uint8_t bl = uint8_t(r->ebx);
    if (!s.mode) {
        setAx(r, kInvalidNow);
        return false;
    }
    const uint32_t bpp = uint32_t(bytesPerPixel(*s.mode));
    // Every subfunction except 00h, 80h and 01h needs VBE 3.0.
    const bool three = bl != 0x00 && bl != 0x80 && bl != 0x01;
    if (three && b.version < 0x0300) {
        setAx(r, kFailed);
        return false;
    }
    auto startAt = [&](uint32_t address) {
        if (address >= VideoSize()) return false;
        applyPending(s);
        s.start = address;
        return true;
    };
    bool ok = true, wait = bl & 0x80;
    switch (bl) {
        case 0x00:
        // For example, a pitch of 1280 at 2 bytes per pixel with CX = 10 and DX = 3 gives 3 x 1280
        // + 20 = 3860.
        case 0x80: ok = startAt((r->edx & 0xFFFF) * s.pitch + (r->ecx & 0xFFFF) * bpp); break;
        case 0x01:
            r->ebx &= 0xFFFF00FFu;
            // BH is cleared, and the start is split back into a pixel column and a line.
            r->ecx = (r->ecx & 0xFFFF0000u) | ((s.start % s.pitch) / bpp);
            r->edx = (r->edx & 0xFFFF0000u) | (s.start / s.pitch);
            break;
        case 0x02:
            ok = r->ecx < VideoSize();
            if (ok) {
                applyPending(s);
                s.pending = true;
                s.pendingStart = r->ecx;
                // With one poll allowed, the first 04h reports CX = 0 and counts down, and the
                // second 04h applies the start and reports 1.
                s.pendingPolls = 1;
            }
            break;
        case 0x82: ok = startAt(r->ecx); break;
        case 0x03:
        case 0x83:
            // Stereo takes the left start in ECX and the right start in EDX, and both must lie
            // inside video memory.
            ok = r->edx < VideoSize() && startAt(r->ecx);
            if (ok) s.rightStart = r->edx;
            break;
        case 0x04:
            if (s.pending && s.pendingPolls-- <= 0) applyPending(s);
            r->ecx = (r->ecx & 0xFFFF0000u) | (s.pending ? 0 : 1);
            break;
        // Stereo turns on only for modes with attribute bit 0800h, and once on it stays on until
        // 06h.
        case 0x05: ok = (s.mode->attributes & 0x0800) != 0, s.stereo = s.stereo || ok; break;
        case 0x06: s.stereo = false; break;
        default: ok = false; break;
    }
    setAx(r, ok ? kOk : kFailed);
    // True only for a successful 80h, 82h or 83h, the calls that ask to wait for the retrace;
    // VesaBiosCall returns it.
    return ok && wait;
}

} // namespace

void VbeSetDacWidth(VgaChip& v, uint8_t width) {
    if (width == v.vbe.dacWidth) return;
    for (auto& e : v.dac)
        for (uint8_t& c : e)
            c = width == 8 ? uint8_t(c << 2) : uint8_t(c >> 2);
    v.vbe.dacWidth = width;
}

namespace {

void dacWidth(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    VbeChip& s = v.vbe;
    const uint8_t bl = uint8_t(r->ebx);
    if (bl == 0) {
        if (!(b.capabilities & 1)) return setAx(r, kFailed);
        // Setting needs capability bit 0. Any BH of 8 or more gives 8 and anything less gives 6,
        // e.g. BH = 10 gives 8 and BH = 7 gives 6. BH then reports the width in use.
        VbeSetDacWidth(v, uint8_t(r->ebx >> 8) >= 8 ? 8 : 6);
    } else if (bl != 1) {
        return setAx(r, kFailed);
    }
    r->ebx = (r->ebx & 0xFFFF00FFu) | uint32_t(s.dacWidth) << 8;
    setAx(r, kOk);
}

bool palette(VgaChip& v, RealModeRegs* r) {
    const uint8_t bl = uint8_t(r->ebx);
    const uint32_t count = r->ecx & 0xFFFF, first = r->edx & 0xFFFF;
    uint8_t* table = realAt(v, r->es, r->edi, size_t(count) * 4);
    // BL 0 sets, 1 gets and 80h sets during the retrace. For example, DX = 250 with CX = 10
    // reaches 260 and fails.
    if ((bl != 0 && bl != 1 && bl != 0x80) || first + count > 256 || !table) {
        setAx(r, kFailed);
        return false;
    }
    const uint8_t mask = v.vbe.dacWidth == 8 ? 0xFF : 0x3F;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* e = table + 4 * i;
        uint8_t* d = v.dac[first + i];
        if (bl == 1) {
            // Table entries are blue, green, red and a pad byte, while the DAC holds red, green
            // and blue; values set are masked to the DAC width.
            e[0] = d[2], e[1] = d[1], e[2] = d[0], e[3] = 0;
        } else {
            d[0] = e[2] & mask, d[1] = e[1] & mask, d[2] = e[0] & mask;
        }
    }
    setAx(r, kOk);
    return bl == 0x80;
}

void pmInterface(VgaChip& v, const AdapterVbe& b, RealModeRegs* r) {
    if ((r->ebx & 0xFF) != 0) return setAx(r, kFailed);
    r->es = kVbeRomSegment;
    // ES:DI gets the table in the ROM segment, and CX gets the length that VbeWritePmTable
    // reports.
    r->edi = (r->edi & 0xFFFF0000u) | kVbePmTableOffset;
    r->ecx = (r->ecx & 0xFFFF0000u) | VbeWritePmTable(v, b);
    setAx(r, kOk);
}

void pixelClock(const AdapterVbe& b, RealModeRegs* r) {
    if ((r->ebx & 0xFF) != 0 || b.clocks.empty()) return setAx(r, kFailed);
    const uint32_t want = r->ecx;
    uint32_t best = b.clocks.front();
    for (uint32_t c : b.clocks)
        if (std::llabs(int64_t(c) - want) < std::llabs(int64_t(best) - want)) best = c;
    r->ecx = best;
    setAx(r, kOk);
}

// The BIOS a session's test put in place of the personality's own.
struct BiosHook {
    VbeBiosHook call = nullptr;
};

VbeBiosHook& hook() {
    return SessionState<PartId::VesaBios, BiosHook>().call;
}

} // namespace

bool VesaBiosCall(VgaChip& v, RealModeRegs* r) {
    // A session hook takes the call over completely, receiving the registers and real-mode memory.
    // Without a personality, or with VBE version 0, the registers are left as they are.
    if (VbeBiosHook h = hook()) {
        h(r, v.real.data());
        return false;
    }
    const AdapterPersonality* p = Personality();
    if (!p || !p->vbe.version) return false;
    const AdapterVbe& b = p->vbe;
    const uint8_t function = uint8_t(r->eax);
    // Functions 00h to 08h need no version, 09h and 0Ah need 2.0, and 0Bh needs 3.0.
    const uint16_t needs = function <= 0x08 ? 0 : function <= 0x0A ? 0x0200 : 0x0300;
    if (function > 0x0B || b.version < needs) return false; // unknown: AX stays
    switch (function) {
        case 0x00: controllerInfo(v, b, r); break;
        case 0x01: modeInfo(v, b, r); break;
        case 0x02: setMode(v, b, r); break;
        case 0x03:
            // With no VBE mode set, the BIOS mode byte at 0449h of the BIOS data area is reported;
            // 4000h is added in a linear mode.
            r->ebx = (r->ebx & 0xFFFF0000u) | (v.vbe.number ? v.vbe.number : v.real[0x449]) |
                     (v.vbe.linear ? 0x4000 : 0);
            setAx(r, kOk);
            break;
        case 0x05: window(v, r); break;
        case 0x06: scanLine(v, r); break;
        case 0x07: return displayStart(v, b, r);
        case 0x08: dacWidth(v, b, r); break;
        case 0x09: return palette(v, r);
        case 0x0A: pmInterface(v, b, r); break;
        case 0x0B: pixelClock(b, r); break;
        default: setAx(r, kFailed); break; // 4F04h: no state to save
    }
    return false;
}

} // namespace platform::adapter

namespace platform {

void SetVbeBiosHook(VbeBiosHook h) {
    // The hook is set under the adapter lock, and a null hook restores the personality's own
    // handling.
    std::lock_guard g(adapter::Lock());
    adapter::hook() = h;
}

} // namespace platform
