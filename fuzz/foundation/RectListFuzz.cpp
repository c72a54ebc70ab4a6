// Steps on the rectangle list decoded from bytes, each run on the indexed
// list and on the plain walk kept as the reference: after every step both
// must hold the same items in the same order, with the iteration at the same
// place. Each step is a kind byte (the step, the tag and how the corners are
// read) followed by four corner bytes and an index byte.
#include "RectListReference.h"
#include "ui/TEngine.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

// The corners' forms: a lattice where edges meet, single pixels, a corner and
// a size, and the extremes of the range.
int32_t Corner(uint8_t form, uint8_t byte) {
    static const int32_t kExtremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, INT_MAX - 1, INT_MAX, 255};
    switch (form) {
        case 0: return int32_t(byte) * 8 - 256;
        case 1: return int32_t(byte) - 16;
        case 2: return int32_t(byte) * 3;
        default: return kExtremes[byte % 8];
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEngine engine; // every input starts from a fresh engine
    testsupport::RectListPair pair;
    constexpr size_t kStep = 6;
    for (size_t at = 0; at + kStep <= size; at += kStep) {
        const uint8_t* s = data + at;
        const auto kind = testsupport::RectStep(s[0] % uint8_t(testsupport::RectStep::kCount));
        const uint32_t tag = (s[0] >> 4) & 3;
        const uint8_t form = s[0] >> 6;
        TRectArea r{Corner(form, s[1]), Corner(form, s[2]), Corner(form, s[3]), Corner(form, s[4])};
        if (form == 2) { // a corner and a size
            r.right = r.left + s[3] % 64;
            r.bottom = r.top + s[4] % 64;
        }
        pair.Apply(kind, r, tag, s[5]);
        const std::string difference = pair.Difference();
        if (!difference.empty()) {
            std::fprintf(stderr, "step %zu: %s\n", at / kStep, difference.c_str());
            std::abort();
        }
    }
    return 0;
}
