/*
 * Turns window messages, library records and posted engine events into TEvent objects through one
 * ring of records and a list of queued copies. Producers reach the ring through Enqueue under
 * lock_: the message pump, Post, and PostTick, which runs on the tick timer's thread. Translate
 * first delivers any queued copy (TakeObjectEvent), then fetches one record and converts it by its
 * code. Mouse button changes are split into separate down and up copies appended to that list, so
 * one record can yield several events over later calls. Without a window, posting, fetching and
 * flushing go straight to the graphics library's own queue.
 */
#include "foundation/TEventMgr.h"

#include "foundation/TError.h"
#include "foundation/TServices.h"
#include "platform/MMSystem.h"
#include "platform/User.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Scoped holder of the queue lock; a critical section lets the thread that owns it enter again, so
// nested holders on one thread do not block.
struct Held {
    explicit Held(CRITICAL_SECTION& l) : lock(l) { EnterCriticalSection(&lock); }
    ~Held() { LeaveCriticalSection(&lock); }
    CRITICAL_SECTION& lock;
};

// Every built record starts zeroed, with -1 in both ring links so it belongs to no chain.
GDLEvent ClearedRecord() {
    GDLEvent r;
    std::memset(&r, 0, sizeof r);
    r.next = r.prev = -1;
    return r;
}

// The engine's codes for the messages that end the program.
uint32_t OwnCode(UINT message) {
    // Handed to the pump as rules.ownCode; any other message maps to 0.
    if (message == WM_QUIT) return ecQuit;
    if (message == WM_QUERYENDSESSION) return ecQueryEnd;
    return 0;
}

// Runs on the tick timer's thread, so PostTick has to take the queue lock.
void OnTick(void* target, uintptr_t) {
    static_cast<TEventMgr*>(target)->PostTick();
}

intptr_t KeyWord(uintptr_t message) {
    // Example: message 0x1E41 gives 0x1E41 | 0x41 << 16 | 0x1E << 24 = 0x1E411E41.
    uintptr_t code = message & 0xFFFF;
    // The key code, then its character byte and its scan-code byte again.
    return static_cast<intptr_t>(code | (code & 0xFF) << 16 | ((code >> 8) & 0xFF) << 24);
}

} // namespace

TEventMgr& TEventMgr::Global() {
    return RequireService(Services().events, "event manager");
}

TEventMgr::TEventMgr() {
    InitializeCriticalSection(&lock_);
}

TEventMgr::~TEventMgr() {
    // The tick is stopped before the lock is deleted, since OnTick's PostTick enters that lock.
    tickTimer_.Start(0, 0, 0, nullptr, nullptr);
    DeleteCriticalSection(&lock_);
    objectEvents_.DeleteAll();
}

void TEventMgr::InitQueue(HWND window) {
    Held queue(lock_);
    // Clears the ring; nothing is queued or fetched through it until ready_ is set.
    ring_.Reset();
    window_ = window;
    ready_ = 1;
}

int32_t TEventMgr::Enqueue(const GDLEvent* record) {
    Held queue(lock_);
    // The lock does not stop the thread that holds it from coming back in, so this flag turns away
    // a nested Enqueue on that thread (-1) while a Push is running.
    if (enqueueBusy_) return -1;
    enqueueBusy_ = 1;
    const int32_t slot = ring_.Push(*record);
    enqueueBusy_ = 0;
    return slot;
}

int TEventMgr::PumpMessages() {
    GdlPumpRules rules;
    rules.peekWindow = rules.clientWindow = window_;
    rules.ownCode = &OwnCode;
    // Each pumped record goes through Enqueue, so a full ring drops it; the result is always 1.
    ring_.Pump(rules, [this](const GDLEvent& record) { return Enqueue(&record); });
    return 1;
}

int TEventMgr::Fetch(GDLEvent* record, uint32_t mask) {
    if (!window_) return GDL_getEvent(record, mask);
    Held queue(lock_);
    PumpMessages();
    // With nothing taken the record keeps code 0, which Translate reads as "no input".
    record->what = 0;
    if (!ring_.Take(mask, record)) return 0;
    record->next = record->prev = -1;
    return 1;
}

int TEventMgr::PostTick() {
    Held queue(lock_);
    // Keeps a tick raised on the way from queuing a second tick.
    if (tickPosting_) return 1;
    tickPosting_ = 1;
    GDLEvent record = ClearedRecord();
    record.what = GDL_TIMER;
    record.when = timeGetTime();
    Enqueue(&record);
    tickPosting_ = 0;
    // Wakes a reader waiting for window input.
    if (window_) PostMessageA(window_, WM_NULL, 0, 0);
    return 1;
}

// The clock's 32-bit milliseconds wrap after 49.7 days: a tick just past
// the wrap is a few milliseconds on, not four billion back. A clock that
// really went back (set anew) counts the distance, as before.
int32_t TEventMgr::TickElapsed(uint32_t when) const {
    // Example: last tick 0xFFFFFFF0, when 0x10: forward is 0x20, so 32 ms. When 100 ms earlier:
    // forward exceeds 0x7FFFFFFF, so the result is 100.
    const uint32_t forward = when - lastTickTime_;
    return static_cast<int32_t>(forward <= 0x7FFFFFFFu ? forward : lastTickTime_ - when);
}

bool TEventMgr::RepeatsHeldButton() const {
    // held_.type is cleared on a left or right release, which ends the repeats.
    return repeatInterval_ > 0 && (TEvent::TypeToMask(held_.type) & GDL_MOUSEDOWN);
}

uint32_t TEventMgr::NextRepeat() const {
    // Example with the defaults (interval 1, first delay 6): a press at 1000 is first due at 1007;
    // after a repeat at 1010, the next is due at 1011.
    return pressTime_ + static_cast<uint32_t>(repeatInterval_) +
           (firstRepeat_ ? static_cast<uint32_t>(firstDelay_) : 0);
}

uint32_t TEventMgr::IdleWaitMs() const {
    uint32_t wait = timerMs_ > 0 ? static_cast<uint32_t>(timerMs_) : kIdleWaitMs;
    if (RepeatsHeldButton()) {
        const int32_t left = static_cast<int32_t>(NextRepeat() - timeGetTime());
        // The signed difference survives the clock's wrap; an overdue repeat gives 0. Example:
        // tick 0, repeat due in 4 ms: wait is min(10, 4) = 4.
        wait = left <= 0 ? 0 : std::min(wait, static_cast<uint32_t>(left));
    }
    return wait;
}

void TEventMgr::SetTimer(int32_t ms) {
    timerMs_ = ms;
    if (!window_) {
        uint32_t ticks = 0;
        if (ms > 0) {
            // The library's tick is 54.925 ms.
            ticks = static_cast<uint32_t>(ms * 0.01820664542558034);
            if (ticks == 0) {
                ticks = 1;
                timerMs_ = 55;
            }
        } else {
            timerMs_ = 0;
        }
        GDL_setTimerTick(ticks);
    } else if (GetWindowsKind() != 1) {
        // The multimedia timer calls OnTick with this manager; a period of 0 ends it.
        tickTimer_.Start(static_cast<uint32_t>(timerMs_ > 0 ? timerMs_ : 0), 0, 0, this, &OnTick);
    } else {
        // Timer id 1 is killed first, so each call replaces the window timer rather than adding
        // one.
        KillTimer(window_, 1);
        // Clearing the last error first means GetLastError reads only this SetTimer's failure;
        // only out of memory is reported.
        SetLastError(0);
        if (timerMs_ != 0 && !::SetTimer(window_, 1, static_cast<UINT>(timerMs_), nullptr) &&
            GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
            TError::Raise(9, nullptr, nullptr, "Source\\TEvent", 0);
    }
}

int TEventMgr::QueueCopy(const TEvent* event) {
    auto copy = std::make_unique<TEvent>(*event);
    // On failure the unique_ptr frees the copy when it leaves scope.
    if (!copy || !objectEvents_.InsertFromEnd(copy.get())) {
        TError::Raise(9, nullptr, nullptr, "Source\\TEvent", 404);
        return 0;
    }
    copy.release(); // the queue's from here
    return 1;
}

void TEventMgr::AppendCopy(const TEvent& event, int32_t type) {
    TEvent copy(event);
    copy.type = type;
    QueueCopy(&copy);
}

int TEventMgr::Post(const TEvent* event) {
    if (!ready_ || !event) return 0;
    int32_t type = event->type;
    // Enter and leave skip the ring and its codes; they are delivered before any queued record.
    if (type == evMouseEnter || type == evMouseLeave) return QueueCopy(event);
    const TEventRoute* route = TEvent::RouteOfType(type);
    // A record of no code matches no fetch mask: it would hold its slot for
    // good and, repeated, fill the queue. Such types are refused.
    if (!route || route->mask == 0) return 0;
    GDLEvent record = ClearedRecord();
    record.what = route->mask;
    record.which = event->record.which;
    record.message = event->record.message;
    record.modifiers = event->record.modifiers;
    // Packs the event's fields into the record the way FromEngineCode unpacks them. Example for
    // Focus: data[2] goes to which, the target to message, data[1] to modifiers.
    switch (route->carry) {
        case TEventCarry::Record: break;
        case TEventCarry::TargetOut:
        case TEventCarry::Target: record.message = event->target; break;
        case TEventCarry::TargetWord:
            record.message = event->target;
            record.modifiers = static_cast<uintptr_t>(event->data[0]);
            break;
        case TEventCarry::Focus:
            record.which = static_cast<uint32_t>(event->data[2]);
            record.message = event->target;
            record.modifiers = static_cast<uintptr_t>(event->data[1]);
            break;
    }
    if (!window_) return GDL_postEvent(record.which, record.what, record.message, record.modifiers);
    Held queue(lock_);
    // Refused when full rather than dropped inside Enqueue, so the caller sees 0.
    if (ring_.count >= kSlots) return 0;
    record.when = timeGetTime();
    return Enqueue(&record) >= 0;
}

void TEventMgr::AsPropertyMove(TEvent* event) {
    // A property change with sub-code 2 stands for a mouse move where the
    // mouse already is.
    event->type = evMouseMove;
    event->record.x = lastPos_.x;
    event->record.y = lastPos_.y;
    event->record.modifiers = buttons_;
    for (int i = 0; i < 5; ++i)
        event->data[i] = 0;
    event->data[5] = 1;
}

int TEventMgr::TakeObjectEvent(TEvent* event) {
    // Type 0 first, so an empty list leaves the caller with no event.
    event->SetType(0);
    TListNode* first = objectEvents_.Head();
    if (!first) return 0;
    TEvent* copy = static_cast<TEvent*>(first->item);
    *event = *copy;
    objectEvents_.Delete(copy);
    switch (event->type) {
        case evLeftDown:
        case evRightDown:
            // Only left and right presses become the held button for repeats; the middle press
            // only resets the taker.
            held_ = *event;
            pressTime_ = timeGetTime();
            [[fallthrough]];
        case evMiddleDown:
            // A fresh press (data[3], the repeat flag, is clear on one): no
            // control has taken it yet.
            if (!event->data[3]) {
                previousPressTaker_ = pressTaker_;
                pressTaker_ = 0;
            }
            break;
        case evLeftUp:
        case evRightUp:
            held_.type = 0;
            // The next press waits the first delay again before it repeats.
            firstRepeat_ = 1;
            break;
        case evFocus:
            event->data[0] = 0;
            // Same unpacking as FromEngineCode's Focus case: data[3] is 1 just when data[1] is 1.
            event->data[3] = event->data[1] == 1;
            break;
        case evProperty:
            if (event->data[0] == 2) AsPropertyMove(event);
            break;
        default: break;
    }
    return 1;
}

bool TEventMgr::NotePressTaker(uintptr_t taker) {
    pressTaker_ = taker;
    // Example: control 42 takes press A; a fresh press B moves 42 to previous and clears the
    // taker; 42 noting itself again gives true.
    return taker != 0 && taker == previousPressTaker_;
}

void TEventMgr::DiffButtons(TEvent* event, uint32_t modifiers, bool presses) {
    bool rightNow = modifiers & GDL_RIGHTBUT, rightBefore = buttons_ & GDL_RIGHTBUT;
    bool leftNow = modifiers & GDL_LEFTBUT, leftBefore = buttons_ & GDL_LEFTBUT;
    // Compares the new buttons with buttons_, the state before this record. Downs are made only
    // for presses, ups always. Copies are appended in the order right down, left down, right up,
    // left up.
    if (presses && rightNow && !rightBefore) AppendCopy(*event, evRightDown);
    if (presses && leftNow && !leftBefore) AppendCopy(*event, evLeftDown);
    if (!rightNow && rightBefore) AppendCopy(*event, evRightUp);
    if (!leftNow && leftBefore) AppendCopy(*event, evLeftUp);
}

void TEventMgr::FromEngineCode(TEvent* event, const GDLEvent& record) {
    const TEventRoute* route = TEvent::RouteOfCode(record.what);
    if (!route) return; // any other code leaves type 0
    event->SetType(route->type);
    switch (route->carry) {
        case TEventCarry::Record:
        // TargetOut carries the target out in Post, but nothing is read back here.
        case TEventCarry::TargetOut: break;
        case TEventCarry::Target: event->target = record.message; break;
        case TEventCarry::TargetWord:
            event->target = record.message;
            event->data[0] = static_cast<intptr_t>(record.modifiers);
            // A property change with sub-code 2 is a move where the mouse is.
            if (route->type == evProperty && record.modifiers == 2) AsPropertyMove(event);
            break;
        case TEventCarry::Focus:
            event->target = record.message;
            event->data[0] = 0;
            event->data[1] = static_cast<intptr_t>(record.modifiers);
            event->data[2] = record.which;
            event->data[3] = record.modifiers == 1;
            break;
    }
}

int TEventMgr::Translate(TEvent* event) {
    // Returns 1 with type 0 when there was nothing to deliver.
    if (!ready_ || !event) return 0;
    if (TakeObjectEvent(event)) return 1;
    event->SetType(0);
    for (;;) {
        if (event->type != 0) return 1;
        bool checkPass = false;
        GDLEvent record = ClearedRecord();
        // After a tick the next call fetches nothing: the cleared record (code 0) runs the repeat
        // check. With no repeat due, the loop comes round and fetches.
        if (repeatCheck_) {
            // A tick came last time: a held button may be due for a repeat.
            repeatCheck_ = 0;
            checkPass = true;
        } else {
            Fetch(&record, 0xFFFF);
        }
        event->record = record;
        uint32_t modifiers = static_cast<uint32_t>(record.modifiers);
        switch (record.what) {
            case 0: {
                uint32_t now = timeGetTime();
                // Signed difference, so a due time just past the clock's wrap still counts as
                // reached.
                if (RepeatsHeldButton() && static_cast<int32_t>(now - NextRepeat()) >= 0) {
                    *event = held_;
                    event->record.x = lastPos_.x;
                    event->record.y = lastPos_.y;
                    event->record.when = now;
                    event->data[2] = 0;
                    // data[3] = 1 marks a repeat; TakeObjectEvent treats a press with it set as
                    // not fresh.
                    event->data[3] = 1;
                    event->data[4] = event->data[5] = 0;
                    pressTime_ = now;
                    firstRepeat_ = 0;
                }
                break;
            }
            case GDL_KEYDOWN:
            case GDL_KEYREPEAT:
            case GDL_KEYUP: {
                event->SetType(record.what == GDL_KEYUP ? evKeyUp : evKeyDown);
                event->data[0] = KeyWord(record.message);
                // Count is bits 16 to 30 of the message; a down always counts 1, a repeat at least
                // 2, an up keeps the field.
                uint32_t count = static_cast<uint32_t>(record.message >> 16) & 0x7FFF;
                if (record.what == GDL_KEYDOWN) count = 1;
                if (record.what == GDL_KEYREPEAT && count < 2) count = 2;
                event->data[1] = count;
                event->passState = 1;
                break;
            }
            case GDL_MOUSEDOWN:
            case GDL_MOUSEUP:
                // Button events take the last move's position, not the record's.
                event->record.x = lastPos_.x;
                event->record.y = lastPos_.y;
                std::memset(event->data, 0, sizeof event->data);
                event->data[2] = (modifiers >> 15) & 1;
                DiffButtons(event, modifiers, record.what == GDL_MOUSEDOWN);
                buttons_ = modifiers;
                // Delivers the first appended down or up; with no button change nothing was
                // appended, and the event leaves with type 0.
                TakeObjectEvent(event);
                break;
            case GDL_MOUSEMOVE: {
                event->SetType(evMouseMove);
                int32_t before = objectEvents_.Count();
                // Only releases come from a move; a press that shows up only in a move's buttons
                // makes no down.
                DiffButtons(event, modifiers, false);
                event->data[0] = record.x - lastPos_.x;
                event->data[1] = record.y - lastPos_.y;
                buttons_ = modifiers;
                lastPos_ = TPoint(record.x, record.y);
                // Example: left was held and this move shows it up: evLeftUp is appended, the move
                // is queued after it, and the up is delivered now.
                if (objectEvents_.Count() > before) {
                    // The release comes first, then the move.
                    QueueCopy(event);
                    TakeObjectEvent(event);
                }
                break;
            }
            case GDL_TIMER:
                event->SetType(evTick);
                // The first tick has no previous time, so it reports the set period.
                event->data[0] = lastTickTime_ == 0 ? timerMs_ : TickElapsed(record.when);
                lastTickTime_ = record.when;
                event->data[1] = tickCount_++;
                // The next call looks for a due repeat before it fetches.
                repeatCheck_ = 1;
                break;
            default: FromEngineCode(event, record); break;
        }
        if (!checkPass) return 1;
    }
}

void TEventMgr::FlushType(int32_t type) {
    // next is saved before Delete frees the node.
    for (TListNode* n = objectEvents_.Head(); n;) {
        TListNode* next = n->next;
        TEvent* e = static_cast<TEvent*>(n->item);
        if (e->type == type) objectEvents_.Delete(e);
        n = next;
    }
    if (!ready_) return;
    // Records are flushed by mask, so other types that share the type's mask go too.
    uint32_t mask = TEvent::TypeToMask(type);
    if (!window_) {
        GDL_flushEvents(mask);
        return;
    }
    GDLEvent record;
    // Fetch pumps the waiting messages first, so records still in the window's queue are dropped
    // as well.
    while (Fetch(&record, mask)) {
    }
}
