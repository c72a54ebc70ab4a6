// A sound component looping a section of an 11025 Hz wave on virtual time,
// against a model of what the mixer must play.
#include "PlayedValues.h"
#include "SoundEngine.h"
#include "TempDir.h"
#include "WavWriter.h"
#include "foundation/TFileCtl.h"
#include "media/sound/TSndDev.h"
#include "media/sound/TSound.h"
#include "media/sound/TWave.h"

#include <algorithm>
#include <functional>
#include <set>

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

// The sample values heard (each source sample halved by the mixer) while
// `run` plays on for `ms` milliseconds.
std::set<int16_t> HeardWhile(const std::function<void(int)>& run, int ms) {
    const size_t from = testsupport::RecordedBytes();
    run(ms);
    return testsupport::ValuesPlayedSince(from);
}

// A named wave finds its file anew through the index in force whenever
// nothing holds the file it has: never opened, only asked for its length,
// let go by its last load, ended and closed, or renamed while it played.
// While a voice streams it or a load holds it, it keeps the file it has.
TEST_F(SoundTest, AWaveTakesTheIndexInForceOnceNothingHoldsItsFile) {
    testsupport::TempDir dir;
    dir.Write("a.wav", tools::PcmWav16(1, 11025, std::vector<int16_t>(3000, 4000)));
    dir.Write("b.wav", tools::PcmWav16(1, 11025, std::vector<int16_t>(5000, -4000)));
    TFileCtl::SetRootPath(dir.Path().string().c_str());
    const std::string one = dir.Write("one.ini", "[Main]\r\nPath=.\r\n[Waves]\r\n"
                                                 "music=a.wav\r\nother=b.wav\r\n");
    const std::string two = dir.Write("two.ini", "[Main]\r\nPath=.\r\n[Waves]\r\n"
                                                 "music=b.wav\r\nother=a.wav\r\n");
    const std::set<int16_t> a{2000}, b{-2000};
    enum class Before { Nothing, Length, Load, Ended, Renamed };
    const struct {
        const char* what;
        Before before;
        bool loop;
    } cases[] = {
        {"never opened", Before::Nothing, false},
        {"asked for its length", Before::Length, false},
        {"loaded, then let go", Before::Load, false},
        {"played to its end", Before::Ended, false},
        {"renamed while it loops", Before::Renamed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFileCtl::SetProfile(one.c_str());
        TWave wave("music");
        TSound sound;
        sound.Attach(nullptr);
        sound.SetWave(&wave);
        sound.SetLoop(c.loop);
        const auto run = [&](int ms) { Run(sound, ms); };
        switch (c.before) {
            case Before::Nothing: break;
            case Before::Length: EXPECT_EQ(wave.GetLength(), 3000); break;
            case Before::Load: wave.Load(); break;
            case Before::Ended:
                sound.Play(0);
                EXPECT_EQ(HeardWhile(run, 1000), a);
                EXPECT_FALSE(sound.IsStarted());
                break;
            case Before::Renamed: sound.Play(0); break;
        }
        if (c.before == Before::Renamed) {
            wave.SetName("other"); // b.wav in the first index
            // Long after the voice's buffer (twelve seconds) would have run dry.
            run(15000);
            EXPECT_EQ(HeardWhile(run, 1000), a) << "the voice plays on";
        } else {
            TFileCtl::SetProfile(two.c_str());
        }
        if (c.before == Before::Load) {
            sound.Play(0);
            EXPECT_EQ(HeardWhile(run, 1000), a) << "a load holds the file";
            wave.Release();
        }
        sound.SetLoop(true);
        sound.Play(0);
        run(1500); // what the mixer had taken of a voice still playing
        EXPECT_EQ(HeardWhile(run, 500), b);
        EXPECT_EQ(wave.GetLength(), 5000);
        sound.Detach();
        run(1500); // the mixer's lead played out before the next case
    }
    TFileCtl::SetProfile("");
}

} // namespace
