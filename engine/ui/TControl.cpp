/*
 * Routes mouse, key, command, focus, property and hide or close events through a tree of controls.
 * HandleEvent picks a handler by event type and runs it under a delete-later hold, and most
 * handlers offer the event to the children before running this control's own hook and Dispatch.
 * The per-control pointer state (presses_, inside_, focused_) is cleared by Update, SetVisible,
 * Show, Hide and the hide and close hooks whenever the control stops being reachable. Focus moves
 * by queuing evFocus requests addressed to the control itself, and cursor and font changes queue
 * evProperty events so that inheriting descendants follow later. The shared hint window is driven
 * through its owner, so only the control that set itself as owner moves or hides it.
 */
#include "ui/TControl.h"

#include "media/resources/TCursorRes.h"
#include "media/resources/TFontRes.h"

#include "foundation/TDeleteQueue.h"
#include "foundation/TEventMgr.h"
#include "foundation/TKeys.h"
#include "media/devices/TCursDev.h"
#include "ui/THintForm.h"

TControl::TControl() = default;

// A control that dies while its hint is due or shown takes the hint with it:
// the window would otherwise show a gone control's text.
TControl::~TControl() {
    DropHint();
}

// --- Helpers -------------------------------------------------------------------------

TControl* TControl::ParentControl() const {
    // Null when there is no parent or the parent is not a TControl, so cursor and font inheritance
    // stop at such a parent.
    return dynamic_cast<TControl*>(GetParent());
}

bool TControl::PointerShown() const {
    return TCursDev::Global().IsVisible();
}

void TControl::ClearPointerState() {
    presses_[0] = presses_[1] = presses_[2] = 0;
    inside_ = 0;
}

void TControl::QueueToSelf(TEvent& event) {
    // The target is set before queueing so that Targets(this) matches this control when the
    // request comes back.
    event.target = TEvent::WordOf(this);
    TEventMgr::Global().QueueCopy(&event);
}

void TControl::QueueFocusRequest(int32_t kind, int32_t mode) {
    TEvent request;
    request.SetType(evFocus);
    // The callers here send kind 0 (a press) or 2 (Tab or Dismiss), which are the kinds
    // FocusRequest counts as changing focus.
    request.data[fwMode] = mode;
    request.data[fwKind] = kind;
    QueueToSelf(request);
}

void TControl::QueueProperty(int32_t subCode) {
    TEvent change;
    change.SetType(evProperty);
    change.data[0] = subCode;
    QueueToSelf(change);
}

void TControl::InheritCursor() {
    TControl* parent = ParentControl();
    // An equal resource is skipped so the control is not invalidated for nothing.
    if (!parent || parent->cursor_ == cursor_) return;
    cursor_ = parent->cursor_;
    Invalidate(true);
}

void TControl::InheritFont() {
    TControl* parent = ParentControl();
    if (!parent || parent->font_ == font_) return;
    font_ = parent->font_;
    Invalidate(true);
}

void TControl::ShowCursorIfInside() {
    // Only a control with the pointer inside sets the cursor, so a control elsewhere in the tree
    // does not take it over.
    if (inside_) TCursDev::Global().SetCursorRes(cursor_.Get(), 0);
}

void TControl::Leave(TEvent* event) {
    // inside_ is cleared before the hooks run, so a Leave reached again from them sends nothing.
    // The leave event is a copy that keeps the triggering event's coordinates.
    if (!inside_) return;
    inside_ = 0;
    TEvent leave(*event);
    leave.type = evMouseLeave;
    OnMouseLeave(&leave);
    Dispatch(this, &leave);
}

// --- Control interface ---------------------------------------------------------------

uint32_t TControl::Update() {
    // Nothing is recomputed while the dirty flag is clear.
    if (!(flags_ & kDirty)) return flags_;
    TGraphic::Update();
    // The bit is cleared directly, so neither OnFocusLost nor evFocusLost runs here.
    if (!IsEnabled() || !(style_ & stFocusable)) focused_ = 0;
    // A control that does not count presses, or is invisible, keeps no pending press that a later
    // release could match.
    if (!(style_ & stCountPresses) || !IsVisible()) presses_[0] = presses_[1] = presses_[2] = 0;
    if (!IsVisible()) inside_ = 0;
    if (IsShown()) {
        if (inheritCursor_) InheritCursor();
        ShowCursorIfInside();
        if (inheritFont_) InheritFont();
    }
    return flags_;
}

uint32_t TControl::SetEnabled(bool on) {
    // An unchanged state returns early. Disabling a control also drops its hint.
    if (IsEnabled() == on) return flags_;
    SetFlags(kEnabled, on);
    if (!on) DropHint();
    Invalidate(true);
    return flags_;
}

void TControl::SetFocus(bool on) {
    if (ChangeFocus(on)) Invalidate(true);
}

bool TControl::ChangeFocus(bool on) {
    // A non-focusable control always computes 0, so SetFocus(true) on it only clears focus.
    const uint32_t focus = on && (style_ & stFocusable) ? 1 : 0;
    if (focus == focused_) return false;
    focused_ = focus;
    TEvent note;
    // The hook runs before Dispatch, so handlers already see the new state through IsFocused.
    if (focus) {
        OnFocusGained();
        note.SetType(evFocusGained);
    } else {
        OnFocusLost();
        note.SetType(evFocusLost);
    }
    Dispatch(this, &note);
    return true;
}

bool TControl::HitTest(int32_t x, int32_t y) {
    TRectArea screen, visible;
    GetScreenRect(screen);
    GetVisibleRect(visible);
    // Both rectangles are half-open and the point must lie in both. For example, with screen.right
    // = 50, x = 50 is a miss even if the visible rect is wider.
    return x >= screen.left && x < screen.right && y >= screen.top && y < screen.bottom &&
           x >= visible.left && x < visible.right && y >= visible.top && y < visible.bottom;
}

void TControl::OnHide(TEvent*) {
    ClearPointerState();
}

void TControl::OnClose(TEvent* event) {
    ClearPointerState();
    TGraphic::OnClose(event);
}

void TControl::OnLeftDown(TEvent*) {}
void TControl::OnLeftUp(TEvent*) {}
void TControl::OnRightDown(TEvent*) {}
void TControl::OnRightUp(TEvent*) {}
void TControl::OnMiddleDown(TEvent*) {}
void TControl::OnMiddleUp(TEvent*) {}
void TControl::OnMouseMove(TEvent*) {}
void TControl::OnMouseEnter(TEvent*) {}
void TControl::OnMouseLeave(TEvent*) {
    DropHint();
}
void TControl::OnCommand(TEvent*) {}
void TControl::OnFocusGained() {}
void TControl::OnFocusLost() {}
void TControl::ShowHint(TEvent* event) {
    THintForm* hint = THintForm::Current();
    // Nothing is shown without an event to anchor to, without a hint window, or with empty text.
    if (!event || !hint || hint_ == "" || !hint_.c_str()) return;
    hint->SetAnchor(event->record.x, event->record.y);
    hint->SetOwner(this);
    hint->SetText(hint_.c_str());
    hint->Show(); // after the window's own delay
}

void TControl::FollowHint(const TEvent* event) {
    THintForm* hint = THintForm::Current();
    // Only the owner moves the anchor, so a hint owned by another control stays where it is.
    if (hint && hint->IsOwnedBy(this)) hint->Follow(event->record.x, event->record.y);
}

void TControl::DropHint() {
    THintForm* hint = THintForm::Current();
    // A control that does not own the hint leaves it alone, so one control leaving never hides
    // another's hint.
    if (!hint || !hint->IsOwnedBy(this)) return;
    hint->SetOwner(nullptr);
    hint->Hide();
}

void TControl::OnKeyDown(TEvent* event) {
    const uint32_t modifiers = uint32_t(event->record.modifiers);
    // Only Tab or Shift+Tab on a focusable control is handled. Alt or Ctrl with Tab passes on.
    if (event->KeyCode() != kKeyTab || !(style_ & stFocusable) || (modifiers & kAltMask) ||
        (modifiers & kCtrlMask))
        return;
    event->passState = psConsumed;
    // An unfocused control asks for focus itself, Shift+Tab asks for the previous control and Tab
    // for the next. The request is queued and runs after this key event ends.
    const int32_t mode = !focused_ ? fmThis : (modifiers & kShiftMask) ? fmPrevious : fmNext;
    QueueFocusRequest(2, mode);
}

void TControl::OnKeyUp(TEvent* event) {
    const uint32_t modifiers = uint32_t(event->record.modifiers);
    // The release of a Tab that OnKeyDown handled is consumed as well, so it goes no further.
    if (event->KeyCode() == kKeyTab && (style_ & stFocusable) && !(modifiers & kAltMask) &&
        !(modifiers & kCtrlMask))
        event->passState = psConsumed;
}

// --- Routing -------------------------------------------------------------------------

bool TControl::HandleEvent(TObject* sender, TEvent* event) {
    if (!event) return false;
    // The control's own hooks run here under a hold, outside any handler
    // table: a loop one of them runs frees nothing this routing still walks.
    // What the graphic routes (paint, region and visibility walks, the
    // system's property change) it holds for itself: a second hold would
    // only cost each child of every frame's walks.
    const auto held = [](auto hook) {
        TDeleteLaterHold hold;
        return hook();
    };
    switch (event->type) {
        case evMouseMove: return held([&] { return MouseMove(event); });
        case evLeftDown: return held([&] { return ButtonDown(0, event); });
        case evRightDown: return held([&] { return ButtonDown(1, event); });
        case evMiddleDown: return held([&] { return ButtonDown(2, event); });
        case evLeftUp: return held([&] { return ButtonUp(0, event); });
        case evRightUp: return held([&] { return ButtonUp(1, event); });
        case evMiddleUp: return held([&] { return ButtonUp(2, event); });
        case evKeyDown:
        case evKeyUp: return held([&] { return Key(event); });
        case evCommand: return held([&] { return Command(event); });
        case evFocus: return held([&] { return FocusRequest(event); });
        case evProperty:
            if (event->data[0] == pcSystem) return TGraphic::HandleEvent(sender, event);
            return held([&] { return PropertyChange(event); });
        case evHidden:
        case evCloseRequest: return held([&] { return HideOrClose(sender, event); });
        default: return TGraphic::HandleEvent(sender, event);
    }
}

void TControl::ButtonDownHook(int32_t button, TEvent* event) {
    // Button 0 is left, 1 is right, and any other index is middle.
    if (button == 0)
        OnLeftDown(event);
    else if (button == 1)
        OnRightDown(event);
    else
        OnMiddleDown(event);
}

void TControl::ButtonUpHook(int32_t button, TEvent* event) {
    if (button == 0)
        OnLeftUp(event);
    else if (button == 1)
        OnRightUp(event);
    else
        OnMiddleUp(event);
}

bool TControl::ButtonDown(int32_t button, TEvent* event) {
    // A miss returns false so that other controls in the walk can take the press.
    if (!IsVisible() || !PointerShown() || !HitTest(event->record.x, event->record.y)) return false;
    // A disabled control that takes presses swallows them.
    if (!IsEnabled()) {
        // A disabled control still claims the press when its style takes presses, and runs neither
        // hooks nor children.
        if (TakesPresses()) TakePress(event);
        return TakesPresses();
    }
    // Children come first, so the innermost control under the pointer gets the press before its
    // ancestors.
    if (WalkChildren(true, [&](TComp* child) { return child->HandleEvent(this, event); }))
        return true;
    if (TakesPresses()) TakePress(event);
    if (style_ & stHandleClicks) {
        ButtonDownHook(button, event);
        Dispatch(this, event);
    }
    // The focus request is queued rather than applied, so it runs after every handler of this
    // press. The target records which control took the press.
    if (!event->data[mwPressClaim]) {
        if (style_ & stCountPresses) ++presses_[button];
        if (TakesPresses()) {
            QueueFocusRequest(0, fmThis);
            event->target = TEvent::WordOf(this);
        }
    }
    // A control with none of the count, click or hover bits lets the press go on, even after its
    // handlers ran.
    return TakesPresses();
}

// The innermost control that takes a press is the one it lands on: its
// double-click word stays only when the fresh press before it landed on this
// control too (two presses on another control, or on a page that is gone,
// are two single presses). Before the hooks and the handlers see it.
void TControl::TakePress(TEvent* event) {
    if (event->data[mwPressClaim]) return; // a held button's repeat
    if (!TEventMgr::Global().NotePressTaker(TEvent::WordOf(this))) event->data[mwDoubleClick] = 0;
}

bool TControl::ButtonUp(int32_t button, TEvent* event) {
    if (!IsVisible() || !PointerShown()) {
        // The pending count for this button is dropped, because its release can no longer be
        // routed here.
        presses_[button] = 0;
        return false;
    }
    // Without a counted press here, the release is only offered to the children, so a press made
    // elsewhere never fires this control's up hooks.
    if (presses_[button] == 0) {
        if (!IsEnabled()) return false;
        return WalkChildren(true, [&](TComp* child) { return child->HandleEvent(this, event); });
    }
    // The release of a counted press comes back here wherever the pointer
    // is; the own handlers only hear it inside.
    if (IsEnabled() && (style_ & stHandleClicks)) {
        ButtonUpHook(button, event);
        if (HitTest(event->record.x, event->record.y)) Dispatch(this, event);
    }
    if (TakesPresses()) event->target = TEvent::WordOf(this);
    // A handler that hid the control (a menu opened over it) has cleared
    // its presses already: the count must not go below none, or the next
    // release over one of its children would count as its own.
    if (presses_[button] > 0) --presses_[button];
    // A counted press claims its release, even one made outside the control.
    return true;
}

bool TControl::MouseMove(TEvent* event) {
    if (!IsVisible() || !IsEnabled() || !PointerShown()) {
        ClearPointerState();
        return false;
    }
    // Inside the modal owner's subtree the move counts as if no modal loop ran.
    const uintptr_t modalOwner = event->extra;
    if (event->extra == TEvent::WordOf(this)) event->extra = 0;
    if (WalkChildren(true, [&](TComp* child) { return child->HandleEvent(this, event); })) {
        event->extra = modalOwner;
        return true;
    }
    // Children have already been walked, so a child under the pointer has set mwHoverClaim before
    // this control looks at it.
    if (style_ & stTrackHover)
        TrackHover(event);
    else if (style_ & stHoldsHover)
        HoldHover(event);
    // Moves are reported only for real events outside a modal loop, and then only while some
    // button is counted or while a control with stReportMoves has the pointer inside.
    if (!event->data[mwSynthetic] && !event->extra) {
        const bool pressed = presses_[0] > 0 || presses_[1] > 0 || presses_[2] > 0;
        if (pressed || ((style_ & stReportMoves) && inside_)) {
            OnMouseMove(event);
            Dispatch(this, event);
        }
    }
    // extra is restored on both exits, so the parent and siblings see the modal owner unchanged.
    event->extra = modalOwner;
    return false;
}

void TControl::TrackHover(TEvent* event) {
    // The first control to claim the hover on a move wins. A later ancestor sees mwHoverClaim,
    // fails to claim, and sends its own leave. During a modal loop only the application may claim.
    const bool claims = !event->data[mwHoverClaim] && (!event->extra || this == GetApplication()) &&
                        HitTest(event->record.x, event->record.y);
    if (!claims) {
        Leave(event);
        return;
    }
    event->data[mwHoverClaim] = 1;
    TCursDev::Global().SetCursorRes(cursor_.Get(), 0);
    // Once inside, later moves only carry the hint anchor along.
    if (inside_) {
        FollowHint(event);
        return;
    }
    // Entering sends a leave-free enter and then an evHint copy, so the hint text is set at the
    // pointer's position.
    inside_ = 1;
    TEvent enter(*event);
    enter.type = evMouseEnter;
    OnMouseEnter(&enter);
    Dispatch(this, &enter);
    TEvent hint(*event);
    hint.type = evHint;
    ShowHint(&hint);
    Dispatch(this, &hint);
}

void TControl::HoldHover(TEvent* event) {
    // No mouse-enter, hint or inside_ is set here: the control only takes the claim and the
    // cursor, so controls beneath it get no hover.
    if (event->data[mwHoverClaim] || event->extra || !HitTest(event->record.x, event->record.y))
        return;
    event->data[mwHoverClaim] = 1;
    TCursDev::Global().SetCursorRes(cursor_.Get(), 0);
}

bool TControl::Key(TEvent* event) {
    if (!IsVisible() || !IsEnabled()) return false;
    // During both passes the children go first. The walk stops as soon as a child consumed the key
    // or, on the first pass, took it.
    if (event->passState == psFirst || event->passState == psSecond) {
        bool consumed = false;
        WalkChildren(true, [&](TComp* child) {
            child->HandleEvent(this, event);
            consumed = event->passState == psConsumed;
            return consumed || event->passState == psTaken;
        });
        if (consumed) return true;
    }
    auto hook = [&] {
        if (event->type == evKeyDown)
            OnKeyDown(event);
        else
            OnKeyUp(event);
        Dispatch(this, event);
    };
    // On the second pass every enabled visible control runs its hooks, and only a consumed key
    // counts as handled.
    if (event->passState == psSecond) {
        hook();
        if (event->passState != psConsumed) return false;
        event->target = TEvent::WordOf(this);
        return true;
    }
    if (event->passState == psFirst) {
        // The first pass belongs to the focused control alone. The key is marked taken before the
        // hooks, which may raise it to consumed, for example with Tab.
        if (!focused_) return false;
        event->passState = psTaken;
        event->target = TEvent::WordOf(this);
        hook();
        return event->passState == psConsumed;
    }
    return false;
}

bool TControl::Command(TEvent* event) {
    // A disabled target claims its own command without running it, so the command reaches neither
    // its hooks nor its children.
    if (!IsEnabled()) return event->Targets(this);
    if (!IsVisible()) return false;
    if (event->Targets(this)) {
        OnCommand(event);
        Dispatch(this, event);
        return true;
    }
    // A command without a target is not broadcast to the subtree.
    if (!event->target) return false;
    return WalkChildren(true, [&](TComp* child) { return child->HandleEvent(this, event); });
}

bool TControl::FocusRequest(TEvent* event) {
    intptr_t* d = event->data;
    const bool changesFocus = d[fwKind] == 0 || d[fwKind] == 2;
    const bool isTarget = event->Targets(this);
    const bool focusable = (style_ & stFocusable) != 0;
    if (!IsVisible() || !IsEnabled()) {
        // A walk in progress passes over invisible or disabled controls.
        if (d[fwMode] == fmWalk) return false;
        if (event->target && !isTarget) {
            // Once the request is done elsewhere, any other control it visits loses focus.
            if (d[fwDone] && changesFocus) SetFocus(false);
        } else if (isTarget && changesFocus && (d[fwMode] == fmNext || d[fwMode] == fmPrevious)) {
            // The request passes to the next control of the walk.
            d[fwMode] = fmWalk;
        }
        return false;
    }
    if (!event->target) return false;
    // The first visible, enabled, focusable control that a walk meets takes focus and becomes the
    // target, so the request ends as a done fmThis.
    if (d[fwMode] == fmWalk && changesFocus && focusable) {
        SetFocus(true);
        d[fwDone] = 1;
        d[fwMode] = fmThis;
        event->target = TEvent::WordOf(this);
        return true;
    }
    if (isTarget) {
        if (!changesFocus) return false;
        // A direct request sets focus only once. A non-focusable target still ends the request by
        // returning true.
        if (d[fwMode] == fmThis && !d[fwDone]) {
            if (focusable) {
                SetFocus(true);
                d[fwDone] = 1;
            }
            return true;
        }
        // A Tab from the target turns into a walk that starts with its children. For example,
        // fmNext on a focused panel focuses its first focusable child.
        if (d[fwMode] == fmNext || d[fwMode] == fmPrevious) d[fwMode] = fmWalk;
    } else if (d[fwDone] && changesFocus) {
        SetFocus(false);
    }
    // fwDirection picks the order in which WalkChildren visits the children.
    return WalkChildren(d[fwDirection] == 1,
                        [&](TComp* child) { return child->HandleEvent(this, event); });
}

bool TControl::PropertyChange(TEvent* event) {
    // Move changes are ignored here.
    if (event->data[0] == pcMove) return false;
    const bool isTarget = event->Targets(this);
    // Pass state 3 marks that the walk is inside the target's subtree, so only the target and its
    // descendants re-inherit. It becomes 4 after that subtree has been walked.
    if (isTarget) event->passState = 3;
    if (event->passState == 3 && IsShown()) {
        if (event->data[0] == pcCursor && inheritCursor_) {
            InheritCursor();
            ShowCursorIfInside();
        } else if (event->data[0] == pcFont && inheritFont_) {
            InheritFont();
        }
    }
    // The walk never stops early, so every child sees the change.
    WalkChildren(true, [&](TComp* child) {
        child->HandleEvent(this, event);
        return false;
    });
    if (isTarget) event->passState = 4;
    return event->passState != 0;
}

bool TControl::HideOrClose(TObject* sender, TEvent* event) {
    // Hover trackers in a hidden or closed subtree send their leave event before the graphic
    // handles the event.
    if ((event->passState == 3 || event->Targets(this)) && (style_ & stTrackHover)) Leave(event);
    return TGraphic::HandleEvent(sender, event);
}

// --- Tree ----------------------------------------------------------------------------

void TControl::Show(TControl* parent) {
    // Stale presses or hover from an earlier attachment are cleared. Without a parent there is
    // nothing to inherit from.
    ClearPointerState();
    Attach(parent);
    flags_ |= kShown;
    if (!parent) return;
    if (inheritCursor_) InheritCursor();
    if (inheritFont_) InheritFont();
}

void TControl::Hide() {
    // Focus is dropped before Detach, so the focus-lost hook and handlers still run while the
    // control is in the tree.
    SetFocus(false);
    inside_ = 0;
    Detach();
    flags_ &= ~kShown;
    DropHint();
}

void TControl::SetVisible(bool on) {
    if (IsVisible() == on) return;
    // A change either way cancels pending presses and hover.
    ClearPointerState();
    SetFlags(kVisible, on);
}

void TControl::Dismiss() {
    // The focus request is queued before the hide is sent, so it runs after the control has gone.
    if (focused_) QueueFocusRequest(2, fmNext);
    SendHide();
}

// --- Properties ----------------------------------------------------------------------

void TControl::SetStyle(uint32_t style) {
    if (style == style_) return;
    style_ = style;
    Invalidate(true);
}

void TControl::SetCursor(TMetaCur* cursor) {
    // An unchanged cursor queues no property event, but inheritance is still turned off and the
    // cursor is applied again.
    if (!cursor_.Is(cursor)) {
        cursor_ = TRef<TMetaCur>(cursor);
        QueueProperty(pcCursor);
        Invalidate(true);
    }
    inheritCursor_ = 0;
    ShowCursorIfInside();
}

void TControl::SetFont(TFontRes* font) {
    // Inheritance is turned off first, and pcFont is queued so that inheriting descendants take
    // the new font.
    inheritFont_ = 0;
    font_ = TRef<TFontRes>(font);
    QueueProperty(pcFont);
    Invalidate(true);
}

void TControl::SetInheritFont(uint32_t flag) {
    if (flag == inheritFont_) return;
    inheritFont_ = flag;
    // Turning inheritance on queues pcFont so that the property walk pulls the parent's font in.
    // Turning it off keeps the current font.
    if (flag) QueueProperty(pcFont);
}

void TControl::SetHint(const char* text) {
    // A hint already showing keeps its old text. The new text is read at the next ShowHint.
    hint_ = text;
}
