// Actors: direction fallbacks and facings, visibility and filtering by depth,
// running, the script animation's end action, footsteps and talking.

#include "CheckBytes.h"
#include "RlaMemoryStream.h"
#include "RoomFixture.h"
#include "TActor.h"

#include <cstddef>
#include <limits>

namespace {

using roomtest::RoomTest;
using roomtest::Solid;

// Only the listed entries get `group`, a 100 ms interval and a 100 ms pause; the rest keep the
// record's defaults. The 100 ms interval matches the 101 ms ticks of `Steps`, so each tick
// advances the animation once.
ActorAnimRecord RecordWith(std::initializer_list<int32_t> entries, int32_t group = 0) {
    ActorAnimRecord r;
    for (int32_t k : entries) {
        r.entries[k].group = group;
        r.entries[k].interval = 100;
        r.entries[k].pauseMin = r.entries[k].pauseMax = 100;
    }
    return r;
}

// The path is allocated on the heap and passed straight to `WalkTo`; the tests keep no pointer to
// it and never delete it.
WalkPath* PathOf(const Point3D& from, const Point3D& to) {
    auto* path = new WalkPath;
    path->AddPoint(from);
    path->AddPoint(to);
    return path;
}

// An actor named "a" with number 2 in the fixture's room. Its pictures are built in memory: group
// 0 has four red-ish frames and group 1 has two blue-ish frames, each 20 x 30 with its anchor at
// (-10, -30).
class ActorTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        MakeRoom();
        // `CreateElement` returns the base element, so the result is cast. The tests rely on
        // `tyActor` producing a `TActor`.
        actor = static_cast<TActor*>(room->CreateElement(TRoomElement::tyActor, "a", 0));
        // The talk tests compare this number with `game.speaker`: speaker 2 is this actor and
        // speaker 5 is someone else.
        actor->number = 2;
        // Group 0: four frames; group 1: two frames.
        tools::RlaWriter writer;
        for (int i = 0; i < 4; ++i)
            writer.AddSprite(0, Solid(20, 30, 200, 40, 40), -10, -30);
        for (int i = 0; i < 2; ++i)
            writer.AddSprite(1, Solid(20, 30, 40, 40, 200), -10, -30);
        // The stream and the opened file are both handed to `SetPictures`; the fixture deletes
        // neither.
        auto* stream = new RlaMemoryStream(writer.Finish());
        auto* pictures = new TRlaFile;
        ASSERT_TRUE(pictures->Open(stream));
        actor->SetPictures(pictures, stream);
    }
    // Ticks of the animation timer that each fire it once.
    void Steps(int32_t n) {
        // Each tick is 101 ms, one more than the 100 ms interval set by `RecordWith`, so the timer
        // fires exactly once per tick.
        for (int32_t i = 0; i < n; ++i)
            Tick(actor->AnimTimer(), 101);
    }
    // The entry index of the running animation in `record`'s storage.
    int32_t PlayingEntry() const {
        // The fallback test gives entry k the group 100 + k, so the current group tells which
        // entry was chosen. The result is -1 when nothing plays or the group is outside 100..105.
        for (int32_t k = 0; k < 6; ++k)
            if (actor->CurrentEntry() && actor->CurrentEntry()->group == 100 + k) return k;
        return -1;
    }

    TActor* actor = nullptr;
};

TEST_F(ActorTest, DirectionsFallBackInTheTableOrder) {
    // For each sector and start position p, only the row's entries from p onward get a group. The
    // first entry the actor finds must therefore be `kFallback[sector][p]`. For example, with
    // sector 4 and p 2, entries 4 and 5 stay empty, entry 3 gets group 103, and 3 is expected.
    for (int32_t sector = 0; sector < 6; ++sector)
        for (int32_t p = 0; p < 6; ++p) {
            // Only the entries from position p of the row have an animation.
            ActorAnimRecord r;
            for (int32_t q = p; q < 6; ++q) {
                const int32_t k = TActor::kFallback[sector][q];
                r.entries[k].group = 100 + k;
                r.entries[k].interval = 100;
            }
            // Angles 60, 120, ..., 360 land on sectors 0 to 5. The `ASSERT` stops the loop if that
            // mapping breaks, since every later expectation depends on the sector.
            actor->SetFacing(60 + 60 * sector);
            ASSERT_EQ(actor->GetFacing(), sector);
            actor->PlayAnim(r);
            EXPECT_EQ(PlayingEntry(), TActor::kFallback[sector][p]) << sector << "/" << p;
        }
    // Row 4 is pinned to its literal values so that a change to the table itself fails here, not
    // only through the loop above.
    EXPECT_EQ((std::vector<int32_t>(TActor::kFallback[4], TActor::kFallback[4] + 6)),
              (std::vector<int32_t>{4, 5, 3, 0, 2, 1}));
    // No entry with a group: nothing is shown.
    actor->PlayAnim(ActorAnimRecord{});
    EXPECT_EQ(actor->CurrentEntry(), nullptr);
    EXPECT_EQ(actor->ShownGroup(), -1);
}

// Each case walks two units along (dx, dz) from x 3, 5 or 7 at z 8. Walking away along -z gives
// sector 4 left of the camera's x 5 and sector 5 right of it, so the side of the camera matters as
// well as the direction.
TEST_F(ActorTest, WalkingDirectionsGiveTheFacingsOfACameraAtRest) {
    struct Case {
        float x, dx, dz;
        int32_t sector;
    };
    const Case cases[] = {
        {3.0f, 0.0f, -1.0f, 4}, {7.0f, 0.0f, -1.0f, 5}, {3.0f, 0.0f, 1.0f, 1},
        {7.0f, 0.0f, 1.0f, 2},  {5.0f, 1.0f, 0.0f, 0},  {5.0f, -1.0f, 0.0f, 3},
    };
    for (const Case& c : cases) {
        const Point3D from{c.x, 0.0f, 8.0f};
        // Cancelling first keeps the new `WalkTo` from counting as a second order to the same end,
        // which would make the actor run instead of walk.
        actor->CancelWalk(1);
        actor->SetPosition(from);
        actor->WalkTo(PathOf(from, {c.x + 2 * c.dx, 0.0f, 8.0f + 2 * c.dz}));
        // One follow of the walker is enough to turn the actor toward the path's direction.
        actor->FollowWalker();
        EXPECT_EQ(actor->GetFacing(), c.sector) << c.x << " " << c.dx << " " << c.dz;
    }
}

// Depth 1.0 is the last hidden depth: 1.0001 is already visible.
TEST_F(ActorTest, HiddenAtDepthOneAndFilteredOnlyUpToScaleOne) {
    actor->SetPosition({5.0f, 1.7f, 1.0f});
    EXPECT_FALSE(actor->IsVisible());
    actor->SetPosition({5.0f, 1.7f, 1.0001f});
    EXPECT_TRUE(actor->IsVisible());

    actor->AddAnim(TActor::alIdle, RecordWith({0, 1, 2, 3, 4, 5}));
    // At the camera's reference distance the depth scale is exactly 1.0.
    struct Case {
        float baseScale;
        bool scaled;
        int32_t height;
    };
    // Base scale 1.01 pushes the depth scale just above 1.0, which clears the flag while the
    // height stays 30. Base 0.5 halves the 30-pixel frame to 15.
    for (const Case& c : {Case{1.0f, true, 30}, Case{1.01f, false, 30}, Case{0.5f, true, 15}}) {
        room->GetCamera().SetBaseScale(c.baseScale);
        actor->SetPosition({5.0f, 1.7f, 3.0f});
        actor->Update();
        EXPECT_EQ((actor->GetElementFlags() & TRoomElement::efScaled) != 0, c.scaled)
            << c.baseScale;
        EXPECT_EQ(actor->GetHeight(), c.height) << c.baseScale;
    }
    // The anchor lands on the projected point: 10 across and 30 down at scale 0.5.
    EXPECT_EQ(actor->GetX(), 400 - 0 - 5);
}

// Scales and anchors from scripts and far places ask for rectangles beyond
// the 32-bit range: the layout settles on one held in range, a frame drawn
// from it stays on the display, and a scale that is no number draws the
// frame at its own size.
TEST_F(ActorTest, ExtremeScalesAnchorsAndPlacesSettleInRange) {
    // The lowest and highest 32-bit values serve as anchors; infinity, NaN and 1e30 serve as
    // scales and places.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float scale;
        int32_t anchor;
        float x;
        bool depthScaling, ownSize;
    };
    // Only the three non-finite scales expect the frame at its own size. The other cases need only
    // settle and draw.
    const Case cases[] = {
        {"infinite scale", kInf, 0, 5.0f, true, true},
        {"negative infinite scale", -kInf, 0, 5.0f, true, true},
        {"NaN scale", std::numeric_limits<float>::quiet_NaN(), 0, 5.0f, true, true},
        {"huge scale", 1e30f, 0, 5.0f, true, false},
        {"negative scale", -2.0f, 0, 5.0f, true, false},
        {"lowest anchor", 1.0f, kMin, 5.0f, true, false},
        {"highest anchor", 1.0f, kMax, 5.0f, true, false},
        {"lowest anchor unscaled", 1.0f, kMin, 5.0f, false, false},
        {"highest anchor unscaled", 1.0f, kMax, 5.0f, false, false},
        {"far to the side", 1.0f, 0, 1e30f, true, false},
    };
    // A baseline at scale 1.0 gives the own-size box to compare with, and the unchanged flags to
    // restore in each case.
    TRectArea own;
    actor->PlayAnim(RecordWith({0, 1, 2, 3, 4, 5}));
    actor->SetPosition({5.0f, 1.7f, 3.0f});
    actor->Update();
    actor->GetBounds(own);
    const uint32_t flags = actor->GetElementFlags();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActorAnimRecord r = RecordWith({0, 1, 2, 3, 4, 5});
        for (AnimEntry& e : r.entries) {
            e.scale = c.scale;
            e.x = e.y = c.anchor;
        }
        // Flags are rebuilt from the saved copy in every case, so a case without depth scaling
        // does not carry over into the next one.
        actor->SetElementFlags(c.depthScaling ? flags : flags & ~TRoomElement::efDepthScaling);
        actor->PlayAnim(r);
        actor->SetPosition({c.x, 1.7f, 3.0f});
        actor->Invalidate(true);
        actor->Update();
        TRectArea first, again;
        actor->GetBounds(first);
        // For non-finite scales, the whole box must equal the baseline box at scale 1.0.
        if (c.ownSize) {
            EXPECT_EQ((std::vector<int32_t>{first.left, first.top, first.right, first.bottom}),
                      (std::vector<int32_t>{own.left, own.top, own.right, own.bottom}));
        }
        // Asked again for the same, the actor rests.
        actor->Invalidate(true);
        actor->Update();
        actor->GetBounds(again);
        EXPECT_EQ(again.left, first.left);
        EXPECT_EQ(again.right, first.right);
        // Drawn by the plain stretch and, where scaled down, filtered.
        for (int32_t filtering : {0, 1}) {
            game.filtering = filtering;
            actor->Invalidate(true);
            Frame();
        }
    }
}

// Setting an end action before the walk and then starting the walk logs "Unref 70". The second
// order to the same end point runs at 0.17 x 2.5 = 0.425.
TEST_F(ActorTest, ASecondOrderToTheSameEndRuns) {
    actor->AddAnim(TActor::alWalk, RecordWith({0, 1, 2, 3, 4, 5}));
    const Point3D from{5.0f, 0.0f, 8.0f};
    actor->SetPosition(from);
    actor->walkEndAction = 70;
    actor->WalkTo(PathOf(from, {5.0f, 0.0f, 20.0f}));
    EXPECT_EQ(actor->GetState(), TActor::asWalking);
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.17f);
    EXPECT_EQ(game.log, (std::vector<std::string>{"Unref 70"}));
    actor->WalkTo(PathOf(from, {5.0f, 0.0f, 20.0f}));
    EXPECT_EQ(actor->GetState(), TActor::asRunning);
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.425f);
    // An empty run list runs with the walk animations.
    EXPECT_NE(actor->CurrentEntry(), nullptr);
    // A third order with a different end (z 30 instead of 20) falls back to walking.
    actor->WalkTo(PathOf(from, {5.0f, 0.0f, 30.0f}));
    EXPECT_EQ(actor->GetState(), TActor::asWalking);
    // Arrival settles the actor and calls the walk end action once.
    actor->walkEndAction = 71;
    actor->SetPosition({5.0f, 0.0f, 29.9f});
    actor->WalkTo(PathOf({5.0f, 0.0f, 29.9f}, {5.0f, 0.0f, 30.0f}));
    // The action is changed after `WalkTo`, so arrival must call the value held at that moment
    // (72), not the one set before the order.
    actor->walkEndAction = 72;
    // The log is cleared so that the Unref lines written by `WalkTo` are not compared.
    game.log.clear();
    Steps(3);
    EXPECT_EQ(actor->GetWalker(), nullptr);
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(game.log, (std::vector<std::string>{"Call 72"}));
}

// For n frames the end action fires when frame n - 2 shows. With four frames that is frame 2 at
// step 2; with two frames it is the wrap to frame 0, also at step 2.
TEST_F(ActorTest, ScriptAnimationEndActionFiresAtFrameNMinusTwo) {
    struct Case {
        int32_t group, frames;
        std::vector<int32_t> shown; // frame after each step
        int32_t firesAtStep;
    };
    // Group 0 shows 1, 2, 3, 0 over four steps; group 1 shows 1, 0, 1. In both cases the action
    // fires once and the actor ends idle.
    for (const Case& c : {Case{0, 4, {1, 2, 3, 0}, 2}, Case{1, 2, {1, 0, 1}, 2}}) {
        actor->PlayAnim(RecordWith({0, 1, 2, 3, 4, 5}, c.group));
        // The end action is set after `PlayAnim`, so the value checked is the one held while the
        // animation runs.
        actor->animEndAction = 60;
        game.log.clear();
        std::vector<int32_t> shown;
        int32_t firedAt = -1;
        for (int32_t step = 1; step <= int32_t(c.shown.size()); ++step) {
            Steps(1);
            shown.push_back(actor->ShownFrame());
            if (firedAt < 0 && !game.log.empty()) firedAt = step;
        }
        EXPECT_EQ(shown, c.shown) << c.frames;
        EXPECT_EQ(firedAt, c.firesAtStep) << c.frames;
        EXPECT_EQ(game.log, (std::vector<std::string>{"Call 60"})) << c.frames;
        EXPECT_EQ(actor->GetState(), TActor::asIdle);
    }
}

// The path is 492 units long, so neither walking nor running reaches the end within 12 ticks. A
// second `WalkTo` to the same end turns the walk into a run.
TEST_F(ActorTest, FootstepsEverySixthTickWalkingAndThirdRunning) {
    actor->AddAnim(TActor::alWalk, RecordWith({0, 1, 2, 3, 4, 5}));
    actor->AddWalkSound("step");
    const Point3D from{5.0f, 0.0f, 8.0f};
    for (bool run : {false, true}) {
        actor->SetPosition(from);
        actor->CancelWalk(1);
        actor->WalkTo(PathOf(from, {5.0f, 0.0f, 500.0f}));
        if (run) actor->WalkTo(PathOf(from, {5.0f, 0.0f, 500.0f}));
        std::vector<int32_t> steps;
        for (int32_t tick = 1; tick <= 12; ++tick) {
            // Both waves lose their names before each tick, so a non-empty name afterwards means a
            // step sounded on that tick.
            actor->StepWave(0).SetName("");
            actor->StepWave(1).SetName("");
            Steps(1);
            if (*actor->StepWave(0).GetName() || *actor->StepWave(1).GetName())
                steps.push_back(tick);
        }
        // A step sounds every sixth tick when walking (6 and 12) and every third tick when running
        // (3, 6, 9, 12).
        EXPECT_EQ(steps, run ? (std::vector<int32_t>{3, 6, 9, 12}) : (std::vector<int32_t>{6, 12}));
    }
}

// Speaker 2 is this actor's number, so `SetTalkState(0)` makes it talk with the talk list's group
// 1.
TEST_F(ActorTest, TheSpeakerTalksAndOthersIdle) {
    actor->AddAnim(TActor::alTalk, RecordWith({0, 1, 2, 3, 4, 5}, 1));
    actor->AddAnim(TActor::alIdle, RecordWith({0, 1, 2, 3, 4, 5}, 0));
    game.speaker = 2;
    actor->SetTalkState(0);
    EXPECT_EQ(actor->GetState(), TActor::asTalking);
    EXPECT_EQ(actor->ShownGroup(), 1);
    // Once the speaker is another number, the room's refresh sets this actor back to idle and
    // group 0.
    game.speaker = 5;
    room->RefreshActorsTalk();
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(actor->ShownGroup(), 0);
    // Talking never replaces a walk.
    actor->WalkTo(PathOf({5, 0, 8}, {5, 0, 9}));
    actor->SetTalkState(1);
    EXPECT_EQ(actor->GetState(), TActor::asWalking);
    // Lists: 4 and above do nothing; clearing a list leaves the animation running.
    actor->CancelWalk(1);
    // List 4 is out of range, so this call changes nothing.
    actor->AddAnim(4, RecordWith({0}));
    actor->ClearAnim(TActor::alIdle);
    EXPECT_EQ(actor->ListCount(TActor::alIdle), 0);
    EXPECT_EQ(actor->ShownGroup(), 0);
    Steps(3);
    EXPECT_NE(actor->CurrentEntry(), nullptr);
}

} // namespace

// Actors checked against their rules: record layout, the direction fallback
// table, facings from angles and from walking, visibility and filtering by
// depth, walking and running, the script animation's end action, pauses,
// footsteps, talking and the geometry of the frame box.
namespace {

using roomtest::RoomTest;
using Lines = std::vector<std::string>;

// The compile-time checks pin the byte layout of both records. Any reordering, added field or
// padding change fails the build instead of shifting data at run time.
static_assert(offsetof(AnimEntry, group) == 0 && offsetof(AnimEntry, interval) == 4 &&
              offsetof(AnimEntry, pauseMin) == 8 && offsetof(AnimEntry, pauseMax) == 12 &&
              offsetof(AnimEntry, frame) == 16 && offsetof(AnimEntry, x) == 20 &&
              offsetof(AnimEntry, y) == 24 && offsetof(AnimEntry, scale) == 28);
static_assert(sizeof(AnimEntry) == 32 && sizeof(ActorAnimRecord) == 580 &&
              offsetof(ActorAnimRecord, entries) == 4);

// The entries tried per facing sector: s, s+1, s-1, s+2, s-2, s+3 (mod 6).
constexpr int32_t kRow[6][6] = {{0, 1, 5, 2, 4, 3}, {1, 2, 0, 3, 5, 4}, {2, 3, 1, 4, 0, 5},
                                {3, 4, 2, 5, 1, 0}, {4, 5, 3, 0, 2, 1}, {5, 0, 4, 1, 3, 2}};

// The size is multiplied in `size_t`, so the product of two `int32_t` values cannot overflow.
check::Grid Block(int32_t w, int32_t h, int32_t colour) {
    return check::Grid{w, h, std::vector<int32_t>(size_t(w) * h, colour)};
}

// A record whose six sector entries all play `group`.
ActorAnimRecord AllSectors(int32_t group, int32_t pause = 100, float scale = 1.0f) {
    // Every sector entry shares group, pause and scale, so the facing never changes which group
    // plays. All entries have a 120 ms interval and the anchor (10, 40).
    ActorAnimRecord r;
    for (int32_t k = 0; k < 6; ++k) {
        r.entries[k].group = group;
        r.entries[k].interval = 120;
        r.entries[k].pauseMin = r.entries[k].pauseMax = pause;
        r.entries[k].x = 10;
        r.entries[k].y = 40;
        r.entries[k].scale = scale;
    }
    return r;
}

// This is the same two-point path as `PathOf`, likewise never deleted by the tests.
WalkPath* Path(const Point3D& from, const Point3D& to) {
    auto* path = new WalkPath;
    path->AddPoint(from);
    path->AddPoint(to);
    return path;
}

// An actor "Actor02" with number 2 and script reference 12. Its pictures come from
// `check::ContainerBytes` instead of the writer used by the first fixture.
class ActorCheck : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        MakeRoom();
        // The cast relies on `tyActor` creating a `TActor`, as in the first fixture.
        actor = static_cast<TActor*>(room->CreateElement(TRoomElement::tyActor, "Actor02", 0));
        actor->number = 2;
        actor->scriptRef = 12;
        // Group 0: four frames 20 x 50 at (-10, -40); group 1: two frames;
        // group 2: one frame.
        check::ContainerBytes file;
        for (int i = 0; i < 4; ++i)
            file.Add(0, 0x00010001, check::SpriteRecord(Block(20, 50, 0xF800), 0, -10, -40));
        for (int i = 0; i < 2; ++i)
            file.Add(1, 0x00010001, check::SpriteRecord(Block(20, 50, 0x001F), 0, -10, -40));
        file.Add(2, 0x00010001, check::SpriteRecord(Block(20, 50, 0x07FF), 0, -10, -40));
        auto* stream = new RlaMemoryStream(file.Finish());
        auto* pictures = new TRlaFile;
        ASSERT_TRUE(pictures->Open(stream));
        actor->SetPictures(pictures, stream);
    }
    // `Step` advances the actor directly with null arguments, without going through the animation
    // timer as `ActorTest::Steps` does.
    void Step(int32_t n = 1) {
        for (int32_t i = 0; i < n; ++i)
            actor->Step(nullptr, nullptr);
    }
    // -9 marks "no entry", so it cannot be confused with the -1 that `ShownFrame` reports.
    int32_t Frame() const { return actor->CurrentEntry() ? actor->CurrentEntry()->frame : -9; }

    TActor* actor = nullptr;
};

// A fresh actor has state 0, facing 4, walking speed 0.17, no animation, no end actions, and both
// tested flag bits set.
TEST_F(ActorCheck, StartsIdleFacingFourWithDepthScaling) {
    EXPECT_EQ(actor->GetState(), 0);
    EXPECT_EQ(actor->GetFacing(), 4);
    EXPECT_EQ(actor->speed, 0.17f);
    EXPECT_EQ(actor->GetElementFlags() & 0x05u, 0x05u);
    EXPECT_EQ(actor->ShownGroup(), -1);
    EXPECT_EQ(actor->ShownFrame(), -1);
    EXPECT_EQ(actor->CurrentEntry(), nullptr);
    EXPECT_EQ(actor->animEndAction, -1);
    EXPECT_EQ(actor->walkEndAction, -1);
    EXPECT_EQ(actor->CachedType(), 1);
}

// Entries are removed in the row's order, so with `missing` of them gone the chosen entry is
// `kRow[s][missing]`. For example, with s = 0 and missing = 2, entries 0 and 1 lose their group
// and entry 5 is chosen.
TEST_F(ActorCheck, EveryFallbackRowPicksTheFirstEntryWithAGroup) {
    for (int32_t s = 0; s < 6; ++s) {
        actor->SetFacing(60 + 60 * s);
        ASSERT_EQ(actor->GetFacing(), s);
        for (int32_t missing = 0; missing < 6; ++missing) {
            ActorAnimRecord r;
            for (int32_t k = 0; k < 6; ++k)
                r.entries[k].group = 100 + k;
            for (int32_t m = 0; m < missing; ++m)
                r.entries[kRow[s][m]].group = -1;
            actor->PlayAnim(r);
            ASSERT_NE(actor->CurrentEntry(), nullptr);
            EXPECT_EQ(actor->CurrentEntry()->group, 100 + kRow[s][missing])
                << "sector " << s << " missing " << missing;
        }
    }
    // No entry with a group: the display stops.
    actor->PlayAnim(ActorAnimRecord{});
    EXPECT_EQ(actor->CurrentEntry(), nullptr);
    EXPECT_EQ(actor->ShownGroup(), -1);
    EXPECT_EQ(actor->ShownFrame(), -1);
}

TEST_F(ActorCheck, FacingSectorsFromAngles) {
    struct Case {
        int32_t angle, sector;
    };
    // The cases fit sector = floor((angle - 60) / 60) mod 6. For example, 0 gives -1 and so 5; -30
    // gives -1.5, floored to -2, and so 4; -61 gives -3 and so 3; 420 gives 6 and so 0.
    const Case cases[] = {{60, 0},  {119, 0}, {120, 1}, {179, 1}, {180, 2}, {240, 3}, {300, 4},
                          {359, 4}, {0, 5},   {59, 5},  {360, 5}, {420, 0}, {-30, 4}, {-61, 3}};
    for (const Case& c : cases) {
        actor->SetFacing(c.angle);
        EXPECT_EQ(actor->GetFacing(), c.sector) << c.angle;
    }
}

TEST_F(ActorCheck, WalkingDirectionsFaceTheirSectorsWithACameraAtRest) {
    actor->AddAnim(TActor::alWalk, AllSectors(0));
    struct Case {
        Point3D from, to;
        int32_t sector;
    };
    // The camera stands at x 5 and looks along +z.
    const Case cases[] = {
        {{3, 0, 10}, {3, 0, 4}, 4}, {{7, 0, 10}, {7, 0, 4}, 5}, {{3, 0, 4}, {3, 0, 10}, 1},
        {{7, 0, 4}, {7, 0, 10}, 2}, {{2, 0, 6}, {8, 0, 6}, 0},  {{8, 0, 6}, {2, 0, 6}, 3},
    };
    // Each case cancels the previous walk so that no order counts as a repeat (which would run). A
    // single `Step` is enough to set the facing.
    for (const Case& c : cases) {
        actor->CancelWalk(1);
        actor->SetPosition(c.from);
        actor->WalkTo(Path(c.from, c.to));
        Step();
        EXPECT_EQ(actor->GetFacing(), c.sector)
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
    }
}

TEST_F(ActorCheck, HiddenUpToCameraDepthOneAndFilteredUpToScaleOne) {
    actor->PlayAnim(AllSectors(0));
    struct Case {
        float z;
        bool visible;
    };
    // Visibility is first set to the opposite of the expected value, so the result must come from
    // the depth and not from the earlier setting. Depth 0.5 is hidden as well as 1.0.
    for (const Case& c : {Case{1.0f, false}, Case{0.5f, false}, Case{1.0001f, true}}) {
        actor->SetVisible(!c.visible);
        actor->SetPosition({5.0f, 0.0f, c.z});
        EXPECT_EQ(actor->IsVisible(), c.visible) << c.z;
    }
    // The depth scale is 1.0 at the camera's original distance, times the
    // base scale.
    struct Scale {
        float base;
        bool scaled;
    };
    // At z 3 the depth scale is exactly 1.0 when the base scale is 1, so base 1.01 is the first
    // case above it.
    for (const Scale& c : {Scale{1.0f, true}, Scale{1.01f, false}, Scale{0.5f, true}}) {
        room->GetCamera().SetBaseScale(c.base);
        actor->SetPosition({5.0f, 1.7f, 3.0f});
        actor->Update();
        EXPECT_EQ((actor->GetElementFlags() & 0x10u) != 0, c.scaled) << c.base;
    }
}

TEST_F(ActorCheck, GeometryFollowsTheAnchorTheFrameAndTheScale) {
    // Depth scale 1.0 at z 3 and an entry scale of 2: the frame box doubles
    // and the anchor lands on the projected point.
    actor->PlayAnim(AllSectors(0, 100, 2.0f));
    // At entry scale 2 the 20 x 50 frame becomes 40 x 100. The left edge is p.x - (10 - -10) x 2 =
    // p.x - 40, and the top is p.y - (40 - -40) x 2 = p.y - 160.
    actor->SetPosition({6.0f, 1.7f, 3.0f});
    actor->Update();
    Point3D p{6.0f, 1.7f, 3.0f};
    room->GetCamera().Transform(p);
    room->GetCamera().Project(p);
    TRectArea r;
    actor->GetBounds(r);
    EXPECT_EQ(r.right - r.left, 40);
    EXPECT_EQ(r.bottom - r.top, 100);
    EXPECT_EQ(r.left, int32_t(p.x - float(int32_t((10 - -10) * 2.0f))));
    EXPECT_EQ(r.top, int32_t(p.y - float(int32_t((40 - -40) * 2.0f))));

    // Without depth scaling: anchor plus frame offset, unscaled.
    actor->SetElementFlags(actor->GetElementFlags() & ~0x04u);
    actor->Invalidate(true);
    actor->Update();
    actor->GetBounds(r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right - r.left, 20);
    EXPECT_EQ(actor->GetElementFlags() & 0x10u, 0u);

    // A frame that cannot be had: the 80 x 120 box.
    ActorAnimRecord missing = AllSectors(9);
    actor->PlayAnim(missing);
    actor->Invalidate(true);
    actor->Update();
    EXPECT_EQ(actor->FrameBox()[2] - actor->FrameBox()[0], 80);
    EXPECT_EQ(actor->FrameBox()[3] - actor->FrameBox()[1], 120);
}

// The second order changes the start but keeps the end (8, 0, 6), and that alone makes the actor
// run.
TEST_F(ActorCheck, ASecondOrderToTheSameDestinationRuns) {
    actor->AddAnim(TActor::alWalk, AllSectors(0));
    actor->SetPosition({2.0f, 0.0f, 6.0f});
    actor->walkEndAction = 31;
    actor->WalkTo(Path({2, 0, 6}, {8, 0, 6}));
    EXPECT_EQ(actor->GetState(), TActor::asWalking);
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.17f);
    EXPECT_EQ(game.log, (Lines{"Unref 31"}));
    // Same end point from another start: running at 2.5 times the speed; the
    // run list is empty, so the walk animation plays on.
    actor->WalkTo(Path({3, 0, 6}, {8, 0, 6}));
    EXPECT_EQ(actor->GetState(), TActor::asRunning);
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.425f);
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    // Another destination walks again.
    actor->WalkTo(Path({3, 0, 6}, {8, 0, 7}));
    EXPECT_EQ(actor->GetState(), TActor::asWalking);
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.17f);
    // With speed 0.2, a repeated order to the end (8, 0, 7) runs at 0.2 x 2.5 = 0.5.
    actor->speed = 0.2f;
    actor->WalkTo(Path({3, 0, 6}, {8, 0, 7}));
    EXPECT_FLOAT_EQ(actor->GetWalker()->GetSpeed(), 0.5f);
}

// A 0.3-long walk must end within five steps with the walker gone, the actor idle, the end action
// called once, and the actor exactly at x 5.3.
TEST_F(ActorCheck, WalksEndSettleAndCancelAsTheirTableSays) {
    actor->AddAnim(TActor::alWalk, AllSectors(0));
    actor->SetPosition({5.0f, 0.0f, 6.0f});
    actor->WalkTo(Path({5, 0, 6}, {5.3f, 0, 6}));
    actor->walkEndAction = 32;
    for (int i = 0; i < 5 && actor->GetWalker(); ++i)
        Step();
    EXPECT_EQ(actor->GetWalker(), nullptr);
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(game.Lines("Call"), (Lines{"Call 32"}));
    EXPECT_NEAR(actor->GetPosition()->x, 5.3f, 1e-5f);

    struct Case {
        int32_t settle, speaker, state;
    };
    // Cancelling without settling gives state 3. Settling with no speaker gives state 0, and
    // settling while this actor is the speaker gives state 1. Every cancel releases the end
    // action, which logs "Unref 33".
    for (const Case& c : {Case{0, -1, 3}, Case{1, -1, 0}, Case{1, 2, 1}}) {
        game.speaker = c.speaker;
        actor->WalkTo(Path({5, 0, 6}, {9, 0, 6}));
        actor->walkEndAction = 33;
        game.log.clear();
        actor->CancelWalk(c.settle);
        EXPECT_EQ(actor->GetWalker(), nullptr);
        EXPECT_EQ(actor->GetState(), c.state) << c.settle << " " << c.speaker;
        EXPECT_EQ(game.log, (Lines{"Unref 33"}));
        // Speaker and talk state are reset so the next case starts from the same state.
        game.speaker = -1;
        actor->SetTalkState(0);
    }
}

TEST_F(ActorCheck, ScriptAnimationFiresItsEndActionAtFrameNMinusTwoOnce) {
    // Four frames: fires when frame 2 shows; then the animation ends idle.
    actor->PlayAnim(AllSectors(0));
    actor->animEndAction = 90;
    // After one step frame 1 shows; the action waits for frame 2, which is n - 2 for four frames.
    Step();
    EXPECT_TRUE(game.Lines("Call").empty());
    Step();
    EXPECT_EQ(Frame(), 2);
    EXPECT_EQ(game.Lines("Call"), (Lines{"Call 90"}));
    // Two more steps finish the script animation, and the action is not called a second time.
    Step(2);
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(game.Lines("Call").size(), 1u);

    // Two frames: fires on the wrap to frame 0.
    game.log.clear();
    actor->PlayAnim(AllSectors(1));
    actor->animEndAction = 91;
    Step();
    EXPECT_TRUE(game.log.empty());
    Step();
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(game.Lines("Call"), (Lines{"Call 91"}));

    // One frame never shows n - 2: the next animation's own n - 2 fires it.
    game.log.clear();
    // Group 2 has one frame, so the first step ends the script animation and the idle list takes
    // over with group 0. Its frame 2 comes two steps later and calls 92.
    actor->AddAnim(TActor::alIdle, AllSectors(0));
    actor->PlayAnim(AllSectors(2));
    actor->animEndAction = 92;
    Step();
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    EXPECT_TRUE(game.log.empty());
    Step(2);
    EXPECT_EQ(game.Lines("Call"), (Lines{"Call 92"}));
}

// The pause after the last frame is at least 100 ms. A 50 ms pause gives a 100 ms interval, while
// 400 ms stays 400.
TEST_F(ActorCheck, PausesAfterTheLastFrameAtLeastAHundred) {
    struct Case {
        int32_t pause;
        float interval;
    };
    for (const Case& c : {Case{50, 100.0f}, Case{400, 400.0f}}) {
        // The idle list is rebuilt each case so the old pause cannot carry over.
        actor->ClearAnim(TActor::alIdle);
        actor->SetTalkState(0);
        actor->AddAnim(TActor::alIdle, AllSectors(1, c.pause));
        actor->PlayAnim(AllSectors(1, c.pause));
        actor->SetTalkState(0);
        // The first step still uses the entry's 120 ms interval. The second wraps group 1's two
        // frames back to 0 and switches to the pause.
        Step();
        EXPECT_EQ(actor->AnimTimer().GetInterval(), 120.0f);
        Step();
        EXPECT_EQ(Frame(), 0);
        EXPECT_EQ(actor->AnimTimer().GetInterval(), c.interval) << c.pause;
    }
}

TEST_F(ActorCheck, FootstepsEverySixthWalkingTickAndEveryThirdRunning) {
    actor->AddAnim(TActor::alWalk, AllSectors(0));
    actor->AddWalkSound("stepA");
    // A null name is not added, so the count stays 1.
    actor->AddWalkSound(nullptr);
    EXPECT_EQ(actor->WalkSoundCount(), 1);
    actor->SetPosition({5.0f, 0.0f, 6.0f});
    // At this speed the 54-long path never ends during the test.
    actor->speed = 0.001f;
    actor->WalkTo(Path({5, 0, 6}, {5, 0, 60}));
    struct Expect {
        int32_t counter;
        const char* a;
        const char* b;
    };
    // The counter runs 1 to 5 and then 0. At 0 the step sound goes into wave 1.
    const Expect walking[] = {{1, "", ""}, {2, "", ""},      {3, "", ""},     {4, "", ""},
                              {5, "", ""}, {0, "", "stepA"}, {1, "", "stepA"}};
    for (size_t i = 0; i < std::size(walking); ++i) {
        Step();
        EXPECT_EQ(actor->StepCounter(), walking[i].counter) << "walk tick " << i + 1;
        EXPECT_STREQ(actor->StepWave(0).GetName(), walking[i].a) << "walk tick " << i + 1;
        EXPECT_STREQ(actor->StepWave(1).GetName(), walking[i].b) << "walk tick " << i + 1;
    }
    actor->ClearWalkSounds();
    actor->AddWalkSound("stepR");
    // Switching to running does not reset the counter: it goes on from 1 to 2. The next steps fall
    // at 3 (into wave 0) and at 0 (into wave 1), so the two waves take turns.
    actor->WalkTo(Path({5, 0, 6}, {5, 0, 60})); // the same end: running
    ASSERT_EQ(actor->GetState(), TActor::asRunning);
    const Expect running[] = {{2, "", "stepA"},
                              {3, "stepR", "stepA"},
                              {4, "stepR", "stepA"},
                              {5, "stepR", "stepA"},
                              {0, "stepR", "stepR"}};
    for (size_t i = 0; i < std::size(running); ++i) {
        Step();
        EXPECT_EQ(actor->StepCounter(), running[i].counter) << "run tick " << i + 1;
        EXPECT_STREQ(actor->StepWave(0).GetName(), running[i].a) << "run tick " << i + 1;
        EXPECT_STREQ(actor->StepWave(1).GetName(), running[i].b) << "run tick " << i + 1;
    }
    // Without names no counting at all.
    actor->ClearWalkSounds();
    Step(4);
    EXPECT_EQ(actor->StepCounter(), 0);
}

TEST_F(ActorCheck, TalkStateFollowsTheSpeakerAndNeverReplacesWalkOrScript) {
    actor->AddAnim(TActor::alIdle, AllSectors(0));
    actor->AddAnim(TActor::alTalk, AllSectors(1));
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    // Argument 0 follows the speaker. Speaker 2 talks and speaker 5 idles, while argument 1 makes
    // the actor talk even with speaker 5.
    game.speaker = 2;
    actor->SetTalkState(0);
    EXPECT_EQ(actor->GetState(), TActor::asTalking);
    EXPECT_EQ(actor->CurrentEntry()->group, 1);
    game.speaker = 5;
    actor->SetTalkState(0);
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    actor->SetTalkState(1);
    EXPECT_EQ(actor->GetState(), TActor::asTalking);

    // A script animation and a walk both keep their state when talking is requested.
    actor->PlayAnim(AllSectors(2));
    actor->SetTalkState(1);
    EXPECT_EQ(actor->GetState(), TActor::asScript);
    actor->WalkTo(Path({5, 0, 6}, {5, 0, 9}));
    actor->SetTalkState(1);
    EXPECT_EQ(actor->GetState(), TActor::asWalking);

    // The room ends every talk: the speaker stays talking, others idle.
    actor->CancelWalk(0);
    game.speaker = -1;
    actor->SetTalkState(0);
    actor->SetTalkState(1);
    ASSERT_EQ(actor->GetState(), TActor::asTalking);
    room->ResetActorsTalk();
    EXPECT_EQ(actor->GetState(), TActor::asIdle);
    // With speaker 2, the refresh keeps this actor talking.
    game.speaker = 2;
    actor->SetTalkState(1);
    room->RefreshActorsTalk();
    EXPECT_EQ(actor->GetState(), TActor::asTalking);
}

TEST_F(ActorCheck, ListsOutOfRangeAndClearedListsLeaveThePlayingAnimation) {
    // Lists -1, 4 and 7 are out of range. Adding to them or clearing them leaves every list from 0
    // to 3 unchanged.
    actor->AddAnim(4, AllSectors(0));
    actor->AddAnim(-1, AllSectors(0));
    for (int32_t list = 0; list < 4; ++list)
        EXPECT_EQ(actor->ListCount(list), 0);
    actor->AddAnim(TActor::alWalk, AllSectors(0));
    actor->WalkTo(Path({5, 0, 6}, {5, 0, 9}));
    AnimEntry* playing = actor->CurrentEntry();
    ASSERT_NE(playing, nullptr);
    // Clearing the walk list keeps the current entry pointer, and three more steps still play
    // group 0 from it.
    actor->ClearAnim(TActor::alWalk);
    actor->ClearAnim(7);
    EXPECT_EQ(actor->ListCount(TActor::alWalk), 0);
    EXPECT_EQ(actor->CurrentEntry(), playing);
    Step(3); // the cleared record still plays safely
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    // Walk and run lists never re-choose when added to.
    actor->AddAnim(TActor::alRun, AllSectors(1));
    EXPECT_EQ(actor->CurrentEntry()->group, 0);
    // Looking at a point is ignored while walking.
    const int32_t facing = actor->GetFacing();
    // A point far to the left would turn an idle actor, but while walking the facing stays as it
    // was.
    actor->LookAt({-50.0f, 0.0f, 6.0f});
    EXPECT_EQ(actor->GetFacing(), facing);
    // Stopping the animation clears the timer's enabled flag.
    actor->StopAnimation();
    EXPECT_FALSE(actor->AnimTimer().Flags() & TComp::kEnabled);
}

} // namespace
