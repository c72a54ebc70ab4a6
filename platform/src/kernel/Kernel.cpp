/*
 * Provides Windows-named system calls on a POSIX host. The program path and the debug-output hook
 * live in session state reached through SessionState. timeGetTime and Sleep defer to the Clock
 * functions so that virtual time reaches callers. Critical sections build a std::recursive_mutex
 * inside the caller's CRITICAL_SECTION storage, so InitializeCriticalSection must come before any
 * Enter, Leave or TryEnter, and DeleteCriticalSection after the last of them.
 */
#include "../host/SessionParts.h"
#include "platform/Kernel.h"

#include "platform/Clock.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace {

// The program path a session's tests gave in place of the real one.
struct ProgramPath {
    std::mutex lock;
    std::string path;
    bool overridden = false;
};

ProgramPath& ProgramPathOverride() {
    return platform::SessionState<platform::PartId::ProgramPath, ProgramPath>();
}

std::string RealProgramPath() {
    char buffer[4096];
    // readlink writes no terminating NUL, so the returned length builds the string; one byte is
    // held back, and a failure or empty result gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(n));
}

std::recursive_mutex* Lock(LPCRITICAL_SECTION section) {
    // std::launder is needed because the mutex was created by placement new in raw storage, and a
    // reinterpret_cast of that storage alone does not reach it.
    return std::launder(reinterpret_cast<std::recursive_mutex*>(section->storage));
}

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::storage));
static_assert(alignof(std::recursive_mutex) <= 16);

// Where the session's OutputDebugString text goes besides the log.
struct DebugOutput {
    std::atomic<platform::DebugOutputHook> hook{nullptr};
};

std::atomic<platform::DebugOutputHook>& debugOutputHook() {
    return platform::SessionState<platform::PartId::DebugOutput, DebugOutput>().hook;
}

} // namespace

namespace platform {

void SetProgramPathForTests(const char* path) {
    ProgramPath& program = ProgramPathOverride();
    std::lock_guard<std::mutex> guard(program.lock);
    program.overridden = path != nullptr;
    program.path = path ? path : "";
}

void SetDebugOutputHook(DebugOutputHook hook) {
    debugOutputHook().store(hook);
}

} // namespace platform

DWORD GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    std::string path;
    {
        ProgramPath& program = ProgramPathOverride();
        std::lock_guard<std::mutex> guard(program.lock);
        path = program.overridden ? program.path : RealProgramPath();
    }
    // When the path is too long, this copies size-1 bytes plus a NUL and returns size itself; for
    // the path "abcdef" and size 4 the buffer holds "abc" and 4 is returned. Otherwise the return
    // value is the length without the NUL.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = '\0';
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

DWORD timeGetTime() {
    return platform::ClockNow();
}

void Sleep(DWORD ms) {
    if (platform::ClockIsVirtual()) {
        // Under virtual time only the owner thread moves the clock; other threads, and a zero
        // wait, just yield instead of waiting.
        if (ms > 0 && platform::ClockIsOwnerThread())
            platform::ClockAdvance(ms);
        else
            std::this_thread::yield();
        return;
    }
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    new (section->storage) std::recursive_mutex();
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    Lock(section)->~recursive_mutex();
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    Lock(section)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    Lock(section)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return Lock(section)->try_lock() ? TRUE : FALSE;
}

namespace {
// Process-wide: each thread's own last error, as callers of GetLastError expect.
thread_local DWORD lastError = 0;
} // namespace

DWORD GetLastError() {
    return lastError;
}

void SetLastError(DWORD code) {
    lastError = code;
}

void OutputDebugStringA(LPCSTR text) {
    if (!text) return;
    // A set hook takes the text in place of stderr.
    if (const platform::DebugOutputHook hook = debugOutputHook().load()) {
        hook(text);
        return;
    }
    std::fputs(text, stderr);
    std::fflush(stderr);
}
