// The OpenGL display driver: the hardware test over "opengl32.dll", the
// desktop-depth filter of its modes, the init on the DIB drivers' full-screen
// start, the colour and 1-bit image entries through GL, the draw-buffer hook,
// the pixel-unpack state, the library's make-current paths and the unload.
#include <algorithm>
#include <cstring>

#include "ddraw_state.h"
#include "gdl/blit.h"
#include "gdl/defaultdraw.h"
#include "gdl/ddraw.h"
#include "gdl/fdib.h"
#include "gdl/memory.h"
#include "gdl/opengl.h"
#include "gdl/render.h"
#include "gdl/windc.h"
#include "gdl/windows.h"
#include "platform/OpenGL.h"
#include "startup_internal.h"

namespace {

// The OpenGL part of the library's process-wide state: the installed entry table, the two library
// handles, the mode setting, the cached hardware result, the mode records kept by detection and
// the display state shared by the driver's contexts.
gdl_internal::OpenGlState& gl() {
    return gdl_internal::state().gl;
}

// The GL draw-buffer enumerants for front and back, which are also the values stored in
// drawBuffer.
constexpr uint32_t kFront = 1028, kBack = 1029;
constexpr uint32_t kUnpackFirst = 3312; // swap bytes .. alignment: 3312 to 3317

// What an OpenGL context keeps besides the record.
struct GlDc {
    // The rendering context handed over by GDL_glSetContext and passed to the make-current
    // entries.
    void* context;
    int32_t pixelFormat;
    // Page numbers of the two buffers; the zeroed allocation leaves front at 0 and init sets back
    // to 1.
    int32_t front, back;
    // kFront or kBack; begin access and the draw-buffer hook read it to choose a page.
    uint32_t drawBuffer;
    // Nonzero while unpack holds values to put back, so nested savers leave it alone.
    int32_t saved; // the unpack state below is held
    int32_t unpack[6];
};

// driverData is read as a GlDc only for contexts that OPENGL_init set up; a null context gives
// null.
GlDc* glDc(GdlDeviceContext* dc) {
    return dc ? static_cast<GlDc*>(dc->driverData) : nullptr;
}

// The value-initialised header keeps a zero last byte after each strncpy.
GdlDriverHeader makeHeader() {
    GdlDriverHeader h{};
    std::memcpy(h.signature, GDL_driverSignature, sizeof(h.signature));
    std::strncpy(h.fileName, "OPENGL.DRV", sizeof(h.fileName) - 1);
    std::strncpy(h.driverName, "OPENGL.DRV", sizeof(h.driverName) - 1);
    std::strncpy(h.banner, "OpenGL driver\r\nVersion 2.0", sizeof(h.banner) - 1);
    h.majorVersion = 2;
    h.driverType = GDL_TYPE_OPENGL_ICD;
    h.detect = OPENGL_detect;
    h.init = OPENGL_init;
    // The modes start at record 11, and 75 records reach mode 85.
    h.modes = DRV_modeRecord(11);
    h.modeCount = 75;
    return h;
}

// Process-wide: the header, built once from the mode records, read-only after.
const GdlDriverHeader g_header = makeHeader();

// Shifts down, masks with an unshifted mask, then scales up, for example red in 5:6:5 with mask
// 0x1F, position 11 and adjust 3 turns 0xF800 into 0xF8.
uint8_t channel(uint32_t color, uint32_t mask, int32_t position, int32_t adjust) {
    return uint8_t(((color >> position) & mask) << adjust);
}

// The current block keeps the colour even when no GL table is loaded; only then is the GL colour
// left unset.
void setColor(uint32_t color) {
    GdlDeviceContext& s = gdl_internal::block();
    s.attr.color = color;
    s.packedColor = color;
    const GdlGlEntries* e = GDL_glEntries();
    if (!e || !e->color3ub) return;
    const GdlPixelFormat& f = s.format;
    e->color3ub(channel(color, f.redMask, f.redPosition, f.redAdjust),
                channel(color, f.greenMask, f.greenPosition, f.greenAdjust),
                channel(color, f.blueMask, f.bluePosition, f.blueAdjust));
}

// GL has no current background colour to set, so only the records change.
void setBackColor(uint32_t color) {
    gdl_internal::block().attr.backColor = color;
    gdl_internal::block().packedBackColor = color;
}

// The 1-bit image cut to the clip (whole bytes skipped, edge bits masked) and
// drawn in bands that fit the scratch buffer, each from its own raster
// position: a position left of or above the window would draw nothing.
void monoImage(GdlDeviceContext* dc, int32_t x, int32_t y, int32_t bytesPerLine, int32_t height,
               const uint8_t* bits) {
    const GdlGlEntries* e = GDL_glEntries();
    uint8_t* scratch = GDL_scratchBuffer();
    if (!e || !e->rasterPos2i || !e->bitmap || !scratch || !bits || bytesPerLine <= 0 ||
        height <= 0)
        return;
    // Right and bottom are exclusive; the sums are taken in 64 bits so a wide image cannot
    // overflow.
    const GdlRect c = dc->clipDevice;
    const int64_t x0 = std::max<int64_t>(x, c.left), y0 = std::max<int64_t>(y, c.top);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + int64_t(bytesPerLine) * 8, c.right);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + height, c.bottom);
    if (x0 >= x1 || y0 >= y1) return;
    // For example x 10, 4 bytes a row and clip 13 to 30 give x0 13, x1 30, bytes 0 to 2, left mask
    // 0x1F and right mask 0xF0, keeping pixels 13 to 29.
    const int32_t firstByte = int32_t((x0 - x) / 8), lastByte = int32_t((x1 - 1 - x) / 8);
    const int32_t bytes = lastByte - firstByte + 1;
    const int64_t xs = int64_t(x) + int64_t(firstByte) * 8;
    const uint8_t left = uint8_t(0xFF >> (x0 - xs));
    const uint8_t right = uint8_t(0xFF << (7 - (x1 - 1 - x) % 8));
    // Rows per band so a band of whole rows fits the scratch buffer, never fewer than one row.
    const int32_t band = std::max(1, GDL_SCRATCH_SIZE / bytes);
    // The raster position stays on the window; the origin moves the bitmap back.
    const int32_t rasterX = int32_t(std::max<int64_t>(xs, 0));
    // For example xs -16 gives raster x 0 and origin 16, so the bitmap still starts at -16.
    const float xOrigin = float(rasterX - xs);
    GlDc* g = glDc(dc);
    // Saves only when no caller has saved already, and restores only what it saved itself.
    const bool here = g && !g->saved;
    if (here) GDL_glSavePixelStore(dc);
    for (int64_t r0 = y0; r0 < y1; r0 += band) {
        const int32_t rows = int32_t(std::min<int64_t>(band, y1 - r0));
        DRV_monoRowsForGl(bits, bytesPerLine, int32_t(r0 - y), rows, firstByte, bytes, left, right,
                          scratch);
        // The converter lays the band's rows out last first, to match a raster position on the
        // band's last row.
        e->rasterPos2i(rasterX, int32_t(r0) + rows - 1);
        // The width is rounded up to whole bytes; the edge masks have cleared the bits past the
        // clip.
        e->bitmap(bytes * 8, rows, xOrigin, 0, 0, 0, scratch);
    }
    if (here) GDL_glRestorePixelStore(dc);
}

// Bitmap-font text: the unpack state saved once around all its glyphs.
void drawString(int32_t x, int32_t y, const char* text) {
    GdlDeviceContext& s = gdl_internal::block();
    GlDc* g = glDc(&s);
    // Without this, each glyph's image call would save and restore the unpack state itself.
    const bool here = g && !g->saved;
    if (here) GDL_glSavePixelStore(&s);
    DRV_drawString(x, y, text);
    if (here) GDL_glRestorePixelStore(&s);
}

// Stands in for the doubled-row and zoom blits, which draw nothing on this driver.
void noRows(GdlDeviceContext*, GdlDeviceContext*, int32_t, int32_t, int32_t, int32_t, int32_t,
            int32_t, const GdlPaletteEntry*, int32_t) {}

void keepActivePage(GdlDeviceContext* dc, int32_t page) {
    // Only records the page; the draw-buffer hook uses it to choose the GL buffer.
    if (dc && dc->driverState) dc->driverState->activePage = page;
}

void destroyState(GdlDeviceContext* dc) {
    OPENGL_destroy(dc);
}

void hooks() {
    // The full-screen hooks restore the system state, set the display mode again on the first
    // context when the DIB state's display change is -1, and pass suspends to GL.
    GDL_setFullScreenHooks({[] { FDIB_restoreSystemState(1); },
                            [] {
                                GdlList* list = gdl_internal::state().contexts.lists[0];
                                auto* dc = list
                                               ? static_cast<GdlDeviceContext*>(GDL_listFirst(list))
                                               : nullptr;
                                if (dc && gdl_internal::state().dib.displayChange == -1)
                                    FDIB_setDisplayMode(GDL_liveDC(dc));
                            },
                            GDL_glSuspendHook});
}

} // namespace

// --- The library's table --------------------------------------------------------------

void GDL_glUseLibrary(const GdlGlEntries* entries, HMODULE first, HMODULE second) {
    gdl_internal::OpenGlState& g = gl();
    // A null table clears the entries and marks the library unloaded.
    g.entries = entries ? *entries : GdlGlEntries{};
    g.loaded = entries != nullptr;
    g.libraries[0] = first;
    g.libraries[1] = second;
}

const GdlGlEntries* GDL_glEntries() {
    // Null until a table is installed, so every caller here checks it first.
    return gl().loaded ? &gl().entries : nullptr;
}

HMODULE GDL_glLibrary(int32_t which) {
    return which == 0 || which == 1 ? gl().libraries[which] : nullptr;
}

void GDL_glUnloadLibraries() {
    gdl_internal::OpenGlState& g = gl();
    // With no first library nothing is freed, even when a second handle is set.
    if (!g.libraries[0]) return;
    FreeLibrary(g.libraries[0]);
    if (g.libraries[1]) FreeLibrary(g.libraries[1]);
    g.libraries[0] = g.libraries[1] = nullptr;
    // Cleared with the handles, so GDL_glEntries gives null after an unload.
    g.entries = GdlGlEntries{};
    g.loaded = false;
    _putenv("__GL_OVERRIDE_DISPATCH=0");
}

void GDL_setOpenGLMode(int32_t mode) {
    gl().modeSetting = mode;
}
int32_t GDL_openGLMode() {
    return gl().modeSetting;
}
void GDL_setOpenGLDriverKind(int32_t kind) {
    gl().driverKind = kind;
}

// --- Detection --------------------------------------------------------------------------

const GdlDriverHeader* OPENGL_header() {
    return &g_header;
}

int32_t GDL_glDetectHardware() {
    gdl_internal::OpenGlState& g = gl();
    // A nonzero mode setting gives 0 without caching it; otherwise the result is cached, with -1
    // meaning not yet probed.
    if (g.modeSetting != 0) return 0;
    if (g.hardware != -1) return g.hardware;
    gdl_internal::restoreFpuState();
    int32_t result = 0;
    if (HMODULE m = LoadLibraryA("opengl32.dll")) {
        auto describe = reinterpret_cast<decltype(&wglDescribePixelFormat)>(
            GetProcAddress(m, "wglDescribePixelFormat"));
        HDC screen = GetDC(nullptr);
        // Asking with index 0 and no buffer gives the count of formats; the loop asks for formats
        // 1 to count.
        const int count = describe ? describe(screen, 0, 0, nullptr) : 0;
        for (int i = 1; i <= count && !result; ++i) {
            PIXELFORMATDESCRIPTOR d{};
            if (!describe(screen, i, sizeof(d), &d)) continue;
            // A driver's format, or a generic one with acceleration.
            result =
                bool(d.dwFlags & PFD_GENERIC_FORMAT) == bool(d.dwFlags & PFD_GENERIC_ACCELERATED);
        }
        ReleaseDC(nullptr, screen);
        FreeLibrary(m);
    }
    gdl_internal::restoreFpuState();
    g.hardware = result;
    return result;
}

int32_t OPENGL_checkHardware() {
    // Its modes are offered as DirectDraw's: no DirectDraw object, no driver.
    if (!GDL_initWindows() || !gdl_internal::ddraw().dd) return 0;
    // Fills DirectDraw's mode list, which DDRAW_addMode reads when the modes are filtered.
    DDRAW_enumerateModes();
    const int32_t setting = gl().modeSetting;
    if (setting != 0 && setting != 1) return 0;
    return GDL_glDetectHardware();
}

void GDL_checkDesktopDepth(GDLModeEntry* table, int32_t mode, int32_t driverIndex,
                           GdlModeRecord* record) {
    const int32_t bits = int32_t(record->bitsPerPixel);
    if (bits <= 8) return;
    // On NT and Win32s every mode deeper than 8 bits is offered; elsewhere only the desktop's
    // depth, so a 16-bit desktop drops the 32-bit records.
    if (!GDL_isWindowsNT() && !GDL_isWin32s()) {
        HDC screen = GetDC(nullptr);
        const int32_t desktop = GDL_getDesktopDepth(screen, nullptr);
        ReleaseDC(nullptr, screen);
        if (desktop != bits) return;
    }
    DDRAW_addMode(table, mode, driverIndex, record, false);
}

int32_t OPENGL_detect(int32_t driverIndex, int32_t wantedType, int32_t* driver,
                      int32_t* suggestedMode, GDLModeEntry* modeTable) {
    (void)suggestedMode;
    if (wantedType < GDL_TYPE_OPENGL_ICD || !OPENGL_checkHardware()) return 0;
    // Raises the caller's driver type to at least the OpenGL one.
    if (*driver < GDL_TYPE_OPENGL_ICD) *driver = GDL_TYPE_OPENGL_ICD;
    for (int32_t m = 11; m <= 85; ++m) {
        // Records for modes 11 to 85 are kept here, and init uses them later.
        gl().records[m] = *DRV_modeRecord(m);
        GDL_checkDesktopDepth(modeTable, m, driverIndex, &gl().records[m]);
    }
    return 1;
}

// --- Init and destroy ---------------------------------------------------------------------

int32_t OPENGL_startFullScreen(GdlDeviceContext* dc) {
    return GDL_startFullScreenDisplay(dc, 1);
}

int32_t OPENGL_init(GdlDeviceContext* dc, int32_t driverNumber, int32_t mode, HWND window, int32_t,
                    int32_t, int32_t, int32_t reserved, int32_t) {
    if (reserved != 0 || mode < 11 || mode > 85) return 0;
    // A record with zero bits was never filled by detection, so a fresh copy of the mode record is
    // used instead.
    dc->mode = gl().records[mode].bitsPerPixel ? gl().records[mode] : *DRV_modeRecord(mode);
    if (!DRV_attachDisplay(dc, &gl().state, destroyState,
                           {window, driverNumber, mode, GDL_DC_OPENGL, FDIB_exit}))
        return 0;
    dc->driverState->setActivePage = keepActivePage;
    // The zeroed block leaves the context null, front at 0 and nothing saved.
    auto* g = static_cast<GlDc*>(GDL_calloc(1, sizeof(GlDc)));
    if (!g) return 0;
    // Pages 0 and 1 are the front and back buffers (GL keeps the back one).
    g->back = 1;
    // A mode with more than one page draws to the back buffer first.
    g->drawBuffer = dc->mode.maxPage > 0 ? kBack : kFront;
    dc->driverData = g;
    dc->v.getWinDC = FDIB_getWinDC;
    dc->v.defaultPalette = GDL_getStaticSystemColors;
    dc->v.realizePalette = GDL_realizeIdentityPalette;
    hooks();
    if (!OPENGL_startFullScreen(dc)) return 0;
    OPENGL_setupVectors(dc);
    return 1;
}

void OPENGL_destroy(GdlDeviceContext* dc) {
    // Data in a context the driver does not own is left to its owner.
    if (!(dc->flags & GDL_FLAG_NOT_OWNED)) {
        GDL_free(dc->driverData);
        dc->driverData = nullptr;
    }
    DRV_detachState(dc, &gl().state);
    if (dc->winPalette) DeleteObject(dc->winPalette);
    dc->winPalette = nullptr;
    if (dc->winDC) ReleaseDC(dc->window, dc->winDC);
    dc->winDC = nullptr;
}

void OPENGL_setupVectors(GdlDeviceContext* dc) {
    // The generic window renderers come first, and the entries below replace some of them.
    DRV_setGenericRenderersOnWindow(dc);
    dc->v.setColor = setColor;
    dc->v.setBackColor = setBackColor;
    dc->v.putMonoImage = monoImage;
    dc->v.drawString = drawString;
    dc->v.blitRowDoubled = noRows;
    dc->v.blitZoom2 = noRows;
}

// --- Contexts -----------------------------------------------------------------------------

void GDL_glSetContext(GdlDeviceContext* dc, void* context, int32_t pixelFormat) {
    if (GlDc* g = glDc(GDL_liveDC(dc))) {
        g->context = context;
        g->pixelFormat = pixelFormat;
    }
}

void GDL_glMakeCurrent(GdlDeviceContext* dc) {
    const GdlGlEntries* e = GDL_glEntries();
    if (!e) return;
    GdlDeviceContext* d = dc ? GDL_liveDC(dc) : nullptr;
    GlDc* g = glDc(d);
    const int32_t kind = gl().driverKind;
    // Kind 3 hands the context itself to GL; kind 2 selects the context and makes the frames
    // current, then runs the draw-buffer hook again so the active page matches drawBuffer.
    if (kind == 3) {
        if (e->makeCurrentDC) e->makeCurrentDC(dc);
        return;
    }
    if (kind == 2) {
        if (!dc || !g) return;
        GDL_selectCurrentDC(dc);
        if (e->makeCurrentFrames)
            e->makeCurrentFrames(g->context, g->pixelFormat, GDL_liveDC(dc)->frameBase, nullptr);
        GDL_glDrawBufferHook(g->drawBuffer);
        return;
    }
    // Any other kind makes the window DC and context current and clears the current DC; a windowed
    // context gets its vectors set again.
    if (e->makeCurrent)
        e->makeCurrent(dc ? GDL_getWinDCForDC(dc) : nullptr, g ? g->context : nullptr);
    GDL_selectCurrentDC(nullptr);
    if (d && d->type == GDL_DC_WINDOWED) OPENGL_setupVectors(d);
}

int32_t GDL_glDrawBuffer(GdlDeviceContext* dc) {
    GlDc* g = glDc(GDL_liveDC(dc));
    return g ? int32_t(g->drawBuffer) : 0;
}

void GDL_glDrawBufferHook(uint32_t buffer) {
    GdlDeviceContext* dc = GDL_currentDC();
    GlDc* g = glDc(dc ? GDL_liveDC(dc) : nullptr);
    // The range 1024 to 1031 holds the GL buffer enumerants from front left to right; other values
    // go to GL only.
    if (g && buffer >= 1024 && buffer <= 1031) {
        // Front left, front right, back left, back right, front, back, left
        // and right: the page (-1: the one drawn to now) and the eye.
        static constexpr struct {
            int8_t back;
            bool right;
        } kBuffers[8] = {{0, false}, {0, true},  {1, false},  {1, true},
                         {0, false}, {1, false}, {-1, false}, {-1, true}};
        const auto& b = kBuffers[buffer - 1024];
        const bool back = b.back < 0 ? g->drawBuffer == kBack : b.back == 1;
        // For example left with drawBuffer set to back gives page 1, and right with front gives
        // 0x8000.
        GDL_setActivePage(dc, (back ? g->back : g->front) | (b.right ? 0x8000 : 0));
        // Kept as the page it names, whichever eye: begin access asks by it.
        g->drawBuffer = back ? kBack : kFront;
    }
    // The call is passed on to GL whether or not the page changed.
    if (const GdlGlEntries* e = GDL_glEntries(); e && e->drawBuffer) e->drawBuffer(buffer);
}

void GDL_glSavePixelStore(GdlDeviceContext* dc) {
    const GdlGlEntries* e = GDL_glEntries();
    GlDc* g = glDc(dc);
    // Callers check saved first, since a second save would store the plain values over the held
    // ones.
    if (!e || !g || !e->getIntegerv || !e->pixelStorei) return;
    static const int32_t kPlain[6] = {0, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 6; ++i) {
        // Each of the six values is read back, then set to its plain value, in the same order.
        e->getIntegerv(kUnpackFirst + i, &g->unpack[i]);
        e->pixelStorei(kUnpackFirst + i, kPlain[i]); // rows of whole bytes, first bit left
    }
    g->saved = 1;
}

void GDL_glRestorePixelStore(GdlDeviceContext* dc) {
    const GdlGlEntries* e = GDL_glEntries();
    GlDc* g = glDc(dc);
    // Nothing is restored unless a save is held, so the calls pair one for one.
    if (!e || !g || !g->saved || !e->pixelStorei) return;
    for (uint32_t i = 0; i < 6; ++i)
        e->pixelStorei(kUnpackFirst + i, g->unpack[i]);
    g->saved = 0;
}

void GL_beginDirectAccess() {
    const GdlGlEntries* e = GDL_glEntries();
    GdlDeviceContext* dc = GDL_currentDC();
    GlDc* g = glDc(dc ? &gdl_internal::block() : nullptr);
    if (!e || !e->beginAccess) return;
    // Buffer 1 is asked for unless the front is drawn, including when the context has no GL data.
    uint8_t* base = e->beginAccess(g && g->drawBuffer == kFront ? 0 : 1);
    // The frame base is stored only when there is a current context.
    if (dc) gdl_internal::block().frameBase = base;
}

void GL_endDirectAccess() {
    if (const GdlGlEntries* e = GDL_glEntries(); e && e->endAccess) e->endAccess();
}

void GDL_glSuspendHook(int32_t flag) {
    GdlList* list = gdl_internal::state().contexts.lists[0];
    auto* dc = list ? static_cast<GdlDeviceContext*>(GDL_listFirst(list)) : nullptr;
    const GdlGlEntries* e = GDL_glEntries();
    // Only the first context of list 0, when it is of device kind 3, passes the suspend on.
    if (!dc || !e || !e->suspend || !GDL_isDeviceKind3(dc)) return;
    // A flag of 1 passes 0 and any other flag passes 1.
    e->suspend(flag == 1 ? 0 : 1);
}

// --- The 1-bit row converter --------------------------------------------------------------

void DRV_monoRowsForGl(const uint8_t* bits, int32_t bytesPerLine, int32_t firstRow, int32_t rows,
                       int32_t firstByte, int32_t bytes, uint8_t leftMask, uint8_t rightMask,
                       uint8_t* out) {
    for (int32_t r = 0; r < rows; ++r) {
        // Output row r is source row firstRow plus rows minus 1 minus r, so the band is laid out
        // bottom row first.
        const uint8_t* from =
            bits + size_t(firstRow + rows - 1 - r) * size_t(bytesPerLine) + size_t(firstByte);
        uint8_t* to = out + size_t(r) * size_t(bytes);
        std::memcpy(to, from, size_t(bytes));
        // With a single byte both masks fall on it, keeping only the bits between the clip's
        // edges.
        to[0] &= leftMask;
        to[bytes - 1] &= rightMask;
    }
}
