// The display opened full screen on the simulated adapter through the
// DirectDraw drivers, and the cursor thread drawing straight on the primary
// surface while the main thread draws through the lock wrappers (on real
// time, for ThreadSanitizer).
#include "foundation/TCache.h"
#include "media/devices/TCursDev.h"
#include "media/resources/TCursorRes.h"
#include "media/devices/TDispDev.h"
#include "media/devices/TDispHooks.h"
#include "media/devices/TSurfaceSave.h"
#include "platform/Adapter.h"
#include "platform/Host.h"
#include "platform/User.h"

#include "gdl/ddraw.h"
#include "gdl/draw.h"

#include "BmpWriter.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

class DirectDrawDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // The memory desktop on the session's own real time.
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
        platform::UseHost(platform::HostKind::Memory);
        platform::SetMemoryDesktop(1024, 768, 32);
        TCache::Global().Start();
        ASSERT_TRUE(platform::UseAdapter("ddraw-4mb"));
        int32_t count = 0;
        const GdlLinkedDriver* linked = GDL_linkedDrivers(&count);
        // The linked drivers are handed to TDispDev before Open, which needs them for the
        // DirectDraw start.
        TDispDev::SetLinkedDrivers(linked, count);
        display.SetClassName("DirectDrawDisplay");
        display.SetDriverFlags(TDispDev::fDirectDraw);
        display.SetMode(320, 240, 16);
        ASSERT_TRUE(display.Open());
    }
    void TearDown() override {
        display.Close();
        display.ReleaseLibrary();
    }
    // Locks the primary surface with DDLOCK_WAIT and reads one 16-bit pixel using the surface's
    // pitch. A missing surface or a failed lock returns 0, which the polling loop treats as not
    // drawn yet.
    uint16_t PrimaryPixel(int32_t x, int32_t y) {
        LPDIRECTDRAWSURFACE s = GDL_getPrimarySurface(display.GetScreenContext());
        DDSURFACEDESC d{};
        d.dwSize = sizeof(d);
        if (!s || s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr) != DD_OK) return 0;
        uint16_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * 2, 2);
        s->Unlock(d.lpSurface);
        return v;
    }

    testsupport::TempDir dir;
    // The global display, not owned by the fixture, so TearDown must close it and release the
    // library before the next test.
    TDispDev& display = TDispDev::Global();
};

TEST_F(DirectDrawDisplay, OpensOnTheAdapterWithTheSurfaceSaveHooks) {
    EXPECT_TRUE(display.GetFlags() & TDispDev::fDirectDraw);
    GdlDeviceContext* screen = display.GetScreenContext();
    ASSERT_NE(GDL_getPrimarySurface(screen), nullptr);
    // The save-rectangle size shows that the surface-save hooks are installed on the screen
    // context.
    EXPECT_EQ(GDL_liveDC(screen)->v.saveRectSize, SaveSurfaceSize);
    EXPECT_TRUE(platform::AdapterScanOut().enabled);
}

TEST_F(DirectDrawDisplay, TheCursorThreadDrawsOnThePrimary) {
    // A 6 x 5 all-white picture, so the cursor's pixels read 0xFFFF at 16 bits.
    tools::BmpImage bmp{6, 5, 24, std::vector<uint8_t>(6 * 5 * 3, 0xFF), {}};
    const std::string picture = dir.Write("p.bmp", tools::WriteBmp(bmp));
    auto* shape = new TMetaCur;
    shape->SetPath(picture.c_str());
    ASSERT_EQ(shape->Load(), 1);
    TCursDev device;
    ASSERT_EQ(device.Open(nullptr), 1);
    device.SetCursorRes(shape, 0);
    device.SetSleepTime(1);
    // Sets the cursor to run on its own thread; the Update that follows starts that thread.
    device.SetMTCursor(1);
    device.TakeDisplay(display);
    device.Update();
    ASSERT_TRUE(device.ThreadRunning());
    SetCursorPos(50, 60);
    // The main thread draws beside it, locking the same surface.
    GdlDeviceContext* screen = display.GetScreenContext();
    GdlDeviceContext* previous = GDL_selectCurrentDC(screen);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool drawn = false;
    for (int i = 0; !drawn && std::chrono::steady_clock::now() < deadline; ++i) {
        GDL_setColor(uint32_t(i & 0x1F));
        GDL_fillRect(200, 200, 220, 220);
        // (52, 62) lies inside the 6 x 5 cursor placed at (50, 60), away from the rectangle the
        // main thread fills.
        drawn = PrimaryPixel(52, 62) == 0xFFFF;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    GDL_selectCurrentDC(previous);
    EXPECT_TRUE(drawn);
    // Turning the option off and calling Update stops the thread.
    device.SetMTCursor(0);
    device.Update();
    EXPECT_FALSE(device.ThreadRunning());
    device.Close();
    // The shape is deleted only after the device is closed.
    delete shape;
}

} // namespace
