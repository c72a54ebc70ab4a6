// What one session leaves behind is not seen by the next: each module's state
// lives in the session and goes when it ends.
#include "platform/File.h"
#include "platform/FindFile.h"
#include "platform/Kernel.h"
#include "platform/Module.h"
#include "platform/Session.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

int Answer() {
    return 42;
}
const platform::ModuleExport kExports[] = {{"Answer", platform::ExportOf(&Answer)}};

struct Case {
    const char* name;
    // Changes the running session's state; returns what the check needs.
    std::function<void*(const std::string& folder)> leave;
    // Whether the running session sees what `leave` left.
    std::function<bool(void* left)> sees;
};

TEST(SessionState, TheNextSessionStartsClean) {
    testsupport::TempDir dir;
    dir.Write("a.txt", "a");
    dir.Write("b.txt", "b");
    const Case cases[] = {
        {"drive",
         [](const std::string& folder) {
             platform::MapDrive('Q', folder.c_str());
             return nullptr;
         },
         [](void*) { return !platform::DriveFolder('Q').empty(); }},
        {"program path",
         [](const std::string&) {
             platform::SetProgramPathForTests("/left/program.exe");
             return nullptr;
         },
         [](void*) {
             char path[256] = {};
             GetModuleFileNameA(nullptr, path, sizeof path);
             return std::string(path) == "/left/program.exe";
         }},
        {"memory block", [](const std::string&) -> void* { return GlobalAlloc(GMEM_MOVEABLE, 24); },
         [](void* block) { return GlobalSize(block) != 0; }},
        {"folder search",
         [](const std::string& folder) -> void* {
             platform::MapDrive('Q', folder.c_str());
             WIN32_FIND_DATAA found;
             return FindFirstFileA("Q:\\*.txt", &found);
         },
         [](void* search) {
             WIN32_FIND_DATAA found;
             return FindNextFileA(search, &found) != FALSE;
         }},
        {"module",
         [](const std::string&) {
             platform::RegisterModule("left.dll", kExports, std::size(kExports));
             return nullptr;
         },
         [](void*) { return LoadLibraryA("left.dll") != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* left = nullptr;
        {
            platform::Session first;
            left = c.leave(dir.Path().string());
            ASSERT_TRUE(c.sees(left));
        }
        platform::Session second;
        EXPECT_FALSE(c.sees(left));
    }
}

} // namespace
