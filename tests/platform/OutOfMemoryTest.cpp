// Running out of memory inside a call of the layer: the call fails as its
// Windows counterpart does (its failure result, ERROR_NOT_ENOUGH_MEMORY as the
// last error) and no exception leaves it; once memory is back it works.
#include "FailingAllocator.h"
#include "HeadlessWindow.h"
#include "TempDir.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/FindFile.h"
#include "platform/Gdi.h"
#include "platform/Host.h"
#include "platform/MMSystem.h"
#include "platform/Registry.h"
#include "platform/Sound.h"
#include "platform/User.h"
#include "platform/WaveOut.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// One call: its result as a number, and the number that means failure.
struct Call {
    const char* name;
    std::function<intptr_t()> run;
    // The value the call returns when it fails: a null handle or FALSE for every entry except
    // RegSetValueExA, where it is the error code itself.
    intptr_t failed;
};

// Turns a handle into the same integer form as the BOOL and code results, so one table can compare
// every call against its failure value.
intptr_t AsNumber(const void* handle) {
    return reinterpret_cast<intptr_t>(handle);
}

HBITMAP Section(HDC dc, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, with rows running from the top of the image.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// Does nothing; it only gives timeSetEvent a callback to hold.
void CALLBACK Tick(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}

class OutOfMemory : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last, after config and the handle fields.
    platform::Session session_{testsupport::HeadlessOptions(1000)};

    void SetUp() override {
        // Points the registry at this test's temporary folder before any call runs, so the
        // RegSetValueExA entry writes there.
        setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1); // the registry's file
        window = testsupport::OpenHeadlessWindow({.className = "Plain"});
        ASSERT_NE(window, nullptr);
        // Two memory DCs, each with a 40 by 30, 32-bit section selected into it, give the blits a
        // source and a destination without any window.
        dest = CreateCompatibleDC(nullptr);
        source = CreateCompatibleDC(nullptr);
        destBits = Section(dest, 40, 30);
        sourceBits = Section(source, 40, 30);
        SelectObject(dest, destBits);
        SelectObject(source, sourceBits);
    }
    void TearDown() override {
        // The DCs are deleted first, so the sections are no longer selected into any DC when they
        // are deleted.
        DeleteDC(dest);
        DeleteDC(source);
        DeleteObject(destBits);
        DeleteObject(sourceBits);
    }

    std::vector<Call> Calls() {
        // Static, so the pointers handed to CreatePalette and CreateFontIndirectA stay valid
        // whenever a lambda runs, including the second run after memory is back.
        static LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
        static LOGFONTA font{};
        return {
            {"BitBlt",
             [this] { return intptr_t{BitBlt(dest, 1, 1, 30, 20, source, 2, 2, SRCCOPY)}; }, 0},
            {"StretchBlt",
             [this] {
                 // A 13 by 7 source is stretched to the whole 40 by 30 destination, so the call
                 // scales rather than making a plain copy.
                 return intptr_t{StretchBlt(dest, 0, 0, 40, 30, source, 0, 0, 13, 7, SRCCOPY)};
             },
             0},
            {"CreateDIBSection", [this] { return AsNumber(Section(dest, 16, 16)); }, 0},
            {"CreateCompatibleBitmap",
             [this] { return AsNumber(CreateCompatibleBitmap(dest, 8, 8)); }, 0},
            {"CreateCompatibleDC", [] { return AsNumber(CreateCompatibleDC(nullptr)); }, 0},
            {"GetDC", [this] { return AsNumber(GetDC(window)); }, 0},
            {"CreatePalette", [] { return AsNumber(CreatePalette(&palette)); }, 0},
            {"CreateSolidBrush", [] { return AsNumber(CreateSolidBrush(RGB(1, 2, 3))); }, 0},
            {"CreateFontIndirectA", [] { return AsNumber(CreateFontIndirectA(&font)); }, 0},
            {"TextOutA", [this] { return intptr_t{TextOutA(dest, 0, 0, "Text", 4)}; }, 0},
            {"RegisterClassA",
             [] {
                 WNDCLASSA wc{};
                 wc.lpfnWndProc = DefWindowProcA;
                 // Differs from the Plain class that SetUp registers for the fixture's window.
                 wc.lpszClassName = "AnotherClassWithALongNameThatAllocates";
                 return intptr_t{RegisterClassA(&wc)};
             },
             0},
            {"CreateWindowExA",
             [] {
                 // Uses the Plain class that SetUp registered, so only the window's own creation
                 // meets the failing allocator.
                 return AsNumber(CreateWindowExA(0, "Plain", "x", WS_POPUP, 0, 0, 8, 8, nullptr,
                                                 nullptr, nullptr, nullptr));
             },
             0},
            {"PostMessageA", [this] { return intptr_t{PostMessageA(window, WM_USER, 1, 2)}; }, 0},
            {"SetTimer", [this] { return intptr_t(SetTimer(window, 5, 100, nullptr)); }, 0},
            {"timeSetEvent", [] { return intptr_t(timeSetEvent(10, 1, &Tick, 0, TIME_PERIODIC)); },
             0},
            {"RegSetValueExA",
             [] {
                 HKEY key = nullptr;
                 // Creating or opening the key can fail for memory too; that code is returned as
                 // it is, so it also matches this entry's ERROR_NOT_ENOUGH_MEMORY.
                 LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\OutOfMemoryTest", 0,
                                          nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
                 if (r != ERROR_SUCCESS) return intptr_t{r};
                 // sizeof counts the terminating NUL, which REG_SZ data carries.
                 const BYTE value[] = "a value long enough to need memory of its own";
                 r = RegSetValueExA(key, "Name", 0, REG_SZ, value, sizeof value);
                 RegCloseKey(key);
                 return intptr_t{r};
             },
             ERROR_NOT_ENOUGH_MEMORY},
        };
    }

    testsupport::TempDir config;
    HWND window = nullptr;
    HDC dest = nullptr, source = nullptr;
    HBITMAP destBits = nullptr, sourceBits = nullptr;
};

TEST_F(OutOfMemory, CallsFailAsWindowsDoesAndNoExceptionLeaves) {
    // The count of refused allocations before the loop; the check at the end proves that at least
    // one call really met the failing allocator.
    long before = testsupport::FailedAllocations();
    for (const Call& call : Calls()) {
        // Cleared so that a last error left by an earlier call cannot satisfy the check below.
        SetLastError(0);
        intptr_t result = 0;
        bool threw = false;
        {
            // Allocations are refused only while this guard lives; the braces end it before the
            // checks and the retry.
            testsupport::AllocationsFail fail;
            try {
                // catch (...) records any exception instead of letting it end the test, so every
                // call in the table is still tried.
                result = call.run();
            } catch (...) {
                threw = true;
            }
        }
        EXPECT_FALSE(threw) << call.name;
        // A call that still succeeded under the guard needs no error check; for the registry entry
        // the result already is the code, so GetLastError is not consulted.
        if (result == call.failed && call.failed != ERROR_NOT_ENOUGH_MEMORY) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << call.name;
        }
        // The second run, with memory back, must not return the failure value, which shows the
        // failed attempt left nothing broken.
        EXPECT_NE(call.run(), call.failed) << call.name << " after memory came back";
    }
    EXPECT_GT(testsupport::FailedAllocations(), before);
    timeKillEvent(0);
}

// Calls that held a device or a handle, or opened a folder, while they ran
// out: each gives its own failure result and lets go of what it held, so
// the same call works as soon as memory is back.
TEST_F(OutOfMemory, CallsThatHoldSomethingLetGoAndWorkAgain) {
    // One sound device gives waveOutOpen a device it can open under the test.
    platform::SetSoundDeviceCount(1);
    platform::SetSoundSink(platform::SoundSinkChoice::Recording);
    // A six-byte save, matching the 6 that FileSize expects; the find, open, exists, size and
    // rename calls reach it through drive c, mapped onto the config folder.
    std::ofstream(config.Path() / "save1.sav") << "a save";
    platform::MapDrive('c', config.Path().c_str());
    struct Exact {
        const char* name;
        std::function<intptr_t()> run;
        // Both outcomes are exact here: the failure must give this value and the retry must give
        // worked.
        intptr_t failed, worked;
    };
    const Exact calls[] = {
        {"waveOutOpen",
         [] {
             // Mono 8-bit PCM at 11025 Hz has one byte per sample, so the byte rate equals the
             // sample rate and the block align is 1.
             const WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
             HWAVEOUT out = nullptr;
             MMRESULT r = waveOutOpen(&out, WAVE_MAPPER, &pcm, 0, 0, CALLBACK_NULL);
             // The device is closed only when it was opened, so it is free again for the retry.
             if (r == MMSYSERR_NOERROR) waveOutClose(out);
             return intptr_t{r};
         },
         MMSYSERR_NOMEM, MMSYSERR_NOERROR},
        {"FindFirstFileA",
         [] {
             WIN32_FIND_DATAA data{};
             HANDLE h = FindFirstFileA("c:\\*.sav", &data);
             // The result is reduced to 0 or 1 and the search handle is closed, so the retry can
             // search again.
             if (h == INVALID_HANDLE_VALUE) return intptr_t{0};
             FindClose(h);
             return intptr_t{1};
         },
         0, 1},
        {"OpenFile",
         [] {
             FILE* f = platform::OpenFile("C:\\SAVE1.SAV", "rb");
             // platform::OpenFile reports its cause in errno, which the table expects to be ENOMEM
             // while allocations fail.
             if (!f) return intptr_t{errno};
             std::fclose(f);
             return intptr_t{0};
         },
         ENOMEM, 0},
        // The other calls that map a name fail the same way.
        {"FileExists", [] { return intptr_t{platform::FileExists("C:\\SAVE1.SAV")}; }, 0, 1},
        {"FileSize", [] { return intptr_t{platform::FileSize("C:\\SAVE1.SAV")}; }, -1, 6},
        {"RenameFile",
         [] {
             // Renaming the file onto itself maps both names but leaves the save in place for the
             // entries after it.
             const int r = platform::RenameFile("C:\\SAVE1.SAV", "C:\\SAVE1.SAV");
             return intptr_t{r == 0 ? 0 : errno};
         },
         ENOMEM, 0},
    };
    for (const Exact& call : calls) {
        SetLastError(0);
        intptr_t result = -1;
        {
            testsupport::AllocationsFail fail;
            EXPECT_NO_THROW(result = call.run()) << call.name;
        }
        EXPECT_EQ(result, call.failed) << call.name;
        // Unlike the first test, every entry here must also set ERROR_NOT_ENOUGH_MEMORY, the
        // errno-based file calls included.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << call.name;
        EXPECT_EQ(call.run(), call.worked) << call.name << " after memory came back";
    }
    // Removes the drive c mapping made at the start of this test.
    platform::UnmapAllDrives();
}

} // namespace
