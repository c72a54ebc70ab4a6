// A smoothed actor's edges blend with the room behind it: whatever repaints
// that room inside the actor's rectangle (the sky drifting, an object's new
// frame, the background's, another actor moving behind) draws the actor again
// in the same frame, so that the frame equals the room drawn whole once more.
#include "RoomFixture.h"

#include "TActor.h"
#include "TAnimObject.h"
#include "TSkyLayer.h"
#include "WorldFixtures.h"

#include <cstring>
#include <vector>

namespace {

using roomtest::RoomTest;
using worldtest::Pattern;

// An actor's one animation: every direction shows group 0.
ActorAnimRecord StandingStill() {
    ActorAnimRecord r;
    for (AnimEntry& entry : r.entries)
        entry.group = 0;
    return r;
}

// The sky shows down to row 320 behind the background (down to row 200 in
// its second frame); a smoothed actor
// stands in front of it at scale 1.0, an object and a second actor behind
// it, all of them over its rectangle.
class ActorBlend : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        game.filtering = 1;
        const auto solid = [](int32_t, int32_t) { return false; };
        // Pictures whose pixels change from column to column, so that a
        // step of the sky changes what lies behind every edge.
        tools::RlaWriter skyFile, backFile, objectFile, frontFile, behindFile;
        skyFile.AddSprite(0, Pattern(800, 350, 1, solid));
        backFile.AddSprite(0, Pattern(800, 600, 2, [](int32_t, int32_t y) { return y < 320; }));
        backFile.AddSprite(0, Pattern(800, 600, 7, [](int32_t, int32_t y) { return y < 200; }));
        objectFile.AddSprite(0, Pattern(16, 16, 3, solid));
        objectFile.AddSprite(0, Pattern(16, 16, 9, solid));
        // Keyed around a body, so that the smoothing blends inside the
        // rectangle too.
        frontFile.AddSprite(0,
                            Pattern(20, 30, 4,
                                    [](int32_t x, int32_t y) {
                                        return x < 4 || x > 15 || y < 3 || (x + y) % 9 == 0;
                                    }),
                            -10, -30);
        behindFile.AddSprite(0, Pattern(20, 30, 5, [](int32_t x, int32_t) { return x % 3 == 0; }),
                             -10, -30);
        WriteRla("int/all/pictures/Global/LocItem.rla", skyFile);
        WriteRla("test/back.rla", backFile);
        WriteRla("test/obj.rla", objectFile);
        WriteRla("int/all/pictures/global/ActAni03.RLA", frontFile);
        WriteRla("int/all/pictures/global/ActAni04.RLA", behindFile);
        WriteIndex("[Pictures]\r\nrlatestBack=test\\back.rla\r\nrlatestObjAni=test\\obj.rla\r\n");
        MakeRoom();
        room->EnterRoom("test", nullptr);
        room->GetSky().SetImage(0);
        room->GetSky().SetSpeed(1.0f, 1.0f);
        object = static_cast<TAnimObject*>(room->CreateElement(TRoomElement::tyObject, "o", 0));
        object->SetSource(&room->Objects());
        AnimEntry* e = object->MakeEntry();
        e->group = 0;
        e->x = 385;
        e->y = 265;
        object->SetImage(0, 0);
        object->SetPosition({5.0f, 0.0f, 20.0f});
        behind = room->ShowActor(8, 4);
        front = room->ShowActor(9, 3);
        ASSERT_NE(behind, nullptr);
        ASSERT_NE(front, nullptr);
        for (TActor* actor : {behind, front})
            actor->AddAnim(TActor::alIdle, StandingStill());
        // At the camera's reference distance: drawn at scale 1.0.
        front->SetPosition({5.0f, 1.7f, 3.0f});
        behind->SetPosition({5.05f, 1.72f, 3.5f});
        Repaint();
        ASSERT_TRUE(front->GetElementFlags() & TRoomElement::efScaled);
        ASSERT_TRUE(front->BlendsBehind());
        front->GetScreenRect(at);
        ASSERT_LT(at.bottom, 320) << "the sky shows behind the whole actor";
    }
    // The room and everything in it drawn again.
    void Repaint() {
        room->Invalidate(true);
        TGraphic::InvalidateSeeThrough(*room);
        Frame();
    }
    std::vector<uint16_t> Shown() {
        std::vector<uint16_t> pixels;
        for (int32_t y = 0; y < 600; ++y)
            for (int32_t x = 0; x < 800; ++x)
                pixels.push_back(At(x, y));
        return pixels;
    }
    // The pixels of `shown` that differ from `other` inside the front
    // actor's rectangle.
    int32_t DifferInActor(const std::vector<uint16_t>& shown, const std::vector<uint16_t>& other) {
        int32_t count = 0;
        for (int32_t y = at.top; y < at.bottom; ++y)
            for (int32_t x = at.left; x < at.right; ++x)
                count += shown[size_t(y) * 800 + x] != other[size_t(y) * 800 + x];
        return count;
    }

public:
    TAnimObject* object = nullptr;
    TActor* behind = nullptr;
    TActor* front = nullptr;
    TRectArea at{0, 0, 0, 0};
};

TEST_F(ActorBlend, WhatRepaintsBehindTheActorDrawsItAgainInTheSameFrame) {
    struct Case {
        const char* name;
        void (*change)(ActorBlend& f);
    };
    const Case cases[] = {
        {"the sky drifts", [](ActorBlend& f) { f.room->GetSky().Tick(); }},
        {"the object behind shows its next frame",
         [](ActorBlend& f) {
             f.object->GetEntry()->frame = 1;
             f.object->SetImage(0, 1);
         }},
        {"the background shows its next frame", [](ActorBlend& f) { f.room->SetImage(1); }},
        {"the actor behind moves",
         [](ActorBlend& f) {
             f.behind->SetPosition({5.1f, 1.74f, 3.5f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint16_t> before = Shown();
        c.change(*this);
        Frame();
        const std::vector<uint16_t> shown = Shown();
        Repaint();
        const std::vector<uint16_t> whole = Shown();
        EXPECT_GT(DifferInActor(whole, before), 0) << "the change shows behind the actor";
        EXPECT_TRUE(shown == whole) << DifferInActor(shown, whole) << " pixels differ";
    }
}

// Drawn unsmoothed, the actor's canvas holds its frame alone: a drifting sky
// behind it leaves that drawing as it was.
TEST_F(ActorBlend, OnlyASmoothedDrawingIsMadeAgain) {
    for (const int32_t filtering : {1, 0}) {
        SCOPED_TRACE(filtering);
        game.filtering = filtering;
        front->Invalidate(true);
        Repaint();
        EXPECT_EQ(front->BlendsBehind(), filtering != 0);
        // A mark in a corner of the kept drawing shows whether it is made
        // again.
        const GdlDeviceContext* kept = GDL_liveDC(front->GetCanvas().GetDevice());
        const uint16_t mark = 0x1234;
        std::memcpy(kept->surface, &mark, 2);
        room->GetSky().Tick();
        Frame();
        uint16_t corner = 0;
        std::memcpy(&corner, kept->surface, 2);
        EXPECT_EQ(corner != mark, filtering != 0);
    }
}

} // namespace
