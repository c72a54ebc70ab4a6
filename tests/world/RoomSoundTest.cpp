// Room sounds on the recording sound device: one per name, finished ones
// stopped on the room's tick, loops kept.

#include "CheckBytes.h"
#include "RoomFixture.h"
#include "SoundEngine.h"
#include "TActor.h"
#include "TFadeForm.h"
#include "TRoomSound.h"
#include "WavWriter.h"
#include "foundation/TEventMgr.h"
#include "media/sound/TSndDev.h"
#include "platform/Clock.h"
#include "ui/TWinApp.h"

#include <cmath>

namespace {

// Fixture with two mono 8-bit wave files at 22050 Hz: 2205 samples make the 0.1 s short one, 22050
// samples the 1 s long one.
class RoomSoundTest : public roomtest::RoomSoundFixture {
protected:
    void SetUp() override {
        RoomSoundFixture::SetUp();
        dir.Write("res/short.wav", tools::PcmWav(1, 22050, 8, std::vector<uint8_t>(2205, 200)));
        dir.Write("res/long.wav", tools::PcmWav(1, 22050, 8, std::vector<uint8_t>(22050, 90)));
    }
    // Two names share each file, so a rule of one sound per name is checked by names, not by
    // files.
    static constexpr const char* kWaves =
        "[Waves]\r\nstep=short.wav\r\ndrip=short.wav\r\nwind=long.wav\r\nmusA=long.wav\r\n";
};

// Playing the same name twice counts once, so drip, wind and step make three sounds, not four.
TEST_F(RoomSoundTest, OneSoundPerNameFinishedOnesStopAndLoopsStay) {
    WriteIndex(kWaves);
    MakeRoom();
    room->EnterRoom("a", nullptr);
    room->PlaySound("drip", false);
    room->PlaySound("drip", false);
    room->PlaySound("wind", true);
    room->PlaySound("step", false);
    ASSERT_EQ(room->PlayingSoundCount(), 3);
    // An unknown name stops nothing; stopping step moves it from the playing list to the stopped
    // one.
    room->StopSound("nothing");
    room->StopSound("step");
    EXPECT_EQ(room->PlayingSoundCount(), 2);
    EXPECT_EQ(room->StoppedSoundCount(), 1);
    // The short drip (0.1 s) ends; the looping wind plays on.
    for (int i = 0; i < 30; ++i) {
        // 30 passes of 100 ms make 3 s of virtual time, long enough for the 0.1 s drip to end and
        // for the 1 s wind to have looped. Each pass advances the clock, runs each playing sound's
        // own timer, then one room tick.
        platform::ClockAdvance(100);
        for (int32_t k = 0; k < room->PlayingSoundCount(); ++k)
            Tick(room->PlayingSoundAt(k)->Sound(), 100);
        Tick(room->TickTimer(), 101);
    }
    ASSERT_EQ(room->PlayingSoundCount(), 1);
    EXPECT_STREQ(room->PlayingSoundAt(0)->SoundName(), "wind");
    // The stopped list now holds step and the retired drip.
    EXPECT_EQ(room->StoppedSoundCount(), 2);
    // Entering a room deletes the two stopped sounds and stops the wind, which leaves it as the
    // only stopped one.
    room->EnterRoom("b", nullptr);
    EXPECT_EQ(room->PlayingSoundCount(), 0);
    EXPECT_EQ(room->StoppedSoundCount(), 1);
}

// With no output a sound never moves on: a one-shot one is over at the next
// tick instead of waiting to start late, a loop waits for the output.
TEST_F(RoomSoundTest, WithoutAnOutputOneShotSoundsEndAndLoopsWait) {
    WriteIndex(kWaves);
    MakeRoom();
    room->EnterRoom("a", nullptr);
    TSndDev& device = TSndDev::Global();
    ASSERT_TRUE(SoundCanBeHeard());
    room->PlaySound("drip", false);
    // The clock is not advanced, so the drip cannot have ended yet and still counts as playing.
    Tick(room->TickTimer(), 101);
    EXPECT_EQ(room->PlayingSoundCount(), 1) << "heard: the drip plays on";
    room->StopSound("drip");

    // The device is disabled, detached and attached again with no platform device, then enabled,
    // so no sound can be heard afterwards.
    device.SetEnabled(false);
    device.Detach();
    platform::SetSoundDeviceCount(0);
    device.Attach(nullptr);
    device.SetEnabled(true);
    ASSERT_FALSE(SoundCanBeHeard());
    room->PlaySound("step", false);
    room->PlaySound("wind", true);
    // With no output, the one-shot step is over at this tick while the looping wind stays.
    Tick(room->TickTimer(), 101);
    ASSERT_EQ(room->PlayingSoundCount(), 1);
    EXPECT_STREQ(room->PlayingSoundAt(0)->SoundName(), "wind");
    // The platform device count is a global setting; it is put back to one here.
    platform::SetSoundDeviceCount(1);
}

} // namespace

// The sky, the room's sounds and the fade checked against their rules: the
// sky's wrap and scroll, sounds by name with finished ones retired on the
// room's tick, music by name, and the fade's levels and input lock on virtual
// time.
namespace {

using roomtest::RoomTest;
using Lines = std::vector<std::string>;

// --- Sky ---------------------------------------------------------------------------

class SkyCheck : public RoomTest {
protected:
    // The picture is written before MakeRoom, so the room loads it as the sky's picture 0.
    void SetUp() override {
        RoomTest::SetUp();
        // Group 0: columns numbered by their x; group 1 absent.
        check::Grid g{800, 350, std::vector<int32_t>(800 * 350)};
        // Each pixel holds x + 1, so a drawn value names its source column: x = 0 gives 1 and x =
        // 799 gives 800. The +1 keeps every value apart from the 0 of a fresh, black sky.
        for (int32_t y = 0; y < 350; ++y)
            for (int32_t x = 0; x < 800; ++x)
                g.px[size_t(y) * 800 + x] = x + 1;
        check::ContainerBytes file;
        file.Add(0, 0x00010001, check::SpriteRecord(g));
        dir.Write("res/int/all/pictures/Global/LocItem.rla", file.Finish());
        MakeRoom();
    }
    // The sky drawn alone into a surface of its size.
    void Draw(Surface16& out) {
        // 0xFFFF lies outside 1..800, so any pixel the sky leaves undrawn fails the column checks.
        out.Fill(0xFFFF);
        SpriteCanvas16& canvas = room->GetSpriteCanvas();
        canvas.SetTarget(&out, {0, 0, 800, 350});
        room->GetSky().DrawLayer(room->GetCamera(), canvas, 0, 0);
        // The target is cleared again so the canvas keeps no pointer to the caller's surface.
        canvas.SetTarget(nullptr, {0, 0, 0, 0});
    }
};

// A fresh sky is sampled on every third row and every seventh column.
TEST_F(SkyCheck, ASkyStartsBlackAndTakesOnlyExistingPictures) {
    TSkyLayer fresh;
    for (int32_t y = 0; y < 350; y += 3)
        for (int32_t x = 0; x < 800; x += 7)
            ASSERT_EQ(fresh.GetSurface().Pixel(x, y), 0);
    EXPECT_EQ(fresh.GetType(), 4);
    EXPECT_FALSE(fresh.HitTest(0, 0));
    TSkyLayer& sky = room->GetSky();
    EXPECT_EQ(sky.GetSurface().Pixel(5, 5), 6); // picture 0 set by the room
    // Group 1 is absent, so asking for it leaves picture 0 in place (5 + 1 = 6).
    sky.SetImage(1);
    EXPECT_EQ(sky.GetSurface().Pixel(5, 5), 6);
    EXPECT_EQ(room->ElementCount(), 0);
}

// The default top speed is 0.3, so the limit is 800 / 0.3 ≈ 2666.67. The phase counts up to 2666,
// and the 2667th tick reaches the limit and wraps to 0.
TEST_F(SkyCheck, PhaseWrapsAfter2667TicksAndStandsAtSpeedZero) {
    TSkyLayer& sky = room->GetSky();
    EXPECT_FLOAT_EQ(sky.GetWrapLimit(), 800.0f / 0.3f);
    for (int i = 0; i < 2666; ++i)
        sky.Tick();
    EXPECT_EQ(sky.GetPhase(), 2666.0f);
    sky.Tick();
    EXPECT_EQ(sky.GetPhase(), 0.0f);
    sky.Tick();
    EXPECT_EQ(sky.GetPhase(), 1.0f);
    // Setting a speed resets the phase to 0. At speed 0 the limit 800 / 0 is infinite, so the
    // phase grows past 2667 without wrapping.
    sky.SetSpeed(0.0f, 1.0f);
    EXPECT_EQ(sky.GetPhase(), 0.0f);
    EXPECT_TRUE(std::isinf(sky.GetWrapLimit()));
    for (int i = 0; i < 3000; ++i)
        sky.Tick();
    EXPECT_EQ(sky.GetPhase(), 3000.0f);
    Surface16 still(800, 350);
    Draw(still);
    // At speed 0 the picture is drawn unshifted: column 0 shows 1 and column 799 shows 800.
    EXPECT_EQ(still.Pixel(0, 0), 1);
    EXPECT_EQ(still.Pixel(799, 349), 800);
    // The room's skipped ticks do not move it.
    sky.SetSpeed(1.0f, 1.0f);
    // A tick while the menu is open is skipped and leaves the phase at 0.
    game.menuOpen = true;
    room->OnTick(nullptr, nullptr);
    game.menuOpen = false;
    EXPECT_EQ(sky.GetPhase(), 0.0f);
    room->OnTick(nullptr, nullptr);
    EXPECT_EQ(sky.GetPhase(), 1.0f);
}

TEST_F(SkyCheck, ThePictureMovesRightByTopSpeedTimesPhaseWithoutASeam) {
    TSkyLayer& sky = room->GetSky();
    struct Case {
        float top, bottom;
        int32_t ticks, offset;
    };
    // Each SetSpeed starts the phase at 0, and the offset is top speed times phase. For example,
    // 2.5 × 3 = 7.5 draws at 7. With 9.0 the limit is 800 / 9 ≈ 88.9: tick 89 wraps to 0, 11 more
    // ticks follow, and 9 × 11 = 99. The bottom speed does not change the offset (0.3 with 5.0
    // still gives 3).
    const Case cases[] = {{0.3f, 0.3f, 10, 3},
                          {0.3f, 5.0f, 10, 3},
                          {2.5f, 0.0f, 3, 7},
                          {7.0f, 7.0f, 100, 700},
                          {9.0f, 1.0f, 100, 99}};
    for (const Case& c : cases) {
        sky.SetSpeed(c.top, c.bottom);
        for (int32_t i = 0; i < c.ticks; ++i)
            sky.Tick();
        Surface16 s(800, 350);
        Draw(s);
        int32_t wrong = 0;
        for (int32_t y = 0; y < 350; y += 49)
            for (int32_t x = 0; x < 800; ++x)
                wrong += s.Pixel(x, y) != ((x - c.offset + 800) % 800) + 1;
        EXPECT_EQ(wrong, 0) << c.top << " " << c.ticks;
    }
}

// --- Sounds and music ---------------------------------------------------------------

class SoundCheck : public roomtest::RoomSoundFixture {
protected:
    void SetUp() override {
        RoomSoundFixture::SetUp();
        // 1103 samples at 22050 Hz make about 0.05 s, and 44100 samples make 2 s.
        dir.Write("res/tick.wav", tools::PcmWav(1, 22050, 8, std::vector<uint8_t>(1103, 180)));
        dir.Write("res/hum.wav", tools::PcmWav(1, 22050, 8, std::vector<uint8_t>(44100, 70)));
        WriteIndex("[Waves]\r\nclick=tick.wav\r\nknock=tick.wav\r\nrain=hum.wav\r\n"
                   "tuneA=hum.wav\r\ntuneB=hum.wav\r\n");
        MakeRoom();
        room->EnterRoom("r", nullptr);
    }
    // `ms` of virtual time with the sounds' own timers and one room tick.
    void Run(int32_t ms) {
        // Passes are 100 ms each, so Run(500) makes five passes; a count that is not a multiple of
        // 100 is rounded up.
        for (int32_t t = 0; t < ms; t += 100) {
            platform::ClockAdvance(100);
            for (int32_t k = 0; k < room->PlayingSoundCount(); ++k)
                Tick(room->PlayingSoundAt(k)->Sound(), 100);
            Tick(room->TickTimer(), 101);
        }
    }
    // Names are listed in the room's playing order, which is the order the sounds were first
    // played.
    std::vector<std::string> Playing() {
        std::vector<std::string> out;
        for (int32_t k = 0; k < room->PlayingSoundCount(); ++k)
            out.push_back(room->PlayingSoundAt(k)->SoundName());
        return out;
    }
};

TEST_F(SoundCheck, OneSoundPerNameStoppedByNameAndRetiredWhenDone) {
    room->PlaySound("click", false);
    // A second click, even one asked to loop, is ignored: the click later retires as the one-shot
    // it was.
    room->PlaySound("click", true);
    room->PlaySound("rain", true);
    room->PlaySound("knock", false);
    EXPECT_EQ(Playing(), (Lines{"click", "rain", "knock"}));
    EXPECT_EQ(room->ElementCount(), 0); // sounds are not drawn elements
    EXPECT_EQ(room->PlayingSoundAt(0)->GetType(), 3);
    EXPECT_FALSE(room->PlayingSoundAt(0)->HitTest(0, 0));
    // New sounds start at volume 80.
    EXPECT_EQ(room->PlayingSoundAt(0)->Sound().Audio().GetVolume(), 80u);

    // The room's sound volume is applied to every sound that is playing.
    room->SetSoundVolume(0);
    for (int32_t k = 0; k < room->PlayingSoundCount(); ++k)
        EXPECT_EQ(room->PlayingSoundAt(k)->Sound().Audio().GetVolume(), 0u);
    room->SetSoundVolume(80);

    room->StopSound("thunder");
    EXPECT_EQ(room->PlayingSoundCount(), 3);
    room->StopSound("knock");
    EXPECT_EQ(Playing(), (Lines{"click", "rain"}));
    EXPECT_EQ(room->StoppedSoundCount(), 1);

    // Skipped ticks retire nothing; the next running one retires the short
    // click (0.05 s) and keeps the looping rain.
    game.menuOpen = true;
    // With the menu open, 500 ms pass without retiring anything.
    Run(500);
    game.menuOpen = false;
    EXPECT_EQ(room->PlayingSoundCount(), 2);
    // The 0.05 s click retires here, while the looping 2 s rain survives this run and the next 3
    // s.
    Run(1500);
    EXPECT_EQ(Playing(), (Lines{"rain"}));
    EXPECT_EQ(room->StoppedSoundCount(), 2);
    Run(3000);
    EXPECT_EQ(Playing(), (Lines{"rain"}));
    // A name that ended plays again.
    room->PlaySound("click", false);
    EXPECT_EQ(Playing(), (Lines{"rain", "click"}));

    // Entering deletes the stopped ones and stops every playing one.
    room->EnterRoom("s", nullptr);
    EXPECT_EQ(room->PlayingSoundCount(), 0);
    EXPECT_EQ(room->StoppedSoundCount(), 2);
}

TEST_F(SoundCheck, MusicPlaysOnUnderItsNameAndChangesWithIt) {
    room->EnterRoom("a", "tuneA");
    EXPECT_STREQ(room->MusicWave().GetName(), "tuneA");
    EXPECT_TRUE(room->Music().IsPlaying());
    // Music starts at volume 90, not the 80 of sounds.
    EXPECT_EQ(room->Music().Audio().GetVolume(), 90u);
    Run(300);
    // The same music name keeps its track playing.
    room->EnterRoom("b", "tuneA");
    EXPECT_TRUE(room->Music().IsPlaying());
    room->EnterRoom("c", "tuneB");
    EXPECT_STREQ(room->MusicWave().GetName(), "tuneB");
    EXPECT_TRUE(room->Music().IsPlaying());
    // An empty name leaves the room with no music name.
    room->EnterRoom("d", "");
    EXPECT_STREQ(room->MusicWave().GetName(), "");
}

// --- Fade --------------------------------------------------------------------------

struct LevelProbe : TObject {
    // Records the display's adjust level each time the fader fires this handler.
    int Record(TObject*, TEvent*) {
        levels.push_back(TDispDev::Global().GetAdjustLevel());
        return 0;
    }
    std::vector<int32_t> levels;
};

using FadeCheck = roomtest::RoomFadeFixture;

TEST_F(FadeCheck, AFullFadeStepsEveryLevelBetweenItsEndsInAboutThreeQuartersOfASecond) {
    struct Case {
        int32_t from, to;
    };
    // Each case is one fade: down, up, and a short span that starts above 256.
    for (const Case& c : {Case{256, 0}, Case{0, 256}, Case{300, 290}}) {
        TFadeForm form;
        form.SetUp();
        LevelProbe probe;
        form.Fader().Add<LevelProbe, &LevelProbe::Record>(evNone, &probe);
        const uint32_t start = platform::ClockNow();
        EXPECT_EQ(form.Run(c.from, c.to, 350.0f), 1);
        const uint32_t took = platform::ClockNow() - start;
        form.Close();
        std::vector<int32_t> expected;
        const int32_t step = c.from > c.to ? -1 : 1;
        // The expected levels lie strictly between the two ends: for 300 to 290 they are 299 down
        // to 291, nine values.
        for (int32_t v = c.from + step; v != c.to; v += step)
            expected.push_back(v);
        EXPECT_EQ(probe.levels, expected) << c.from << " to " << c.to;
        // The display ends one step short of the target: 1 after a fade to 0, and 255 after a fade
        // to 256.
        EXPECT_EQ(display.GetAdjustLevel(), c.to - step);
        if (c.from == 256) {
            // 256 levels at 350 a second; the clock is the modal loop's.
            EXPECT_GE(took, 650u);
            EXPECT_LE(took, 800u);
        }
    }
}

TEST_F(FadeCheck, FadeOutStopsAnimationsAndLocksEverythingUntilTheFadeIn) {
    MakeRoom();
    room->EnterRoom("hall", nullptr);
    auto* actor = static_cast<TActor*>(room->CreateElement(TRoomElement::tyActor, "a", 0));
    actor->AnimTimer().SetFlags(TComp::kEnabled, true);
    TRoomElement* zone = room->CreateElement(TRoomElement::tyZone, "z", 0);
    zone->scriptRef = 4;
    // Fading out locks input, leaves the level at 1 and disables the actor's animation timer.
    room->FadeRoom(0);
    EXPECT_EQ(InputLocked(), 1);
    EXPECT_EQ(display.GetAdjustLevel(), 1);
    EXPECT_FALSE(actor->AnimTimer().Flags() & TComp::kEnabled);
    game.log.clear();
    Release(*zone, evLeftUp);
    Release(*room, evRightUp);
    room->OnSecond(nullptr, nullptr);
    const uint32_t ticks = room->Ticks();
    // While faded out the room's tick does not count, and clicks and the seconds clock send
    // nothing to the game.
    room->OnTick(nullptr, nullptr);
    EXPECT_EQ(room->Ticks(), ticks);
    EXPECT_TRUE(game.log.empty());
    // Fading back in unlocks input at full level 256, so the zone's click reaches its script 4
    // again.
    room->FadeRoom(1);
    EXPECT_EQ(InputLocked(), 0);
    EXPECT_EQ(display.GetAdjustLevel(), 256);
    Release(*zone, evLeftUp);
    EXPECT_EQ(game.log, (Lines{"DoAction 4 -1"}));
}

} // namespace
