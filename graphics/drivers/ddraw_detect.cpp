// The DirectDraw family's headers, detection (the DirectDraw test, the one
// enumeration of display modes a run, the grade) and add-mode, and the init
// and destroy entries every hardware driver has.
#include <cstring>

#include "ddraw_state.h"
#include "gdl/ddraw.h"
#include "gdl/memory.h"
#include "gdl/packed.h"
#include "gdl/render.h"
#include "gdl/result.h"
#include "gdl/windc.h"
#include "gdl/windows.h"

using gdl_internal::ddraw;

namespace {

// Indexes kLayouts, so the order of these names must match that table's rows.
enum Format { kIndexed, k555, k565, kRGB, kBGR, kARGB, kABGR, kRGBA, kBGRA };

// Field sizes and positions of each class: red, green, blue, reserved.
struct Layout {
    uint32_t sizes[4];
    uint32_t positions[4];
};
// One row per format, with sizes then positions for red, green, blue and reserved. For example,
// k565 has sizes 5, 6, 5 at positions 11, 5, 0.
constexpr Layout kLayouts[] = {
    {{0, 0, 0, 0}, {0, 0, 0, 0}},   {{5, 5, 5, 1}, {10, 5, 0, 15}}, {{5, 6, 5, 0}, {11, 5, 0, 0}},
    {{8, 8, 8, 0}, {16, 8, 0, 0}},  {{8, 8, 8, 0}, {0, 8, 16, 0}},  {{8, 8, 8, 8}, {16, 8, 0, 24}},
    {{8, 8, 8, 8}, {0, 8, 16, 24}}, {{8, 8, 8, 8}, {24, 16, 8, 0}}, {{8, 8, 8, 8}, {8, 16, 24, 0}},
};

struct Run {
    int32_t first, last;
};
// The modes of each driver: 8, 15 and 16, 24, 32 bits.
constexpr Run kRuns[4] = {{11, 25}, {26, 55}, {56, 70}, {71, 85}};

// All four families share one detect and one init. DDRAW_detect tells the families apart by
// matching the driver table's name to fileName.
GdlDriverHeader makeHeader(int32_t family) {
    GdlDriverHeader h{};
    std::memcpy(h.signature, GDL_driverSignature, sizeof(h.signature));
    static const char* const kNames[4] = {"DDRAW8.DRV", "DDRAW16.DRV", "DDRAW24.DRV",
                                          "DDRAW32.DRV"};
    std::strncpy(h.fileName, kNames[family], sizeof(h.fileName) - 1);
    std::strncpy(h.driverName, kNames[family], sizeof(h.driverName) - 1);
    std::strncpy(h.banner, "DirectDraw driver\r\nVersion 2.0", sizeof(h.banner) - 1);
    h.majorVersion = 2;
    h.driverType = GDL_TYPE_DDRAW;
    h.detect = DDRAW_detect;
    h.init = DDRAW_init;
    h.modes = DRV_modeRecord(kRuns[family].first);
    h.modeCount = kRuns[family].last - kRuns[family].first + 1;
    return h;
}

// Process-wide: the headers' templates, built once from the mode records, read-only after.
const GdlDriverHeader kHeaders[4] = {makeHeader(0), makeHeader(1), makeHeader(2), makeHeader(3)};

// The family's header in the library's state, from its template at first
// use: detection rewrites its type byte.
GdlDriverHeader& header(int32_t family) {
    // A header with no init has not been copied yet. The copy in the library's state is the one
    // detection retypes.
    GdlDriverHeader& h = gdl_internal::ddraw().headers[family];
    if (!h.init) h = kHeaders[family];
    return h;
}

int32_t familyOfBits(int32_t bits) {
    return DRV_familyOfBits(bits);
}

// Called once for each display mode DirectDraw enumerates, and adds a usable one to the state's
// table.
HRESULT CALLBACK storeMode(LPDDSURFACEDESC d, LPVOID) {
    gdl_internal::DirectDrawState& dd = ddraw();
    // A full table stops the enumeration.
    if (dd.modeCount >= int32_t(std::size(dd.modes))) return DDENUMRET_CANCEL;
    // ModeX modes are skipped.
    if (d->ddsCaps.dwCaps & DDSCAPS_MODEX) return DDENUMRET_OK;
    const DDPIXELFORMAT& f = d->ddpfPixelFormat;
    int32_t bits = 0, format = kIndexed;
    if (f.dwFlags & DDPF_PALETTEINDEXED8) {
        bits = 8;
    } else if (f.dwFlags & DDPF_RGB) {
        switch (f.dwRGBBitCount) {
            case 16:
                // A red mask of 0xF800 means 5-6-5, and anything else means 5-5-5. depth16 keeps
                // the last 16-bit depth seen, which the full-screen DIB list uses for its 16-bit
                // settings.
                bits = f.dwRBitMask == 0xF800 ? 16 : 15;
                format = bits == 16 ? k565 : k555;
                dd.depth16 = bits;
                break;
            case 24:
                bits = 24;
                format = f.dwRBitMask == 0xFF ? kBGR : kRGB;
                break;
            case 32:
                bits = 32;
                // Red in the low byte means ABGR, in the top byte RGBA, and in the second byte
                // BGRA. Otherwise the mode is taken as ARGB.
                format = f.dwRBitMask == 0xFF         ? kABGR
                         : f.dwRBitMask == 0xFF000000 ? kRGBA
                         : f.dwRBitMask == 0xFF00     ? kBGRA
                                                      : kARGB;
                break;
            // Other RGB bit counts are skipped, as are formats that are neither indexed nor RGB.
            default: return DDENUMRET_OK;
        }
    } else {
        return DDENUMRET_OK;
    }
    // A pitch below a row's bytes is taken as a unit of it.
    const int32_t rowBytes = int32_t(d->dwWidth) * ((bits + 7) / 8);
    // A positive pitch is added to itself until it covers a row. A pitch of 640 for a 1280-byte
    // row becomes 1280. A pitch of zero or less falls back to the row's bytes.
    int32_t pitch = d->lPitch > 0 ? d->lPitch : rowBytes;
    while (pitch < rowBytes)
        pitch += d->lPitch > 0 ? d->lPitch : rowBytes;
    dd.modes[dd.modeCount++] = {int32_t(d->dwWidth), int32_t(d->dwHeight), pitch, bits, format,
                                d->ddsCaps.dwCaps};
    return DDENUMRET_OK;
}

} // namespace

// Runs once per run of the library and only when a DirectDraw object exists. The flag is set
// before enumerating, so a second call does not enumerate again.
void DDRAW_enumerateModes() {
    gdl_internal::DirectDrawState& dd = ddraw();
    if (dd.enumerated || !dd.dd) return;
    dd.enumerated = true;
    dd.modeCount = 0;
    dd.dd->EnumDisplayModes(0, nullptr, nullptr, storeMode);
}

namespace {

// Linear search that returns the first stored mode of that width, height and depth, or null.
const gdl_internal::DirectDrawMode* findMode(int32_t width, int32_t height, int32_t bits) {
    gdl_internal::DirectDrawState& dd = ddraw();
    for (int32_t i = 0; i < dd.modeCount; ++i)
        if (dd.modes[i].width == width && dd.modes[i].height == height && dd.modes[i].bits == bits)
            return &dd.modes[i];
    return nullptr;
}

void destroy(GdlDeviceContext* dc) {
    // Driver data the context does not own is left alone.
    if (!(dc->flags & GDL_FLAG_NOT_OWNED)) {
        GDL_free(dc->driverData);
        dc->driverData = nullptr;
    }
    if (dc->shadowDC) DeleteDC(dc->shadowDC);
    dc->shadowDC = nullptr;
    // The shadow's bitmap (a display context has no other).
    if (dc->bitmap) DeleteObject(dc->bitmap);
    dc->bitmap = nullptr;
    gdl_internal::DirectDrawState& dd = ddraw();
    // The off-screen surface goes with its context, so another can be made.
    if (dc->type == GDL_DC_OFFSCREEN && dd.offscreen) {
        dd.offscreen->Release();
        dd.offscreen = nullptr;
    }
    const int32_t family = familyOfBits(int32_t(dc->mode.bitsPerPixel));
    // A context of another family's state is not this driver's to release.
    if (family >= 0) DRV_detachState(dc, &dd.states[family]);
}

void setupVectors(GdlDeviceContext* dc) {
    // The mode set chose banked or linear access; the packed set-up marks
    // its own memory linear, which a bank-switched card's surface is not.
    const uint32_t access = dc->flags & GDL_ACCESS_MASK;
    DRV_derivePixelFormat(dc);
    switch (dc->mode.bitsPerPixel) {
        case 8:
            // An 8-bit mode takes all 256 palette entries in one call.
            dc->driverState->paletteEntriesPerCall = 256;
            PACK8_setupVectors(dc);
            break;
        case 24: PACK24_setupVectors(dc); break;
        case 32: PACK32_setupVectors(dc); break;
        // The default case covers both 15- and 16-bit modes.
        default: PACK16_setupVectors(dc); break;
    }
    if (access) dc->flags = (dc->flags & ~GDL_ACCESS_MASK) | access;
    dc->packedDriver = 1;
}

} // namespace

const GdlDriverHeader* DDRAW_header(int32_t bits) {
    const int32_t family = familyOfBits(bits);
    return family >= 0 ? &header(family) : nullptr;
}

// Leaves the record and table unchanged when no enumerated mode matches the record's size and
// depth.
void DDRAW_addMode(GDLModeEntry* table, int32_t mode, int32_t driverIndex, GdlModeRecord* record,
                   bool pageFlag) {
    const gdl_internal::DirectDrawState& dd = ddraw();
    const gdl_internal::DirectDrawMode* m = findMode(
        int32_t(record->maxX) + 1, int32_t(record->maxY) + 1, int32_t(record->bitsPerPixel));
    if (!m) return;
    record->bytesPerLine = uint32_t(m->pitch);
    // A page is the whole height of rows (not maxY of them), in 64 KB units.
    const uint64_t page = (uint64_t(m->height) * uint64_t(m->pitch) + 0xFFFF) & ~uint64_t(0xFFFF);
    // A zero-sized page, or one too large for the record's 32-bit field, registers nothing.
    if (page == 0 || page > 0xFFFFFFFFu) return;
    record->pageSize = uint32_t(page);
    // Caps bit 0x10 allows a single page. Otherwise the count is what video memory holds: 4194304
    // / 655360 = 6 pages, so maxPage is 5.
    int64_t maxPage = (m->caps & 0x10) ? 0 : int64_t(dd.videoMemory / page) - 1;
    // Video memory smaller than one page registers nothing.
    if (maxPage < 0) return;
    // With pageFlag set, the page count is capped at 8 pages (maxPage 7). Without it, only page 0
    // is offered.
    maxPage = pageFlag ? (maxPage < 7 ? maxPage : 7) : 0;
    record->maxPage = uint32_t(maxPage);
    const Layout& l = kLayouts[m->format];
    // Relies on the record's eight fields from redSize on lying in order as size and position
    // pairs for red, green, blue and reserved.
    uint32_t* fields = &record->redSize;
    for (int i = 0; i < 4; ++i) {
        fields[2 * i] = l.sizes[i];
        fields[2 * i + 1] = l.positions[i];
    }
    // 0x800 applies only without pageFlag. With it, bit 0x1 is set unless the card bank-switches,
    // and 0x400 is set when it has a blitter.
    uint32_t flags = 0x800;
    if (pageFlag)
        flags = ((dd.caps.dwCaps & DDCAPS_BANKSWITCHED) ? 0 : 1) |
                ((dd.caps.dwCaps & DDCAPS_BLT) ? 0x400 : 0);
    table[mode] = {uint8_t(driverIndex), uint8_t(maxPage + 1), flags};
}

int32_t DDRAW_detect(int32_t driverIndex, int32_t wantedType, int32_t* driver,
                     int32_t* suggestedMode, GDLModeEntry* modeTable) {
    (void)suggestedMode;
    // suggestedMode is ignored.
    if (wantedType < GDL_TYPE_DDRAW) return 0;
    const char* name = GDL_driverTableName(driverIndex);
    int32_t family = -1;
    for (int32_t f = 0; f < 4; ++f)
        if (name && std::strcmp(name, kHeaders[f].fileName) == 0) family = f;
    if (family < 0) return 0;
    // Windows support is initialised first so the DirectDraw state is ready before it is read.
    GDL_initWindows();
    gdl_internal::DirectDrawState& dd = ddraw();
    // Fails without a DirectDraw object or when DirectDraw reports no hardware.
    if (!dd.dd || (dd.caps.dwCaps & DDCAPS_NOHARDWARE)) return 0;
    DDRAW_enumerateModes();
    // The grade is 3D if the caps report it, otherwise accelerated with a blitter, otherwise plain
    // DirectDraw.
    const int32_t type = (dd.caps.dwCaps & DDCAPS_3D)    ? GDL_TYPE_3D_DDRAW
                         : (dd.caps.dwCaps & DDCAPS_BLT) ? GDL_TYPE_ACCEL_DDRAW
                                                         : GDL_TYPE_DDRAW;
    header(family).driverType = uint8_t(type);
    // Only raises the caller's best type and never lowers it.
    if (*driver < type) *driver = type;
    for (int32_t m = kRuns[family].first; m <= kRuns[family].last; ++m) {
        // Each record restarts from the library's template before DDRAW_addMode fills it in from
        // the enumerated mode.
        dd.records[m] = *DRV_modeRecord(m);
        DDRAW_addMode(modeTable, m, driverIndex, &dd.records[m], true);
    }
    return 1;
}

int32_t DDRAW_init(GdlDeviceContext* dc, int32_t driverNumber, int32_t mode, HWND window, int32_t x,
                   int32_t y, int32_t pages, int32_t reserved, int32_t refresh) {
    // Accepts the whole mode range of all four families. The family then follows from the record's
    // depth.
    if (mode < 11 || mode > 85) return 0;
    gdl_internal::DirectDrawState& dd = ddraw();
    // A record that detection filled has a nonzero depth and is used. Otherwise the library's
    // template is used.
    dc->mode = dd.records[mode].bitsPerPixel ? dd.records[mode] : *DRV_modeRecord(mode);
    const int32_t family = familyOfBits(int32_t(dc->mode.bitsPerPixel));
    if (!DRV_attachDisplay(dc, &dd.states[family], destroy,
                           {window, driverNumber, mode, GDL_DC_FULLSCREEN, DDRAW_releaseSurfaces}))
        return 0;
    // The order matters: the mode is set first, then the drawing vectors, which read the mode's
    // flags, and then the hooks.
    if (!DDRAW_setMode(dc, x, y, pages, reserved, refresh)) return 0;
    setupVectors(dc);
    DDRAW_installHooks(dc);
    return 1;
}
