/*
 * Checks the platform clock's virtual mode: time holds still until advanced, each advance passes
 * its new target to a registered hook, and on real time an advance does not move the clock.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// A plain function hook cannot capture, so RecordTarget reaches the test's vector through this
// pointer.
std::vector<uint32_t>* seenTargets = nullptr;

void RecordTarget(uint32_t target) {
    seenTargets->push_back(target);
    // The second target, 15 = 10 + 5, relies on the clock having reached 10, which this hook does
    // by setting the virtual time.
    platform::ClockSetVirtualNow(target);
}

TEST(Clock, VirtualTimeMovesOnlyWhenAdvanced) {
    platform::ClockUseVirtual(true, 1000);
    EXPECT_EQ(platform::ClockNow(), 1000u);
    EXPECT_EQ(platform::ClockNow(), 1000u);
    platform::ClockAdvance(25);
    EXPECT_EQ(platform::ClockNow(), 1025u);
    platform::ClockUseVirtual(false);
    EXPECT_FALSE(platform::ClockIsVirtual());
}

TEST(Clock, AdvanceHandsTheTargetToTheTimerHook) {
    std::vector<uint32_t> targets;
    seenTargets = &targets;
    platform::ClockUseVirtual(true, 0);
    platform::ClockSetAdvanceHook(RecordTarget);
    platform::ClockAdvance(10);
    platform::ClockAdvance(5);
    EXPECT_EQ(targets, (std::vector<uint32_t>{10, 15}));
}

TEST(Clock, AdvanceIsIgnoredOnRealTime) {
    ASSERT_FALSE(platform::ClockIsVirtual()) << "a session's clock is real without options";
    uint32_t before = platform::ClockNow();
    platform::ClockAdvance(100000);
    EXPECT_LT(platform::ClockNow() - before, 100000u);
}

} // namespace
