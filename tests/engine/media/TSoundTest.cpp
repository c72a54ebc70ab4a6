// A sound component looping a section of an 11025 Hz wave on virtual time,
// against a model of what the mixer must play.
#include "SoundEngine.h"
#include "TempDir.h"
#include "WavWriter.h"
#include "foundation/TFileCtl.h"
#include "media/sound/TSndDev.h"
#include "media/sound/TSound.h"
#include "media/sound/TWave.h"

#include <algorithm>

namespace {

class SoundTest : public SoundEngineTest {
protected:
    void SetUp() override {
        SoundEngineTest::SetUp();
        TSndDev::Global().SetOutputFlags(1);
        TSndDev::Global().Attach(nullptr);
        TSndDev::Global().SetEnabled(true);
    }
    void TearDown() override {
        TSndDev::Global().Detach();
        SoundEngineTest::TearDown();
    }
    // Ticks the component every 100 ms for `ms` milliseconds.
    static void Run(TSound& sound, int ms) {
        TEvent tick;
        tick.SetType(evTick);
        tick.data[0] = 100;
        for (int t = 0; t < ms; t += 100) {
            platform::ClockAdvance(100);
            sound.HandleEvent(nullptr, &tick);
        }
    }
};

TEST_F(SoundTest, LoopingSectionOfAn11kWaveMatchesTheModel) {
    std::vector<int16_t> samples(3000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(1000 + (i * 37) % 20000 + (i % 3) * 11000);
    testsupport::TempDir dir;
    TWave wave;
    wave.SetPath(dir.Write("w.wav", tools::PcmWav16(1, 11025, samples)).c_str());
    TSound sound;
    sound.Attach(nullptr);
    sound.SetWave(&wave);
    sound.SetSection(100, 1100, 0);
    sound.SetLoop(true);
    sound.Play(0);
    ASSERT_TRUE(sound.IsPlaying());
    Run(sound, 3000);
    sound.Detach();

    const std::vector<int16_t> rec = Recorded16();
    auto first = std::find_if(rec.begin(), rec.end(), [](int16_t v) { return v != 0; });
    ASSERT_NE(first, rec.end());
    const size_t at = size_t(first - rec.begin());
    ASSERT_GT(rec.size(), at + 40000);
    // Each source sample twice (11025 to 22050 Hz), on both channels, halved
    // by the mixer, clamped by the output.
    for (size_t k = 0; k < 20000; ++k) {
        const int16_t model = int16_t(samples[100 + (k / 2) % 1000] >> 1);
        ASSERT_EQ(rec[at + 2 * k], model) << k;
        ASSERT_EQ(rec[at + 2 * k + 1], model) << k;
    }
}

TEST_F(SoundTest, OneShotStopsAndFreesOnTheNextTick) {
    testsupport::TempDir dir;
    TWave wave;
    wave.SetPath(
        dir.Write("s.wav", tools::PcmWav(1, 22050, 8, std::vector<uint8_t>(2205, 200))).c_str());
    TSound sound;
    sound.Attach(nullptr);
    sound.SetWave(&wave);
    sound.Play(0);
    EXPECT_TRUE(sound.IsStarted());
    Run(sound, 2000);
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_FALSE(sound.IsStarted());
    sound.Detach();
}

// A new resource index (the other language's) while a named wave loops:
// the voice plays on from the file it opened, long after its buffer (twelve
// seconds of an 11025 Hz wave) would have run dry, and the next start takes
// the file that the new index names.
TEST_F(SoundTest, ALoopPlaysOnThroughANewIndexAndTheNextStartTakesItsFile) {
    testsupport::TempDir dir;
    dir.Write("a.wav", tools::PcmWav16(1, 11025, std::vector<int16_t>(3000, 4000)));
    dir.Write("b.wav", tools::PcmWav16(1, 11025, std::vector<int16_t>(3000, -4000)));
    const auto index = [&](const char* name, const char* file) {
        return dir.Write(name,
                         std::string("[Main]\r\nPath=.\r\n[Waves]\r\nmusic=") + file + "\r\n");
    };
    TFileCtl::SetRootPath(dir.Path().string().c_str());
    TFileCtl::SetProfile(index("one.ini", "a.wav").c_str());
    TWave wave("music");
    TSound sound;
    sound.Attach(nullptr);
    sound.SetWave(&wave);
    sound.SetLoop(true);
    sound.Play(0);
    Run(sound, 1000);
    TFileCtl::SetProfile(index("two.ini", "b.wav").c_str());
    size_t heard = 0;
    platform::GetSoundRecordingSince(SIZE_MAX, &heard);
    Run(sound, 20000);
    EXPECT_TRUE(sound.IsPlaying());
    // The last second before the restart, then the first after it: each
    // source sample halved by the mixer.
    const auto lastSecond = [](size_t from) {
        const std::vector<int16_t> all = Recorded16();
        return std::vector<int16_t>(all.begin() + std::max(from, all.size() - 44100), all.end());
    };
    const std::vector<int16_t> before = lastSecond(heard / 2);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](int16_t v) { return v == 2000; }));

    sound.Play(0);
    platform::GetSoundRecordingSince(SIZE_MAX, &heard);
    Run(sound, 2000);
    const std::vector<int16_t> after = lastSecond(heard / 2);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t v) { return v == -2000; }));
    sound.Detach();
    TFileCtl::SetProfile("");
}

} // namespace
