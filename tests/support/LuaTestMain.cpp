// The main of the interpreter's test programs: every test ends as it started,
// with no current state and the plain file opener. The current
// state and the file-open hook are process-wide by the C interface, which
// names no state; a state a test leaves current is closed here.
#include "FreshState.h"

#include "lua.h"
#include "luahost.h"

namespace {

struct FreshInterpreter : testsupport::FreshStateHolder {
    ~FreshInterpreter() override {
        lua_close();
        lua_setfileopenhook(nullptr);
    }
};

} // namespace

int main(int argc, char** argv) {
    return testsupport::RunTestsWithFreshState(argc, argv, [] {
        return std::unique_ptr<testsupport::FreshStateHolder>(new FreshInterpreter);
    });
}
