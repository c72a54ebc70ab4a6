// The windowed driver and the library's Windows layer on the memory host: the
// AutoRun policy bit, windowed contexts on 8, 15 and 16-bit desktops, the
// identity palette, stretches, and the WinG path of Win32s-class systems.
#include "LibraryDesktop.h"
#include "gdl/blit.h"
#include "gdl/draw.h"
#include "gdl/driver.h"
#include "gdl/packed.h"
#include "gdl/result.h"
#include "gdl/windc.h"
#include "gdl/windows.h"
#include "platform/Clock.h"
#include "platform/Session.h"
#include "platform/Host.h"
#include "platform/Module.h"
#include "platform/Registry.h"
#include "platform/User.h"
#include "platform/WinG.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// Registry key under HKEY_CURRENT_USER that holds the NoDriveTypeAutoRun value read and written by
// the helpers below.
const char* kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Fixture for the windowed driver. Each test gets its own temporary folder and a LibraryDesktop
// built on it. Tests that change the desktop or the simulated version do so before Start, so that
// initialisation sees the change.
class Windowed : public ::testing::Test {
protected:
    // Runs after every test, including those that already called GDL_exit themselves. It ends
    // whatever windowed context the test left open, so the next test starts without one.
    void TearDown() override {
        GDL_exit(); // the simulated version goes back to the default with the session
    }

    // A visible popup whose client area is exactly width x height, made active.
    HWND OpenWindow(int width, int height) {
        // The return of RegisterClassA is ignored. The class registered by the first call also
        // serves later windows of the same name, such as the second window in
        // InactiveRealisationChangesNothingUntilActiveAgain.
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "WindowedDriverTest";
        RegisterClassA(&wc);
        // WS_POPUP has no caption or border, so the window rectangle passed here is the client
        // area itself.
        HWND w = CreateWindowExA(0, "WindowedDriverTest", "", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                 height, nullptr, nullptr, nullptr, nullptr);
        // The palette tests rely on this window being the active one; a realisation made while
        // another window is active changes nothing.
        SetActiveWindow(w);
        return w;
    }

    // The steps run in a fixed order: initialise windowed mode, register the packed drivers, then
    // create the context for the window. If initialisation fails, the result is nullptr and no
    // drivers are registered.
    GdlDeviceContext* Start(HWND window) {
        if (!GDL_initWindowed(".")) return nullptr;
        PACK_registerDrivers();
        return GDL_createWindowedDC(window);
    }

    // A small window on an 8-bit desktop.
    GdlDeviceContext* StartOnAPalettedDesktop() {
        // The desktop is set before Start, so the new context picks up the 8-bit paletted mode.
        platform::SetMemoryDesktop(1024, 768, 8);
        return Start(OpenWindow(32, 32));
    }

    // Declared before desktop_ because members are built in declaration order, and desktop_'s
    // initialiser reads folder_.Path().
    testsupport::TempDir folder_;
    testsupport::LibraryDesktop desktop_{folder_.Path(), 16};
};

// --- AutoRun ---------------------------------------------------------------------

std::optional<DWORD> readAutoRun() {
    // Returns nullopt when the key or the value is missing, or when the value is not exactly 4
    // bytes. The registry type itself is not checked. For example, a 2-byte REG_BINARY written by
    // writeAutoRun(x, 2) reads back as nullopt.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kExplorer, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD value = 0, type = 0, size = sizeof(value);
    const LONG r = RegQueryValueExA(key, "NoDriveTypeAutoRun", nullptr, &type,
                                    reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || size != sizeof(DWORD)) return std::nullopt;
    return value;
}

// A nullopt value deletes NoDriveTypeAutoRun. Otherwise, bytes == 4 writes a REG_DWORD, and any
// other count writes that many leading bytes of the DWORD as REG_BINARY. The ASSERT_EQ, being a
// fatal assertion in a void helper, only returns from this helper on failure; the calling test
// keeps running.
void writeAutoRun(std::optional<DWORD> value, DWORD bytes = 4) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kExplorer, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (!value) RegDeleteValueA(key, "NoDriveTypeAutoRun");
    if (value)
        RegSetValueExA(key, "NoDriveTypeAutoRun", 0, bytes == 4 ? REG_DWORD : REG_BINARY,
                       reinterpret_cast<const BYTE*>(&*value), bytes);
    RegCloseKey(key);
}

// GDL_setAutoRunBit(true) remembers the value it read and adds its bit. GDL_setAutoRunBit(false)
// restores the remembered value, and only if something was remembered.
TEST_F(Windowed, AutoRunBitPutsBackExactlyWhatWasRead) {
    struct Case {
        std::optional<DWORD> before;
        DWORD bytes;
        std::optional<DWORD> whileSet, after;
    };
    // In the first case, 0x91 becomes 0xB1 while set; the two differ by 0x20. 0xB5 already has
    // that bit, so the value is unchanged and a clear also leaves it. The 2-byte REG_BINARY case
    // cannot be read as a DWORD, so nothing is remembered or written.
    const Case cases[] = {
        {0x91, 4, 0xB1, 0x91},                         // the bit is ours: taken back
        {0xB5, 4, 0xB5, 0xB5},                         // the user's own bit stays
        {std::nullopt, 4, std::nullopt, std::nullopt}, // nothing to read: nothing written
        {0x0091, 2, std::nullopt, std::nullopt},       // unreadable as a number: left alone
    };
    for (const Case& c : cases) {
        // Each case a program run that finds no registry file.
        std::filesystem::remove(platform::RegistryFilePath());
        // A fresh memory-host session for every case keeps the remembered value of one case from
        // reaching the next.
        platform::Session run({.host = platform::HostKind::Memory, .virtualClockFrom = 1000});
        writeAutoRun(c.before, c.bytes);
        GDL_setAutoRunBit(true);
        // The hex dump of the starting value tells which case failed.
        EXPECT_EQ(readAutoRun(), c.whileSet) << std::hex << c.before.value_or(0);
        // A second set keeps the value read first, not the one it wrote.
        GDL_setAutoRunBit(true);
        // A single clear restores the value read by the first set. In the 0x91 case the value goes
        // back to 0x91, not 0xB1.
        GDL_setAutoRunBit(false);
        EXPECT_EQ(readAutoRun(), c.after) << std::hex << c.before.value_or(0);
        // A clear with nothing held writes nothing.
        writeAutoRun(0x12345);
        // The clear at the step above already gave back what was held. This one must leave the
        // test's own 0x12345 in place.
        GDL_setAutoRunBit(false);
        EXPECT_EQ(readAutoRun(), 0x12345u);
    }
}

// Starting, restoring the desktop mode and exiting in windowed mode must neither rewrite the
// AutoRun value nor destroy the caller's window.
TEST_F(Windowed, WindowedStartNeverTouchesTheRegistry) {
    writeAutoRun(0x91);
    HWND w = OpenWindow(64, 48);
    ASSERT_NE(Start(w), nullptr);
    GDL_restoreDesktopMode();
    GDL_exit();
    EXPECT_EQ(readAutoRun(), 0x91u);
    EXPECT_TRUE(IsWindow(w));
}

// --- Contexts -----------------------------------------------------------------------

TEST_F(Windowed, ContextFollowsTheDesktopAndTheClientArea) {
    struct Case {
        int desktopBits;
        bool layout555;
        uint32_t bits, maxColor;
    };
    // maxColor is 2^bits − 1 in each case. A 16-bit desktop with the 555 layout reports 15 bits
    // and 32767 rather than 16 bits and 65535.
    const Case cases[] = {{16, false, 16, 65535},
                          {16, true, 15, 32767},
                          {32, false, 32, 0xFFFFFFFF},
                          {8, false, 8, 255}};
    for (const Case& c : cases) {
        // Each case runs in its own session, with its own desktop depth and layout.
        platform::Session run({.host = platform::HostKind::Memory,
                               .virtualClockFrom = 1000}); // no window of the last case
        platform::SetMemoryDesktop(1024, 768, c.desktopBits);
        platform::SetDesktop16Layout555(c.layout555);
        // A 641×481 client area gives maxX 640 and maxY 480, the largest coordinates rather than
        // the sizes.
        GdlDeviceContext* dc = Start(OpenWindow(641, 481));
        ASSERT_NE(dc, nullptr);
        GdlDeviceContext* d = GDL_liveDC(dc);
        EXPECT_EQ(d->type, GDL_DC_WINDOWED);
        EXPECT_EQ(d->mode.bitsPerPixel, c.bits) << c.desktopBits << c.layout555;
        EXPECT_EQ(d->mode.maxColor, c.maxColor) << c.desktopBits << c.layout555;
        EXPECT_EQ(d->mode.maxX, 640u);
        EXPECT_EQ(d->mode.maxY, 480u);
        if (c.layout555) {
            // The green mask is checked only for the 555 layout, where the test expects 0x1F.
            EXPECT_EQ(d->format.greenMask, 0x1Fu);
        }
        // Ends the context inside the case's session, before that session is destroyed at the end
        // of the iteration.
        GDL_exit();
    }
}

// Counts the lit pixels of row `y` of what the window shows.
int litPixels(HWND window, int y) {
    // Pixels are stored row by row, so pixel (x, y) is at index y·width + x. Any non-zero value
    // counts as lit.
    platform::Frame f = platform::PresentedFrame(window);
    int n = 0;
    for (int x = 0; x < f.width; ++x)
        n += f.pixels[size_t(y * f.width + x)] != 0;
    return n;
}

// The ratios are 16.16 fixed point: 0x10000 is 1.0, 0x20000 is 2.0 and 0x18000 is 1.5. A
// 3-pixel-wide source then covers 3, 6 and 4.5 pixels, and 4.5 rounds to 5.
TEST_F(Windowed, StretchRoundsTheDestinationToTheNearestPixel) {
    HWND w = OpenWindow(64, 16);
    GdlDeviceContext* screen = Start(w);
    ASSERT_NE(screen, nullptr);
    // A 3×1, 16-bit memory context is used as the stretch source.
    GdlDeviceContext* source = GDL_createMemoryDC(3, 1, 16, nullptr);
    ASSERT_NE(source, nullptr);
    // The source is made current only to clear it to 0xFFFF. The previous selection is then
    // restored, so later drawing goes to the context that was current before.
    GdlDeviceContext* previous = GDL_selectCurrentDC(source);
    GDL_setBackColor(0xFFFF);
    GDL_clearDevice();
    GDL_selectCurrentDC(previous);
    struct Case {
        int32_t ratio, lit;
    };
    for (const Case& c : {Case{0x10000, 3}, Case{0x20000, 6}, Case{0x18000, 5}}) {
        // The window is painted black before each case, so the lit count holds only this case's
        // stretch and not the previous, wider one.
        HDC hdc = GetDC(w);
        const RECT all{0, 0, 64, 16};
        FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(w, hdc);
        // Only the first ratio changes between cases; the second stays at 1.0 (0x10000), so the
        // result stays one row high.
        EXPECT_TRUE(WINDC_stretchBlt(screen, source, 0, 0, 3, 1, 0, 0, c.ratio, 0x10000));
        EXPECT_EQ(litPixels(w, 0), c.lit) << std::hex << c.ratio;
    }
    // Only the source is destroyed here; the screen context is ended by TearDown's GDL_exit.
    GDL_destroyDC(source);
}

// --- Identity palette -----------------------------------------------------------------

std::unique_ptr<GdlPaletteEntry[]> greyRamp() {
    // Heap-allocated at exactly 256 entries, so a read past them is caught.
    std::unique_ptr<GdlPaletteEntry[]> p(new GdlPaletteEntry[256]);
    // Entry i is {i, 255 − i, i / 2, 0}. For example, entry 100 is {100, 155, 50, 0}, and neither
    // entry 0 nor entry 255 is pure black or white.
    for (int i = 0; i < 256; ++i)
        p[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    return p;
}

// The return of GetPaletteEntries is not checked. If the read fails, the zero-initialised entry is
// returned.
PALETTEENTRY entryOf(HPALETTE palette, int index) {
    PALETTEENTRY e{};
    GetPaletteEntries(palette, UINT(index), 1, &e);
    return e;
}

// Before realisation the desktop must be 8-bit, so a Windows palette is built at all.
TEST_F(Windowed, IdentityPaletteKeepsTheStaticsAndForcesTheEnds) {
    platform::SetMemoryDesktop(1024, 768, 8);
    HWND w = OpenWindow(32, 32);
    GdlDeviceContext* dc = Start(w);
    ASSERT_NE(dc, nullptr);
    auto palette = greyRamp();
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0);
    HPALETTE wp = GDL_liveDC(dc)->winPalette;
    ASSERT_NE(wp, nullptr);
    PALETTEENTRY system[256];
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, 0, 256, system);
    ReleaseDC(nullptr, screen);
    // The ramp's entry 0 is {0, 255, 0} and its entry 255 is {255, 0, 127}. Reading pure black and
    // pure white here shows that the ends are forced, not copied.
    const PALETTEENTRY black = entryOf(wp, 0), white = entryOf(wp, 255);
    EXPECT_EQ(black.peRed | black.peGreen | black.peBlue, 0);
    EXPECT_EQ(white.peRed & white.peGreen & white.peBlue, 255);
    // These indices sample both edges of the low and high ranges, where the palette must hold the
    // system palette's own entries.
    for (int i : {1, 9, 246, 254}) {
        const PALETTEENTRY e = entryOf(wp, i);
        EXPECT_EQ(e.peRed, system[i].peRed) << i;
        EXPECT_EQ(e.peGreen, system[i].peGreen) << i;
        EXPECT_EQ(e.peBlue, system[i].peBlue) << i;
    }
    // Index 100 lies outside the system ranges, so it must keep the caller's colour.
    const PALETTEENTRY mid = entryOf(wp, 100);
    EXPECT_EQ(mid.peRed, palette[100].red);
    EXPECT_EQ(mid.peBlue, palette[100].blue);
}

// The window's palette is selected in the window's DC: each new realisation
// and the end of the context give the palettes they replace back.
TEST_F(Windowed, RealisedPalettesAreGivenBack) {
    // Shared setup: a 32×32 window on an 8-bit desktop.
    GdlDeviceContext* dc = StartOnAPalettedDesktop();
    ASSERT_NE(dc, nullptr);
    auto palette = greyRamp();
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0);
    HPALETTE first = GDL_liveDC(dc)->winPalette;
    // Passing −1 as the last argument rebuilds the palette, so a new handle replaces the first
    // one.
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, -1); // built anew, not animated
    HPALETTE second = GDL_liveDC(dc)->winPalette;
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // GetObjectType returns 0 for a handle that is no longer a GDI object. This shows the replaced
    // palette was deleted and the new one is still alive.
    EXPECT_EQ(GetObjectType(first), 0u);
    EXPECT_EQ(GetObjectType(second), DWORD(OBJ_PAL));
    GDL_exit();
    // Ending the context must delete the palette it still held.
    EXPECT_EQ(GetObjectType(second), 0u);
}

// The first realisation creates the palette. The second animates that same palette in place, as
// the unchanged handle checked below shows.
TEST_F(Windowed, AnimationStopsAtTheLastEntry) {
    platform::SetMemoryDesktop(1024, 768, 8);
    HWND w = OpenWindow(32, 32);
    GdlDeviceContext* dc = Start(w);
    ASSERT_NE(dc, nullptr);
    auto palette = greyRamp();
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0); // builds the Windows palette
    HPALETTE wp = GDL_liveDC(dc)->winPalette;
    // Entry 240 is changed only in the caller's array. Seeing it in the Windows palette proves the
    // animation wrote it.
    palette[240] = {1, 2, 3, 0};
    // Starting at 200, 100 entries would reach index 299. Only 200 through 255 are written, and
    // entry 255 still reads as the forced white.
    GDL_realizeIdentityPalette(dc, palette.get(), 100, 200, 0); // animates 200..255 only
    EXPECT_EQ(GDL_liveDC(dc)->winPalette, wp);
    EXPECT_EQ(entryOf(wp, 240).peRed, 3);
    EXPECT_EQ(entryOf(wp, 255).peRed, 255);
}

TEST_F(Windowed, InactiveRealisationChangesNothingUntilActiveAgain) {
    platform::SetMemoryDesktop(1024, 768, 8);
    HWND w = OpenWindow(32, 32);
    // A second window of the same class is used, later made active to take the focus from w.
    HWND other = CreateWindowExA(0, "WindowedDriverTest", "", WS_POPUP | WS_VISIBLE, 40, 0, 8, 8,
                                 nullptr, nullptr, nullptr, nullptr);
    GdlDeviceContext* dc = Start(w);
    ASSERT_NE(dc, nullptr);
    auto palette = greyRamp();
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0);
    HPALETTE first = GDL_liveDC(dc)->winPalette;
    SetActiveWindow(other);
    palette[100] = {9, 9, 9, 0};
    // This realisation runs while w is inactive. It must keep the same handle and must not write
    // the new entry 100.
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0);
    EXPECT_EQ(GDL_liveDC(dc)->winPalette, first);
    EXPECT_NE(entryOf(first, 100).peRed, 9);
    SetActiveWindow(w);
    // Once w is active again, the palette is rebuilt from the current array, so entry 100 now
    // carries the 9 that was skipped earlier.
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0); // rebuilt, not animated
    ASSERT_NE(GDL_liveDC(dc)->winPalette, nullptr);
    EXPECT_EQ(entryOf(GDL_liveDC(dc)->winPalette, 100).peRed, 9);
}

// --- WinG -------------------------------------------------------------------------------

TEST_F(Windowed, Win32sBlitsThroughWinGWithABorrowedDC) {
    // The simulated version is set before Start, so initialisation takes the Win32s path, which
    // needs WinG.
    platform::SetSimulatedVersion(platform::kVersionWin32s);
    HWND w = OpenWindow(16, 4);
    GdlDeviceContext* screen = Start(w);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(GDL_isWin32s());
    // The test expects blit method 1 on this path.
    EXPECT_EQ(GDL_blitMethod(), 1);
    EXPECT_EQ(GDL_liveDC(screen)->winDC, nullptr); // not kept between blits
    GdlDeviceContext* source = GDL_createMemoryDC(4, 1, 16, nullptr);
    ASSERT_NE(source, nullptr);
    GdlDeviceContext* previous = GDL_selectCurrentDC(source);
    GDL_setBackColor(0xFFFF);
    GDL_clearDevice();
    GDL_selectCurrentDC(previous);
    // The source is 4×1 and all 0xFFFF, and the window is 16 wide. Four lit pixels in row 0 show
    // that the blit reached the window without a DC kept on the context.
    EXPECT_TRUE(WINDC_bitBlt(screen, 0, 0, 4, 1, 2, 0, source));
    EXPECT_EQ(litPixels(w, 0), 4);
    GDL_destroyDC(source);
}

// The realisation must reach the system palette even on the Win32s path. This is read back through
// a screen DC at index 100, outside the system ranges.
TEST_F(Windowed, Win32sRealisesThePaletteThroughABorrowedDC) {
    platform::SetSimulatedVersion(platform::kVersionWin32s);
    platform::SetMemoryDesktop(1024, 768, 8);
    GdlDeviceContext* dc = Start(OpenWindow(32, 32));
    ASSERT_NE(dc, nullptr);
    auto palette = greyRamp();
    GDL_realizeIdentityPalette(dc, palette.get(), 256, 0, 0);
    ASSERT_NE(GDL_liveDC(dc)->winPalette, nullptr);
    PALETTEENTRY e{};
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, 100, 1, &e);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(e.peRed, palette[100].red);
    EXPECT_EQ(e.peBlue, palette[100].blue);
}

// Writes caption, text and style between brackets and bars on stderr. The death test below matches
// that line with a regular expression.
void recordBox(const char* text, const char* caption, uint32_t style) {
    std::fprintf(stderr, "[%s|%s|%u]", caption, text, style);
}

TEST_F(Windowed, Win32sWithoutWinGIsFatal) {
    platform::SetSimulatedVersion(platform::kVersionWin32s);
    // wing32.dll is made unavailable, so windowed initialisation on Win32s cannot load WinG.
    platform::SetModuleAbsent("wing32.dll", true);
    GDL_setFatalBoxHook(recordBox);
    // EXPECT_EXIT runs the statement in a child process and expects exit code 1. It also expects
    // stderr to contain the recorded box, with the brackets and bar escaped for the regex.
    EXPECT_EXIT(GDL_initWindowed("."), ::testing::ExitedWithCode(1),
                "\\[GDL Fatal Error!\\|Cannot load WinG. This application requires WinG to be "
                "loaded!\\|48\\]");
}

} // namespace
