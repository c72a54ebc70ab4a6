// ACCEL8.DRV to ACCEL32.DRV: VBE modes set and drawn through the loaded
// VBE/AF driver. Detection and the mode records.
#include <array>
#include <cstring>

#include "gdl/ddraw.h"
#include "gdl/vbe.h"
#include "gdl/vbeaf.h"
#include "gdl/vga.h"
#include "gdl/windc.h"
#include "platform/ByteStream.h"
#include "library_state.h"

namespace {

namespace vb = platform::vbeaf;

// Indexed by family, the same index as kRuns, kSetups and kHeaders. makeHeader copies a name
// without its terminator into a zeroed header.
constexpr const char* kNames[4] = {"ACCEL8.DRV", "ACCEL16.DRV", "ACCEL24.DRV", "ACCEL32.DRV"};
// The library's modes of each family: 8 bits; 15 and 16; 24; 32.
struct Run {
    int32_t first, last;
};
// Inclusive ranges of library mode numbers for each family. Family 1 holds 55 - 26 + 1 = 30 modes,
// and the others hold 15 each. The highest number, 85, is the last index of the 86-entry records
// and registered arrays.
constexpr Run kRuns[4] = {{11, 25}, {26, 55}, {56, 70}, {71, 85}};

// One state is shared by all four families. Their runs do not overlap, so records and registered,
// indexed by library mode, never collide.
gdl_internal::VbeFamilyState& familyState() {
    return gdl_internal::state().accel.family;
}
// The linear drawing set-up for each family, which init calls once the mode record is in the
// context.
void (*const kSetups[4])(GdlDeviceContext*) = {LINEAR8_setupVectors, LINEAR16_setupVectors,
                                               LINEAR24_setupVectors, LINEAR32_setupVectors};

// Reads a 32-bit field at byte offset at of the loaded driver's image through a bounded reader,
// for the mode list offset, the version and the driver attributes.
uint32_t field(const GdlVbeafDriver* d, uint32_t at) {
    platform::ByteReader r(d->image + at, 4);
    return r.U32();
}

// Flags from the mode's attributes and the driver's, as pairs of bits.
uint32_t flagsOf(uint32_t mode, uint32_t driver, bool version2) {
    struct Pair {
        uint32_t attribute, flag;
    };
    // Each attribute bit that is set ORs in its flag. For example, mode attributes 0x408 with
    // driver attributes 0x8000 and no version 2 give 0x001 | 0x004 | 0x100 = 0x105.
    static const Pair kMode[] = {{0x008, 0x001}, {0x400, 0x004},  {0x200, 0x008},
                                 {0x800, 0x010}, {0x1000, 0x020}, {0x040, 0x200},
                                 {0x010, 0x400}, {0x001, 0x2000}, {0x002, 0x4000}};
    static const Pair kDriver[] = {{0x4000, 0x080}, {0x8000, 0x100}};
    uint32_t flags = version2 ? uint32_t(ACCEL_FLAG_VERSION2) : 0u;
    for (const Pair& p : kMode)
        if (mode & p.attribute) flags |= p.flag;
    for (const Pair& p : kDriver)
        if (driver & p.attribute) flags |= p.flag;
    return flags;
}

// The driver's mode of a size and depth: its number and information.
bool findMode(GdlVbeafDriver* d, const GdlModeRecord& r, uint16_t* number,
              platform::AfModeInfo* info) {
    // The loader checked that the list ends inside the image.
    const uint32_t list = field(d, vb::kModeList);
    // Reads from the list offset to the end of the image. Each entry is a 16-bit mode number, and
    // 0xFFFF ends the list.
    platform::ByteReader modes(d->image + list, d->size - list);
    // The loop also stops once the reader runs past the image, so a list without its end marker
    // still terminates.
    for (uint16_t n = modes.U16(); modes.Ok() && n != 0xFFFF; n = modes.U16()) {
        *info = {};
        // A nonzero answer from the driver's get-mode-info entry skips that mode.
        if (platform::VbeafCallEntry(d->image, d->size, vb::kGetModeInfo,
                                     {n, reinterpret_cast<intptr_t>(info)}) != 0)
            continue;
        // Records hold the largest coordinates, so a 640 x 480 record with maxX 639 and maxY 479
        // matches xResolution 640 and yResolution 479 + 1.
        if (info->xResolution == r.maxX + 1 && info->yResolution == r.maxY + 1 &&
            info->bitsPerPixel == r.bitsPerPixel)
            return *number = n, true;
    }
    return false;
}

// Declared here because it needs header(), which follows kHeaders, and kHeaders needs detect.
void setHeaderType(int32_t family, int32_t type);

int32_t detect(int32_t family, int32_t index, int32_t wanted, int32_t* driver, int32_t*,
               GDLModeEntry* table) {
    // type comes from the caller when given. mine receives the loaded driver's own type from the
    // loader.
    int32_t type = driver ? *driver : 0, mine = 0;
    // Fails when the caller wants less than SVGA, when no VBE/AF driver loads, or when the loaded
    // driver grades above what was wanted.
    if (wanted < GDL_TYPE_SVGA || !ACCEL_loadVBEAF(&type, &mine) || mine > wanted) return 0;
    // The driver's own type byte says what the loaded driver is: a display
    // context of a driver that does not accelerate is no accelerated one.
    setHeaderType(family, mine);
    // The type as the loader updated it goes back to the caller.
    if (driver) *driver = type;
    for (int32_t m = kRuns[family].first; m <= kRuns[family].last; ++m) {
        GdlModeRecord& record = familyState().records[size_t(m)];
        // Each detection starts from the library's template. With modeNumber zeroed, a mode the
        // driver lacks keeps number 0.
        record = *DRV_modeRecord(m);
        record.modeNumber = 0;
        // The arguments are table, library mode m, then this driver's index. Success writes
        // table[m] with that index.
        ACCEL_addMode(table, m, index, &record);
        familyState().registered[size_t(m)] = table[m].driver == uint8_t(index);
    }
    return 1;
}

int32_t init(int32_t family, GdlDeviceContext* dc, int32_t driverNumber, int32_t mode, HWND window,
             int32_t x, int32_t y, int32_t pages, int32_t stereo, int32_t refresh) {
    if (mode < kRuns[family].first || mode > kRuns[family].last ||
        !familyState().registered[size_t(mode)])
        return 0;
    // Takes the record detect made, whose mode number carries the 0x4000 linear bit when the mode
    // is linear.
    dc->mode = familyState().records[size_t(mode)];
    // The shared state is sized as a VbeDriverState, which the cast below relies on. The
    // captureless callback detaches the same shared pointer.
    if (!DRV_attachState(dc, &familyState().shared, sizeof(VbeDriverState),
                         [](GdlDeviceContext* d) { DRV_detachState(d, &familyState().shared); }))
        return 0;
    GdlDriverState* s = dc->driverState;
    s->window = window;
    s->driverNumber = driverNumber;
    s->mode = mode;
    dc->type = GDL_DC_FULLSCREEN;
    kSetups[family](dc);
    // Direct access needs no begin or end step in these modes.
    dc->v.beginDirectAccess = dc->v.endDirectAccess = [] {};
    // Both callbacks act on familyState().current, the context of the last successful mode set.
    // reset does nothing while there is none.
    s->restore = [] { ACCEL_restoreTextMode(familyState().current); };
    s->reset = [] {
        if (GdlDeviceContext* current = familyState().current) ACCEL_restoreMode(current);
    };
    auto* v = static_cast<VbeDriverState*>(s);
    if (!ACCEL_initVBEAF(dc, int32_t(dc->mode.modeNumber), &v->savedMode, &v->savedLines, x, y,
                         pages, stereo, refresh))
        return 0;
    // Set only after the mode set succeeds, so a failed init leaves the previous context current.
    familyState().current = dc;
    return 1;
}

// A template, so each captureless lambda carries its family as a constant and still converts to
// the header's function pointers.
template <int F> GdlDriverHeader makeHeader() {
    GdlDriverHeader h{};
    std::memcpy(h.signature, GDL_driverSignature, sizeof(h.signature));
    std::memcpy(h.fileName, kNames[F], std::strlen(kNames[F]));
    std::memcpy(h.driverName, kNames[F], std::strlen(kNames[F]));
    std::strncpy(h.banner, "VBE/AF accelerated driver\r\nVersion 2.0", sizeof(h.banner) - 1);
    h.majorVersion = 2;
    // Only the starting type. detect rewrites the copy in the library's state, never this
    // template.
    h.driverType = GDL_TYPE_ACCEL_SVGA;
    h.detect = [](int32_t index, int32_t wanted, int32_t* driver, int32_t* suggested,
                  GDLModeEntry* table) {
        return detect(F, index, wanted, driver, suggested, table);
    };
    h.init = [](GdlDeviceContext* dc, int32_t driverNumber, int32_t mode, HWND window, int32_t x,
                int32_t y, int32_t pages, int32_t stereo, int32_t refresh) {
        return init(F, dc, driverNumber, mode, window, x, y, pages, stereo, refresh);
    };
    // modes points at the run's first record. For family 0 the count is 25 - 11 + 1 = 15.
    h.modes = DRV_modeRecord(kRuns[F].first);
    h.modeCount = kRuns[F].last - kRuns[F].first + 1;
    return h;
}

// Process-wide: the headers' templates, built once from the mode records, read-only after.
const GdlDriverHeader kHeaders[4] = {makeHeader<0>(), makeHeader<1>(), makeHeader<2>(),
                                     makeHeader<3>()};

// The family's header in the library's state, from its template at first use.
GdlDriverHeader& header(int32_t family) {
    GdlDriverHeader& h = gdl_internal::state().accel.headers[family];
    // A header with no init has not been copied yet, so the template is copied on first use.
    if (!h.init) h = kHeaders[family];
    return h;
}

void setHeaderType(int32_t family, int32_t type) {
    // Only the low byte of the type is kept.
    header(family).driverType = uint8_t(type);
}

} // namespace

// Returns without touching table or record unless a driver is loaded, both pointers are given and
// the driver lists a mode of the record's size and depth.
void ACCEL_addMode(GDLModeEntry* table, int32_t index, int32_t driver, GdlModeRecord* record) {
    GdlVbeafDriver* d = ACCEL_driver();
    uint16_t number = 0;
    platform::AfModeInfo info{};
    if (!d || !table || !record || !findMode(d, *record, &number, &info)) return;
    const bool version2 = field(d, vb::kVersion) >= 0x200;
    // Attribute bit 0x8 is taken as a linear mode. A banked mode is kept only when the loader has
    // a virtual framebuffer.
    const bool linear = info.attributes & 0x8;
    if (!linear && !ACCEL_virtualFramebuffer()) return;
    // Version 2 drivers report a separate pitch for linear access, which is used only for linear
    // modes.
    record->bytesPerLine = version2 && linear ? info.linBytesPerScanLine : info.bytesPerScanLine;
    // Up to 8 bits, the fixed 8-8-8 layout at positions 16, 8 and 0 describes the palette entries
    // rather than the mode's pixels.
    if (record->bitsPerPixel <= 8) {
        record->redSize = record->greenSize = record->blueSize = 8;
        record->redPosition = 16, record->greenPosition = 8, record->bluePosition = 0;
        record->alphaSize = record->alphaPosition = 0;
    } else {
        record->redSize = info.redMaskSize, record->redPosition = info.redFieldPosition;
        record->greenSize = info.greenMaskSize, record->greenPosition = info.greenFieldPosition;
        record->blueSize = info.blueMaskSize, record->bluePosition = info.blueFieldPosition;
        record->alphaSize = info.rsvdMaskSize, record->alphaPosition = info.rsvdFieldPosition;
    }
    // Without attribute bit 0x1, only page 0 is offered.
    record->maxPage = (info.attributes & 0x1) ? info.maxBuffers : 0;
    // For example, a 640 x 480 32-bit mode with a pitch of 2560 bytes gives 2560 * 480 = 1228800
    // bytes.
    record->pageSize = record->bytesPerLine * (record->maxY + 1);
    // The 0x4000 bit marks linear access and reaches ACCEL_initVBEAF through init.
    record->modeNumber = number | (linear ? 0x4000u : 0u);
    record->modeFlags = flagsOf(info.attributes, field(d, vb::kAttributes), version2);
    // The table entry holds the driver index, a page count of maxPage + 1 and the flags.
    table[index] = {uint8_t(driver), uint8_t(record->maxPage + 1), record->modeFlags};
}

const GdlDriverHeader* ACCEL_header(int32_t bits) {
    const int32_t family = DRV_familyOfBits(bits);
    // A depth outside the four families gives null.
    return family >= 0 ? &header(family) : nullptr;
}
