// The main of the graphics library's test programs: a fresh platform session
// around every test, and the library back at its start as each test ends.
// The library's state is process-wide (its C interface names no handle, and
// an inner engine's session can end while an outer display still draws), so
// no session resets it: this main does, before the session goes, since the
// library shuts its drivers down on the session's adapter and windows. With
// it go the fatal box hook and the VBE services a test installed.
#include "FreshState.h"

#include "gdl/driver.h"
#include "platform/Session.h"

namespace {

struct FreshLibrary : testsupport::FreshStateHolder {
    ~FreshLibrary() override { GDL_resetLibrary(); }
    platform::Session session;
};

} // namespace

int main(int argc, char** argv) {
    return testsupport::RunTestsWithFreshState(argc, argv, [] {
        return std::unique_ptr<testsupport::FreshStateHolder>(new FreshLibrary);
    });
}
