// What the recording sink has played, as the set of sample values heard
// from a point of the recording on (silence left out): a test that plays
// waves of one constant value each tells by it which of them sounded, and
// two sounding at once show as a value that neither has alone.
#pragma once

#include "platform/Sound.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace testsupport {

// The bytes recorded so far: the point to read from later.
inline size_t RecordedBytes() {
    size_t total = 0;
    platform::GetSoundRecordingSince(SIZE_MAX, &total);
    return total;
}

// The 16-bit values played from byte `from` of the recording on.
inline std::set<int16_t> ValuesPlayedSince(size_t from) {
    size_t total = 0;
    const std::vector<uint8_t> bytes = platform::GetSoundRecordingSince(from, &total);
    std::set<int16_t> values;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        if (const auto v = int16_t(bytes[i] | bytes[i + 1] << 8)) values.insert(v);
    return values;
}

} // namespace testsupport
