// The state the VGA drivers share: one reference-counted block for the
// family's contexts, holding the text mode to go back to when the last one
// is destroyed.
#include <cstring>
#include <initializer_list>

#include "gdl/defaultdraw.h"
#include "gdl/render.h"
#include "gdl/vga.h"
#include "gdl/windc.h"
#include "library_state.h"

namespace {

// Returns a reference to the slot rather than its value, so attach and detach can write the shared
// pointer itself through it.
GdlDriverState*& familyShared() {
    return gdl_internal::state().vga.shared;
}

} // namespace

VgaDriverState* VGA_familyState() {
    return static_cast<VgaDriverState*>(familyShared());
}

VgaDriverState* VGA_attachContext(GdlDeviceContext* dc, const GdlModeRecord& record,
                                  int32_t driverNumber, int32_t mode, HWND window,
                                  GdlDriverVoidFunc reset) {
    dc->mode = record;
    // The destroy hook detaches through the same slot. When the attach fails, nothing further is
    // set on the context and null is returned.
    if (!DRV_attachState(dc, &familyShared(), sizeof(VgaDriverState),
                         [](GdlDeviceContext* d) { DRV_detachState(d, &familyShared()); }))
        return nullptr;
    GdlDriverState* s = dc->driverState;
    s->window = window;
    s->driverNumber = driverNumber;
    s->mode = mode;
    dc->type = GDL_DC_FULLSCREEN;
    // The hook looks the shared block up when it runs rather than when it is installed, so it does
    // nothing if no family state exists by then.
    s->restore = [] {
        if (VgaDriverState* v = VGA_familyState())
            VGA_restoreTextMode(v->savedMode, v->savedLines, nullptr);
    };
    s->reset = reset;
    // The caller gets the shared block, whose savedMode and savedLines its mode set fills.
    return VGA_familyState();
}

int32_t VGA_detectModes(const VgaModeRange& range, int32_t index, int32_t wanted, int32_t* driver,
                        int32_t* suggested, GDLModeEntry* table) {
    // Nothing is registered unless at least VGA was asked for and the adapter passes the VGA test.
    if (wanted < GDL_TYPE_VGA || !VGA_detect(driver)) return 0;
    for (int32_t m = range.first; m <= range.last; ++m) {
        // Each mode's record lives at slot mode - first of the range's storage; for example, VGAX
        // mode 9 goes to slot 2.
        GdlModeRecord& record = range.records()[m - range.first];
        record = range.recordOf(m);
        VGA_addMode(table, m, index, &record);
    }
    // A suggestion of -1 means none yet; an earlier suggestion is kept.
    if (suggested && *suggested == -1) *suggested = range.suggested;
    return 1;
}

int32_t VGA_initContext(const VgaModeRange& range, GdlDeviceContext* dc, int32_t driverNumber,
                        int32_t mode, HWND window, int32_t x, int32_t y, int32_t reserved) {
    // Only modes of this range, the default position (-1, -1) and reserved 0 are accepted.
    if (mode < range.first || mode > range.last || x != -1 || y != -1 || reserved != 0) return 0;
    const GdlModeRecord& known = range.records()[mode - range.first];
    // A zero bitsPerPixel marks a slot that detection has not filled, so the record is built
    // afresh from recordOf.
    VgaDriverState* v = VGA_attachContext(dc, known.bitsPerPixel ? known : range.recordOf(mode),
                                          driverNumber, mode, window, range.reset);
    if (!v) return 0;
    // The pixel format comes from the record, then the render set is installed, and the mode is
    // set last.
    DRV_derivePixelFormat(dc);
    range.setupVectors(dc);
    return range.setMode(dc, v, mode) ? 1 : 0;
}

void VGA_installPlanarSet(GdlDeviceContext* dc, const VgaPlanarSet& set) {
    if (dc->driverState) dc->driverState->paletteEntriesPerCall = 256;
    GdlRenderVector& v = dc->v;
    DRV_setGenericRenderers(dc);
    DRV_setDefaultBlits(dc);
    v.realizePalette = VGA_realizePalette;
    v.beginAccess = v.endAccess = [] {};
    v.getPixel = set.getPixel;
    v.putPixel = set.putPixel;
    v.getRow = set.getRow;
    v.putRow = set.putRow;
    // The line slot of the patterned and wide tables stays the generic one.
    v.tables[0].line = v.tables[1].line = set.line;
    // All eight tables take the set's span and span list.
    for (int t = 0; t < 8; ++t) {
        v.tables[t].span = set.span;
        v.tables[t].spanList = set.spanList;
    }
    DRV_setRenderSlot2(dc, set.fillRect);
    // Ellipses go only to tables 0 to 3 and 8.
    for (int t : {0, 1, 2, 3, 8})
        v.tables[t].ellipse = set.ellipse;
}

GdlDriverHeader VGA_makeHeader(const char* name, const char* banner, const GdlModeRecord* modes,
                               int32_t modeCount, GdlDetectFunc detect, GdlInitFunc init) {
    GdlDriverHeader h{};
    // Copying size - 1 bytes leaves the last byte zero, as set by h{}, so a name that is too long
    // still ends terminated.
    std::memcpy(h.signature, GDL_driverSignature, sizeof(h.signature));
    std::strncpy(h.fileName, name, sizeof(h.fileName) - 1);
    std::strncpy(h.driverName, name, sizeof(h.driverName) - 1);
    std::strncpy(h.banner, banner, sizeof(h.banner) - 1);
    h.majorVersion = 2;
    h.driverType = GDL_TYPE_VGA;
    h.detect = detect;
    h.init = init;
    h.modes = modes;
    h.modeCount = modeCount;
    return h;
}
