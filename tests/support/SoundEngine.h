// Engine sound tests on the recording sink, in an engine of the test's own
// (virtual time from 1000 ms unless the fixture asks for real time): the
// device's settings, the error handler and the sound device go with it.
#pragma once

#include "foundation/TError.h"
#include "platform/Clock.h"
#include "platform/Module.h"
#include "platform/Session.h"
#include "platform/Sound.h"
#include "ui/TEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

class SoundEngineTest : public ::testing::Test {
protected:
    explicit SoundEngineTest(std::optional<uint32_t> virtualClockFrom = 1000)
        : engine_(platform::SessionOptions{.host = std::nullopt,
                                           .virtualClockFrom = virtualClockFrom}) {}

    void SetUp() override {
        platform::SetSoundDeviceCount(1);
        platform::SetSoundSink(platform::SoundSinkChoice::Recording);
        platform::SetSoundRecording(true);
    }

    // The recorded 16-bit values.
    static std::vector<int16_t> Recorded16() {
        const platform::SoundRecording r = platform::GetSoundRecording();
        std::vector<int16_t> v(r.bytes.size() / 2);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<int16_t>(r.bytes[2 * i] | r.bytes[2 * i + 1] << 8);
        return v;
    }

private:
    TEngine engine_;
};
