// Every frame the demo game presents, over some seconds of the cabin with its
// animations and of the shore at dusk under the drifting sky (the keeper
// standing, then walking), equals the same scene repainted whole: the room
// and everything in it invalidated and drawn once more, time standing still.
// What a graphic kept from an earlier frame must never show a scene that is
// gone, such as the sky that drifted on behind a smoothed edge.
#include "ReplayGame.h"
#include "TempDir.h"

#include "GameServices.h"
#include "TActor.h"
#include "TRoom.h"
#include "app/GameApp.h"
#include "play/GameWorld.h"

#include "foundation/TEvent.h"
#include "media/devices/TDirtyRects.h"
#include "media/devices/TDispDev.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/User.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using testsupport::ReplayStep;

// A stretch of the run, in virtual milliseconds from its start, whose frames
// are held to a whole repaint while the world shows `room`; where `smoothed`,
// the keeper stands drawn smoothed (the option Filtering is on in the demo).
struct Watched {
    uint32_t from, to;
    const char* room;
    const char* what;
    bool smoothed;
};

// The intro skipped; in the cabin the lamp flickers, the radio pulses while
// it says good night to the keeper, and he walks to it across the floor. The
// key from the crate opens the door and the keeper goes down to the shore and
// walks to the middle of the beach, where his head stands against the sky.
// Dusk falls a minute into the night; clouds drift behind him, also while
// a click on him shows the inventory over him for a while and while the map
// hides the shore, and then he walks up the beach.
constexpr const char* kScript = R"(
1000 click 400 300
2000 click 185 160
5000 click 288 276
6000 click 300 173
7000 key Escape
8500 key Escape
10500 click 250 440
14000 click 686 466
15000 click 390 178
15500 click 40 520
16000 click 628 276
20000 click 668 276
26000 click 400 436
72000 click 400 300
75000 click 40 520
76000 key F2
78000 click 670 551
80000 click 320 368
85000 check walked
)";

const Watched kWatched[] = {
    {3500, 10500, "Cabin", "the cabin, the keeper standing, the radio talking", true},
    {10500, 13500, "Cabin", "the cabin, the keeper walking", false},
    {68000, 80000, "Shore", "the shore at dusk, the keeper standing", true},
    {80000, 85000, "Shore", "the shore at dusk, the keeper walking", false},
};

// Every graphic below `parent` asked to draw again (the timers among the
// children are left alone: they keep time).
void InvalidateTree(TComp& parent) {
    parent.WalkChildren(true, [](TComp* child) {
        if (auto* graphic = dynamic_cast<TGraphic*>(child)) {
            graphic->Invalidate(true);
            InvalidateTree(*graphic);
        }
        return false;
    });
}

// One frame of the application's, painted and presented, time standing still.
void PaintOnce() {
    TEvent paint;
    paint.SetType(evPaint);
    App().PaintFrame(&paint);
    if (!TDirtyRects::IsChanged()) return;
    TDispDev::Global().Present();
    TDispDev::Global().FlipPage();
    TDirtyRects::SetChanged(0);
}

// What the window shows once it has painted what the display presented.
platform::Frame Shown(HWND window) {
    UpdateWindow(window);
    return platform::PresentedFrame(window);
}

// What the frames of one watched stretch showed against their repaints.
struct Tally {
    int frames = 0;
    int smoothed = 0; // frames with the keeper drawn smoothed
    int differing = 0;
    long pixels = 0;
    std::string first;
};

class RepaintWatch {
public:
    void AfterStep() {
        GameApp& app = App();
        if (!started_) {
            start_ = platform::ClockNow();
            started_ = true;
        }
        // A frame ran when its pacing moved on.
        const int32_t next = app.GetNextFrameTime();
        if (next == lastFrame_) return;
        lastFrame_ = next;
        const uint32_t at = platform::ClockNow() - start_;
        GameWorld* world = app.World();
        if (!world || app.MenuFlag()) return;
        TRoom& room = world->RoomView();
        for (size_t i = 0; i < std::size(kWatched); ++i)
            if (at >= kWatched[i].from && at < kWatched[i].to && room.GetName() == kWatched[i].room)
                Compare(room, tallies_[i], at);
    }
    const Tally& Of(size_t i) const { return tallies_[i]; }

private:
    static void Compare(TRoom& room, Tally& tally, uint32_t at) {
        HWND window = TDispDev::Global().GetWindow();
        const platform::Frame presented = Shown(window);
        // Smoothed: the option is on and the keeper is drawn at a scale of
        // at most 1.
        const TActor* keeper = room.FindActor(1);
        if (keeper && Game().Filtering() && (keeper->GetElementFlags() & TRoomElement::efScaled))
            ++tally.smoothed;
        room.Invalidate(true);
        InvalidateTree(room);
        PaintOnce();
        const platform::Frame whole = Shown(window);
        ++tally.frames;
        ASSERT_EQ(presented.pixels.size(), whole.pixels.size());
        // Most frames are equal: they are told apart at once, and only those
        // that differ are walked pixel by pixel.
        if (presented.pixels == whole.pixels) return;
        long differ = 0;
        for (size_t p = 0; p < whole.pixels.size(); ++p) {
            if (presented.pixels[p] == whole.pixels[p]) continue;
            if (tally.first.empty()) {
                char text[120];
                std::snprintf(text, sizeof text, "at %u ms, (%d, %d): %06x, repainted %06x", at,
                              int(p % size_t(whole.width)), int(p / size_t(whole.width)),
                              presented.pixels[p], whole.pixels[p]);
                tally.first = text;
            }
            ++differ;
        }
        if (differ == 0) return;
        ++tally.differing;
        tally.pixels += differ;
    }

    bool started_ = false;
    uint32_t start_ = 0;
    int32_t lastFrame_ = 0;
    Tally tallies_[std::size(kWatched)];
};

TEST(FullRepaint, EveryFrameOfTheCabinAndTheShoreAtDuskEqualsTheSceneRepaintedWhole) {
    std::vector<ReplayStep> steps;
    std::string error;
    ASSERT_TRUE(testsupport::ParseReplay(kScript, &steps, &error)) << error;
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::CopyGameTree(DEMO_TREE, dir.File("game"), &error)) << error;
    RepaintWatch watch;
    const testsupport::GameReplayResult run =
        testsupport::ReplayGame(steps, dir.File("game"), false, 0, [&watch] { watch.AfterStep(); });
    // The game goes on after the last step: the run ends there.
    EXPECT_EQ(run.failure.rfind("the program still ran", 0), 0u) << run.failure;
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        const Tally& tally = watch.Of(i);
        SCOPED_TRACE(kWatched[i].what);
        // Every stretch was watched at the game's 25 frames a second.
        EXPECT_GE(tally.frames, int(kWatched[i].to - kWatched[i].from) / 40 * 9 / 10);
        if (kWatched[i].smoothed) {
            EXPECT_EQ(tally.smoothed, tally.frames);
        }
        EXPECT_EQ(tally.differing, 0)
            << tally.differing << " of " << tally.frames << " frames differ in " << tally.pixels
            << " pixels; first " << tally.first;
    }
}

} // namespace
