// The library's event ring over the platform's message queue, on virtual time
// and the memory host.
#include "gdl/event.h"

#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/User.h"

#include "HeadlessWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::KeyCode;

// Unlike the rules fixture, the window covers the whole 1280x1024 desktop, which the scaling test
// below uses as its source size.
class EventRing : public ::testing::Test {
protected:
    void SetUp() override {
        // A popup at the desktop's origin: client and screen points agree.
        window = testsupport::OpenHeadlessWindow("RingTest", 1000, 0, 0, 1280, 1024);
        ASSERT_NE(window, nullptr);
        GDL_initEvents(window);
        GDL_setEventScale(0, 0, 0, 0);
        GDL_flushEvents(0xFFFF); // the window's own start-up messages
    }
    // Reads records matching mask until none is left, oldest first.
    std::vector<GDLEvent> Drain(uint32_t mask = 0xFFFF) {
        std::vector<GDLEvent> out;
        GDLEvent e;
        while (GDL_getEvent(&e, mask))
            out.push_back(e);
        return out;
    }
    HWND window = nullptr;
};

TEST_F(EventRing, KeyCodesComeFromTheCharacters) {
    // The third argument true marks an auto-repeat; all three records share the same scan code and
    // character.
    platform::InjectKey(KeyCode::A, true);
    platform::InjectKey(KeyCode::A, true, true);
    platform::InjectKey(KeyCode::A, false);
    std::vector<GDLEvent> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    const uintptr_t code = 0x1E * 256 + 'a'; // scan code of A, then its character
    EXPECT_EQ(got[0].what, GDL_KEYDOWN);
    EXPECT_EQ(got[0].message, code);
    EXPECT_EQ(got[1].what, GDL_KEYREPEAT);
    EXPECT_EQ(got[1].message, code + (1u << 16)); // repeat count 1 in the upper half
    EXPECT_EQ(got[2].what, GDL_KEYUP);
    EXPECT_EQ(got[2].message, code); // the key-up repeats the key-down's character
    EXPECT_EQ(got[0].which, 0u);
}

TEST_F(EventRing, TheHundredAndFirstRecordIsDropped) {
    // Sixty presses and releases queue 120 key records on the platform side, 20 more than the
    // ring's slots.
    for (int i = 0; i < 60; ++i) {
        platform::InjectKey(KeyCode::B, true);
        platform::InjectKey(KeyCode::B, false);
    }
    // Pumping moves platform messages into the ring until it is full and drops the rest, so the
    // ring's count is exactly GDL_EVENT_SLOTS.
    GDL_pumpEvents();
    EXPECT_EQ(GDL_eventCount(), GDL_EVENT_SLOTS);
    EXPECT_EQ(GDL_postEvent(7, GDL_USEREVENT, 1, 2), 0);
    EXPECT_EQ(Drain().size(), 100u);
    // After the drain frees every slot the same post succeeds; virtual time has not moved, so when
    // equals ClockNow.
    EXPECT_EQ(GDL_postEvent(7, GDL_USEREVENT, 1, 2), 1);
    std::vector<GDLEvent> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].which, 7u);
    EXPECT_EQ(got[0].when, platform::ClockNow());
}

TEST_F(EventRing, MovesCoalesceAndButtonsCarryTheirState) {
    platform::InjectMouseMove(window, 10, 10);
    platform::InjectMouseMove(window, 20, 30);
    // The three moves merge into the one at 40,50; the button press ends the merge, so the move
    // after it is a new record.
    platform::InjectMouseMove(window, 40, 50);
    platform::InjectMouseButton(window, platform::MouseButton::Left, true, 40, 50);
    platform::InjectMouseMove(window, 41, 51);
    std::vector<GDLEvent> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].what, GDL_MOUSEMOVE);
    EXPECT_EQ(got[0].x, 40);
    EXPECT_EQ(got[0].y, 50);
    EXPECT_EQ(got[1].what, GDL_MOUSEDOWN);
    EXPECT_EQ(got[1].message, 1u);
    EXPECT_EQ(got[1].modifiers, GDL_LEFTBUT);
    EXPECT_EQ(got[2].what, GDL_MOUSEMOVE);
    // A move carries the buttons still held, here the left button pressed just before.
    EXPECT_EQ(got[2].modifiers, GDL_LEFTBUT);
}

TEST_F(EventRing, FullScreenScalesFromTheDesktop) {
    // Source 1280x1024 onto a 640x480 mode: the expected 639 and 479 fit truncating 1279 x 640 /
    // 1280 = 639.5 and 1023 x 480 / 1024 = about 479.5.
    GDL_setEventScale(1280, 1024, 640, 480);
    platform::InjectMouseMove(window, 1279, 1023);
    std::vector<GDLEvent> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, 639);
    EXPECT_EQ(got[0].y, 479);
}

TEST_F(EventRing, TimerTicksAreWholeMilliseconds) {
    EXPECT_EQ(GDL_setTimerTick(18), 0u); // 18 x 54.925 = 988.65: a 988 ms timer
    // One millisecond short of the 988 ms period nothing fires; the next millisecond fires exactly
    // one timer.
    platform::ClockAdvance(987);
    EXPECT_TRUE(Drain().empty());
    platform::ClockAdvance(1);
    std::vector<GDLEvent> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].what, GDL_TIMER);
    // Stopping returns the running tick count, 18.
    EXPECT_EQ(GDL_setTimerTick(0), 18u);
}

TEST_F(EventRing, FlushingMouseRecordsKeepsTheRest) {
    // A one-tick (54 ms) timer, so the 60 ms advance below yields at least one GDL_TIMER between
    // the mouse records.
    GDL_setTimerTick(1);
    platform::InjectKey(KeyCode::C, true);
    platform::InjectMouseMove(window, 5, 5);
    platform::ClockAdvance(60);
    platform::InjectMouseButton(window, platform::MouseButton::Right, true, 5, 5);
    // Mask 0x38 removes the move and the right-button press; the key record and the timer record
    // keep their order, key first.
    GDL_flushEvents(0x38);
    std::vector<GDLEvent> got = Drain();
    // At least two, since the key and the timer both survive the flush.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].what, GDL_KEYDOWN);
    for (const GDLEvent& e : got)
        EXPECT_FALSE(e.what & 0x38);
    EXPECT_EQ(got[1].what, GDL_TIMER);
}

} // namespace
