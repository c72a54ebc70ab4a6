// The focus container and the modal loop, driven by input injected on the
// memory host and by ticks, on virtual time: what each step routes where,
// the key passes, focus walks, closing keys and the ways a loop ends.

#include "AppUi.h"
#include "RouteEvents.h"
#include "UiEvents.h"
#include "foundation/TKeys.h"
#include "platform/Clock.h"
#include "platform/Host.h"
#include "platform/User.h"
#include "ui/TCaptionBarBase.h"
#include "ui/TStatusBarBase.h"
#include "ui/TWinApp.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::KeyCode;
using uitest::TakeQueued;
using uitest::UiTest;

// The application, counting the events that reach it by type.
struct ProbeApp : TWinApp {
    // Records the type of each non-null event, and for mouse moves whether the mwSynthetic word is
    // nonzero, then hands the event to TWinApp unchanged, so a test can read the order in which
    // the loop delivered events without altering where they go.
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event) {
            seen.push_back(event->type);
            if (event->type == evMouseMove) synthetic.push_back(event->data[mwSynthetic] != 0);
        }
        return TWinApp::HandleEvent(sender, event);
    }
    // Counts the recorded events of one type; seen keeps repeats, so ten delivered ticks count as
    // 10.
    int Count(int32_t type) const { return int(std::count(seen.begin(), seen.end(), type)); }
    std::vector<int32_t> seen;
    std::vector<bool> synthetic;
};

// A control that records the pass state its key hook sees; it can consume.
struct KeyProbe : TControl {
    // Focusable and default style together let the container's focus walk give this control the
    // focus, so keys reach it in the focused pass.
    KeyProbe() { SetStyle(stFocusable | stDefault); }
    // The pass state is stored on entry, before any consumption, so one key routed twice shows up
    // as two entries such as 3 then 2; setting psConsumed stops the key from reaching the other
    // controls and the container.
    void OnKeyDown(TEvent* e) override {
        passes.push_back(e->passState);
        if (consume) e->passState = psConsumed;
    }
    std::vector<int32_t> passes;
    bool consume = false;
};

// A control with no hooks, used only as a stop for the Tab walk.
struct Focusable : TControl {
    Focusable() { SetStyle(stFocusable | stDefault); }
};

struct ProbeForm : TWinForm {
    // Records the pass state and then calls the base hook, so Tab and Alt+F4 still work on the
    // form while the test watches them.
    void OnKeyDown(TEvent* e) override {
        passes.push_back(e->passState);
        TWinForm::OnKeyDown(e);
    }
    std::vector<int32_t> passes;
};

class Modal : public UiTest {
protected:
    // The global queue is bound to the test display's window and the probe becomes the application
    // before Open, because Open and every later Show post into that queue.
    void SetUp() override {
        UiTest::SetUp();
        TEventMgr::Global().InitQueue(display.GetWindow());
        TGraphic::SetApplication(&app);
        app.Open(nullptr);
    }
    void TearDown() override {
        // Focus requests kept aside are dropped first, then everything still posted is translated
        // away, so no event from one test reaches the next.
        TakeQueued();
        FlushQueue();
        UiTest::TearDown();
    }
    static void FlushQueue() {
        TEvent e;
        // The guard bounds the loop at 2000 events; a translated event of type 0 means the queue
        // is empty.
        for (int guard = 0; guard < 2000; ++guard) {
            TEventMgr::Global().Translate(&e);
            if (e.type == 0) break;
        }
    }
    // Runs the loop of `modal` until a step finds nothing to do.
    void Settle(TFocusCtl& modal) {
        // ModalStep returns false when a step found nothing to do; the guard caps a loop that
        // keeps itself busy at 500 steps.
        for (int guard = 0; guard < 500 && modal.ModalStep(); ++guard) {
        }
    }
    // A press and release of `key` with the `held` keys down, injected through the memory host.
    void Key(KeyCode key, std::vector<KeyCode> held = {}) { uitest::InjectStroke(key, held); }
    // A modal form over the application, shown and settled.
    void ShowForm(TFocusCtl& form) {
        form.SetRect(100, 100, 200, 150);
        // Show with a parent only attaches the form; Show without arguments then makes it visible
        // and queues its focus request, which Settle delivers.
        form.Show(static_cast<TControl*>(&app));
        form.Show();
        Settle(form);
    }
    ProbeApp app;
};

TEST_F(Modal, TenTicksGiveOnePaint) {
    app.Show();
    Settle(app);
    // Events from opening and showing the application are forgotten so only the ticks' effects are
    // counted.
    app.seen.clear();
    for (int i = 0; i < 10; ++i)
        TEventMgr::Global().PostTick();
    Settle(app);
    // Each tick reaches the application and brings a synthetic move, so ten of each, while the ten
    // queued frames collapse into one because a frame drops the others still queued.
    EXPECT_EQ(app.Count(evTick), 10);
    EXPECT_EQ(app.Count(evPaint), 1);
    EXPECT_EQ(app.Count(evMouseMove), 10);
}

TEST_F(Modal, ATickGivesAFrameAndASyntheticMove) {
    app.Show();
    Settle(app);
    app.seen.clear();
    app.synthetic.clear();
    // A 50 ms timer; the loop steps until the first tick arrives, and the idle wait advances the
    // virtual clock instead of real time.
    TEventMgr::Global().SetTimer(50);
    // The idle wait moves the virtual clock to the tick.
    for (int guard = 0; guard < 20 && app.Count(evTick) == 0; ++guard)
        app.ModalStep();
    // The timer stops before settling, so no second tick joins the recorded sequence.
    TEventMgr::Global().SetTimer(0);
    Settle(app);
    // One tick yields exactly this order: the tick itself, then a frame, then a mouse move marked
    // synthetic.
    EXPECT_EQ(app.seen, (std::vector<int32_t>{evTick, evPaint, evMouseMove}));
    EXPECT_EQ(app.synthetic, std::vector<bool>{true});
}

TEST_F(Modal, ARealMoveIsMarkedWithTheModalControl) {
    struct Mover : TControl {
        // Counts every move hook call.
        void OnMouseMove(TEvent*) override { ++moves; }
        int moves = 0;
    } outside;
    // Asking for move reports and hover tracking means only the modal filtering can explain the
    // zero counts below.
    outside.SetStyle(TControl::stReportMoves | TControl::stTrackHover);
    outside.SetRect(0, 0, 50, 50);
    outside.Show(static_cast<TControl*>(&app));
    app.Show();
    Settle(app);
    ProbeForm form;
    ShowForm(form);
    // The point 10,10 lies inside `outside` (0,0 to 50,50) but outside the form at 100,100, so the
    // move falls outside the modal subtree.
    platform::InjectMouseMove(display.GetWindow(), 10, 10);
    Settle(form);
    // Outside the modal form's subtree neither hover nor move hooks.
    EXPECT_FALSE(outside.IsInside());
    EXPECT_EQ(outside.moves, 0);
    // The cursor still follows a real move even though no control outside the modal form hears it.
    EXPECT_EQ(TCursDev::Global().GetPos().x, 10);
}

TEST_F(Modal, KeysPassTheFocusedControlThenEveryControlThenTheContainer) {
    app.Show();
    Settle(app);
    ProbeForm form;
    KeyProbe focused, other;
    focused.SetRect(0, 0, 20, 20);
    other.SetRect(30, 0, 20, 20);
    ShowForm(form);
    focused.Show(&form);
    other.Show(&form);
    // Focusing a child focuses its container too; the assertion checks that before keys are sent.
    focused.SetFocus(true);
    ASSERT_TRUE(form.IsFocused());

    Key(KeyCode::A);
    Settle(form);
    // The focused control sees the key first with pass state 3 and again with 2 in the pass over
    // every control; the other control sees only the pass with 2, and the form's own hook runs
    // last with 3.
    EXPECT_EQ(focused.passes, (std::vector<int32_t>{3, 2}));
    EXPECT_EQ(other.passes, (std::vector<int32_t>{2}));
    EXPECT_EQ(form.passes, (std::vector<int32_t>{3}));

    // A key the focused control consumes goes nowhere else.
    focused.passes.clear();
    other.passes.clear();
    form.passes.clear();
    // Once the focused control consumes in its first pass, the second pass and the container's
    // hook are skipped.
    focused.consume = true;
    Key(KeyCode::B);
    Settle(form);
    EXPECT_EQ(focused.passes, (std::vector<int32_t>{3}));
    EXPECT_TRUE(other.passes.empty());
    EXPECT_TRUE(form.passes.empty());
}

TEST_F(Modal, TabWalksTheControlsAndWrapsAround) {
    app.Show();
    Settle(app);
    ProbeForm form;
    Focusable a, b, c;
    ShowForm(form);
    int x = 0;
    // Rectangles 30 pixels apart, 20 wide, so the three controls never overlap.
    for (Focusable* p : {&a, &b, &c}) {
        p->SetRect(x, 0, 20, 20);
        x += 30;
        p->Show(&form);
    }
    // Starting on the last control, so the first Tab must wrap round to `a`.
    c.SetFocus(true);
    struct Step {
        std::initializer_list<KeyCode> held;
        Focusable* focused;
    };
    // Each step names the held keys and the one control expected to hold the focus afterwards.
    const Step steps[] = {
        {{}, &a},                   // past the last, back to the first
        {{}, &b},                   //
        {{KeyCode::LeftShift}, &a}, // back
        {{KeyCode::LeftShift}, &c}, // before the first, round to the last
        {{KeyCode::LeftShift}, &b}, //
    };
    for (const Step& s : steps) {
        Key(KeyCode::Tab, s.held);
        Settle(form);
        for (Focusable* p : {&a, &b, &c})
            EXPECT_EQ(p->IsFocused(), p == s.focused) << (p == &a ? "a" : p == &b ? "b" : "c");
        // Moving the focus between children never takes it away from the form.
        EXPECT_TRUE(form.IsFocused());
    }
}

TEST_F(Modal, CtrlTabAsksForTheNextContainerAndPlainTabOnlyConsumes) {
    ProbeForm form;
    form.SetRect(0, 0, 100, 100);
    form.Show(static_cast<TControl*>(&app));
    form.SetVisible(true);
    form.SetEnabled(true);
    form.SetFocus(true);
    // Empties the kept requests so only what the Tab keys produce is counted below.
    TakeQueued();
    struct Case {
        uint32_t modifiers;
        bool queued;
        int32_t mode;
    };
    // By the library's bits (Shift 0x10, Ctrl 0x20, Alt 0x40), 0xA0 carries Ctrl and gives next;
    // 0xA0 | 0x18 = 0xB8 adds Shift and gives previous; 0x140 carries Alt and gives next; plain
    // Tab queues nothing.
    const Case cases[] = {
        {0, false, 0},
        {0xA0, true, TControl::fmNext},
        {0xA0 | 0x18, true, TControl::fmPrevious},
        {0x140, true, TControl::fmNext},
    };
    for (const Case& c : cases) {
        TEvent tab;
        tab.SetType(evKeyDown);
        tab.data[TControl::kwKey] = kKeyTab;
        tab.record.modifiers = c.modifiers;
        // OnKeyDown is called directly, so the key never goes through the queue and the only
        // queued output is the focus request.
        form.OnKeyDown(&tab);
        // Every Tab is consumed, whether or not it asks for another container.
        EXPECT_EQ(tab.passState, TControl::psConsumed);
        std::vector<TEvent> queued = TakeQueued();
        ASSERT_EQ(queued.size(), c.queued ? 1u : 0u) << c.modifiers;
        if (!c.queued) continue;
        EXPECT_EQ(queued[0].type, evFocus);
        // Kind 1 marks the request as one for a container, matching the requests Show and Close
        // queue.
        EXPECT_EQ(queued[0].data[TControl::fwKind], 1);
        EXPECT_EQ(queued[0].data[TControl::fwMode], c.mode);
    }
}

// Tab with Ctrl from the keyboard (no character) switches forms as Tab with
// Alt (which types one) does, and Shift takes the way back.
TEST_F(Modal, CtrlOrAltTabFromTheKeyboardSwitchesForms) {
    app.Show();
    Settle(app);
    ProbeForm a, b;
    ShowForm(a);
    ShowForm(b);
    // The form shown last, `b`, holds the focus before the first switch.
    ASSERT_TRUE(b.IsFocused());
    struct Step {
        std::initializer_list<KeyCode> held;
        ProbeForm* focused;
    };
    const Step steps[] = {
        {{KeyCode::LeftCtrl}, &a},
        {{KeyCode::LeftCtrl}, &b},
        {{KeyCode::LeftAlt}, &a},
        {{KeyCode::LeftCtrl, KeyCode::LeftShift}, &b},
    };
    for (const Step& s : steps) {
        Key(KeyCode::Tab, s.held);
        // Settling the application, not a form, because focus requests are routed to the
        // application in a modal step.
        Settle(app);
        EXPECT_EQ(a.IsFocused(), s.focused == &a);
        EXPECT_EQ(b.IsFocused(), s.focused == &b);
    }
}

// A page run modally over a form hands the focus back to the form when it
// ends, also when its caller takes it out of the tree right after its loop.
TEST_F(Modal, FocusReturnsToTheFormBelowAModalPage) {
    // A page that asks to end its own loop as soon as it is shown, so ShowModal returns 7 without
    // any input.
    struct Page : TWinForm {
        bool HandleEvent(TObject* sender, TEvent* event) override {
            if (event && event->type == evShown) EndModal(7);
            return TWinForm::HandleEvent(sender, event);
        }
    };
    app.Show();
    Settle(app);
    // The same run twice: once leaving the page attached, once detaching it right after its loop
    // returns.
    for (bool detach : {false, true}) {
        ProbeForm form;
        ShowForm(form);
        ASSERT_TRUE(form.IsFocused());
        Page page;
        page.SetRect(120, 120, 100, 100);
        page.Show(static_cast<TControl*>(&app));
        EXPECT_EQ(page.ShowModal(), 7);
        // Directly after the loop the form does not have the focus yet; the handoff arrives with
        // the later steps that Settle runs.
        EXPECT_FALSE(form.IsFocused());
        if (detach) page.Detach();
        Settle(app);
        EXPECT_TRUE(form.IsFocused()) << detach;
        if (!detach) {
            EXPECT_FALSE(page.IsFocused());
        }
    }
}

TEST_F(Modal, AltF4ClosesTheFocusedFormAndEndsItsLoop) {
    app.Show();
    Settle(app);
    ProbeForm form;
    form.SetRect(100, 100, 200, 150);
    form.Show(static_cast<TControl*>(&app));
    // The keys are injected before the loop starts, so the loop's first steps read Alt+F4.
    Key(KeyCode::F4, {KeyCode::LeftAlt});
    EXPECT_EQ(form.ShowModal(), TFocusCtl::kNoResult);
    // Closing leaves the form both invisible and disabled, as Close does.
    EXPECT_FALSE(form.IsVisible());
    EXPECT_FALSE(form.IsEnabled());
}

TEST_F(Modal, EndModalEndsTheLoopWithItsResultButZeroGoesOn) {
    app.Show();
    Settle(app);
    struct Ender : TWinForm {
        int OnTick(TObject*, TEvent*) {
            ++ticks;
            // EndModal(0) on the first tick does not end the loop; 7 on the second tick ends it,
            // which ticks == 2 confirms.
            EndModal(ticks == 1 ? 0 : 7);
            return 0;
        }
        int ticks = 0;
    } form;
    // Registers OnTick as the form's handler for evTick, with the form as receiver.
    form.Add<Ender, &Ender::OnTick>(evTick, &form);
    form.SetRect(100, 100, 200, 150);
    form.Show(static_cast<TControl*>(&app));
    // Ticks reach the tree through the application.
    TEventMgr::Global().SetTimer(20);
    EXPECT_EQ(form.ShowModal(), 7);
    EXPECT_EQ(form.ticks, 2);
    EXPECT_FALSE(form.IsVisible());
}

TEST_F(Modal, AHandlerHidingItsContainerEndsTheLoop) {
    app.Show();
    Settle(app);
    struct Hider : TWinForm {
        int OnTick(TObject*, TEvent*) {
            // Hiding the container from inside its own handler ends the loop with no result.
            Hide();
            return 0;
        }
    } form;
    form.Add<Hider, &Hider::OnTick>(evTick, &form);
    form.SetRect(100, 100, 200, 150);
    form.Show(static_cast<TControl*>(&app));
    TEventMgr::Global().SetTimer(20);
    EXPECT_EQ(form.ShowModal(), TFocusCtl::kNoResult);
    EXPECT_FALSE(form.IsVisible());
}

TEST_F(Modal, ACloseRequestDisablesTheApplicationAndEndsTheMainLoop) {
    // The close button becomes an evQuit, which disables the application and ends its main loop
    // without a result.
    platform::InjectCloseButton(display.GetWindow());
    EXPECT_EQ(app.ShowModal(), TFocusCtl::kNoResult);
    EXPECT_FALSE(app.IsEnabled());
    EXPECT_GE(app.Count(evQuit), 1);
}

// Closing the application closes its forms; a form's close handler that
// deletes itself and a sibling the walk has not reached yet leaves the walk
// on its feet.
TEST_F(Modal, ACloseHandlerDeletingFormsMidWalk) {
    struct Doomed : TWinForm {
        int Closing(TObject*, TEvent*) {
            ++*closes;
            // Deleting through release() empties the owning unique_ptr, so the deleted forms are
            // not deleted a second time when the pointers go out of scope.
            if (victim) delete victim->release();
            delete self->release();
            return 0;
        }
        std::unique_ptr<Doomed>* self = nullptr;
        std::unique_ptr<Doomed>* victim = nullptr;
        int* closes = nullptr;
    };
    int closes = 0;
    std::unique_ptr<Doomed> first(new Doomed), second(new Doomed);
    KeyProbe survivor;
    // Both forms get the same setup and a handler for evCloseRequest; `second`, shown last, is at
    // the front.
    for (auto* f : {&first, &second}) {
        (*f)->self = f;
        (*f)->closes = &closes;
        (*f)->SetRect(10, 10, 100, 100);
        (*f)->Show(static_cast<TControl*>(&app));
        (*f)->Add<Doomed, &Doomed::Closing>(evCloseRequest, f->get());
    }
    // A child with no close handler, which must survive the walk.
    survivor.Show(&app);
    // The walk goes from the front: `second` first, and it takes `first` along.
    second->victim = &first;
    app.Show();
    Settle(app);
    // The base container's Close is called on the application directly, as it is when the main
    // loop ends.
    app.TFocusCtl::Close(); // as the main loop ends
    // One close only: `second` deleted `first` before the walk reached it, and the walk carries on
    // without it.
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    // Only `survivor` remains among the application's children.
    EXPECT_EQ(app.ChildCount(), 1);
}

TEST_F(Modal, ASearchThatFindsNobodyDropsTheContainersFocus) {
    ProbeForm form;
    KeyProbe plain;
    // Without the focusable bit, `plain` cannot take the focus, so any search ends with nobody.
    plain.SetStyle(TControl::stDefault); // not focusable
    form.SetRect(0, 0, 100, 100);
    form.Show(static_cast<TControl*>(&app));
    plain.Show(&form);
    form.SetVisible(true);
    form.SetEnabled(true);
    form.SetFocus(true);
    TEvent request;
    request.SetType(evFocus);
    // "Next after `plain`" turns into a search that finds nobody twice over.
    request.target = TEvent::WordOf(&plain);
    request.data[TControl::fwMode] = TControl::fmNext;
    request.data[TControl::fwKind] = 0;
    // The request is not taken and the form loses the focus it had.
    EXPECT_FALSE(form.HandleEvent(nullptr, &request));
    EXPECT_FALSE(form.IsFocused());
}

TEST_F(Modal, WindowStateKeepsTheRectangleToRestore) {
    TFocusCtl form;
    form.SetExtent({0, 0, 640, 480});
    struct Case {
        TRectArea before;
        TRectArea restored;
    };
    const Case cases[] = {
        {{10, 20, 110, 70}, {10, 20, 110, 70}},
        {{10, 20, 10, 70}, {0, 0, 640, 480}}, // zero width: nothing to restore
    };
    // Each case sets a rectangle, maximizes, drags, restores and drags again; the zero-width case
    // (10,20,10,70) has nothing worth restoring and comes back as the full extent 0,0,640,480.
    for (const Case& c : cases) {
        form.SetRect(c.before.left, c.before.top, c.before.right - c.before.left,
                     c.before.bottom - c.before.top);
        form.SetWindowState(TFocusCtl::wsMaximized);
        TRectArea r;
        // Maximized, the bounds cover the whole extent whatever the rectangle was.
        EXPECT_EQ(form.GetBounds(r), (TRectArea{0, 0, 640, 480}));
        // A drag while maximized is taken and moves nothing.
        TEvent drag;
        drag.SetType(evMouseMove);
        drag.data[TControl::mwDx] = 5;
        // While maximized the drag returns 1, taking the event, and the bounds stay put.
        EXPECT_EQ(form.OnDragMove(nullptr, &drag), 1);
        form.SetWindowState(TFocusCtl::wsNormal);
        EXPECT_EQ(form.GetBounds(r), c.restored);
        EXPECT_EQ(form.OnDragMove(nullptr, &drag), 0);
        // In the normal state the drag is not taken but moves the left edge by 5: from 10 to 15 in
        // the first case, from 0 to 5 in the second.
        EXPECT_EQ(form.GetBounds(r).left, c.restored.left + 5);
    }
}

} // namespace

// The focus container checked rule by rule: its built state, Show, where a
// modal step routes each event type, the idle wait, the key passes and keys,
// the focus requests, the targeted event, the window fields and bars, the
// window state and the drag handlers.
namespace {
namespace focuscheck {

using uitest::AppUiTest;
using uitest::KeyChild;
using uitest::TakeQueued;
using uitest::Word;

// Who got which event, with which sender; routing stops at the probe for the
// types it is told to hold.
struct Seen {
    int32_t type;
    const void* sender;
    // The event's extra word, which for moves carries the modal control.
    uintptr_t extra;
};

// Records type, sender and extra of each event; with hold set it returns false before TWinApp
// routes anything, so an event stops at the first probe it reaches.
struct ProbeApp : TWinApp {
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event) seen.push_back({event->type, sender, event->extra});
        if (event && hold) return false;
        return TWinApp::HandleEvent(sender, event);
    }
    int Count(int32_t type) const {
        int n = 0;
        for (const Seen& s : seen)
            n += s.type == type;
        return n;
    }
    std::vector<Seen> seen;
    bool hold = false;
};

struct ProbeForm : TFocusCtl {
    bool HandleEvent(TObject* sender, TEvent* event) override {
        if (event) seen.push_back({event->type, sender, event->extra});
        if (event && hold) return false;
        return TFocusCtl::HandleEvent(sender, event);
    }
    void OnKeyDown(TEvent* e) override {
        // Appends the pass state as a digit, so a pass state of 3 is stored as '3' and the case
        // tables can spell sequences as strings.
        ownKeys += char('0' + e->passState);
        TFocusCtl::OnKeyDown(e);
    }
    void OnFocusGained() override { hooks.push_back(+1); }
    void OnFocusLost() override { hooks.push_back(-1); }
    // A handler added through Add, recording the event type and sender so tests can see when the
    // handler table runs.
    int Note(TObject* sender, TEvent* e) {
        notes.push_back({e->type, sender, 0});
        return 0;
    }
    std::vector<Seen> seen;
    std::string ownKeys;
    std::vector<int> hooks;
    std::vector<Seen> notes;
    bool hold = false;
};

struct ProbeCaption : TCaptionBarBase {
    // A null text is stored as empty, so bars that were never given text read as "".
    void SetText(const char* t) override { text = t ? t : ""; }
    std::string text;
};

struct ProbeStatus : TStatusBarBase {
    void SetText(const char* t) override { text = t ? t : ""; }
    std::string text;
};

class FocusCheck : public AppUiTest<ProbeApp> {
protected:
    // A shown, enabled form under the application.
    void Place(ProbeForm& form) {
        // TControl::Show attaches without TFocusCtl's own Show, which would queue a focus request
        // and post a frame and evShown; visibility and enabling are then set directly.
        form.SetRect(100, 100, 200, 150);
        form.TControl::Show(static_cast<TControl*>(&app));
        form.SetVisible(true);
        form.SetEnabled(true);
    }
    // Builds an evFocus aimed at `target`, with the mode, kind and done words the container reads.
    static TEvent Request(const TNamedObj* target, int32_t mode, int32_t kind, int32_t done = 0) {
        TEvent r;
        r.SetType(evFocus);
        r.target = Word(target);
        r.data[TControl::fwMode] = mode;
        r.data[TControl::fwKind] = kind;
        r.data[TControl::fwDone] = done;
        return r;
    }
};

// A new container is frameless, closed and unfocused: its bars stay hidden,
// a request for its focus and a key go past it, and no result stands yet.
// Shown, it asks for the focus and takes it.
TEST_F(FocusCheck, ANewContainerIsBareAndClosedUntilShown) {
    ProbeForm fresh;
    fresh.SetRect(100, 100, 200, 150);
    fresh.TControl::Show(static_cast<TControl*>(&app));
    ProbeCaption caption;
    ProbeStatus status;
    caption.SetVisible(true);
    status.SetVisible(true);
    // The bars are set while still visible; the layout below must hide them because the new
    // container has no frame.
    fresh.SetCaptionBar(&caption);
    fresh.SetStatusBar(&status);
    fresh.Update();
    EXPECT_FALSE(caption.IsVisible());
    EXPECT_FALSE(status.IsVisible());
    TEvent request = Request(&fresh, TControl::fmThis, 1);
    // A request for the container's own focus is not honoured while it is still closed.
    fresh.HandleEvent(nullptr, &request);
    EXPECT_FALSE(fresh.IsFocused());
    // A key in its first pass goes past an unfocused container: not handled, and the own hook
    // never runs.
    TEvent key = uitest::KeyEvent(evKeyDown, 'a', 0, TControl::psFirst);
    EXPECT_FALSE(fresh.HandleEvent(nullptr, &key));
    EXPECT_TRUE(fresh.ownKeys.empty());
    EXPECT_EQ(fresh.GetModalResult(), 0);
    fresh.Show();
    // Show queues the focus request; routing the pending events delivers it.
    testsupport::RoutePending(app);
    EXPECT_TRUE(fresh.IsFocused());
    EXPECT_TRUE(fresh.IsVisible());
    // The bars are unhooked because `caption` and `status`, declared after `fresh`, are destroyed
    // before it.
    fresh.SetCaptionBar(nullptr);
    fresh.SetStatusBar(nullptr);
    fresh.Detach();
}

TEST_F(FocusCheck, ShowAsksForTheFocusOrComesToTheFrontThenPostsFrameAndShown) {
    ProbeForm back, front;
    Place(back);
    Place(front); // newest: at the front
    back.SetVisible(false);
    back.SetEnabled(false);
    // Empties the queue so only what Show produces is inspected.
    Drain();
    EXPECT_GT(back.Show(), 0);
    EXPECT_TRUE(back.IsVisible());
    EXPECT_TRUE(back.IsEnabled());
    // The focus request comes out of the kept requests alone; the frame and evShown are read
    // afterwards from the event manager's queue, in that order.
    std::vector<TEvent> queued = TakeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].type, evFocus);
    EXPECT_EQ(queued[0].target, Word(&back));
    EXPECT_EQ(queued[0].data[TControl::fwMode], TControl::fmThis);
    EXPECT_EQ(queued[0].data[TControl::fwKind], 1);
    std::vector<TEvent> posted;
    for (TEvent e; TEventMgr::Global().Translate(&e), e.type != 0;)
        posted.push_back(e);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, evPaint);
    EXPECT_EQ(posted[1].type, evShown);
    EXPECT_EQ(posted[1].target, Word(&back));
    // Not focusable: no request, brought to the front instead.
    auto frontmost = [&] {
        TComp* first = nullptr;
        // Walks from the front and records the first child visited.
        app.WalkChildren(true, [&](TComp* c) { return (first = c), true; });
        return first;
    };
    EXPECT_EQ(frontmost(), &front);
    // With the focusable bit cleared, Show queues no request and brings the form to the front
    // instead.
    back.SetStyle(TControl::stDefault);
    back.Show();
    EXPECT_TRUE(TakeQueued().empty());
    EXPECT_EQ(frontmost(), &back);
}

// Where one modal step sends each type, and as whose event.
TEST_F(FocusCheck, ModalStepRoutesEachType) {
    ProbeForm modal;
    Place(modal);
    // Both probes hold, so each event stops at whichever probe the step gives it to first.
    modal.hold = true;
    app.hold = true;
    struct Case {
        int32_t type;
        bool toApp;
    };
    // Four types go to the application: focus, quit, query end and close request; every other
    // type, including keys and mouse buttons, goes to the modal control, and either way the modal
    // control is the sender.
    const Case cases[] = {
        {evFocus, true},       {evQuit, true},     {evQueryEnd, true}, {evCloseRequest, true},
        {evCommand, false},    {evRadio, false},   {evUser24, false},  {evHidden, false},
        {evMouseEnter, false}, {evKeyDown, false}, {evLeftUp, false},  {evRegion, false},
    };
    for (const Case& c : cases) {
        app.seen.clear();
        modal.seen.clear();
        TEvent e;
        e.SetType(c.type);
        e.target = Word(&modal);
        TEventMgr::Global().QueueCopy(&e);
        EXPECT_TRUE(modal.ModalStep()) << c.type;
        const std::vector<Seen>& got = c.toApp ? app.seen : modal.seen;
        const std::vector<Seen>& other = c.toApp ? modal.seen : app.seen;
        ASSERT_EQ(got.size(), 1u) << c.type;
        EXPECT_EQ(got[0].type, c.type);
        EXPECT_EQ(got[0].sender, &modal) << c.type; // the modal control sends it
        EXPECT_TRUE(other.empty()) << c.type;
    }
}

TEST_F(FocusCheck, MovesCarryTheModalControlAndOnlyRealOnesMoveTheCursor) {
    ProbeForm modal;
    Place(modal);
    app.hold = true;
    TCursDev::Global().SetPos(1, 1);
    struct Case {
        int32_t x, y;
        bool synthetic;
        int32_t cursorX;
    };
    // A synthetic move at 33,44 leaves the cursor at 1; a real move at 55,66 puts it at 55.
    const Case cases[] = {{33, 44, true, 1}, {55, 66, false, 55}};
    for (const Case& c : cases) {
        app.seen.clear();
        TEvent move;
        move.SetType(evMouseMove);
        move.record.x = c.x;
        move.record.y = c.y;
        move.data[TControl::mwSynthetic] = c.synthetic;
        TEventMgr::Global().QueueCopy(&move);
        modal.ModalStep();
        ASSERT_EQ(app.seen.size(), 1u);
        // The extra word of a move names the modal control.
        EXPECT_EQ(app.seen[0].extra, Word(&modal));
        EXPECT_EQ(app.seen[0].sender, &modal);
        EXPECT_EQ(TCursDev::Global().GetPos().x, c.cursorX) << c.synthetic;
    }
}

TEST_F(FocusCheck, AFrameDropsTheOtherQueuedFrames) {
    app.hold = true;
    for (int i = 0; i < 3; ++i) {
        TEvent frame;
        frame.SetType(evPaint);
        TEventMgr::Global().Post(&frame);
    }
    // One step delivers one frame and drops the two others, so the next step finds nothing.
    EXPECT_TRUE(app.ModalStep());
    EXPECT_EQ(app.Count(evPaint), 1);
    EXPECT_FALSE(app.ModalStep());
}

// While an error box waits, ticks still give frames and moves but do not
// reach the tree.
TEST_F(FocusCheck, NoTicksReachTheApplicationWhileAnErrorBoxIsOpen) {
    struct BoxApp : ProbeApp {
        // Plays the error box: notes the depth, posts a tick and runs the loop until idle, then
        // answers no.
        bool AskUser(const char*) override {
            depthSeen = ErrorDialogDepth();
            TEventMgr::Global().PostTick();
            while (ModalStep()) {
            }
            return false;
        }
        int32_t depthSeen = 0;
    };
    BoxApp boxApp;
    boxApp.SetPaths((dir.Path() / "adv").c_str());
    TGraphic::SetApplication(&boxApp);
    boxApp.hold = true;
    // With the box open (depth 1) the tick still gives one frame and one move, but no tick reaches
    // the application.
    boxApp.OnError("ERROR: test");
    EXPECT_EQ(boxApp.depthSeen, 1);
    EXPECT_EQ(boxApp.Count(evTick), 0);
    EXPECT_EQ(boxApp.Count(evPaint), 1);
    EXPECT_EQ(boxApp.Count(evMouseMove), 1);
    // With no box open the tick reaches the application first.
    boxApp.seen.clear();
    TEventMgr::Global().PostTick();
    while (boxApp.ModalStep()) {
    }
    // With no box open the same tick produces three events, the tick first.
    ASSERT_EQ(boxApp.seen.size(), 3u);
    EXPECT_EQ(boxApp.seen[0].type, evTick);
    // The fixture's application is restored for the remaining tests and teardown.
    TGraphic::SetApplication(&app);
}

// A step without an event waits for window input on the virtual clock: at
// most 10 ms without a tick, up to the tick with one.
TEST_F(FocusCheck, AnIdleStepWaitsForTheNextTickOrTenMilliseconds) {
    // With hold set nothing is routed; an empty step returns false after waiting exactly 10 ms on
    // the virtual clock.
    app.hold = true;
    uint32_t start = platform::ClockNow();
    EXPECT_FALSE(app.ModalStep());
    EXPECT_EQ(platform::ClockNow() - start, 10u);
    // With a 30 ms timer the idle waits end at the tick, so at most 30 ms pass before it arrives.
    TEventMgr::Global().SetTimer(30);
    start = platform::ClockNow();
    int steps = 0;
    while (app.Count(evTick) == 0 && steps < 10) {
        app.ModalStep();
        ++steps;
    }
    EXPECT_EQ(app.Count(evTick), 1);
    EXPECT_LE(platform::ClockNow() - start, 30u);
}

// The passes of a key through a focused container with two children: the
// front child may answer in the first pass.
TEST_F(FocusCheck, KeyPassesByEntryStateAndChildAnswers) {
    struct Case {
        const char* what;
        int32_t entry;
        bool focused;
        // The answer the front child gives in the first pass: 3 takes the key, 4 consumes it.
        int32_t frontAnswer;
        bool result;
        // Each string lists the pass states one control saw, in order; "12" means pass 1 then pass
        // 2.
        const char *front, *back, *own;
    };
    // Traced: with entry 1, nobody answering, both children see passes 1 and 2 and the container's
    // hook runs with 3; a front child taking the key in pass 1 keeps the back child out of that
    // pass only; consuming it ends everything with true; entries 2 and 4, or an unfocused
    // container, reach no one.
    const std::vector<Case> cases = {
        {"nobody takes it", 1, true, 0, false, "12", "12", "3"},
        {"front child takes it", 1, true, 3, false, "12", "2", "3"},
        {"front child consumes", 1, true, 4, true, "1", "", ""},
        {"entering taken", 3, true, 0, false, "2", "2", "3"},
        {"parent's second pass", 2, true, 0, false, "", "", ""},
        {"already consumed", 4, true, 0, false, "", "", ""},
        {"not focused", 1, false, 0, false, "", "", ""},
    };
    for (const Case& c : cases) {
        ProbeForm form;
        Place(form);
        form.Add<ProbeForm, &ProbeForm::Note>(evKeyDown, &form);
        KeyChild back, front;
        back.TControl::Show(&form);
        // Shown last, `front` sits at the front and is asked first.
        front.TControl::Show(&form);
        if (c.focused) form.SetFocus(true);
        front.answer = c.frontAnswer;
        TEvent key;
        key.SetType(evKeyDown);
        key.data[TControl::kwKey] = 0x1E61;
        key.passState = c.entry;
        EXPECT_EQ(form.HandleEvent(nullptr, &key), c.result) << c.what;
        EXPECT_EQ(front.passes, c.front) << c.what;
        EXPECT_EQ(back.passes, c.back) << c.what;
        EXPECT_EQ(form.ownKeys, c.own) << c.what;
        // The handler table follows the container's own hook.
        EXPECT_EQ(form.notes.size(), std::strlen(c.own)) << c.what;
        back.Detach();
        front.Detach();
        // Children and form are detached before they are destroyed at the end of the loop body.
        form.Detach();
    }
}

// The container's own keys; the library's modifiers: Shift 0x10, Ctrl 0x20,
// Alt 0x40, tested with the masks 0x18, 0xA0 and 0x140.
TEST_F(FocusCheck, TabAndAltF4OnTheContainer) {
    struct Case {
        const char* what;
        intptr_t key;
        uint32_t modifiers;
        bool focusable, focused;
        bool consumed;
        // The mode of the expected focus request, or -1 where none may be queued.
        int32_t queuedMode; // -1: no request queued
        bool closed;
    };
    // Ctrl or Alt with Tab asks for the next container and Shift turns it to previous; unfocused,
    // Ctrl+Tab asks for the form's own focus; a form without the focusable bit ignores Tab; Alt+F4
    // closes and queues a previous request; F4 alone, Ctrl+F4 or an unfocused Alt+F4 are left
    // alone.
    const Case cases[] = {
        {"plain Tab", kKeyTab, 0, true, true, true, -1, false},
        {"Ctrl+Tab", kKeyTab, 0x20, true, true, true, TControl::fmNext, false},
        {"Alt+Tab", kKeyTab, 0x40, true, true, true, TControl::fmNext, false},
        {"Shift+Ctrl+Tab", kKeyTab, 0x30, true, true, true, TControl::fmPrevious, false},
        {"Ctrl+Tab unfocused", kKeyTab, 0x20, true, false, true, TControl::fmThis, false},
        {"Tab, high bits", 0x70F09, 0x20, true, true, true, TControl::fmNext, false},
        {"Tab not focusable", kKeyTab, 0x20, false, false, false, -1, false},
        {"Alt+F4", kKeyF4, 0x40, true, true, true, TControl::fmPrevious, true},
        {"Alt+F4 unfocused", kKeyF4, 0x40, true, false, false, -1, false},
        {"F4", kKeyF4, 0, true, true, false, -1, false},
        {"Ctrl+F4", kKeyF4, 0x20, true, true, false, -1, false},
    };
    for (const Case& c : cases) {
        ProbeForm form;
        Place(form);
        if (!c.focusable) form.SetStyle(TControl::stDefault);
        if (c.focused) form.SetFocus(true);
        TakeQueued();
        TEvent key;
        key.SetType(evKeyDown);
        key.data[TControl::kwKey] = c.key;
        key.record.modifiers = c.modifiers;
        // Every key enters in the taken pass, the pass in which the container reads its own keys.
        key.passState = TControl::psTaken;
        form.OnKeyDown(&key);
        EXPECT_EQ(key.passState == TControl::psConsumed, c.consumed) << c.what;
        std::vector<TEvent> queued = TakeQueued();
        if (c.queuedMode < 0) {
            EXPECT_TRUE(queued.empty()) << c.what;
        } else {
            ASSERT_FALSE(queued.empty()) << c.what;
            EXPECT_EQ(queued[0].type, evFocus) << c.what;
            EXPECT_EQ(queued[0].target, Word(&form)) << c.what;
            EXPECT_EQ(queued[0].data[TControl::fwMode], c.queuedMode) << c.what;
            EXPECT_EQ(queued[0].data[TControl::fwKind], 1) << c.what;
        }
        EXPECT_EQ(!form.IsVisible() && !form.IsEnabled(), c.closed) << c.what;
        // The key's release: the same keys are consumed and nothing happens.
        if (c.closed) {
            // A closed form is attached, shown and focused again so that its release is tested on
            // a live form.
            form.Detach();
            Place(form);
            form.SetFocus(true);
            TakeQueued();
        }
        {
            key.passState = TControl::psTaken;
            key.SetType(evKeyUp);
            key.data[TControl::kwKey] = c.key;
            form.OnKeyUp(&key);
            // The release is consumed exactly when the press was, but queues nothing and closes
            // nothing.
            EXPECT_EQ(key.passState == TControl::psConsumed, c.consumed) << c.what << " up";
            EXPECT_TRUE(TakeQueued().empty()) << c.what << " up";
            EXPECT_TRUE(form.IsVisible()) << c.what << " up";
        }
        form.Detach();
    }
}

// Focus requests offered straight to a container with no children.
TEST_F(FocusCheck, FocusRequestsOfferedToAContainer) {
    // A form outside the tree, used as a target other than the container itself.
    ProbeForm other;
    struct Case {
        const char* what;
        bool targetSelf, nullTarget;
        int32_t mode, kind, done;
        bool focusedBefore, focusable, shown;
        bool result, focusedAfter;
        int32_t modeAfter, doneAfter;
        bool retargeted;
    };
    // Traced for "search": mode 2 with kind 0 on an unfocused, shown, focusable container is
    // taken, focuses it, turns the mode into 3, sets done to 1 and aims the request at the
    // container; "next" or "previous" from itself turn into mode 2 and are not taken.
    const Case cases[] = {
        {"null target", false, true, 3, 1, 0, true, true, true, false, true, 3, 0, false},
        {"done for another", false, false, 3, 1, 1, true, true, true, false, false, 3, 1, false},
        {"done, kind 2", false, false, 3, 2, 1, true, true, true, false, true, 3, 1, false},
        {"done for itself", true, false, 3, 1, 1, true, true, true, false, true, 3, 1, false},
        {"search", false, false, 2, 0, 0, false, true, true, true, true, 3, 1, true},
        {"search, kind 2", false, false, 2, 2, 0, false, true, true, false, false, 2, 0, false},
        {"search, hidden", false, false, 2, 1, 0, false, true, false, false, false, 2, 0, false},
        {"search, not focusable", false, false, 2, 1, 0, false, false, true, false, false, 2, 0,
         false},
        {"this", true, false, 3, 1, 0, false, true, true, true, true, 3, 1, false},
        {"this, not focusable", true, false, 3, 0, 0, false, false, true, true, false, 3, 0, false},
        {"this, hidden", true, false, 3, 0, 0, false, true, false, true, false, 3, 0, false},
        {"this, kind 2", true, false, 3, 2, 0, false, true, true, false, false, 3, 0, false},
        {"next from itself", true, false, 0, 1, 0, true, true, true, false, true, 2, 0, false},
        {"previous from itself", true, false, 1, 1, 0, true, true, true, false, true, 2, 0, false},
        {"mode 5 for itself", true, false, 5, 1, 0, true, true, true, false, true, 5, 0, false},
        {"for another, hidden", false, false, 3, 1, 0, true, true, false, false, true, 3, 0, false},
        {"for another, nobody", false, false, 3, 1, 0, true, true, true, false, false, 3, 0, false},
    };
    for (const Case& c : cases) {
        ProbeForm form;
        Place(form);
        if (c.focusedBefore) form.SetFocus(true);
        if (!c.focusable) form.SetStyle(TControl::stDefault);
        if (!c.shown) form.SetVisible(false);
        TEvent r =
            Request(c.targetSelf ? static_cast<TNamedObj*>(&form) : &other, c.mode, c.kind, c.done);
        // The request is built normally and then its target cleared.
        if (c.nullTarget) r.target = 0;
        EXPECT_EQ(form.HandleEvent(nullptr, &r), c.result) << c.what;
        EXPECT_EQ(form.IsFocused(), c.focusedAfter) << c.what;
        EXPECT_EQ(r.data[TControl::fwMode], c.modeAfter) << c.what;
        EXPECT_EQ(r.data[TControl::fwDone], c.doneAfter) << c.what;
        // The target names the container when the request was aimed at it or retargeted to it.
        EXPECT_EQ(r.target == Word(&form), c.retargeted || c.targetSelf) << c.what;
        form.Detach();
    }
}

// "Next after the front form": the search passes the end of the list and
// wraps round to the form before it; the parent takes the focus along.
TEST_F(FocusCheck, ANextRequestWrapsToTheFirstContainer) {
    ProbeForm parent, first, second;
    Place(parent);
    // `second` is attached first and `first` last, so `first` is at the front.
    for (ProbeForm* f : {&second, &first}) {
        f->TControl::Show(&parent);
        f->SetVisible(true);
        f->SetEnabled(true);
    }
    TEvent r = Request(&second, TControl::fmNext, 1);
    r.data[TControl::fwDirection] = 1;
    // From the front: `first` sees a request for another, `second` turns it
    // into a search at the end of the list, the second walk gives it to `first`.
    EXPECT_TRUE(parent.HandleEvent(nullptr, &r));
    EXPECT_TRUE(first.IsFocused());
    EXPECT_FALSE(second.IsFocused());
    EXPECT_TRUE(parent.IsFocused());
    EXPECT_EQ(r.target, Word(&parent));
    EXPECT_EQ(r.data[TControl::fwMode], TControl::fmThis);
    EXPECT_EQ(r.data[TControl::fwKind], 1);
    EXPECT_EQ(r.data[TControl::fwDone], 1);
    // The others drop their focus when the done request comes round again.
    TEvent back = Request(&first, TControl::fmPrevious, 0);
    back.data[TControl::fwDirection] = 1;
    second.SetFocus(true);
    EXPECT_TRUE(parent.HandleEvent(nullptr, &back));
    // When the done request comes round, the child that does not get the focus drops it, leaving
    // exactly one focused.
    EXPECT_EQ(int(first.IsFocused()) + int(second.IsFocused()), 1);
}

TEST_F(FocusCheck, SetFocusNotifiesAndComesToTheFront) {
    ProbeForm back, front;
    Place(back);
    Place(front);
    back.Add<ProbeForm, &ProbeForm::Note>(TControl::evFocusGained, &back);
    back.Add<ProbeForm, &ProbeForm::Note>(TControl::evFocusLost, &back);
    // Clears the dirty flag so the check below shows SetFocus marked the form.
    back.Invalidate(false);
    back.SetFocus(true);
    EXPECT_TRUE(back.IsFocused());
    // Gaining calls the hook once and sends evFocusGained with the form itself as sender.
    EXPECT_EQ(back.hooks, std::vector<int>{1});
    ASSERT_EQ(back.notes.size(), 1u);
    EXPECT_EQ(back.notes[0].type, TControl::evFocusGained);
    EXPECT_EQ(back.notes[0].sender, &back);
    EXPECT_TRUE(back.IsDirty());
    TComp* first = nullptr;
    app.WalkChildren(true, [&](TComp* c) { return (first = c), true; });
    // Taking the focus also brings the form to the front of the application's children.
    EXPECT_EQ(first, &back);
    // Unchanged: nothing told. Lost: hook and event 33.
    back.SetFocus(true);
    EXPECT_EQ(back.notes.size(), 1u);
    back.SetFocus(false);
    EXPECT_EQ(back.hooks, (std::vector<int>{1, -1}));
    ASSERT_EQ(back.notes.size(), 2u);
    EXPECT_EQ(back.notes[1].type, TControl::evFocusLost);
    // Without the focusable bit the focus is refused.
    back.SetStyle(TControl::stDefault);
    back.SetFocus(true);
    EXPECT_FALSE(back.IsFocused());
    back.Detach();
    front.Detach();
}

TEST_F(FocusCheck, TargetedEventsGoToTheTargetsSubtree) {
    ProbeForm form;
    Place(form);
    KeyChild a, b;
    a.TControl::Show(&form);
    b.TControl::Show(&form);
    struct Case {
        const char* what;
        uintptr_t target;
        int32_t pass;
        bool bTakes;
        bool result;
        size_t aSeen, bSeen;
        int32_t passAfter;
    };
    // A pass state of 3 means the event was already routed and it is ignored; aimed at the
    // container itself, both children see it, it is taken and the pass state ends at 4; aimed at a
    // child, the front child `b` is asked first and `a` is only reached when `b` does not take it.
    const Case cases[] = {
        {"passed already", Word(&form), 3, false, false, 0, 0, 3},
        {"null target", 0, 0, false, false, 0, 0, 0},
        {"to itself", Word(&form), 0, false, true, 1, 1, 4},
        {"to a child, taken by the front one", Word(&b), 0, true, true, 0, 1, 0},
        {"to a child, nobody takes it", Word(&a), 0, false, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        a.passes.clear();
        b.passes.clear();
        b.take = c.bTakes;
        TEvent e;
        e.SetType(evRadio);
        e.target = c.target;
        e.passState = c.pass;
        EXPECT_EQ(form.HandleEvent(nullptr, &e), c.result) << c.what;
        EXPECT_EQ(a.passes.size(), c.aSeen) << c.what;
        EXPECT_EQ(b.passes.size(), c.bSeen) << c.what;
        EXPECT_EQ(e.passState, c.passAfter) << c.what;
        if (c.target == Word(&form) && c.result) {
            // Children of a container that is itself the target see the event in pass 3.
            EXPECT_EQ(a.passes[0], '3');
        }
    }
    a.Detach();
    b.Detach();
    form.Detach();
}

TEST_F(FocusCheck, CloseAndHideLeaveTheFocusAndEndInvisible) {
    struct Case {
        bool close;
        bool focused;
        bool enabledAfter;
    };
    // Close disables as well as hiding; Hide leaves the form enabled; only a focused form hands
    // its focus on.
    const Case cases[] = {{true, true, false}, {false, true, true}, {true, false, false}};
    for (const Case& c : cases) {
        ProbeForm form;
        Place(form);
        if (c.focused) form.SetFocus(true);
        TakeQueued();
        if (c.close)
            form.Close();
        else
            form.Hide();
        EXPECT_FALSE(form.IsVisible()) << c.close;
        EXPECT_EQ(form.IsEnabled(), c.enabledAfter) << c.close;
        std::vector<TEvent> queued = TakeQueued();
        ASSERT_EQ(queued.size(), c.focused ? 1u : 0u) << c.close;
        if (c.focused) {
            EXPECT_EQ(queued[0].target, Word(&form));
            // The handoff asks for the previous container, as kind 1 container focus.
            EXPECT_EQ(queued[0].data[TControl::fwMode], TControl::fmPrevious);
            EXPECT_EQ(queued[0].data[TControl::fwKind], 1);
        }
        form.Detach();
    }
}

// A close request (19) disables the container and is not taken.
TEST_F(FocusCheck, ACloseRequestDisablesTheContainer) {
    ProbeForm form;
    Place(form);
    TEvent quit;
    quit.SetType(evQuit);
    // evQuit disables the form but is not taken; a null event is simply refused.
    EXPECT_FALSE(form.HandleEvent(nullptr, &quit));
    EXPECT_FALSE(form.IsEnabled());
    EXPECT_FALSE(form.HandleEvent(nullptr, nullptr));
    form.Detach();
}

// A result left from an earlier loop does not end the next one; an error
// answered with stop ends it with 3.
TEST_F(FocusCheck, ShowModalStartsWithNoResultAndEndsOnAStopAnswer) {
    struct Stopper : ProbeApp {
        bool AskUser(const char*) override {
            ++asked;
            return true;
        }
        int asked = 0;
    } stopper;
    stopper.SetPaths((dir.Path() / "adv").c_str());
    TGraphic::SetApplication(&stopper);
    // Routes raised errors into OnError, giving 1 when OnError returns true.
    TError::SetCallback(&stopper, [](void* owner, const char* text) -> int {
        return static_cast<TWinApp*>(owner)->OnError(text) ? 1 : 0;
    });
    ProbeForm form;
    Place(form);
    form.SetFocus(true);
    // A result set before the loop starts; the loop must clear it and not end at once.
    form.EndModal(5);
    struct Raiser {
        int OnTick(TObject*, TEvent*) {
            TError::Raise(9, nullptr, nullptr, "Test", 1);
            return 0;
        }
    } raiser;
    // The raising handler runs on key downs of the form.
    form.Add<Raiser, &Raiser::OnTick>(evKeyDown, &raiser);
    // A press and release of A queued before the loop, so its first key down raises error 9 and
    // AskUser answers stop.
    platform::InjectKey(platform::KeyCode::A, true);
    platform::InjectKey(platform::KeyCode::A, false);
    EXPECT_EQ(form.ShowModal(), TFocusCtl::kNoResult);
    EXPECT_EQ(stopper.asked, 1);
    EXPECT_FALSE(form.IsVisible());
    // The callback and the application are put back before the locals they point to are destroyed.
    TError::SetCallback(nullptr, nullptr);
    TGraphic::SetApplication(&app);
    form.Detach();
}

// The layout hook shows the bars that the frame style has and pushes the
// form's state into them.
TEST_F(FocusCheck, UpdateShowsTheBarsOfTheStyle) {
    struct Case {
        int32_t style, state;
        bool caption, status;
        int32_t grip;
    };
    // Frame styles 0 to 2 show no bar, 3 a caption, 4 caption and status; 5 adds the status bar's
    // size grip, which window state 1 takes away again; 6 shows none.
    const Case cases[] = {
        {0, 0, false, false, 0}, {1, 0, false, false, 0}, {2, 0, false, false, 0},
        {3, 0, true, false, 0},  {4, 0, true, true, 0},   {5, 0, true, true, 1},
        {5, 1, true, true, 0},   {6, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        ProbeForm form;
        Place(form);
        ProbeCaption caption;
        ProbeStatus status;
        form.SetCaptionBar(&caption);
        form.SetStatusBar(&status);
        form.SetTitle("Title");
        form.SetStatusText("Ready");
        // 21 is passed to the caption bar unchanged and read back below.
        form.SetCaptionButtons(21);
        form.SetFocus(true);
        form.SetFrameStyle(c.style);
        if (c.state) form.SetWindowState(c.state);
        caption.text.clear();
        status.text.clear();
        form.Update();
        EXPECT_EQ(caption.IsVisible(), c.caption) << c.style;
        EXPECT_EQ(caption.IsEnabled(), c.caption) << c.style;
        EXPECT_EQ(status.IsVisible(), c.status) << c.style;
        EXPECT_EQ(status.IsEnabled(), c.status) << c.style;
        EXPECT_EQ(status.GetSizeGrip(), c.grip) << c.style << "/" << c.state;
        EXPECT_EQ(caption.text, c.caption ? "Title" : "") << c.style;
        EXPECT_EQ(status.text, c.status ? "Ready" : "") << c.style;
        if (c.caption) {
            EXPECT_EQ(caption.GetButtons(), 21u);
            // The caption is shown active because the form has the focus.
            EXPECT_EQ(caption.GetActive(), 1);
        }
        // Unhooked because the bars, declared after the form, are destroyed before it.
        form.SetCaptionBar(nullptr);
        form.SetStatusBar(nullptr);
        form.Detach();
    }
}

// Setters of the window fields: changes invalidate, texts and buttons go
// straight to the bars that exist.
TEST_F(FocusCheck, WindowFieldSetters) {
    TFocusCtl form;
    ProbeCaption caption;
    ProbeStatus status;
    form.Invalidate(false);
    // Setting frame style 0 on a new container changes nothing and leaves it clean; style 4 marks
    // it dirty.
    form.SetFrameStyle(0);
    EXPECT_FALSE(form.IsDirty());
    form.SetFrameStyle(4);
    EXPECT_TRUE(form.IsDirty());
    form.Invalidate(false);
    form.SetCaptionBar(&caption);
    EXPECT_TRUE(form.IsDirty());
    form.Invalidate(false);
    form.SetStatusBar(&status);
    EXPECT_TRUE(form.IsDirty());
    // With both bars present, title, status text and buttons go straight to them and stay readable
    // from the form.
    form.SetTitle("Hello");
    form.SetStatusText("World");
    form.SetCaptionButtons(17);
    EXPECT_EQ(caption.text, "Hello");
    EXPECT_EQ(status.text, "World");
    EXPECT_EQ(caption.GetButtons(), 17u);
    EXPECT_EQ(std::string(form.GetTitle().c_str()), "Hello");
    EXPECT_EQ(form.GetCaptionButtons(), 17u);
}

TEST_F(FocusCheck, WindowStatesSaveAndRestore) {
    TFocusCtl form;
    form.SetExtent({0, 0, 640, 480});
    TRectArea r;
    form.SetRect(10, 20, 100, 50);
    // Another state keeps the geometry but saves the rectangle.
    form.SetWindowState(2);
    EXPECT_EQ(form.GetBounds(r), (TRectArea{10, 20, 110, 70}));
    EXPECT_EQ(form.GetSavedRect(), (TRectArea{10, 20, 110, 70}));
    // Leaving it for maximized saves nothing new.
    form.SetWindowState(1);
    EXPECT_EQ(form.GetBounds(r), (TRectArea{0, 0, 640, 480}));
    EXPECT_EQ(form.GetSavedRect(), (TRectArea{10, 20, 110, 70}));
    form.Invalidate(false);
    form.SetWindowState(1); // unchanged: nothing
    EXPECT_FALSE(form.IsDirty());
    // Back to state 0 the saved rectangle returns and the form is dirty.
    form.SetWindowState(0);
    EXPECT_TRUE(form.IsDirty());
    EXPECT_EQ(form.GetBounds(r), (TRectArea{10, 20, 110, 70}));
    EXPECT_EQ(form.GetWindowState(), 0);
}

TEST_F(FocusCheck, DragHandlers) {
    struct Case {
        int32_t dx, dy;
        int32_t width, height; // after a size drag from 100 x 50
    };
    // Sizing adds dx and dy to 100 by 50 but refuses a side that would reach 0 or less, each axis
    // alone: -99 leaves 1, -100 would leave 0 and keeps 100, and -150 keeps the width while +3
    // makes the height 53.
    const Case cases[] = {
        {5, 7, 105, 57},
        {-99, -49, 1, 1},
        {-100, -50, 100, 50},
        {-150, 3, 100, 53},
    };
    for (const Case& c : cases) {
        TFocusCtl form;
        form.SetRect(10, 10, 100, 50);
        TEvent move;
        move.SetType(evMouseMove);
        move.data[TControl::mwDx] = c.dx;
        move.data[TControl::mwDy] = c.dy;
        EXPECT_EQ(form.OnDragSize(nullptr, &move), 0);
        EXPECT_EQ(form.GetWidth(), c.width) << c.dx;
        EXPECT_EQ(form.GetHeight(), c.height) << c.dy;
        // Moving is not taken and shifts the origin by dx and dy whatever their sign, so -150 puts
        // x at -140.
        EXPECT_EQ(form.OnDragMove(nullptr, &move), 0);
        EXPECT_EQ(form.GetX(), 10 + c.dx);
        EXPECT_EQ(form.GetY(), 10 + c.dy);
    }
    // Other events move nothing and are not taken.
    TFocusCtl form;
    form.SetRect(10, 10, 100, 50);
    TEvent click;
    click.SetType(evLeftDown);
    click.data[TControl::mwDx] = 5;
    // A button press is not a move: neither handler takes it and nothing changes.
    EXPECT_EQ(form.OnDragMove(nullptr, &click), 0);
    EXPECT_EQ(form.OnDragSize(nullptr, &click), 0);
    EXPECT_EQ(form.GetX(), 10);
    EXPECT_EQ(form.GetWidth(), 100);
}

} // namespace focuscheck
} // namespace
