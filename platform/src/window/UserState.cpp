/*
 * Keeps the session's user-interface state, reached through State(), and the lookups, geometry and
 * posting that work on it. Functions named Locked, and PostInput, expect the caller to hold
 * State().mutex, while Find takes the lock itself. Posting gives a message the next sequence
 * number, puts it on its thread's queue (made on first use) and calls Wake, which moves the change
 * count, notifies waiters and interrupts a host a reader sleeps in.
 */
#include "UserState.h"

#include "../host/HostBackend.h"
#include "../host/SessionParts.h"

#include "platform/Clock.h"

#include <cctype>

namespace platform::user {

UserState& State() {
    return SessionState<PartId::User, UserState>();
}

HWND NewWindowHandle() {
    // Process-wide: a handle kept past its session never names a window of
    // a later one.
    static std::atomic<uintptr_t> next{0x10010};
    // Handles step by 4 from 0x10010: the first is 0x10010, the next 0x10014.
    return reinterpret_cast<HWND>(next.fetch_add(4, std::memory_order_relaxed));
}

// Handles are gathered under the lock and destroyed after it is released, because DestroyWindow
// runs window procedures.
void UserState::Close() {
    std::vector<HWND> own;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& [id, w] : windows)
            if (!w->destroyed && !(w->style & WS_CHILD) && w->thread == std::this_thread::get_id())
                own.push_back(w->handle);
    }
    for (HWND h : own)
        DestroyWindow(h);
}

void Wake(UserState& st) {
    ++st.changes;
    st.wake.notify_all();
    if (st.sleepingHost) st.sleepingHost->Interrupt();
}

POINT CursorPos() {
    // The high half holds x and the low half y, so x = -1, y = 2 packs to 0xffffffff00000002.
    int64_t packed = State().cachedCursorPos.load(std::memory_order_acquire);
    return POINT{static_cast<LONG>(static_cast<int32_t>(packed >> 32)),
                 static_cast<LONG>(static_cast<int32_t>(packed & 0xffffffff))};
}

void SetCachedCursorPos(POINT p) {
    // Going through uint32_t keeps a negative y from sign-extending over x.
    int64_t packed = (static_cast<int64_t>(p.x) << 32) | static_cast<uint32_t>(p.y);
    State().cachedCursorPos.store(packed, std::memory_order_release);
}

// A null string gives an empty result; the unsigned char cast keeps negative chars valid for
// tolower.
std::string Lower(const char* s) {
    std::string out;
    for (; s && *s; ++s)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

WindowPtr FindLocked(HWND hwnd) {
    auto& st = State();
    auto it = st.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    // Destroyed windows stay in the map but are reported as absent.
    if (it == st.windows.end() || it->second->destroyed) return nullptr;
    return it->second;
}

WindowPtr Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(State().mutex);
    return FindLocked(hwnd);
}

std::shared_ptr<ThreadQueue> QueueLocked(std::thread::id thread) {
    auto& q = State().queues[thread];
    if (!q) q = std::make_shared<ThreadQueue>();
    return q;
}

RECT FrameInsets(DWORD style, bool menu) {
    // Classic metrics: a sizing frame of 4, a dialog frame of 3, a thin
    // border of 1, a caption of 19 (bar and its line), a menu bar of 19.
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = 4;
    else if (style & WS_DLGFRAME)
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    // Both WS_CAPTION bits must be set; a thick frame with caption and menu gives {4, 42, 4, 4}.
    int caption = ((style & WS_CAPTION) == WS_CAPTION) ? 19 : 0;
    if (menu && !(style & WS_CHILD)) caption += 19;
    return RECT{frame, frame + caption, frame, frame};
}

RECT ClientRectScreen(const Window& w) {
    RECT in = FrameInsets(w.style, false);
    RECT r{w.rect.left + in.left, w.rect.top + in.top, w.rect.right - in.right,
           w.rect.bottom - in.bottom};
    // A window smaller than its frame gets an empty client area, not a negative one.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

POINT ClientOrigin(const WindowPtr& w) {
    RECT c = ClientRectScreen(*w);
    POINT p{c.left, c.top};
    // A child's rect is relative to its parent's client area, so the parent origins are added up
    // the chain.
    if (w->style & WS_CHILD) {
        if (WindowPtr parent = FindLocked(w->parent)) {
            POINT o = ClientOrigin(parent);
            p.x += o.x;
            p.y += o.y;
        }
    }
    return p;
}

bool PostLocked(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool front) {
    auto& st = State();
    auto q = QueueLocked(w->thread);
    QueuedMessage m;
    POINT pt = CursorPos();
    m.msg = MSG{w->handle, msg, wParam, lParam, ClockNow(), pt};
    m.seq = st.nextSeq++;
    if (front)
        q->messages.push_front(std::move(m));
    else
        q->messages.push_back(std::move(m));
    Wake(st);
    return true;
}

void PostInput(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, BYTE sideKey,
               BYTE heldSides) {
    auto q = QueueLocked(w->thread);
    QueuedMessage m;
    m.msg = MSG{w->handle, msg, wParam, lParam, ClockNow(), CursorPos()};
    m.sideKey = sideKey;
    m.heldSides = heldSides;
    // Marked as input, it is read only after the posted messages.
    m.input = true;
    m.seq = State().nextSeq++;
    q->messages.push_back(std::move(m));
    Wake(State());
}

LRESULT Send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(hwnd, msg, wParam, lParam);
}

} // namespace platform::user
