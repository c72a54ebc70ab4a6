// The services under the VGA drivers: the VGA test, the mode record's format,
// the BIOS mode set inside FSDirect's full screen and the way back to text,
// pages through the CRT controller's start address, the DAC in chunks per
// retrace, the retrace wait, ports, indexed registers and the CMOS.
#include <algorithm>
#include <cstring>

#include "gdl/fsdirect.h"
#include "gdl/vga.h"
#include "gdl/windows.h"
#include "platform/Gdi.h"
#include "platform/Vga.h"
#include "library_state.h"

namespace {

// The mapping of A0000h.
uint8_t*& video() {
    return gdl_internal::state().vga.video;
}

void emptyAccess() {}

// Runs interrupt 10h with the given AX to DX and the other inputs zero, and returns the output
// registers.
platform::PmiRegs bios(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
    platform::PmiRegs in{ax, bx, cx, dx, 0, 0, 0}, out{};
    PMI_int86(0x10, &in, &out);
    return out;
}

uint8_t biosByte(uint32_t offset) {
    return PMI_getByte(GDL_biosSelector(), offset);
}

void setBiosByte(uint32_t offset, uint8_t value) {
    // Writes to the BIOS data area go through FSDirect, and are dropped when FSDirect is absent.
    if (const GdlFsDirect* f = GDL_fsDirect()) f->setByte(GDL_biosSelector(), offset, value);
}

// Port 3DAh bit 0: display disabled; bit 3: vertical retrace. The simulated
// beam moves with each read, so every loop ends.
void waitWhile(uint8_t bit) {
    while (VGA_inpb(0x3DA) & bit) {
    }
}
void waitUntil(uint8_t bit) {
    while (!(VGA_inpb(0x3DA) & bit)) {
    }
}

} // namespace

int32_t VGA_detect(int32_t* driver) {
    GDL_initWindows();
    if (!GDL_fsDirectAvailable()) return 0;
    // Function 1Ah reads the display combination: AL comes back as 1Ah when the function is
    // supported, and a code of 7 or 8 in BL (or 8 in BH) names a VGA.
    const platform::PmiRegs r = bios(0x1A00);
    const uint8_t al = uint8_t(r.ax), bl = uint8_t(r.bx), bh = uint8_t(r.bx >> 8);
    if (al != 0x1A || !(bl == 7 || bl == 8 || bh == 8)) return 0;
    // A driver number below 1 is raised to 1; a larger one is kept.
    if (driver && *driver < 1) *driver = 1;
    return 1;
}

void VGA_addMode(GDLModeEntry* table, int32_t entry, int32_t driverNumber, GdlModeRecord* record) {
    // Every VGA mode is registered as 8 bits per channel, with red at 16, green at 8, blue at 0
    // and no alpha.
    record->redSize = record->greenSize = record->blueSize = 8;
    record->redPosition = 16;
    record->greenPosition = 8;
    record->bluePosition = 0;
    record->alphaSize = record->alphaPosition = 0;
    // The second byte is the page count, maxPage + 1: 1 for VGA8, and 4 for VGAX 320 x 200 (65536
    // / 16000 = 4 pages).
    table[entry] = {uint8_t(driverNumber), uint8_t(record->maxPage + 1), 0};
}

int32_t VGA_setMode(GdlDeviceContext* dc, int32_t modeWord, int32_t secondWord,
                    int32_t* previousMode, int32_t* previousLines, VgaModeCallback callback) {
    GDL_initWindows();
    // The full screen is sized from the record as maxX + 1 by maxY + 1, which is 320 by 200 for
    // mode 13h.
    if (dc) GDL_startFSDirect(int32_t(dc->mode.maxX) + 1, int32_t(dc->mode.maxY) + 1);
    // Function 0Fh returns the current mode in AL; bit 7, the keep-memory flag, is masked off.
    int32_t mode = bios(0x0F00).ax & 0x7F, lines = 0;
    if (mode == 3) {
        // For text mode 3, function 1130h returns the last row in DL: 2Ah (row 42) or 31h (row 49)
        // means 43 or 50 lines.
        const uint8_t dl = uint8_t(bios(0x1130, 0).dx);
        lines = dl == 0x2A || dl == 0x31 ? 1 : 0;
    }
    if (previousMode) *previousMode = mode;
    if (previousLines) *previousLines = lines;
    // Sets mode 3 with bit 7 on, so display memory is not cleared before the graphics mode.
    bios(0x0083);
    // Bits 4 and 5 of the equipment byte at 10h become 10b, the colour 80-column setting.
    setBiosByte(0x10, uint8_t((biosByte(0x10) & ~0x10) | 0x20));
    if (callback) callback(secondWord);
    setBiosByte(0x49, 0x10);
    // Then the requested mode is set, with AX = modeWord and BX = secondWord; both drivers here
    // pass 13h.
    bios(uint32_t(modeWord) & 0xFFFF, uint32_t(secondWord) & 0xFFFF);
    // Mapped again at every mode set: a new adapter brings a new window.
    video() = static_cast<uint8_t*>(PMI_mapPhysicalAddr(0xA0000, 0xFFFF));
    if (!video()) {
        // When there is no mapping, the desktop mode is restored before the fatal error.
        GDL_restoreDesktopMode();
        GDL_fatalError("Unable to obtain video memory pointer!\n");
    }
    // A null context, as passed by the switch-back reset, stops after the mode set and the
    // mapping.
    if (!dc) return 1;
    GdlDriverState* s = dc->driverState;
    if (s) {
        s->stereoFlags = 0;
        s->setActivePage = VGA_setActivePage;
        s->setVisualPage = VGA_setVisualPage;
        s->waitRetrace = [](GdlDeviceContext*) { VGA_waitVRT(); };
    }
    // The frame base and the drawing surface both start at the mapped window, which is page 0.
    dc->frameBase = dc->surface = video();
    dc->v.realizePalette = VGA_realizePalette;
    dc->v.beginDirectAccess = dc->v.endDirectAccess = emptyAccess;
    return 1;
}

void VGA_restoreTextMode(int32_t previousMode, int32_t lines, VgaModeCallback callback) {
    // The display start goes back to 0 without a retrace wait.
    VGA_setDisplayStart(0, 0, 0);
    if (callback) callback(0);
    // A monochrome text mode 7 sets both equipment bits (11b) before mode 3 is set.
    if (previousMode == 7) setBiosByte(0x10, uint8_t(biosByte(0x10) | 0x30));
    bios(0x0003);
    if (lines) {
        // Function 1112h loads the 8 x 8 font for 43 or 50 lines. The row count is then read back,
        // and at 43 lines bit 0 of BIOS byte 87h is set and the cursor shape is set with CX 0607h.
        bios(0x1112, 0);
        const uint8_t dl = uint8_t(bios(0x1130, 0).dx);
        if (dl == 0x2A) {
            setBiosByte(0x87, uint8_t(biosByte(0x87) | 1));
            bios(0x0100, 0, 0x0607);
        }
    }
    GDL_restoreFSDirect();
}

void VGA_setActivePage(GdlDeviceContext* dc, int32_t page) {
    // A negative page or one past maxPage is ignored; VGA8 has only page 0.
    if (!dc || page < 0 || uint32_t(page) > dc->mode.maxPage) return;
    if (dc->driverState) dc->driverState->activePage = page;
    // Page n starts n * pageSize bytes in: in VGAX 320 x 240, with 19200 bytes per page, page 2
    // starts at 38400.
    dc->frameStart = int32_t(uint32_t(page) * dc->mode.pageSize);
    dc->surface = dc->frameBase + dc->frameStart;
    if (dc->winDC) {
        uint32_t address = uint32_t(dc->frameStart);
        Escape(dc->winDC, 42, 4, reinterpret_cast<LPCSTR>(&address), nullptr);
    }
}

void VGA_setVisualPage(GdlDeviceContext* dc, int32_t page, int32_t wait) {
    if (!dc || page < 0 || uint32_t(page) > dc->mode.maxPage) return;
    if (dc->driverState) dc->driverState->visualPage = page;
    // A wait of 0 is treated as 1, so switching the visual page waits for retrace by default.
    VGA_setDisplayStart(uint32_t(page) * dc->mode.pageSize, page, wait == 0 ? 1 : wait);
}

void VGA_setDisplayStart(uint32_t address, int32_t, int32_t wait) {
    // With bit 0 of wait set, the write waits for active display first, and the call returns only
    // once vertical retrace has begun.
    if (wait & 1) waitWhile(0x01);
    // CRTC registers 0Dh and 0Ch take the low and high bytes of the start address, with the index
    // in each word's low byte; for example, 38400 (9600h) writes 000Dh and then 960Ch.
    VGA_outpw(0x3D4, uint16_t(0x0D | (address & 0xFF) << 8));
    VGA_outpw(0x3D4, uint16_t(0x0C | (address & 0xFF00)));
    if (wait & 1) waitUntil(0x08);
}

void VGA_realizePalette(GdlDeviceContext* dc, const GdlPaletteEntry* palette, int32_t count,
                        int32_t first, int32_t wait) {
    // Entries past the 256 the DAC holds are not read (nor written to the table).
    first = std::clamp(first, 0, 256);
    // For example, first 250 with count 10 writes 6 entries.
    count = std::min(count, 256 - first);
    if (!palette || count < 1) return;
    GdlPaletteEntry table[256];
    const GdlPaletteEntry* entries = palette + first;
    // The per-call count comes from the state, where the 8-bit and planar setups put 256; without
    // a state it is 256.
    const int32_t perCall = dc && dc->driverState ? dc->driverState->paletteEntriesPerCall : 256;
    // Without an 8-bit DAC, each channel is shifted down to the 6 bits the DAC takes, so 255
    // becomes 63.
    if (!(dc && dc->driverState && dc->driverState->dac8Bit)) {
        for (int32_t i = 0; i < count; ++i)
            table[i] = {uint8_t(entries[i].blue >> 2), uint8_t(entries[i].green >> 2),
                        uint8_t(entries[i].red >> 2), entries[i].reserved};
        entries = table;
    }
    VGA_setPaletteDAC(entries, count, first, perCall, wait);
    if (dc && dc->winDC && dc->palette)
        Escape(dc->winDC, 43, 1024, reinterpret_cast<LPCSTR>(dc->palette), nullptr);
}

void VGA_setPaletteDAC(const GdlPaletteEntry* entries, int32_t count, int32_t first,
                       int32_t perRetrace, int32_t wait) {
    first = std::clamp(first, 0, 256);
    count = std::min(count, 256 - first);
    if (!entries || count < 1 || perRetrace < 1) return;
    // The write index is set once; the DAC advances it after each blue.
    VGA_outpb(0x3C8, uint8_t(first));
    // Without a wait, all entries go in one pass. With a wait, perRetrace entries go per retrace,
    // so 256 entries at 64 take four retraces.
    const int32_t chunk = wait ? perRetrace : count;
    for (int32_t at = 0; at < count; at += chunk) {
        if (wait) {
            // Before the first chunk, a retrace already in progress is let pass, so every chunk
            // starts at the beginning of a retrace.
            if (at == 0) waitWhile(0x08);
            waitUntil(0x08);
        }
        for (int32_t i = at; i < std::min(count, at + chunk); ++i) {
            VGA_outpb(0x3C9, entries[i].red);
            VGA_outpb(0x3C9, entries[i].green);
            VGA_outpb(0x3C9, entries[i].blue);
        }
    }
}

void VGA_waitVRT() {
    // Waits for active display, then for vertical retrace to begin.
    waitWhile(0x01);
    waitUntil(0x08);
}

uint8_t VGA_inpb(uint16_t port) {
    return platform::VgaInPort(port);
}
uint16_t VGA_inpw(uint16_t port) {
    return platform::VgaInPortWord(port);
}
uint32_t VGA_inpd(uint16_t port) {
    return platform::VgaInPortDword(port);
}
void VGA_outpb(uint16_t port, uint8_t value) {
    platform::VgaOutPort(port, value);
}
void VGA_outpw(uint16_t port, uint16_t value) {
    platform::VgaOutPortWord(port, value);
}
void VGA_outpd(uint16_t port, uint32_t value) {
    platform::VgaOutPortDword(port, value);
}

uint8_t VGA_rdinx(uint16_t port, uint8_t index) {
    // The attribute controller uses one port for both index and data; reading 3DAh resets its
    // flip-flop to expect an index.
    if (port == 0x3C0) VGA_inpb(0x3DA);
    VGA_outpb(port, index);
    return VGA_inpb(uint16_t(port + 1));
}

void VGA_wrinx(uint16_t port, uint8_t index, uint8_t value) {
    VGA_outpb(port, index);
    VGA_outpb(uint16_t(port + 1), value);
}

void VGA_clrinx(uint16_t port, uint8_t index, uint8_t mask) {
    // Reads the register, clears the mask bits and writes it back, so the other bits keep their
    // value.
    VGA_wrinx(port, index, uint8_t(VGA_rdinx(port, index) & ~mask));
}

uint8_t VGA_readCMOS(uint8_t reg) {
    // The register number goes out with bit 7 set, and the index is put back to 0 after the read.
    VGA_outpb(0x70, uint8_t(reg | 0x80));
    const uint8_t value = VGA_inpb(0x71);
    VGA_outpb(0x70, 0);
    return value;
}

uint8_t* VGA_videoMemory() {
    return video();
}

void VGA_resetServices() {
    // The next mode set maps the window again.
    video() = nullptr;
}

platform::PmiRegs VGA_int10(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx) {
    return bios(ax, bx, cx, dx);
}
uint8_t VGA_biosByte(uint32_t offset) {
    return biosByte(offset);
}
void VGA_setBiosByte(uint32_t offset, uint8_t value) {
    setBiosByte(offset, value);
}
