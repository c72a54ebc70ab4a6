// GDI handles: the object table, stock objects, device contexts, selection,
// deletion and the questions a DC answers about its device.
#include "../kernel/OutOfMemory.h"
#include "GdiInternal.h"
#include "../adapter/AdapterInternal.h"

#include "../window/WindowSurface.h"
#include "platform/User.h"

#include <algorithm>
#include <cstring>

namespace platform::gdi {

// The 20 reserved system colours. The first 10 fill entries 0-9 of the system palette and the last
// 10 fill entries 246-255; all 20 together make up the default palette.
const PALETTEENTRY kStaticColors[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// Process-wide: the graphics library's device contexts (process-wide too)
// write into their DIB sections' bits through raw pointers and outlive the
// session that made them: a session started inside another gives the outer
// one's parts back, while the outer engine's display goes on drawing into its
// sections once the inner engine is gone. The objects must stay alive as long.
State& GetState() {
    // Built once on the first call and never freed. The lambda fills only the two ends of the
    // system palette and leaves the middle entries as State's initializer set them.
    static State* state = [] {
        auto* s = new State;
        for (int i = 0; i < 10; ++i) {
            s->system[i] = kStaticColors[i];
            s->system[246 + i] = kStaticColors[10 + i];
        }
        return s;
    }();
    return *state;
}

// A handle is valid only if it is a key of the live table. Anything else, including the address of
// an object already destroyed, gives null without being dereferenced.
Object* Lookup(const void* handle) {
    if (!handle) return nullptr;
    State& s = GetState();
    // A handle is the object's own address, so the lookup is a map search on the pointer.
    auto it = s.live.find(static_cast<Object*>(const_cast<void*>(handle)));
    return it == s.live.end() ? nullptr : it->second.get();
}

// Erasing the entry drops the table's owning pointer and so the object itself. DeleteObject checks
// that no DC still refers to an object before it gets here.
void Destroy(Object* object) {
    GetState().live.erase(object);
}

// Falls back on 32 bits when the display mode reports no depth.
int DesktopBitsPerPixel() {
    DisplayMode mode{};
    GetCurrentDisplayMode(&mode);
    return mode.bitsPerPixel > 0 ? mode.bitsPerPixel : 32;
}

// 8 bits or fewer count as a paletted desktop, the same test GetDeviceCaps applies.
bool DesktopIsPaletted() {
    return DesktopBitsPerPixel() <= 8;
}

// Builds the stock objects once. The palette is created after the brushes and fonts, so finding it
// in the table means the whole set exists.
void EnsureStock() {
    State& s = GetState();
    if (s.stock[DEFAULT_PALETTE]) return;
    struct BrushSpec {
        int index;
        COLORREF color;
        bool hollow;
    };
    const BrushSpec brushes[] = {
        {WHITE_BRUSH, RGB(255, 255, 255), false}, {LTGRAY_BRUSH, RGB(192, 192, 192), false},
        {GRAY_BRUSH, RGB(128, 128, 128), false},  {DKGRAY_BRUSH, RGB(64, 64, 64), false},
        {BLACK_BRUSH, RGB(0, 0, 0), false},       {NULL_BRUSH, 0, true},
    };
    for (const BrushSpec& b : brushes) {
        auto brush = std::make_unique<Brush>();
        brush->color = b.color;
        brush->hollow = b.hollow;
        // Marked stock, so DeleteObject reports success without destroying it.
        brush->stock = true;
        s.stock[b.index] = Adopt(std::move(brush));
    }
    // Every stock font is the same face in its own size and pitch.
    struct FontSpec {
        int index;
        LONG height;
        BYTE pitch;
        const char* face;
        LONG weight;
    };
    // Every height is positive, so each is a cell height in OpenFont's terms. The faces go through
    // the substitution table, so "System" becomes Liberation Sans bold in a 16-pixel cell.
    const FontSpec fonts[] = {
        {OEM_FIXED_FONT, 12, FIXED_PITCH | FF_MODERN, "Courier New", FW_NORMAL},
        {ANSI_FIXED_FONT, 13, FIXED_PITCH | FF_MODERN, "Courier New", FW_NORMAL},
        {ANSI_VAR_FONT, 13, VARIABLE_PITCH | FF_SWISS, "Arial", FW_NORMAL},
        {SYSTEM_FONT, 16, VARIABLE_PITCH | FF_SWISS, "System", FW_BOLD},
        {DEVICE_DEFAULT_FONT, 16, VARIABLE_PITCH | FF_SWISS, "System", FW_BOLD},
        {SYSTEM_FIXED_FONT, 16, FIXED_PITCH | FF_MODERN, "Courier New", FW_BOLD},
        {DEFAULT_GUI_FONT, 13, VARIABLE_PITCH | FF_SWISS, "Arial", FW_NORMAL},
    };
    for (const FontSpec& f : fonts) {
        auto font = std::make_unique<Font>();
        font->log.lfHeight = f.height;
        font->log.lfWeight = f.weight;
        font->log.lfPitchAndFamily = f.pitch;
        // At most LF_FACESIZE - 1 bytes are copied, leaving the last byte of the name for a
        // terminator.
        std::strncpy(font->log.lfFaceName, f.face, LF_FACESIZE - 1);
        font->stock = true;
        s.stock[f.index] = Adopt(std::move(font));
    }
    auto palette = std::make_unique<Palette>();
    palette->entries.assign(kStaticColors, kStaticColors + 20);
    palette->stock = true;
    s.stock[DEFAULT_PALETTE] = Adopt(std::move(palette));

    // The 1x1 monochrome bitmap every new memory DC starts with: one row padded to 4 zeroed bytes,
    // with index 1 white. It is kept in defaultBitmap rather than the stock table, so
    // GetStockObject never returns it.
    auto mono = std::make_unique<Bitmap>();
    mono->width = mono->height = 1;
    mono->bpp = 1;
    mono->stride = 4;
    mono->pixels.reset(new uint8_t[4]());
    mono->colors[1] = {255, 255, 255, 0};
    mono->colorCount = 2;
    mono->stock = true;
    s.defaultBitmap = Adopt(std::move(mono));
}

Palette* DefaultPalette() {
    EnsureStock();
    return static_cast<Palette*>(GetState().stock[DEFAULT_PALETTE]);
}

Font* SystemFont() {
    EnsureStock();
    return static_cast<Font*>(GetState().stock[SYSTEM_FONT]);
}

namespace {

// Every DC starts with the default palette, the system font and the white brush. Only memory DCs
// get a bitmap, the shared default one; window and screen DCs have none.
Dc* NewDc(DcKind kind, HWND window) {
    EnsureStock();
    auto dc = std::make_unique<Dc>();
    dc->dcKind = kind;
    dc->window = window;
    dc->palette = DefaultPalette();
    dc->font = SystemFont();
    dc->brush = static_cast<Brush*>(GetState().stock[WHITE_BRUSH]);
    if (kind == DcKind::Memory) {
        dc->bitmap = GetState().defaultBitmap;
    }
    return Adopt(std::move(dc));
}

// Releases the bitmap's claim only when it belongs to this DC, so the bitmap can then be selected
// elsewhere or deleted. Brushes, fonts and palettes carry no such claim.
void FreeDc(Dc* dc) {
    if (dc->bitmap && dc->bitmap->selectedIn == dc) dc->bitmap->selectedIn = nullptr;
    Destroy(dc);
}

// Scans every live object for a DC that still refers to this one; the cost grows with the number
// of live objects.
bool IsSelectedAnywhere(Object* object) {
    for (auto& [raw, owned] : GetState().live) {
        if (raw->kind != Kind::Dc) continue;
        const Dc* dc = static_cast<const Dc*>(raw);
        if (dc->bitmap == object || dc->palette == object || dc->font == object ||
            dc->brush == object)
            return true;
    }
    return false;
}

} // namespace

} // namespace platform::gdi

using namespace platform::gdi;

HDC GetDC(HWND window) {
    return platform::OrOutOfMemory<HDC>(nullptr, [&]() -> HDC {
        // Ask the window module before taking the GDI lock: the lock order is
        // GDI, then windows.
        if (window && !platform::IsLiveWindow(window)) return nullptr;
        std::lock_guard guard(GetState().lock);
        // A null window gives a screen DC, which has no pixels that FillRect can reach.
        return reinterpret_cast<HDC>(NewDc(window ? DcKind::Window : DcKind::Screen, window));
    });
}

// Only window and screen DCs are released here. A memory DC makes ReleaseDC return 0 and stays
// alive until DeleteDC. The window argument is ignored.
int ReleaseDC(HWND, HDC handle) {
    std::lock_guard guard(GetState().lock);
    Dc* dc = AsDc(handle);
    if (!dc || dc->dcKind == DcKind::Memory) return 0;
    FreeDc(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC handle) {
    return platform::OrOutOfMemory<HDC>(nullptr, [&]() -> HDC {
        std::lock_guard guard(GetState().lock);
        // A null reference DC is allowed; a handle that is not a DC fails. The new DC keeps
        // nothing from the reference DC.
        if (handle && !AsDc(handle)) return nullptr;
        return reinterpret_cast<HDC>(NewDc(DcKind::Memory, nullptr));
    });
}

// Frees any kind of DC, including those that came from GetDC.
BOOL DeleteDC(HDC handle) {
    std::lock_guard guard(GetState().lock);
    Dc* dc = AsDc(handle);
    if (!dc) return FALSE;
    FreeDc(dc);
    return TRUE;
}

HWND WindowFromDC(HDC handle) {
    std::lock_guard guard(GetState().lock);
    Dc* dc = AsDc(handle);
    return dc ? dc->window : nullptr;
}

BOOL GetDCOrgEx(HDC handle, LPPOINT origin) {
    HWND window = nullptr;
    {
        std::lock_guard guard(GetState().lock);
        Dc* dc = AsDc(handle);
        if (!dc || !origin) return FALSE;
        window = dc->window;
    }
    *origin = POINT{0, 0};
    // Asked outside the GDI lock: the window module has its own.
    if (window) ClientToScreen(window, origin);
    return TRUE;
}

// Answers from the current display mode on every call, so the values follow a mode change. Every
// live DC, memory DCs included, gets the same answers.
int GetDeviceCaps(HDC handle, int index) {
    std::lock_guard guard(GetState().lock);
    if (!AsDc(handle)) return 0;
    platform::DisplayMode mode{};
    platform::GetCurrentDisplayMode(&mode);
    const int bits = mode.bitsPerPixel > 0 ? mode.bitsPerPixel : 32;
    const bool paletted = bits <= 8;
    switch (index) {
        case DRIVERVERSION: return 0x400;
        case TECHNOLOGY: return DT_RASDISPLAY;
        // A 1920-pixel width gives 1920 * 254 / 960 = 508 mm.
        case HORZSIZE: return mode.width * 254 / 960; // millimetres at 96 dots an inch
        case VERTSIZE: return mode.height * 254 / 960;
        case HORZRES:
        case DESKTOPHORZRES: return mode.width;
        case VERTRES:
        case DESKTOPVERTRES: return mode.height;
        case BITSPIXEL: return bits;
        case PLANES: return 1;
        case NUMBRUSHES:
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        // On a paletted desktop only the 20 static colours are reported; otherwise -1.
        case NUMCOLORS: return paletted ? 20 : -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
                   (paletted ? RC_PALETTE : 0);
        case ASPECTX:
        // ASPECTX and ASPECTY of 36 with ASPECTXY of 51 describe square pixels, 51 being about 36
        // times the square root of 2.
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case LOGPIXELSX:
        case LOGPIXELSY: return 96;
        case SIZEPALETTE: return paletted ? 256 : 0;
        case NUMRESERVED: return paletted ? 20 : 0;
        case COLORRES: return paletted ? 18 : 24;
        case VREFRESH: return mode.frequency > 0 ? mode.frequency : 60;
        default: return 0;
    }
}

// Only code 42 does any work: it records where a pointer passed in input lies within the adapter's
// video memory. Codes 42 and 43 report success and every other code returns 0.
int Escape(HDC handle, int code, int inputSize, LPCSTR input, LPVOID) {
    {
        std::lock_guard guard(GetState().lock);
        if (!AsDc(handle)) return 0;
    }
    // A new drawing surface (42) or palette (43) of a hardware back end: our
    // window DCs always draw into the window's own pixels, so there is
    // nothing to follow. The adapter keeps where the surface is in its
    // memory: a 32-bit offset, whatever the size of an address here.
    if (code == 42 && input && inputSize == int(sizeof(void*))) {
        const uint8_t* address = nullptr;
        // memcpy reads the pointer out of an input buffer that may not be aligned.
        std::memcpy(&address, input, sizeof(address));
        const platform::VideoMemoryView v = platform::AdapterVideoMemory();
        // A pointer outside the adapter's memory is ignored. The recorded offset is the distance
        // from the base, so base + 0x10000 records 65536.
        if (v.base && address >= v.base && address < v.base + v.size)
            platform::adapter::RecordEscapeOffset(int64_t(address - v.base));
    }
    return code == 42 || code == 43 ? 1 : 0;
}

// Returns the object of the same kind that was selected before. It returns null when the DC or
// object is unknown, when the kind cannot be selected this way, or when a bitmap cannot be taken.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
    std::lock_guard guard(GetState().lock);
    Dc* dc = AsDc(handle);
    Object* o = Lookup(object);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
        case Kind::Bitmap: {
            auto* bitmap = static_cast<Bitmap*>(o);
            // Bitmaps go only into memory DCs, and a bitmap can be in one DC at a time; selecting
            // it again into the same DC is allowed.
            if (dc->dcKind != DcKind::Memory) return nullptr;
            if (bitmap->selectedIn && bitmap->selectedIn != dc) return nullptr;
            Bitmap* old = dc->bitmap;
            if (old && old->selectedIn == dc) old->selectedIn = nullptr;
            dc->bitmap = bitmap;
            // The shared default bitmap is never marked as selected, so any number of memory DCs
            // can hold it at once.
            if (bitmap != GetState().defaultBitmap) bitmap->selectedIn = dc;
            return old;
        }
        case Kind::Brush: {
            Brush* old = dc->brush;
            dc->brush = static_cast<Brush*>(o);
            return old;
        }
        case Kind::Font: {
            Font* old = dc->font;
            dc->font = static_cast<Font*>(o);
            return old;
        }
        default: return nullptr; // palettes go through SelectPalette
    }
}

// Stock objects and the default bitmap report success but stay alive. A DC, or an object still
// selected into some DC, fails with FALSE.
BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard guard(GetState().lock);
    Object* o = Lookup(object);
    if (!o || o->kind == Kind::Dc) return FALSE;
    if (o->stock || o == GetState().defaultBitmap) return TRUE;
    // selectedIn is a quick check for bitmaps; IsSelectedAnywhere also catches brushes, fonts and
    // palettes stored in any DC.
    if (o->kind == Kind::Bitmap && static_cast<Bitmap*>(o)->selectedIn) return FALSE;
    if (IsSelectedAnywhere(o)) return FALSE;
    // Clears the realized palette so that it does not refer to the freed object.
    if (GetState().realized == o) GetState().realized = nullptr;
    Destroy(o);
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    std::lock_guard guard(GetState().lock);
    // The stock set is built on first use, under the GDI lock.
    EnsureStock();
    if (index < 0 || index >= static_cast<int>(std::size(GetState().stock))) return nullptr;
    return GetState().stock[index];
}

DWORD GetObjectType(HGDIOBJ object) {
    std::lock_guard guard(GetState().lock);
    Object* o = Lookup(object);
    if (!o) return 0;
    switch (o->kind) {
        // Memory DCs report OBJ_MEMDC; window and screen DCs report OBJ_DC.
        case Kind::Dc: return static_cast<Dc*>(o)->dcKind == DcKind::Memory ? OBJ_MEMDC : OBJ_DC;
        case Kind::Bitmap: return OBJ_BITMAP;
        case Kind::Palette: return OBJ_PAL;
        case Kind::Brush: return OBJ_BRUSH;
        case Kind::Font: return OBJ_FONT;
    }
    return 0;
}

// Copies the object's description into out; with a null out it returns the size it would write.
int GetObjectA(HGDIOBJ object, int size, LPVOID out) {
    std::lock_guard guard(GetState().lock);
    Object* o = Lookup(object);
    if (!o || size < 0) return 0;
    switch (o->kind) {
        case Kind::Bitmap: {
            const auto* b = static_cast<const Bitmap*>(o);
            DIBSECTION ds{};
            ds.dsBm.bmWidth = b->width;
            ds.dsBm.bmHeight = b->height;
            // DIB sections report their real stride; other bitmaps report GDI's word-aligned row
            // width. For example, 10 pixels at 24 bits gives ((240 + 15) / 16) * 2 = 30 bytes.
            ds.dsBm.bmWidthBytes = b->dibSection ? b->stride : ((b->width * b->bpp + 15) / 16) * 2;
            ds.dsBm.bmPlanes = 1;
            ds.dsBm.bmBitsPixel = static_cast<WORD>(b->bpp);
            ds.dsBm.bmBits = b->dibSection ? b->pixels.get() : nullptr;
            ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
            ds.dsBmih.biWidth = b->width;
            ds.dsBmih.biHeight = b->topDown ? -b->height : b->height;
            ds.dsBmih.biPlanes = 1;
            ds.dsBmih.biBitCount = static_cast<WORD>(b->bpp);
            ds.dsBmih.biCompression = b->bitfields ? BI_BITFIELDS : BI_RGB;
            ds.dsBmih.biSizeImage = static_cast<DWORD>(b->stride) * b->height;
            ds.dsBmih.biClrUsed = b->bpp <= 8 ? static_cast<DWORD>(b->colorCount) : 0;
            // The masks are copied as three 32-bit values into dsBitfields for 16- and 32-bit
            // bitmaps and for any bitfields bitmap.
            if (b->bpp == 16 || b->bpp == 32 || b->bitfields)
                std::memcpy(ds.dsBitfields, b->masks, 12);
            // A whole DIBSECTION is returned only for a DIB section and only when the caller's
            // buffer can hold one; otherwise just the leading BITMAP is.
            const int want = b->dibSection && size >= static_cast<int>(sizeof(DIBSECTION))
                                 ? static_cast<int>(sizeof(DIBSECTION))
                                 : static_cast<int>(sizeof(BITMAP));
            if (!out) return want;
            // A buffer too small even for a BITMAP gets nothing, while a null out still gets the
            // size.
            if (size < static_cast<int>(sizeof(BITMAP))) return 0;
            std::memcpy(out, &ds, want);
            return want;
        }
        case Kind::Palette: {
            if (!out) return sizeof(WORD);
            if (size < static_cast<int>(sizeof(WORD))) return 0;
            const WORD count = static_cast<WORD>(static_cast<Palette*>(o)->entries.size());
            std::memcpy(out, &count, sizeof count);
            return sizeof(WORD);
        }
        case Kind::Font: {
            // A font copies up to size bytes, so a short buffer gets the start of the LOGFONTA.
            const int n = std::min<int>(size, sizeof(LOGFONTA));
            if (!out) return sizeof(LOGFONTA);
            std::memcpy(out, &static_cast<Font*>(o)->log, n);
            return n;
        }
        default: return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return platform::OrOutOfMemory<HBRUSH>(nullptr, [&]() -> HBRUSH {
        std::lock_guard guard(GetState().lock);
        auto brush = std::make_unique<Brush>();
        // The top byte of the COLORREF is dropped, so a palette-index or palette-relative colour
        // is kept as a plain RGB.
        brush->color = color & 0xFFFFFF;
        return reinterpret_cast<HBRUSH>(Adopt(std::move(brush)));
    });
}

// Fills the rectangle clipped to the surface. A hollow brush succeeds without drawing, and so does
// a screen DC, which has no pixels here.
int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle) {
    std::lock_guard guard(GetState().lock);
    Dc* dc = AsDc(handle);
    Brush* brush = As<Brush>(brushHandle, Kind::Brush);
    if (!dc || !rect || !brush) return 0;
    if (brush->hollow) return 1;
    DcPixels px(dc);
    if (!px.Ok()) return dc->dcKind == DcKind::Screen ? 1 : 0;
    const Surface& s = px.Get();
    // Clipping can leave an empty range. FillSpan ignores a count that is not positive and Touch
    // ignores an empty rectangle, so nothing is drawn.
    const int left = std::max<int>(rect->left, 0), right = std::min<int>(rect->right, s.width);
    const int top = std::max<int>(rect->top, 0), bottom = std::min<int>(rect->bottom, s.height);
    // One cache serves the whole fill, so a paletted surface searches for the nearest colour only
    // once.
    NearestCache cache;
    for (int y = top; y < bottom; ++y)
        FillSpan(s, y, left, right - left, RgbOf(brush->color), cache);
    // Records the filled area so that DcPixels' destructor presents it for a window DC.
    px.Touch(left, top, right, bottom);
    return 1;
}
