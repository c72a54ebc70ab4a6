// What the region walks keep from walk to walk: whether a graphic's walks
// end with it (its only children are plain timers), and the index of a
// crowd's visible rectangles, moved in place as children move a little. Each
// must follow every change of the tree: the walk without the index is the
// reference for every dirty list (rectangle for rectangle) and every pixel.

#include "UiFixture.h"
#include "foundation/TTimer.h"
#include "ui/TRegionIndex.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

using uitest::Box;
using uitest::UiTest;

// A timer of a class of its own: unlike a plain timer it may take region
// events, so a graphic holding one is no leaf of the walks.
struct RegionCounter : TTimer {
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event && event->type == evRegion) ++events;
        return TTimer::HandleEvent(sender, event);
    }
    int events = 0;
};

// A see-through graphic that, at its `when`-th region event, does `act`.
struct Meddler : Box {
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event && event->type == evRegion && act && ++events == when) act();
        return Box::HandleEvent(sender, event);
    }
    std::function<void()> act;
    int events = 0, when = 0;
};

class RegionWalk : public UiTest {
protected:
    using Trace = std::vector<std::vector<int64_t>>; // per frame: dirty lists, pixels

    static void Put(TGraphic& g, TComp& parent, TRectArea r) {
        g.SetRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        g.Attach(&parent);
    }
    static void ExpectSameTraces(const Trace& plain, const Trace& indexed) {
        ASSERT_EQ(plain.size(), indexed.size());
        for (size_t step = 0; step < plain.size(); ++step)
            EXPECT_TRUE(plain[step] == indexed[step]) << "step " << step;
    }

    // One box of a crowd: its colour, place and look, and whether a plain
    // timer rides on it (alpha 0: none set).
    struct CrowdBox {
        TColor color;
        TRectArea rect;
        bool opaque;
        int32_t alpha;
        bool timer;
    };
    struct Crowd {
        std::vector<std::unique_ptr<Box>> boxes;
        std::vector<std::unique_ptr<TTimer>> timers;
    };
    static Crowd MakeCrowd(TComp& room, int count, CrowdBox (*shape)(int)) {
        Crowd crowd;
        for (int i = 0; i < count; ++i) {
            const CrowdBox c = shape(i);
            crowd.boxes.push_back(std::make_unique<Box>(c.color));
            Box& b = *crowd.boxes.back();
            Put(b, room, c.rect);
            b.SetTransparent(c.opaque ? 0 : 1);
            if (c.alpha) b.SetAlpha(c.alpha);
            if (!c.timer) continue;
            crowd.timers.push_back(std::make_unique<TTimer>());
            crowd.timers.back()->SetParent(&b);
        }
        return crowd;
    }
};

// A leaf keeps its answer until the tree changes: a child that takes region
// events, attached after the walks have ended at the leaf many times, must
// get them, and so must a graphic child attached after that one went.
TEST_F(RegionWalk, ALeafThatGainsAChildPassesRegionsOnToIt) {
    for (const int32_t indexedFrom : {1 << 30, 1}) {
        SCOPED_TRACE(indexedFrom);
        TGraphic::SetIndexedChildren(indexedFrom);
        Box room{TColor(30, 60, 90)};
        room.SetTransparent(1);
        Put(room, root, {0, 0, kWidth, kHeight});
        Box leaf{TColor(200, 20, 20)}, front{TColor(20, 200, 20)};
        Put(leaf, room, {100, 100, 200, 180});
        leaf.SetTransparent(1);
        TTimer timer;
        timer.SetParent(&leaf);
        Put(front, room, {150, 140, 260, 220}); // in front, over a corner
        front.SetTransparent(1);
        for (int frame = 0; frame < 3; ++frame) { // the leaf's answer read and kept
            leaf.SetRedraw(true);
            front.SetRedraw(true);
            Frame();
        }
        RegionCounter counter;
        counter.SetParent(&leaf);
        front.SetRedraw(true);
        Frame();
        EXPECT_GT(counter.events, 0) << "the front's redraw marks what lies behind it";

        // A graphic child: the region behind the front reaches it too.
        counter.Detach();
        Box inner{TColor(250, 250, 0)};
        Put(inner, leaf, {40, 30, 90, 70}); // 140,130 to 190,170 on the screen
        Frame();
        front.SetRedraw(true);
        Phase(TGraphic::phLayout);
        Phase(TGraphic::phFlush);
        EXPECT_NE(inner.GetDirtyList().Head(), nullptr);
        Phase(TGraphic::phPaint);
        inner.Detach();
        timer.Detach();
        front.Detach();
        leaf.Detach();
        room.Detach();
        Frame();
    }
}

// A timer of a class of its own counts the frame events it is handed.
struct FrameCounter : TTimer {
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event && event->type == evPaint) ++events;
        return TTimer::HandleEvent(sender, event);
    }
    int events = 0;
};

// A graphic holding only plain timers skips the frame's walks of its
// children; once it holds any other child, every phase reaches that child,
// and once that child went, the plain timer alone is skipped again.
TEST_F(RegionWalk, AGraphicWithOnlyTimersPassesFramesOnOnceAnotherChildCame) {
    Box room{TColor(30, 60, 90)};
    Put(room, root, {0, 0, kWidth, kHeight});
    TTimer timer;
    timer.SetParent(&room);
    for (int frame = 0; frame < 2; ++frame) // the answer read and kept
        Frame();
    FrameCounter counter;
    counter.SetParent(&room);
    Frame();
    EXPECT_EQ(counter.events, 3) << "layout, flush and paint";
    Box inner{TColor(250, 250, 0)};
    Put(inner, room, {40, 30, 90, 70});
    counter.Detach();
    Frame();
    EXPECT_EQ(At(50, 40), PixelOf(TColor(250, 250, 0))) << "a graphic child drawn";
    counter.SetParent(&inner);
    Frame();
    EXPECT_EQ(counter.events, 6) << "a timer of its own class under a former leaf";
    counter.Detach();
    inner.Detach();
    timer.Detach();
    room.Detach();
    Frame();
}

// A crowd of leaves (each with a timer) and a walker that moves a few pixels
// a frame across the index's cells, while every element asks for a redraw
// each frame, as a room does. Between the moves the tree changes in every
// way that must reach the index: a child hidden and shown, moved past the
// others' bounds, sent back, made opaque, removed, and a child attached in
// the middle of a walk.
class MovingCrowd : public RegionWalk {
protected:
    static constexpr int kCrowd = 36;

    Trace Run(int32_t indexedFrom) {
        TGraphic::SetIndexedChildren(indexedFrom);
        Frame();
        Box room{TColor(30, 60, 90)};
        room.SetTransparent(1);
        Put(room, root, {0, 0, kWidth, kHeight});
        Crowd built = MakeCrowd(room, kCrowd, [](int i) {
            const int32_t x = 20 + (i * 89) % 560, y = 20 + (i * 53) % 400;
            return CrowdBox{TColor(uint8_t(i * 7), 90, 40),
                            {x, y, x + 30 + (i % 4) * 10, y + 24 + (i % 3) * 8},
                            i % 6 == 0,
                            i % 7 == 3 ? 120 : 0,
                            true};
        });
        auto& crowd = built.boxes;
        Box walker{TColor(240, 240, 240)};
        Put(walker, room, {200, 150, 260, 270});
        walker.SetTransparent(1);
        Meddler meddler; // behind everything: each redraw's walk behind reaches it
        Put(meddler, room, {0, 0, kWidth, kHeight});
        meddler.SetTransparent(1);
        meddler.ToBack();
        Box meddlerChild{TColor(1, 1, 1)};
        Put(meddlerChild, meddler, {4, 4, 20, 20});
        Box newcomer{TColor(0, 250, 250)};
        newcomer.SetTransparent(1);
        meddler.act = [&] { Put(newcomer, room, {300, 200, 360, 250}); };

        const std::function<void()> changes[] = {
            [] {},
            [] {},
            [&] { crowd[4]->SetVisible(false); },
            [&] { crowd[4]->SetVisible(true); },
            [&] { crowd[9]->SetPos(610, 455); }, // past the others' bounds
            [&] { crowd[12]->ToBack(); },
            [&] { crowd[15]->SetTransparent(0); },
            [&] { crowd[20]->Detach(); },
            [&] {
                meddler.events = 0;
                meddler.when = kCrowd / 2;
            },
            [] {},
            [&] { newcomer.SetPos(newcomer.GetX() + 3, newcomer.GetY() + 2); },
        };
        Trace t;
        for (const auto& change : changes) {
            change();
            walker.SetPos(walker.GetX() + 7, walker.GetY() + 5);
            for (auto& b : crowd)
                b->SetRedraw(true);
            walker.SetRedraw(true);
            Phase(TGraphic::phLayout);
            Phase(TGraphic::phFlush);
            std::vector<int64_t> frame;
            RecordDirty(frame, room);
            RecordDirty(frame, walker);
            RecordDirty(frame, meddler);
            RecordDirty(frame, newcomer);
            for (auto& b : crowd)
                RecordDirty(frame, *b);
            Phase(TGraphic::phPaint);
            RecordPixels(frame);
            t.push_back(std::move(frame));
        }
        newcomer.Detach();
        meddlerChild.Detach();
        meddler.Detach();
        walker.Detach();
        built.timers.clear();
        crowd.clear();
        room.Detach();
        Frame();
        return t;
    }
};

TEST_F(MovingCrowd, IndexedWalksFollowEveryChangeAsThePlainWalk) {
    const Trace plain = Run(1 << 30);
    const Trace indexed = Run(1);
    ExpectSameTraces(plain, indexed);
}

// A crowd left child by child, as a room is left: from the back, the front,
// the middle, several at once, and one during a walk. Each removal marks what
// it vacated at once; the dirty lists it leaves and the next frame's pixels
// must be those of the plain walk, and an index kept across the removals must
// place every child as one built afresh and select the same children.
class LeavingCrowd : public RegionWalk {
protected:
    static constexpr int kCrowd = 40;

    static void ExpectAsFresh(TRegionIndex& kept, TComp& parent) {
        kept.Update(parent);
        TRegionIndex fresh;
        fresh.Update(parent);
        int32_t place = 0;
        parent.WalkChildren(true, [&](TComp* child) {
            EXPECT_EQ(kept.PositionOf(child), place);
            EXPECT_EQ(kept.NodeAt(place), fresh.NodeAt(place));
            EXPECT_EQ(kept.ChildAtPlace(place), child);
            EXPECT_EQ(kept.LeafAt(place), fresh.LeafAt(place));
            ++place;
            return false;
        });
        std::vector<int32_t> a, b;
        for (const TRectArea r : {TRectArea{0, 0, kWidth, kHeight}, TRectArea{100, 80, 180, 160},
                                  TRectArea{500, 10, 520, 30}, TRectArea{0, 0, 0, 0}}) {
            kept.Select(r, a);
            fresh.Select(r, b);
            EXPECT_EQ(a, b) << r.left << "," << r.top;
        }
    }

    Trace Run(int32_t indexedFrom) {
        TGraphic::SetIndexedChildren(indexedFrom);
        Frame();
        Box room{TColor(30, 60, 90)};
        room.SetTransparent(1);
        Put(room, root, {0, 0, kWidth, kHeight});
        Crowd built = MakeCrowd(room, kCrowd, [](int i) {
            const int32_t x = 10 + (i * 71) % 580, y = 10 + (i * 43) % 420;
            return CrowdBox{TColor(uint8_t(i * 6), 120, 60),
                            {x, y, x + 40 + (i % 3) * 12, y + 30 + (i % 4) * 9},
                            i % 5 == 0,
                            i % 9 == 4 ? 100 : 0,
                            i % 2 == 0};
        });
        auto& crowd = built.boxes;
        Meddler meddler; // behind all: its region events come last in a flush
        Put(meddler, room, {0, 0, kWidth, kHeight});
        meddler.SetTransparent(1);
        meddler.ToBack();
        meddler.act = [&] { crowd[30]->Detach(); };
        TRegionIndex kept;
        Frame();
        kept.Update(room);
        // Groups of removals, a frame after each group.
        const std::vector<std::vector<int>> groups = {
            {39}, {0},       {20}, {38, 37}, {5, 6, 7}, {1},  {19}, {36},
            {},   {2, 4, 8}, {10}, {35},     {11},      {33}, {12}, {31},
        };
        Trace t;
        for (const std::vector<int>& group : groups) {
            std::vector<int64_t> frame;
            if (group.empty()) { // a redraw whose walk reaches the meddler
                meddler.events = 0;
                meddler.when = 1;
                crowd[3]->SetRedraw(true);
                Phase(TGraphic::phLayout);
                Phase(TGraphic::phFlush);
            }
            for (const int i : group) {
                crowd[size_t(i)]->Detach();
                RecordDirty(frame, room);
                for (auto& b : crowd)
                    RecordDirty(frame, *b);
                if (indexedFrom == 1) ExpectAsFresh(kept, room);
            }
            Frame();
            RecordPixels(frame);
            if (indexedFrom == 1) ExpectAsFresh(kept, room);
            t.push_back(std::move(frame));
        }
        meddler.Detach();
        built.timers.clear();
        crowd.clear();
        room.Detach();
        Frame();
        return t;
    }
};

TEST_F(LeavingCrowd, IndexedWalksFollowEachRemovalAsThePlainWalk) {
    const Trace plain = Run(1 << 30);
    const Trace indexed = Run(1);
    ExpectSameTraces(plain, indexed);
}

} // namespace
