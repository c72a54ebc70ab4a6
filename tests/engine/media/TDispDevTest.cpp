// The display device in a window on the memory host: opening, presenting the
// dirty rectangles, the brightness level, rebuilding on resize and the
// window's messages.
#include "MemoryDesktop.h"
#include "foundation/TError.h"
#include "foundation/TEventMgr.h"
#include "gdl/blit.h"
#include "gdl/draw.h"
#include "gdl/result.h"
#include "gdl/windows.h"
#include "media/devices/TDirtyRects.h"
#include "media/devices/TDispDev.h"
#include "media/devices/TDispHooks.h"
#include "media/devices/TImgAdj.h"
#include "platform/Clock.h"
#include "platform/Gdi.h"
#include "platform/Host.h"
#include "platform/User.h"
#include "ui/TEngine.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Read by the captureless hook lambdas below; SetUp clears both so no value carries from one test
// to the next.
bool g_running = false;
int g_activations = 0;

class Display : public ::testing::Test {
protected:
    TEngine engine_{testsupport::MemoryDesktopOptions()};

    void SetUp() override {
        g_running = false;
        g_activations = 0;
        display.SetClassName("DisplayTest");
        display.SetTitle("Display Test");
        display.SetDriverFlags(0x600);
        display.SetMode(800, 600, 16);
    }
    void TearDown() override {
        display.Close();
        display.ReleaseLibrary();
    }

    // One frame: present, let the window paint, end the frame.
    void Frame() {
        display.Present();
        // UpdateWindow paints at once when the window has an update region, so the frame is on the
        // window before PresentedFrame reads it.
        UpdateWindow(display.GetWindow());
        TDirtyRects::SetChanged(0);
    }

    // Makes the drawing context current only for the clear, then reselects whatever was current,
    // so later GDL calls see the same current context.
    void FillDrawContext(uint32_t pixel) {
        GdlDeviceContext* previous = GDL_selectCurrentDC(display.GetDrawContext());
        GDL_setBackColor(pixel);
        GDL_clearDevice();
        GDL_selectCurrentDC(previous);
    }

    TDispDev display;
};

TEST_F(Display, OpensTheWindowWithItsContexts) {
    ASSERT_TRUE(display.Open());
    HWND w = display.GetWindow();
    ASSERT_NE(w, nullptr);
    char text[64] = {};
    GetWindowTextA(w, text, sizeof(text));
    EXPECT_STREQ(text, "Display Test");
    EXPECT_EQ(FindWindowA("DisplayTest", "Display Test"), w);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(display.GetFlags(), 0x600u);
    EXPECT_EQ(display.GetDriver(), TDispDev::kWindowDriver);
    // Windowed screen context with a 16-bit 5-6-5 drawing context: red starts at bit 11, green has
    // six bits, and maxX is the width less one.
    EXPECT_EQ(GDL_liveDC(display.GetScreenContext())->type, GDL_DC_WINDOWED);
    GdlDeviceContext* draw = GDL_liveDC(display.GetDrawContext());
    EXPECT_EQ(draw->mode.bitsPerPixel, 16u);
    EXPECT_EQ(draw->format.redPosition, 11);
    EXPECT_EQ(draw->format.greenMask, 0x3Fu);
    EXPECT_EQ(draw->mode.maxX, 799u);
    // The library knows it as the main window (hidden in full screen) till it goes.
    EXPECT_EQ(GDL_getMainWindow(), w);
    display.Close();
    // After Close the library no longer reports a main window.
    EXPECT_EQ(GDL_getMainWindow(), nullptr);
}

TEST_F(Display, PresentsOnlyTheWidenedDirtyRectangles) {
    ASSERT_TRUE(display.Open());
    Frame(); // the whole black area
    FillDrawContext(0xFFFF);
    // Widened as columns 4 to 11 over rows 10 to 19, with white 0xFFFF presented as 0xFFFFFF and
    // everything round it still black.
    TDirtyRects::AddDirtyRect({5, 10, 9, 20});
    Frame();
    platform::Frame f = platform::PresentedFrame(display.GetWindow());
    ASSERT_EQ(f.width, 800);
    for (int y = 8; y < 22; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 10 && y < 20;
            EXPECT_EQ(f.pixels[size_t(y * f.width + x)], inside ? 0xFFFFFFu : 0u) << x << "," << y;
        }
}

// Two boxes in opposite corners repaint as two boxes: a change between them
// that no dirty rectangle names is not shown, and the frame they leave is the
// one a full present of the same pixels gives.
TEST_F(Display, TwoDirtyBoxesRepaintOnlyThemselves) {
    ASSERT_TRUE(display.Open());
    Frame();
    // The boxes are written straight into the drawing surface, two bytes a pixel with bytesPerLine
    // as the row stride, with nothing marked dirty by the writes themselves.
    GdlDeviceContext* draw = GDL_liveDC(display.GetDrawContext());
    auto fill = [&](int32_t left, int32_t top, uint16_t pixel) {
        for (int32_t y = top; y < top + 64; ++y)
            for (int32_t x = left; x < left + 64; ++x)
                std::memcpy(draw->surface + y * int32_t(draw->mode.bytesPerLine) + 2 * x, &pixel,
                            2);
    };
    // 0xF800 is pure red and 0x07FF green plus blue in 5-6-5, which present as 0xFF0000 and
    // 0x00FFFF.
    fill(0, 0, 0xF800);
    fill(736, 536, 0x07FF);
    fill(368, 268, 0xFFFF); // not marked dirty
    TDirtyRects::AddDirtyRect({0, 0, 64, 64});
    TDirtyRects::AddDirtyRect({736, 536, 800, 600});
    Frame();
    const platform::Frame boxes = platform::PresentedFrame(display.GetWindow());
    ASSERT_EQ(boxes.width, 800);
    auto at = [&](const platform::Frame& f, int x, int y) {
        return f.pixels[size_t(y * f.width + x)];
    };
    EXPECT_EQ(at(boxes, 0, 0), 0xFF0000u);
    EXPECT_EQ(at(boxes, 799, 599), 0x00FFFFu);
    // The middle box was never named, so the window still shows black there.
    EXPECT_EQ(at(boxes, 400, 300), 0u);
    // The middle box is cleared before the full present, so that frame can only equal the boxes
    // frame if the two-box present touched nothing outside its boxes.
    fill(368, 268, 0x0000);
    TDirtyRects::AddDirtyRect({0, 0, 800, 600});
    Frame();
    const platform::Frame full = platform::PresentedFrame(display.GetWindow());
    EXPECT_EQ(full.pixels, boxes.pixels);
}

TEST_F(Display, LevelDarkensThePresentedFrame) {
    ASSERT_TRUE(display.Open());
    FillDrawContext(0xFFFF);
    display.SetAdjustLevel(128);
    Frame();
    platform::Frame f = platform::PresentedFrame(display.GetWindow());
    const uint32_t p = f.pixels[size_t(300 * f.width + 400)];
    // 0xFFFF at level 128 is 0x7BEF: 15, 31, 15 of 31, 63, 31.
    for (int shift : {16, 8, 0}) {
        const uint32_t c = (p >> shift) & 0xFF;
        // The range allows for how 5 and 6 bit channels widen to 8: 15 of 31 becomes 0x78 by
        // shifting or 0x7B by scaling, and 31 of 63 becomes 0x7C.
        EXPECT_GE(c, 0x78u);
        EXPECT_LE(c, 0x7Fu);
    }
}

TEST_F(Display, WidthNoMultipleOfFourStaysInsideBothContexts) {
    // 641 columns are not a multiple of four; widening the rectangle at 637 to 641 upwards would
    // reach 644, so this checks that the last pixel, (640, 480), is still presented with the level
    // pass on.
    display.SetMode(641, 481, 16);
    ASSERT_TRUE(display.Open());
    FillDrawContext(0xFFFF);
    display.SetAdjustLevel(128);
    TDirtyRects::AddDirtyRect({637, 0, 641, 481});
    Frame();
    platform::Frame f = platform::PresentedFrame(display.GetWindow());
    ASSERT_EQ(f.width, 641);
    EXPECT_NE(f.pixels[size_t(480 * f.width + 640)], 0u);
}

TEST_F(Display, ResizeAndMinimiseRebuildTheContexts) {
    ASSERT_TRUE(display.Open());
    HWND w = display.GetWindow();
    // These sizes are the outer window; the drawing context follows the smaller client area that
    // results.
    SetWindowPos(w, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(w, &client);
    GdlDeviceContext* draw = GDL_liveDC(display.GetDrawContext());
    EXPECT_EQ(int32_t(draw->mode.maxX) + 1, client.right);
    ShowWindow(w, SW_MINIMIZE);
    // Minimising keeps a drawing context and leaves the display open.
    ASSERT_NE(display.GetDrawContext(), nullptr);
    draw = GDL_liveDC(display.GetDrawContext());
    // An empty client area still has a 1 x 1 drawing context.
    EXPECT_GE(draw->mode.maxX + 1, 1u);
    EXPECT_TRUE(display.IsOpen());
}

TEST_F(Display, NoDriverBitIsCode25) {
    // No driver bit among the flags: Open fails with code 25 and leaves flags 0 and driver -1.
    display.SetDriverFlags(0x400);
    EXPECT_FALSE(display.Open());
    EXPECT_EQ(display.GetFlags(), 0u);
    EXPECT_EQ(display.GetDriver(), -1);
    TErrorRec* r = TError::NextPending(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->code, 25);
}

TEST_F(Display, CloseWhileRunningQueuesOneEventThenDestroys) {
    ASSERT_TRUE(display.Open());
    // The event queue is tied to the window so that WM_CLOSE has a queue to post into.
    TEventMgr::Global().InitQueue(display.GetWindow());
    HWND w = display.GetWindow();
    // While appRunning is true, WM_CLOSE only queues one event and the window stays; once it is
    // false the window is destroyed and WM_QUIT is posted.
    DisplayHooks().appRunning = [] { return g_running; };
    g_running = true;
    const int before = TEventMgr::Global().Count();
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(TEventMgr::Global().Count(), before + 1);
    g_running = false;
    SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
    MSG m{};
    bool quit = false;
    // Drains every pending message and looks for WM_QUIT among them.
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        quit = quit || m.message == WM_QUIT;
    EXPECT_TRUE(quit);
}

TEST_F(Display, LogOffRefusedWhileRunningAndScreenSaverRefused) {
    ASSERT_TRUE(display.Open());
    HWND w = display.GetWindow();
    DisplayHooks().appRunning = [] { return g_running; };
    DisplayHooks().appActivation = [](TEvent* e) { g_activations += e->type == evQueryEnd; };
    g_running = true;
    // Ending the session is refused with 0 while the application runs, and the activation hook
    // sees exactly one evQueryEnd.
    EXPECT_EQ(SendMessageA(w, WM_QUERYENDSESSION, 0, 0), 0);
    EXPECT_EQ(g_activations, 1);
    // The screen-saver command is answered with 0 and the host records no screen-saver start.
    EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(platform::ScreenSaverStarts(), 0);
    // Over the border the default cursor handling stays.
    static int setCursor = 0;
    // setCursor is static so the captureless lambda can reach it; it is never reset, so its counts
    // are only exact for one run of this test.
    DisplayHooks().cursorSetWinCursor = [] { ++setCursor; };
    // Over the caption the hook is not called, so the default handling stays; over the client area
    // it is called once and the message returns 0.
    SendMessageA(w, WM_SETCURSOR, WPARAM(w), MAKELPARAM(HTCAPTION, WM_MOUSEMOVE));
    EXPECT_EQ(setCursor, 0);
    EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, WPARAM(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 0);
    EXPECT_EQ(setCursor, 1);
}

// View rectangles for client sizes, requested 800 x 600.
TEST_F(Display, ViewOptionsPlaceTheFrame) {
    struct Case {
        uint32_t options;
        int32_t width, height;
        TRectArea view;
    };
    // Traced numbers: option 3 keeps 4:3 at height 700, giving 700*4/3 = 933; option 7 centres
    // that, (1000-933)/2 = 33 to 966; option 4 centres 800 x 600 at 100, 50; option 3 at 400 x 600
    // is width-bound, 400*3/4 = 300.
    const Case cases[] = {
        {0, 1000, 700, {0, 0, 800, 600}},    {1, 1000, 700, {0, 0, 1000, 700}},
        {3, 1000, 700, {0, 0, 933, 700}},    {7, 1000, 700, {33, 0, 966, 700}},
        {4, 1000, 700, {100, 50, 900, 650}}, {3, 400, 600, {0, 0, 400, 300}},
    };
    ASSERT_TRUE(display.Open());
    HWND w = display.GetWindow();
    for (const Case& c : cases) {
        display.SetPaintFlags(c.options);
        RECT r{0, 0, c.width, c.height};
        // Turns the wanted client size into an outer size, so the client area comes out exactly
        // width x height.
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        TRectArea v{};
        display.GetScreenRect(&v);
        EXPECT_EQ(v.left, c.view.left) << c.options << " " << c.width;
        EXPECT_EQ(v.top, c.view.top) << c.options << " " << c.width;
        EXPECT_EQ(v.right, c.view.right) << c.options << " " << c.width;
        EXPECT_EQ(v.bottom, c.view.bottom) << c.options << " " << c.width;
    }
}

// Another window realises a palette of its own over the whole system palette.
void realiseForeign(HWND other) {
    struct {
        WORD version, count;
        PALETTEENTRY entries[256];
    } log{0x300, 256, {}};
    for (PALETTEENTRY& e : log.entries)
        e = {200, 0, 0, PC_NOCOLLAPSE};
    // The local struct lays out the version, the count and 256 entries in the order LOGPALETTE
    // has.
    HPALETTE p = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&log));
    HDC dc = GetDC(other);
    SelectPalette(dc, p, FALSE);
    RealizePalette(dc);
    ReleaseDC(other, dc);
}

PALETTEENTRY systemEntry(int i) {
    PALETTEENTRY e{};
    HDC screen = GetDC(nullptr);
    GetSystemPaletteEntries(screen, UINT(i), 1, &e);
    ReleaseDC(nullptr, screen);
    return e;
}

TEST_F(Display, PaletteMessagesOnAnEightBitDesktopRealiseAgain) {
    // An 8-bit desktop is what makes the palette messages matter to the display.
    platform::SetMemoryDesktop(1024, 768, 8);
    display.SetMode(640, 480, 8);
    GdlPaletteEntry ramp[256];
    // The checks below read entry 100 back as red 155 and blue 100, so the first field reaches the
    // system palette as blue and the third as red.
    for (int i = 0; i < 256; ++i)
        ramp[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
    display.SetPalette(ramp);
    ASSERT_TRUE(display.Open());
    HWND w = display.GetWindow();
    // The static entries 1 and 254 are saved so the test can show that realising again leaves them
    // alone.
    const PALETTEENTRY static1 = systemEntry(1), static254 = systemEntry(254);
    // Activated, the window realises its palette.
    SetActiveWindow(w);
    // Activation realises the display's palette and answers 1.
    EXPECT_EQ(SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(systemEntry(100).peRed, 155);
    HWND other = CreateWindowExA(0, "DisplayTest", "other", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                 nullptr, nullptr);
    realiseForeign(other);
    ASSERT_EQ(systemEntry(100).peRed, 200);
    // Its own change is not answered; another window's is.
    SendMessageA(w, WM_PALETTECHANGED, WPARAM(w), 0);
    EXPECT_EQ(systemEntry(100).peRed, 200);
    // A change from another window is answered with 1 and realises again: entry 100 returns to the
    // ramp, entry 0 is black and entry 255 is white.
    EXPECT_EQ(SendMessageA(w, WM_PALETTECHANGED, WPARAM(other), 0), 1);
    const PALETTEENTRY e100 = systemEntry(100), e0 = systemEntry(0), e255 = systemEntry(255);
    EXPECT_EQ(e100.peRed, 155);
    EXPECT_EQ(e100.peBlue, 100);
    EXPECT_EQ(e0.peRed | e0.peGreen | e0.peBlue, 0);
    EXPECT_EQ(e255.peRed & e255.peGreen & e255.peBlue, 255);
    EXPECT_EQ(systemEntry(1).peRed, static1.peRed);
    EXPECT_EQ(systemEntry(254).peGreen, static254.peGreen);
    realiseForeign(other);
    // After another foreign realisation, activation realises the display's palette again.
    EXPECT_EQ(SendMessageA(w, WM_QUERYNEWPALETTE, 0, 0), 1);
    EXPECT_EQ(systemEntry(100).peRed, 155);
}

} // namespace
