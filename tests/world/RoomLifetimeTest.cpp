// Room elements that die while something still holds them: a handle whose
// element was deleted and whose address a new element took, and elements
// that remove themselves in their own end action and then fade the room in
// (a nested modal loop whose ticks run the room's clock).
#include "RoomFixture.h"

#include "CheckBytes.h"
#include "RlaMemoryStream.h"
#include "RoomGlobals.h"
#include "TActor.h"
#include "TAnimObject.h"

#include "foundation/TDeleteQueue.h"
#include "foundation/TRef.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The address reuse below needs a freed block handed out again at once.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=0";
}

namespace {

using roomtest::RoomFadeFixture;
using roomtest::RoomTest;

// The end actions run a scripted step of their own.
struct ScriptedGame : roomtest::FakeGame {
    void CallRefOnce(int32_t& field) override {
        FakeGame::CallRefOnce(field);
        if (!script) return;
        std::function<void()> once = std::move(script);
        script = nullptr;
        once();
        ++runs;
    }
    std::function<void()> script;
    int runs = 0;
};

TEST_F(RoomTest, AHandleDoesNothingOnceANewElementTookItsAddress) {
    MakeRoom();
    TRoomElement* zone = room->CreateElement(TRoomElement::tyZone, "z", 0);
    const TRef<TRoomElement> handle(zone);
    const void* address = zone;
    room->RemoveElement(zone);
    DrainDeleteLater();
    TRoomElement* reused = nullptr;
    for (int i = 0; i < 1000 && !reused; ++i) {
        TRoomElement* next = room->CreateElement(TRoomElement::tyZone, "y", 0);
        if (static_cast<const void*>(next) == address) reused = next;
    }
    ASSERT_NE(reused, nullptr) << "no element took the freed address";
    EXPECT_FALSE(room->HasElement(handle));
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_TRUE(room->HasElement(TRef<TRoomElement>(reused)));
}

// A click or right click on an element reaches the script through the word
// its handlers carry: the element's serial, looked up when the click comes.
// A word that names no live element (a removed and freed one, an object of
// another kind, an element's bare address) calls nothing.
TEST_F(RoomTest, ClicksFindTheirElementByTheSerialTheirHandlersCarry) {
    MakeRoom();
    TRoomElement* zone = room->CreateElement(TRoomElement::tyZone, "z", 0);
    zone->scriptRef = 4;
    Release(*zone, evLeftUp);
    Release(*zone, evRightUp);
    EXPECT_EQ(game.log, (std::vector<std::string>{"DoAction 4 -1", "DoExamine 4 -1"}));
    TRoomElement* gone = room->CreateElement(TRoomElement::tyZone, "g", 0);
    gone->scriptRef = 5;
    const uintptr_t goneWord = TEvent::WordOf(gone);
    room->RemoveElement(gone);
    DrainDeleteLater();
    const struct {
        const char* what;
        uintptr_t word;
    } cases[] = {
        {"a freed element", goneWord},
        {"a timer", TEvent::WordOf(&room->TickTimer())},
        {"an address", reinterpret_cast<uintptr_t>(zone)},
    };
    for (const auto& c : cases) {
        game.log.clear();
        for (int32_t type : {evLeftUp, evRightUp}) {
            TEvent up;
            up.SetType(type);
            up.userWord = c.word;
            EXPECT_EQ(
                type == evLeftUp ? room->OnClick(nullptr, &up) : room->OnExamine(nullptr, &up), 1);
        }
        EXPECT_TRUE(game.log.empty()) << c.what;
    }
}

// The world is rebuilt (a new game, a load) while the script still keeps
// handles, as serials and as references: the old room goes with its
// elements still queued, a new one is built with elements of the same kinds
// and names. No old handle finds anything, in the new room or elsewhere.
TEST_F(RoomTest, ScriptHandlesKeptAcrossARoomRebuildFindNothing) {
    const std::pair<int32_t, const char*> kinds[] = {{TRoomElement::tyObject, "door"},
                                                     {TRoomElement::tyActor, "Actor02"},
                                                     {TRoomElement::tyZone, "z"},
                                                     {TRoomElement::tySound, "s"}};
    MakeRoom();
    std::vector<TRef<TRoomElement>> handles;
    for (const auto& [kind, name] : kinds) {
        TRoomElement* element = room->CreateElement(kind, name, 0);
        ASSERT_NE(element, nullptr) << name;
        handles.emplace_back(element);
    }
    room.reset(); // its elements wait in the deletion queue
    MakeRoom();
    for (const auto& [kind, name] : kinds)
        ASSERT_NE(room->CreateElement(kind, name, 0), nullptr) << name;
    for (const TRef<TRoomElement>& handle : handles) {
        EXPECT_FALSE(room->HasElement(handle)); // queued, but the old room's
        EXPECT_FALSE(room->HasElement(TRef<TRoomElement>::FromSerial(handle.Serial())));
    }
    DrainDeleteLater();
    for (const TRef<TRoomElement>& handle : handles) {
        const auto fromScript = TRef<TRoomElement>::FromSerial(handle.Serial());
        EXPECT_EQ(fromScript.Get(), nullptr);
        EXPECT_EQ(handle.Get(), nullptr);
        EXPECT_FALSE(room->HasElement(handle));
    }
}

// The current room is a checked reference: a room that goes, at once or
// from the deletion queue, takes it along, so an element that outlives its
// room (queued) and moves reaches no freed room; an older room going leaves
// the newer one current.
TEST_F(RoomTest, TheCurrentRoomGoesWithItsRoom) {
    MakeRoom();
    EXPECT_EQ(CurrentRoom(), room.get());
    TRoomElement* actor = room->CreateElement(TRoomElement::tyActor, "Actor01", 0);
    ASSERT_NE(actor, nullptr);
    const TRef<TRoomElement> queued(actor);
    room.reset();
    EXPECT_EQ(CurrentRoom(), nullptr);
    ASSERT_EQ(queued.Get(), actor);
    actor->SetPosition({1.0f, 0.0f, 5.0f}); // would sort the gone room's elements
    DrainDeleteLater();

    MakeRoom();
    TRoom* deferred = room.release();
    DeleteLater(deferred);
    EXPECT_EQ(CurrentRoom(), deferred);
    DrainDeleteLater();
    EXPECT_EQ(CurrentRoom(), nullptr);

    MakeRoom();
    std::unique_ptr<TRoom> older = std::move(room);
    MakeRoom();
    older.reset();
    EXPECT_EQ(CurrentRoom(), room.get());
}

class RoomLifetime : public RoomFadeFixture {
protected:
    void SetUp() override {
        RoomFadeFixture::SetUp();
        SetGameServices(&scripted);
        room = std::make_unique<TRoom>();
        room->Init(&app);
        room->EnterRoom("hall", nullptr);
        InputLocked() = 0;
    }
    // Steps the application's loop until the end action has run, then once
    // more; the element is freed after the step that ran it.
    void RunUntilTheEndAction() {
        for (int guard = 0; guard < 500 && scripted.runs == 0; ++guard)
            app.ModalStep();
        EXPECT_EQ(scripted.runs, 1);
    }
    // Ticks handed straight to the element's timer, outside any step of a
    // loop (as a harness or a caller of its own may): the fade's loop is then
    // the outermost one, and its steps run under the timer's handler.
    void TickUntilTheEndAction(TTimer& timer) {
        for (int guard = 0; guard < 50 && scripted.runs == 0; ++guard)
            Tick(timer, 150);
        EXPECT_EQ(scripted.runs, 1);
    }
    // An object whose once-animation ends on its first step: its end action
    // removes it and fades the room in.
    TAnimObject* EndingObject() {
        auto* object =
            static_cast<TAnimObject*>(room->CreateElement(TRoomElement::tyObject, "door", 0));
        AnimEntry* entry = object->MakeEntry();
        EXPECT_NE(entry, nullptr);
        if (!entry) return object;
        entry->interval = 100;
        object->endAction = 5;
        object->SetAnimMode(2); // once: ends on its first step without frames
        HideThenFade(object, [this, object] { room->RemoveElement(object); });
        return object;
    }
    // An actor whose two-frame animation ends on the wrap: its end action
    // hides it and fades the room in.
    TActor* EndingActor() {
        auto* actor =
            static_cast<TActor*>(room->CreateElement(TRoomElement::tyActor, "Actor02", 0));
        check::ContainerBytes file;
        const check::Grid block{4, 4, std::vector<int32_t>(16, 0x001F)};
        for (int i = 0; i < 2; ++i)
            file.Add(0, 0x00010001, check::SpriteRecord(block));
        auto* stream = new RlaMemoryStream(file.Finish());
        auto* pictures = new TRlaFile;
        EXPECT_TRUE(pictures->Open(stream));
        actor->SetPictures(pictures, stream);
        ActorAnimRecord record;
        for (AnimEntry& e : record.entries) {
            e.group = 0;
            e.interval = 100;
            e.pauseMin = e.pauseMax = 100;
        }
        actor->PlayAnim(record); // two frames: the end action fires on the wrap
        actor->animEndAction = 6;
        HideThenFade(actor, [this, actor] { room->HideActor(actor); });
        return actor;
    }
    // The end action's script: `hide`, then the fade, which returns with the
    // element still alive (queued, not freed under its own handler).
    void HideThenFade(TRoomElement* element, std::function<void()> hide) {
        handle = TRef<TRoomElement>(element);
        scripted.script = [this, hide] {
            hide();
            room->FadeRoom(1);
            aliveAfterFade = handle.Get() != nullptr;
        };
    }
    void ExpectFreedAfterTheFade() {
        EXPECT_TRUE(aliveAfterFade);
        EXPECT_EQ(InputLocked(), 0);
        EXPECT_EQ(handle.Get(), nullptr);
        EXPECT_FALSE(room->HasElement(handle));
    }
    ScriptedGame scripted;
    TRef<TRoomElement> handle;
    bool aliveAfterFade = false;
};

TEST_F(RoomLifetime, AnObjectHidesItselfInItsEndActionAndFadesTheRoomIn) {
    EndingObject();
    RunUntilTheEndAction();
    ExpectFreedAfterTheFade();
}

TEST_F(RoomLifetime, AnActorHidesItselfInItsEndActionAndFadesTheRoomIn) {
    EndingActor();
    RunUntilTheEndAction();
    ExpectFreedAfterTheFade();
}

TEST_F(RoomLifetime, HideThenFadeFromATickDeliveredOutsideTheLoop) {
    TAnimObject* object = EndingObject();
    TickUntilTheEndAction(object->Timer());
    EXPECT_TRUE(handle.Get() != nullptr); // queued: goes with the next drain
    DrainDeleteLater();
    ExpectFreedAfterTheFade();

    scripted.runs = 0;
    aliveAfterFade = false;
    TActor* actor = EndingActor();
    TickUntilTheEndAction(actor->AnimTimer());
    DrainDeleteLater();
    ExpectFreedAfterTheFade();
}

} // namespace
