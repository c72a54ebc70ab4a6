/*
 * Checks the kernel layer's process-wide services: an interrupt noted instead of ending the run,
 * the program path with a test override and truncation, Sleep on the session's virtual clock,
 * recursive critical sections, and debug output going to stderr or to a hook. Each test puts back
 * the global it changes: the SIGINT handler, the path override and the hook.
 */
#include "platform/Clock.h"
#include "platform/Kernel.h"
#include "platform/Process.h"
#include "platform/Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace {

TEST(Process, AnInterruptIsNotedOnceInsteadOfEndingTheProcess) {
    platform::CatchInterrupts();
    EXPECT_FALSE(platform::TakeInterrupt());
    // Two raises before a take count as one: the first take returns true and clears the note, and
    // the second returns false.
    std::raise(SIGINT);
    std::raise(SIGINT);
    EXPECT_TRUE(platform::TakeInterrupt());
    EXPECT_FALSE(platform::TakeInterrupt());
    // Restores the default so that a later SIGINT ends the process again.
    std::signal(SIGINT, SIG_DFL);
}

TEST(Kernel, ProgramPathIsTheRunningProgramOrTheTestOverride) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(std::strlen(path), n);
    EXPECT_EQ(path[0], '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    std::string real = path;

    // The override is 23 characters, and the count returned leaves out the terminator.
    platform::SetProgramPathForTests("/tmp/game/adventure.exe");
    EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), 23u);
    EXPECT_STREQ(path, "/tmp/game/adventure.exe");

    // Too small a buffer: cut, terminated, and the buffer size returned.
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_STREQ(small, "/tmp");
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, 0), 0u);

    // Null drops the override, so the real path comes back.
    platform::SetProgramPathForTests(nullptr);
    GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_EQ(path, real);
}

TEST(Kernel, SleepOnVirtualTimeAdvancesOnlyOnTheOwnerThread) {
    platform::Session session({.virtualClockFrom = 500});
    EXPECT_EQ(timeGetTime(), 500u);
    // Sleep moves the virtual clock by its argument on the owner thread, 500 + 40 = 540, while
    // Sleep(0) leaves it where it is.
    Sleep(40);
    EXPECT_EQ(timeGetTime(), 540u);
    Sleep(0);
    EXPECT_EQ(timeGetTime(), 540u);
    // Another thread's Sleep leaves the clock at 540.
    std::thread other([] { Sleep(1000); });
    other.join();
    EXPECT_EQ(timeGetTime(), 540u);
}

TEST(Kernel, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    EXPECT_TRUE(TryEnterCriticalSection(&cs)); // same thread: recursive
    std::atomic<int> otherGot{-1};
    // A second thread cannot enter while this one holds the section, even though this thread holds
    // it recursively.
    std::thread([&] { otherGot = TryEnterCriticalSection(&cs); }).join();
    EXPECT_EQ(otherGot.load(), FALSE);
    // It was entered twice, so two leaves are needed to free it.
    LeaveCriticalSection(&cs);
    LeaveCriticalSection(&cs);
    std::thread([&] {
        otherGot = TryEnterCriticalSection(&cs);
        // Leaves only if it entered, so the section is free for DeleteCriticalSection.
        if (otherGot) LeaveCriticalSection(&cs);
    }).join();
    EXPECT_EQ(otherGot.load(), TRUE);
    DeleteCriticalSection(&cs);
}

TEST(Kernel, DebugOutputGoesToStderr) {
    testing::internal::CaptureStderr();
    OutputDebugStringA("trace line\n");
    // A null string adds nothing to stderr.
    OutputDebugStringA(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trace line\n");
}

// A hook takes the text in stderr's place until it is taken away.
TEST(Kernel, DebugOutputHookTakesTheTextInstead) {
    static std::string taken;
    taken.clear();
    platform::SetDebugOutputHook([](const char* text) { taken += text; });
    testing::internal::CaptureStderr();
    OutputDebugStringA("refused\n");
    // With the hook gone, output goes to stderr again.
    platform::SetDebugOutputHook(nullptr);
    OutputDebugStringA("printed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "printed\n");
    EXPECT_EQ(taken, "refused\n");
}

} // namespace
