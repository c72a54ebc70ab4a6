/*
 * Opens the engine's display, either full screen through the graphics library or as an overlapped
 * window with a windowed library context. Both routes build a screen context and a draw context
 * (the screen itself or a memory context), set the palette and mark the whole area dirty. Open
 * tries full screen first; on failure it closes and retries windowed, holding errors so they are
 * committed only if both routes fail. state_ bit 4 marks the library started, bit 1 the screen or
 * window set up and bit 2 the contexts cleared and ready. Close drops bits 1 and 2, and
 * ReleaseLibrary ends the library.
 */
#include "media/devices/TDispDev.h"

#include "foundation/TError.h"
#include "foundation/TServices.h"
#include "gdl/blit.h"
#include "gdl/draw.h"
#include "gdl/mouse.h"
#include "gdl/packed.h"
#include "gdl/result.h"
#include "gdl/windows.h"
#include "media/devices/TDirtyRects.h"
#include "media/devices/TDispHooks.h"
#include "media/devices/TSurfaceSave.h"
#include "platform/Kernel.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kSource = "Source\\TDispDev";

void raise(int32_t code, const char* message, int32_t line) {
    TError::Raise(code, message, nullptr, kSource, line);
}

void raiseLibrary(int32_t code, int32_t line) {
    // The message is the library's text for its last result.
    raise(code, GDL_errorText(GDL_lastResult()), line);
}

// The sixteen standard colours (blue, green, red, 0).
const GdlPaletteEntry kSixteen[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {128, 128, 128, 0},
    {192, 192, 192, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Driver files by flag group, in registration order.
struct DriverGroup {
    uint32_t bits; // all must be set
    // Unused name slots are null, and RegisterLinkedDrivers skips them.
    const char* names[4];
};
// A group is registered only when all its bits are set. Flags 0x18 take both 0x08 groups and the
// 0x18 group, but not 0x38.
const DriverGroup kGroups[] = {
    {0x02, {"VGA4.DRV", "VGA8.DRV"}},
    {0x06, {"VGAX.DRV"}},
    {0x08, {"SVGA4.DRV", "SVGA8.DRV", "SVGA16.DRV", "SVGA24.DRV"}},
    {0x08, {"SVGA32.DRV"}},
    {0x18, {"LINEAR8.DRV", "LINEAR16.DRV", "LINEAR24.DRV", "LINEAR32.DRV"}},
    {0x38, {"ACCEL8.DRV", "ACCEL16.DRV", "ACCEL24.DRV", "ACCEL32.DRV"}},
    {0x40, {"FDIB8.DRV", "FDIB16.DRV", "FDIB24.DRV", "FDIB32.DRV"}},
    {0x01, {"DDRAW8.DRV", "DDRAW16.DRV", "DDRAW24.DRV", "DDRAW32.DRV"}},
};

// Depths tried after the requested one failed to start.
const int32_t* fallbackDepths(int32_t depth) {
    // Each list is tried in order after the requested depth; for example, 16 tries 15, 24, 32 and
    // then 8.
    static const int32_t k15[4] = {16, 24, 32, 8}, k16[4] = {15, 24, 32, 8};
    static const int32_t k24[4] = {32, 16, 15, 8}, k32[4] = {24, 16, 15, 8};
    static const int32_t kOther[4] = {16, 15, 24, 32};
    switch (depth) {
        case 15: return k15;
        case 16: return k16;
        case 24: return k24;
        case 32: return k32;
        default: return kOther;
    }
}

// The drawing context's pixel format for a depth (the screen's when they agree).
GdlPixelFormat formatFor(int32_t depth) {
    GdlPixelFormat f{};
    // Depths 15 and 16 get their own field layouts; every other depth shares one layout.
    if (depth == 15)
        GDL_formatFromFields(&f, 5, 10, 5, 5, 5, 0, 1, 15);
    else if (depth == 16)
        GDL_formatFromFields(&f, 5, 11, 6, 5, 5, 0, 0, 0);
    else
        GDL_formatFromFields(&f, 8, 16, 8, 8, 8, 0, 0, 0);
    return f;
}

} // namespace

// --- Palette table -----------------------------------------------------------------

TPalTable::TPalTable() {
    std::memset(&cache_, 0, sizeof(cache_));
}

void TPalTable::Set(const GdlPaletteEntry* entries, int32_t count) {
    // A null or empty palette leaves the cache with no entries.
    if (!entries || count <= 0) {
        cache_.count = 0;
        return;
    }
    count = std::min(count, 256);
    // Each entry is four bytes. The same entries as cached keep the cells already computed for
    // them.
    if (count == cache_.count && std::memcmp(entries, cache_.entries, size_t(count) * 4) == 0)
        return;
    cache_.count = count;
    std::memcpy(cache_.entries, entries, size_t(count) * 4);
    // New entries invalidate every cell computed for the old ones.
    std::memset(cache_.cells, 0, sizeof(cache_.cells));
}

// --- Construction and configuration ---------------------------------------------------

TDispDev::TDispDev() : className_("Rarazuzu"), title_(""), palette_(sixteen_) {
    // palette_ starts out pointing at this copy of the sixteen colours.
    std::memcpy(sixteen_, kSixteen, sizeof(kSixteen));
}

TDispDev::~TDispDev() {
    // The settings' active display is cleared only if it is this device.
    if (TEngineSettings* settings = Services().settings)
        if (settings->activeDisplay == this) settings->activeDisplay = nullptr;
}

TDispDev& TDispDev::Global() {
    return RequireService(Services().display, "display");
}

TDispDev* TDispDev::Active() {
    return EngineSettingsOrDefaults().activeDisplay;
}

void TDispDev::SetLinkedDrivers(const TLinkedDriver* drivers, int32_t count) {
    TEngineSettings& settings = EngineSettings();
    settings.linkedDrivers = drivers;
    // A null table always counts as zero drivers.
    settings.linkedDriverCount = drivers ? count : 0;
}

void TDispDev::SetInstance(HINSTANCE instance, HINSTANCE previous, int32_t showCommand) {
    instance_ = instance;
    previous_ = previous;
    showCommand_ = showCommand;
    GDL_setAppInstance(instance);
}

void TDispDev::SetClassName(const char* name) {
    className_ = name ? name : "";
}

void TDispDev::SetTitle(const char* title) {
    title_ = title ? title : "";
}

void TDispDev::SetDriverFlags(uint32_t flags) {
    // Flags change only while the display is closed.
    if (!IsOpen()) driverFlags_ = flags;
}

int32_t TDispDev::FindMode(int32_t width, int32_t height, int32_t depth) {
    // Returns the first library mode with exactly this width, height and depth, or -1.
    for (int32_t m = 0; m < GDL_MODE_COUNT; ++m) {
        int32_t w = 0, h = 0, b = 0;
        if (GDL_modeResolution(m, &w, &h, &b) && w == width && h == height && b == depth) return m;
    }
    return -1;
}

int32_t TDispDev::SetMode(int32_t width, int32_t height, int32_t depth) {
    width_ = width;
    height_ = height;
    depth_ = depth;
    // The size and depth are kept even when no mode matches and the result is -1.
    requestedMode_ = FindMode(width, height, depth);
    return requestedMode_;
}

int32_t TDispDev::SetModeNumber(int32_t mode) {
    int32_t w = 0, h = 0, bits = 0;
    // An unknown mode number leaves the stored size and depth as they were.
    if (!GDL_modeResolution(mode, &w, &h, &bits)) return requestedMode_ = -1;
    width_ = w;
    height_ = h;
    depth_ = bits;
    return requestedMode_ = mode;
}

int32_t TDispDev::GetMode(int32_t* width, int32_t* height, int32_t* depth) const {
    if (width) *width = width_;
    if (height) *height = height_;
    if (depth) *depth = depth_;
    return requestedMode_;
}

HWND TDispDev::GetWindow() const {
    // The library's full-screen window stands in while there is no own window.
    return window_ ? window_ : GDL_getFullScreenWindow();
}

// --- Open and close -------------------------------------------------------------------

uint32_t TDispDev::FullScreenFlags(int32_t driverId) const {
    static const uint8_t kFamily[9] = {0, 0x02, 0x40, 0x08, 0x04, 0x20, 0x01, 0x01, 0x01};
    uint32_t f = driverFlags_ & ~uint32_t(fWindowed);
    // For library driver ids 1 to 8, the low byte becomes that driver's family bit, keeping bit
    // 0x80. Other ids keep the requested low byte, and fWindowed is always dropped.
    if (driverId >= 1 && driverId <= 8) f = (f & ~0xFFu) | (f & 0x80) | kFamily[driverId];
    return f;
}

bool TDispDev::Open() {
    EngineSettings().activeDisplay = this;
    TCursorHold hold(this);
    if (!(driverFlags_ & (fFullScreenDrivers | fWindowed))) {
        raise(25, "No driver selected.", __LINE__);
        driver_ = mode_ = -1;
        effective_ = 0;
        return false;
    }
    mode_ = requestedMode_;
    // Errors are held through both attempts; a full-screen failure followed by a windowed success
    // reports nothing.
    TError::Hold();
    bool ok = SetupVideoMode();
    if (ok) {
        effective_ = FullScreenFlags(driver_);
    } else {
        // Close releases whatever the failed full-screen attempt built before the windowed try.
        Close();
        const uint32_t windowed = driverFlags_ & ~uint32_t(fFullScreenDrivers);
        const uint32_t saved = driverFlags_;
        // The flags are windowed-only during the retry and restored afterwards, so the next Open
        // tries full screen again.
        driverFlags_ = windowed;
        ok = CreateMainWindow();
        driverFlags_ = saved;
        effective_ = ok ? (windowed | fWindowed) : (windowed & ~uint32_t(fWindowed));
    }
    if (ok)
        TError::DiscardPending();
    else
        TError::CommitPending();
    TError::Release();
    if (!ok) {
        UnregisterOwnClass();
        effective_ = 0;
        mode_ = driver_ = -1;
        return false;
    }
    // Taken from whichever window is in use and released in Close.
    windowDC_ = GetDC(GetWindow());
    // The library's cursor saves what lies under it straight on the surface.
    if ((effective_ & fDirectDraw) && screenDC_) InstallSurfaceSaveHooks(screenDC_);
    if (driverFlags_ & fDirtyRect) {
        TDirtyRects::SetTracking(true);
        TDirtyRects::SetTwoPages(twoPages_);
    } else {
        TDirtyRects::ClearTracking();
    }
    // fDblBuf now tells whether two pages actually came up, not whether they were asked for.
    effective_ = twoPages_ ? (effective_ | fDblBuf) : (effective_ & ~uint32_t(fDblBuf));
    return true;
}

void TDispDev::RegisterLinkedDrivers() {
    const TEngineSettings& settings = EngineSettingsOrDefaults();
    const TLinkedDriver* linked = settings.linkedDrivers;
    for (const DriverGroup& g : kGroups) {
        if ((driverFlags_ & g.bits) != g.bits) continue;
        // Each name is registered with the header of every linked driver of that file name.
        for (const char* name : g.names)
            for (int32_t i = 0; name && i < settings.linkedDriverCount; ++i)
                if (std::strcmp(linked[i].fileName, name) == 0)
                    GDL_registerDriver(name, linked[i].header);
    }
}

bool TDispDev::StartLibrary(int32_t* mode) {
    int32_t driver = -1;
    int32_t m = *mode;
    if (GDL_init(&driver, &m, ".")) return true;
    // Other depths are tried only with fFullscreenDIB or fVarColorDepth; *mode changes only on a
    // successful start.
    if (!(driverFlags_ & (fFullscreenDIB | fVarColorDepth))) return false;
    const int32_t* tries = fallbackDepths(depth_);
    for (int i = 0; i < 4; ++i) {
        // Same size at the fallback depths; depths with no such mode are skipped.
        m = FindMode(width_, height_, tries[i]);
        if (m < 0) continue;
        driver = -1;
        if (GDL_init(&driver, &m, ".")) {
            *mode = m;
            return true;
        }
    }
    return false;
}

bool TDispDev::SetupVideoMode() {
    // Fails without raising when the library is already started or no full-screen driver is
    // allowed.
    if (GDL_isStarted() || !(driverFlags_ & fFullScreenDrivers)) return false;
    bool wantTwo = (driverFlags_ & fDblBuf) != 0;
    if (mode_ == -1) raise(22, "Unknown video mode.", __LINE__);
    // Set before the start so that ReleaseLibrary still ends the library if a later step fails.
    state_ |= 4;
    GDL_unregisterAllDrivers();
    PACK_registerDrivers();
    GDL_registerEventProc(TWndProc_FullScreen);
    RegisterLinkedDrivers();
    if (!StartLibrary(&mode_)) {
        raiseLibrary(22, __LINE__);
        return false;
    }
    int32_t pages = GDL_modePageCount(mode_);
    if (pages <= 0) {
        raiseLibrary(22, __LINE__);
        return false;
    }
    // Two pages only when asked for and the mode has at least two.
    wantTwo = wantTwo && std::clamp(pages, 1, 2) == 2;
    screenDC_ = GDL_createDisplayDCPages(wantTwo ? 2 : 1);
    // If the two-page context cannot be made, one page is tried.
    if (!screenDC_ && wantTwo) {
        wantTwo = false;
        screenDC_ = GDL_createDisplayDCPages(1);
    }
    if (!screenDC_) {
        raiseLibrary(23, __LINE__);
        return false;
    }
    GDL_selectCurrentDC(screenDC_);
    state_ |= 1;
    SetCaption(GetWindow());
    // The sizes come from the viewport of the screen context just selected.
    contextWidth_ = dirtyWidth_ =
        GDL_stateBlock.attr.viewport.right - GDL_stateBlock.attr.viewport.left;
    contextHeight_ = dirtyHeight_ =
        GDL_stateBlock.attr.viewport.bottom - GDL_stateBlock.attr.viewport.top;
    TDirtyRects::AddDirtyArea(0, 0, dirtyWidth_, dirtyHeight_);
    // Kept only if the context really has a page beyond the first.
    twoPages_ = wantTwo && GDL_maxPage(screenDC_) > 0;
    const int32_t screenDepth = GDL_getBitsPerPixel(screenDC_);
    // Drawing goes straight to the screen only with two pages, direct surface access and no
    // dirty-rectangle tracking; otherwise it goes to a memory context.
    if (twoPages_ && GDL_surfaceAccess(screenDC_) && !(driverFlags_ & fDirtyRect)) {
        drawDC_ = screenDC_;
    } else {
        int32_t depth = screenDepth;
        // A 15- or 16-bit screen keeps its depth. Otherwise the requested depth is used if it is
        // not 15 or 16 and not deeper than the screen: a 32-bit screen with 24 requested gives 24,
        // with 16 requested gives 32.
        if (screenDepth != 15 && screenDepth != 16)
            depth = (depth_ != 15 && depth_ != 16 && depth_ <= screenDepth) ? depth_ : screenDepth;
        if (!CreateDrawContext(std::max(depth, 8))) return false;
    }
    if (!SetupPalette()) return false;
    // Without double buffering, a separate draw context falls back to one page, while drawing
    // straight on the screen is an error.
    if (twoPages_ && !GDL_doubleBuffer(screenDC_)) {
        if (drawDC_ == screenDC_) {
            raiseLibrary(25, __LINE__);
            return false;
        }
        twoPages_ = 0;
    }
    GDL_clearDevice();
    int32_t error = GDL_lastResult();
    if (error != GDL_OK) {
        raise(25, GDL_errorText(error), __LINE__);
        return false;
    }
    state_ |= 2;
    visualPage_ = GDL_getVisualPage(screenDC_);
    activePage_ = GDL_getActivePage(screenDC_);
    driver_ = GDL_selectedDriverType();
    // The library's mouse is drawn on the screen context.
    GDL_setMouseDC(screenDC_);
    return true;
}

bool TDispDev::CreateDrawContext(int32_t depth) {
    GdlPixelFormat format =
        depth == GDL_getBitsPerPixel(screenDC_) ? GDL_liveDC(screenDC_)->format : formatFor(depth);
    // At least 1 by 1, even for an empty area.
    drawDC_ = GDL_createMemoryDC(std::max(dirtyWidth_, 1), std::max(dirtyHeight_, 1), depth,
                                 depth <= 8 ? nullptr : &format);
    if (!drawDC_) {
        raiseLibrary(24, __LINE__);
        return false;
    }
    GDL_selectCurrentDC(drawDC_);
    return true;
}

void TDispDev::SetCaption(HWND window) {
    if (!window) return;
    // A set title wins. Otherwise the module's file title is used, but only once an instance is
    // set.
    if (title_.Length() > 0) {
        SetWindowTextA(window, title_.c_str());
        return;
    }
    if (!instance_) return;
    char path[260] = {}, title[260] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    // GetFileTitleA returns zero on success.
    if (GetFileTitleA(path, title, sizeof(title)) == 0) SetWindowTextA(window, title);
}

bool TDispDev::CreateMainWindow() {
    // Fails when bit 1 shows the screen is already set up, or when windowed display is not
    // allowed.
    if ((state_ & 1) || !(driverFlags_ & fWindowed)) return false;
    driver_ = -1;
    twoPages_ = 0;
    // The class is registered only without a previous instance, and is remembered so that
    // UnregisterOwnClass can remove it.
    if (!previous_) {
        WNDCLASSA wc{};
        wc.style = 0x100B;
        wc.lpfnWndProc = TWndProc_Main;
        wc.hInstance = instance_;
        wc.hIcon = LoadIconA(instance_, "ICOAPPLIC");
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = className_.c_str();
        if (!RegisterClassA(&wc)) return false;
        registeredClass_ = className_.c_str();
    }
    state_ |= 4;
    GDL_unregisterAllDrivers();
    PACK_registerDrivers();
    if (!GDL_initWindowed(".")) {
        raiseLibrary(25, __LINE__);
        return false;
    }
    const bool fullCaption = (windowStyle_ & WS_CAPTION) == WS_CAPTION;
    const bool maximize = (windowStyle_ & WS_MAXIMIZE) != 0;
    RECT r{0, 0, width_, height_};
    // Maximized without a full caption, the window covers the whole screen from 0,0 instead of
    // taking the requested size.
    if (maximize && !fullCaption)
        r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Grows the client rectangle to the outer window size for this style.
    AdjustWindowRect(&r, windowStyle_, FALSE);
    char title[260] = {};
    std::strncpy(title, title_.c_str() ? title_.c_str() : "", sizeof(title) - 1);
    if (!title[0] && instance_) {
        char path[260] = {};
        GetModuleFileNameA(nullptr, path, sizeof(path));
        GetFileTitleA(path, title, sizeof(title));
    }
    const int x = (maximize && !fullCaption) ? 0 : CW_USEDEFAULT;
    // window_ stays null until creation succeeds, so GetWindow meanwhile gives the library's
    // window.
    window_ = nullptr;
    HWND w = CreateWindowExA(0, className_.c_str(), title, windowStyle_, x, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, instance_, nullptr);
    if (!w) {
        raise(25, "Unable to create overlapped window.", __LINE__);
        return false;
    }
    window_ = w;
    // The library hides it while a full-screen mode is set and brings it
    // back with the desktop.
    GDL_registerMainWindow(w);
    state_ |= 1;
    ShowWindow(w, (maximize && fullCaption) ? SW_SHOWMAXIMIZED : showCommand_);
    if (!IsOpen()) BuildWindowedContexts();
    driver_ = kWindowDriver;
    return true;
}

bool TDispDev::BuildWindowedContexts() {
    // Needs a window and a started library.
    if (!window_ || !(state_ & 4)) return false;
    TCursorHold hold(this);
    GDL_selectCurrentDC(nullptr);
    if (drawDC_ && drawDC_ != screenDC_) GDL_destroyDC(drawDC_);
    drawDC_ = nullptr;
    // A leftover non-windowed screen context is destroyed and replaced, while an existing windowed
    // one is only resized.
    if (screenDC_ && GDL_liveDC(screenDC_)->type != GDL_DC_WINDOWED) {
        GDL_destroyDC(screenDC_);
        screenDC_ = nullptr;
    }
    if (!screenDC_) {
        screenDC_ = GDL_createWindowedDC(window_);
        if (!screenDC_) {
            raiseLibrary(23, __LINE__);
            return false;
        }
    } else {
        GDL_resizeWindowedDC(screenDC_);
    }
    const GdlDeviceContext* s = GDL_liveDC(screenDC_);
    // The requested depth, capped at the screen's and at least 8: for example, 32 on a 16-bit
    // screen gives 16, and 4 gives 8.
    const int32_t depth = std::max(std::min(depth_, int32_t(s->mode.bitsPerPixel)), 8);
    contextWidth_ = s->attr.viewport.right - s->attr.viewport.left;
    contextHeight_ = s->attr.viewport.bottom - s->attr.viewport.top;
    // The dirty sizes stay at least 1 for a zero-size client area.
    dirtyWidth_ = std::max(contextWidth_, 1);
    dirtyHeight_ = std::max(contextHeight_, 1);
    // Looked up at the screen's depth, so it is -1 when the library lists no such mode.
    mode_ = FindMode(width_, height_, int32_t(s->mode.bitsPerPixel));
    if (!CreateDrawContext(depth)) return false;
    if (!SetupPalette()) return false;
    GDL_selectCurrentDC(drawDC_);
    GDL_setBackColor(0);
    GDL_clearDevice();
    TDirtyRects::AddDirtyArea(0, 0, dirtyWidth_, dirtyHeight_);
    UpdateView();
    const int32_t error = GDL_lastResult();
    if (error != GDL_OK) {
        raise(25, GDL_errorText(error), __LINE__);
        return false;
    }
    state_ |= 2;
    return true;
}

bool TDispDev::SetupPalette() {
    if (!screenDC_ || !drawDC_) return false;
    GDL_getDefaultPalette(screenDC_, defaultPalette_);
    const int32_t bits = std::min(GDL_getBitsPerPixel(screenDC_), GDL_getBitsPerPixel(drawDC_));
    // The palette size follows the shallower context: 8 bits or more give 256, 4 bits give 16. It
    // is then capped by both palette sizes and floored at 16; under 256 the sixteen colours are
    // used.
    int32_t count = bits >= 8 ? 256 : (1 << bits);
    count = std::min({count, GDL_getPaletteSize(screenDC_), GDL_getPaletteSize(drawDC_)});
    count = std::max(count, 16);
    if (count < 256)
        palette_ = sixteen_;
    else
        palette_ = ownPalette_ ? appPalette_ : defaultPalette_;
    paletteCount_ = count;
    GDL_setColorMapMode(0);
    // Set once when the draw context is the screen.
    for (GdlDeviceContext* dc : {screenDC_, drawDC_}) {
        GDL_setPalette(dc, palette_, count, 0);
        GDL_realizePalette(dc, count, 0, 0);
        if (drawDC_ == screenDC_) break;
    }
    const int32_t error = GDL_lastResult();
    if (error != GDL_OK) {
        raise(21, GDL_errorText(error), __LINE__);
        return false;
    }
    // An unchanged palette keeps the table's computed cells.
    palTable_.Set(palette_, count);
    return true;
}

void TDispDev::Close() {
    TCursorHold hold(this);
    // Only when bit 1 is set. The screen is cleared before and after a page flip, then the window
    // and contexts go.
    if (state_ & 1) {
        if (screenDC_) {
            GDL_selectCurrentDC(screenDC_);
            GDL_setBackColor(0);
            GDL_clearDevice();
            FlipPage();
            GDL_clearDevice();
        }
        if (windowDC_) ReleaseDC(GetWindow(), windowDC_);
        windowDC_ = nullptr;
        GDL_setMouseDC(nullptr);
        HWND w = window_;
        window_ = nullptr;
        // The library's main window is dropped only if it is this device's window.
        if (w && GDL_getMainWindow() == w) GDL_registerMainWindow(nullptr);
        if (w && IsWindow(w)) DestroyWindow(w);
        GDL_selectCurrentDC(nullptr);
        if (drawDC_ && drawDC_ != screenDC_) GDL_destroyDC(drawDC_);
        if (screenDC_) GDL_destroyDC(screenDC_);
        drawDC_ = screenDC_ = nullptr;
        // Bit 4 stays set until ReleaseLibrary.
        state_ &= ~3u;
    }
    // Runs even when nothing was open, so the class and ids are always reset.
    UnregisterOwnClass();
    effective_ = 0;
    mode_ = driver_ = -1;
}

// The class goes with the window, so that the next Open may register it again.
void TDispDev::UnregisterOwnClass() {
    if (registeredClass_.Length() == 0) return;
    UnregisterClassA(registeredClass_.c_str(), instance_);
    registeredClass_ = "";
}

void TDispDev::ReleaseLibrary() {
    if (!(state_ & 4)) return;
    state_ &= ~4u;
    GDL_exit();
}

// --- Palette and level --------------------------------------------------------------

void TDispDev::SetPalette(const GdlPaletteEntry* palette) {
    // A non-null palette makes SetupPalette use the copy; null refills the copy with the library
    // default.
    ownPalette_ = palette;
    if (palette)
        std::memcpy(appPalette_, palette, sizeof(appPalette_));
    else
        GDL_getDefaultPalette(appPalette_);
    if (!IsOpen() || !screenDC_) return;
    GdlDeviceContext* previous = GDL_selectCurrentDC(screenDC_);
    GDL_setBackColor(0);
    const uint32_t black = GDL_colorToPixel(screenDC_, 0);
    GDL_clearDevice();
    SetupPalette();
    // If black maps to a new pixel value under the new palette, the screen is cleared again in the
    // new black.
    if (GDL_colorToPixel(screenDC_, 0) != black) GDL_clearDevice();
    // A separate draw context is cleared too, the former selection is restored, and the whole area
    // becomes dirty.
    if (drawDC_ != screenDC_) {
        GDL_selectCurrentDC(drawDC_);
        GDL_setBackColor(0);
        GDL_clearDevice();
    }
    GDL_selectCurrentDC(previous);
    TDirtyRects::AddDirtyArea(0, 0, dirtyWidth_, dirtyHeight_);
}

void TDispDev::SetAdjustLevel(int32_t level) {
    // The same level changes nothing, not even the dirty area.
    if (level == level_) return;
    level_ = level;
    adjust_.SetLevel(level);
    TDirtyRects::AddDirtyArea(0, 0, dirtyWidth_, dirtyHeight_);
}

// --- Canvas contexts ------------------------------------------------------------------

GdlDeviceContext* TDispDev::CreateCanvasContext(const TRectArea& rect) {
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    // Returns null when closed, without a draw context, or for a rectangle under 1 by 1.
    if (!IsOpen() || !drawDC_ || w < 1 || h < 1) return nullptr;
    const GdlDeviceContext* d = GDL_liveDC(drawDC_);
    // Same depth and format as the draw context, given the current palette.
    GdlDeviceContext* dc = GDL_createMemoryDC(w, h, int32_t(d->mode.bitsPerPixel), &d->format);
    if (!dc) {
        raiseLibrary(24, __LINE__);
        return nullptr;
    }
    GDL_setPalette(dc, palette_, paletteCount_, 0);
    GDL_realizePalette(dc, paletteCount_, 0, 0);
    const int32_t error = GDL_lastResult();
    if (error != GDL_OK) {
        raise(21, GDL_errorText(error), __LINE__);
        // A context whose palette failed is destroyed and null returned.
        GDL_destroyDC(dc);
        return nullptr;
    }
    return dc;
}

GdlDeviceContext* TDispDev::ResizeCanvasContext(const TRectArea& rect, GdlDeviceContext* dc) {
    if (dc) {
        const GdlDeviceContext* d = GDL_liveDC(dc);
        // maxX + 1 is the width, so a 640 by 480 context is kept for a 320 by 200 rectangle. A
        // smaller one is destroyed before the new one is made, so a failed creation leaves null.
        if (int32_t(d->mode.maxX) + 1 >= rect.right - rect.left &&
            int32_t(d->mode.maxY) + 1 >= rect.bottom - rect.top)
            return dc;
        DestroyCanvasContext(dc);
    }
    return CreateCanvasContext(rect);
}

void TDispDev::DestroyCanvasContext(GdlDeviceContext* dc) {
    // Ignored for null or once the library has been released.
    if (!(state_ & 4) || !dc) return;
    if (!GDL_destroyDC(dc)) raiseLibrary(21, __LINE__);
}
