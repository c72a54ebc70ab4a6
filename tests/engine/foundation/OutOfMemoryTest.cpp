// The engine under an out-of-memory: its calls report error 9 through the
// error handler and return their failure; no exception leaves them.
#include "FailingAllocator.h"
#include "foundation/TError.h"
#include "foundation/THandlerTable.h"
#include "foundation/TMMTimer.h"

#include "platform/Clock.h"
#include "ui/TEngine.h"

#include <gtest/gtest.h>

namespace {

// Counts calls of Handle. The dispatch test resets it and expects it to stay 0 while allocations
// fail.
int handled = 0;
// Registered under event type 5. Its return of 1 is what Dispatch passes back once memory works
// again.
int Handle(void*, TObject*, TEvent*) {
    ++handled;
    return 1;
}
// Does nothing; it only gives Start a callback to register.
void Tick(void*, uintptr_t) {}

// Takes the head of the shown list as the most recent report, and gives 0 when the list is empty.
int32_t NewestCode() {
    TListNode* head = TError::ShownList().Head();
    return head ? static_cast<TErrorRec*>(head->item)->code : 0;
}

class EngineOutOfMemory : public ::testing::Test {
protected:
    TEngine engine_{platform::SessionOptions{.virtualClockFrom = 1000}};
};

TEST_F(EngineOutOfMemory, HandlerDispatchReportsErrorNine) {
    THandlerTable table;
    int target = 0;
    ASSERT_EQ(table.Add(5, &target, &Handle, 0), 1);
    TEvent event;
    event.SetType(5);
    handled = 0;
    int result = -1;
    {
        // Allocations fail only while this object lives, so the dispatch after the closing brace
        // runs with memory working.
        testsupport::AllocationsFail fail;
        EXPECT_NO_THROW(result = table.Dispatch(nullptr, &event));
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(NewestCode(), 9);
    EXPECT_EQ(table.Dispatch(nullptr, &event), 1); // memory is back
}

TEST_F(EngineOutOfMemory, TimersReportErrorNine) {
    int target = 0;
    TMMTimer* timer = nullptr;
    int started = -1;
    {
        testsupport::AllocationsFail fail;
        // The test needs construction to yield a timer even while allocations fail; only Start is
        // expected to fail.
        EXPECT_NO_THROW(timer = new TMMTimer);
        if (timer) {
            EXPECT_NO_THROW(started = timer->Start(10, 1, 0, &target, &Tick));
        }
    }
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(started, 0);
    // A failed Start leaves the timer stopped.
    EXPECT_FALSE(timer->Running());
    EXPECT_EQ(NewestCode(), 9);
    delete timer;

    // Built with memory working, so only Start meets the failing allocations.
    TMMTimer working;
    {
        testsupport::AllocationsFail fail;
        EXPECT_NO_THROW(started = working.Start(10, 1, 0, &target, &Tick));
    }
    EXPECT_EQ(started, 0);
    EXPECT_EQ(NewestCode(), 9);
    EXPECT_EQ(working.Start(10, 1, 0, &target, &Tick), 1);
}

} // namespace
