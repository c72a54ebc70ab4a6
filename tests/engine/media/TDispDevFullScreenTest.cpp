// The display device's full-screen paths over the fake full-screen driver:
// falling back to the window, the depth fallback, one or two pages, page
// flips and presenting the dirty rectangles to the page.
#include "MemoryDesktop.h"
#include "FakeFullScreen.h"

#include "foundation/TError.h"
#include "gdl/blit.h"
#include "gdl/draw.h"
#include "gdl/windows.h"
#include "media/devices/TDirtyRects.h"
#include "media/devices/TDispDev.h"
#include "media/devices/TDispHooks.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/Registry.h"

#include "ui/TEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fakefs = testsupport::fakefs;

namespace {

const TLinkedDriver kLinked[4] = {{fakefs::kFiles[0], fakefs::headerOf(0)},
                                  {fakefs::kFiles[1], fakefs::headerOf(1)},
                                  {fakefs::kFiles[2], fakefs::headerOf(2)},
                                  {fakefs::kFiles[3], fakefs::headerOf(3)}};

class FullScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // The linked table is installed before anything opens, and reset({}) gives the fake driver
        // an empty configuration, so no test inherits the last one's offered depths or pages.
        TDispDev::SetLinkedDrivers(kLinked, 4);
        fakefs::reset({});
        display.SetClassName("FullScreenTest");
        display.SetTitle("Full Screen Test");
        display.SetMode(800, 600, 16);
    }
    void TearDown() override {
        display.Close();
        display.ReleaseLibrary();
    }

    // Resets the fake driver to c before setting the flags and opening, so each call, including
    // every pass of the depth loop, starts from exactly the depths and page count it names.
    bool Open(uint32_t flags, fakefs::Config c) {
        fakefs::reset(c);
        display.SetDriverFlags(flags);
        return display.Open();
    }

    // Full screen sets the AutoRun policy bit, in the test's own registry.
    TEngine engine_{testsupport::MemoryDesktopOptions()};
    // Declared after engine_, so it is constructed after the engine and destroyed before it;
    // TearDown has already closed it and released its library by then.
    TDispDev display;
};

TEST_F(FullScreen, OpensThroughTheLinkedDriver) {
    ASSERT_TRUE(Open(0x640, {{16}, 1, false}));
    EXPECT_EQ(display.GetDriver(), GDL_TYPE_FDIB);
    EXPECT_EQ(display.GetFlags() & 0x2FF, 0x40u); // the family's bit, no window
    EXPECT_TRUE(GDL_isFullScreenActive());
    HWND w = display.GetWindow();
    ASSERT_NE(w, nullptr);
    char text[64] = {};
    GetWindowTextA(w, text, sizeof(text));
    EXPECT_STREQ(text, "Full Screen Test");
    EXPECT_EQ(GDL_getBitsPerPixel(display.GetScreenContext()), 16);
    // In full screen the drawing context is separate from the screen context; Present is what
    // carries its dirty rectangles to the page.
    EXPECT_NE(display.GetDrawContext(), display.GetScreenContext());
    display.Close();
    // Close leaves full screen and destroys the window it made, so neither outlives the display.
    EXPECT_FALSE(GDL_isFullScreenActive());
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(FullScreen, FailingFallsBackToTheWindowAndDiscardsTheReports) {
    // No depth offered makes full screen fail; with these flags the display falls back to the
    // window driver, and the reports from the failed attempt are dropped, leaving nothing pending.
    ASSERT_TRUE(Open(0x640, {{}, 1, false}));
    EXPECT_EQ(display.GetDriver(), TDispDev::kWindowDriver);
    EXPECT_EQ(display.GetFlags(), 0x600u);
    EXPECT_FALSE(GDL_isFullScreenActive());
    EXPECT_EQ(TError::NextPending(1), nullptr);
}

TEST_F(FullScreen, BothFailingCommitTheReports) {
    // Here nothing opens: flags are cleared, the driver is -1 and the reports are committed, the
    // first carrying code 22.
    EXPECT_FALSE(Open(0x440, {{}, 1, false}));
    EXPECT_EQ(display.GetFlags(), 0u);
    EXPECT_EQ(display.GetDriver(), -1);
    TErrorRec* r = TError::NextPending(1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->code, 22);
}

TEST_F(FullScreen, SixteenBitsTriesFifteenTwentyFourThirtyTwoThenEight) {
    struct Case {
        std::vector<int32_t> offered;
        int32_t opened;
    };
    // For a 16-bit request the first offered depth in the order 16, 15, 24, 32, 8 wins; for
    // example {8, 32, 24} opens 24 because 24 is tried before 32 and 8.
    const Case cases[] = {
        {{16, 8}, 16}, {{8, 15, 24}, 15}, {{8, 32, 24}, 24}, {{8, 32}, 32}, {{8}, 8},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Open(0x440, {c.offered, 1, false})) << c.opened;
        EXPECT_EQ(GDL_getBitsPerPixel(display.GetScreenContext()), c.opened);
        // Closing and releasing on each pass makes the next Open load the driver again with the
        // next case's offered list.
        display.Close();
        display.ReleaseLibrary();
    }
}

TEST_F(FullScreen, TwoPagesAskedOfOneGiveOne) {
    // Two pages are asked for but only one is offered, so TwoPages is 0 and the double-buffer flag
    // stays clear.
    ASSERT_TRUE(Open(0x140, {{16}, 1, false}));
    EXPECT_EQ(display.TwoPages(), 0);
    EXPECT_EQ(display.GetFlags() & TDispDev::fDblBuf, 0u);
    const int32_t flips = fakefs::record().flips;
    display.FlipPage(); // nothing to flip
    EXPECT_EQ(fakefs::record().flips, flips);
}

TEST_F(FullScreen, FlipPageSwapsThePages) {
    ASSERT_TRUE(Open(0x140, {{16}, 2, false}));
    EXPECT_EQ(display.TwoPages(), 1);
    EXPECT_NE(display.GetFlags() & TDispDev::fDblBuf, 0u);
    // Two pages with direct access and no dirty rectangles: drawn in place.
    GdlDeviceContext* screen = display.GetScreenContext();
    EXPECT_EQ(display.GetDrawContext(), screen);
    // The visible and active pages start different; each flip swaps them, so two flips restore the
    // first arrangement.
    const int32_t visual = GDL_getVisualPage(screen), active = GDL_getActivePage(screen);
    EXPECT_NE(visual, active);
    display.FlipPage();
    EXPECT_EQ(GDL_getVisualPage(screen), active);
    EXPECT_EQ(GDL_getActivePage(screen), visual);
    display.FlipPage();
    EXPECT_EQ(GDL_getVisualPage(screen), visual);
}

TEST_F(FullScreen, PresentWritesTheWidenedDirtyRectanglesToThePage) {
    ASSERT_TRUE(Open(0x440, {{16}, 1, false}));
    // The first Present sends the whole area; SetChanged(0) ends that frame so the next Present
    // carries only the rectangle added after it.
    display.Present();
    TDirtyRects::SetChanged(0);
    GdlDeviceContext* previous = GDL_selectCurrentDC(display.GetDrawContext());
    GDL_setBackColor(0xFFFF);
    GDL_clearDevice();
    GDL_selectCurrentDC(previous);
    // Right and bottom are exclusive; the columns widen to multiples of four, 5 down to 4 and 9 up
    // to 12, while rows 10 to 19 stay, and the loop checks a margin round that box.
    TDirtyRects::AddDirtyRect({5, 10, 9, 20});
    display.Present();
    GdlDeviceContext* s = GDL_liveDC(display.GetScreenContext());
    for (int32_t y = 8; y < 22; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool inside = x >= 4 && x < 12 && y >= 10 && y < 20;
            EXPECT_EQ(fakefs::pixelOf(0, x, y, 16, int32_t(s->mode.bytesPerLine)),
                      inside ? 0xFFFFu : 0u)
                << x << "," << y;
        }
}

} // namespace
