// Window classes and windows, with the messages Windows sends from inside
// these calls.
#include "../kernel/OutOfMemory.h"
#include "../host/HostBackend.h"
#include "UserState.h"
#include "WindowSurface.h"

#include <algorithm>
#include <cstring>

using namespace platform::user;

namespace {

// Class atoms come from the string-atom range; an unregistered class's atom
// is free again, so registering and unregistering may go on for ever.
constexpr ATOM kFirstClassAtom = 0xC000;

// The lowest atom no registered class holds, or 0 when all are taken; mutex held.
ATOM FreeClassAtom(const UserState& st) {
    // One flag per atom from 0xC000 to 0xFFFF (0x4000 entries); each registered class marks its
    // own slot. With classes holding 0xC000 and 0xC002, the first clear slot is 1, so 0xC001 comes
    // back.
    std::vector<bool> used(0x10000 - kFirstClassAtom);
    for (const auto& [key, cls] : st.classes)
        if (cls->atom >= kFirstClassAtom) used[cls->atom - kFirstClassAtom] = true;
    // The search stops at the lowest clear slot. If every slot is marked, the result is 0, which
    // RegisterClassA takes as failure.
    const auto free = std::find(used.begin(), used.end(), false);
    return free == used.end() ? 0 : ATOM(kFirstClassAtom + (free - used.begin()));
}

// Window coordinates travel in 16-bit message halves.
constexpr int kMaxExtent = 32767;

// Negative sizes become 0 and large ones are capped. For example, width -5 gives 0 and height
// 40000 gives 32767, so both fit the signed 16-bit halves of WM_SIZE.
void ClampSize(int& width, int& height) {
    width = std::clamp(width, 0, kMaxExtent);
    height = std::clamp(height, 0, kMaxExtent);
}

// Client size of a window whose rectangle is `r`.
SIZE ClientSize(const Window& w) {
    // Every caller here holds the state mutex around this call, so the rectangle cannot change
    // between reading its edges.
    RECT c = ClientRectScreen(w);
    return SIZE{c.right - c.left, c.bottom - c.top};
}

// Both values are read under one lock, and the messages are sent only after it is released. A
// handler that calls GetClientRect or similar would otherwise try to take the same non-recursive
// mutex.
void SendSizeAndMove(const WindowPtr& w, WPARAM sizeType) {
    SIZE s;
    POINT origin;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        s = ClientSize(*w);
        RECT c = ClientRectScreen(*w);
        origin = POINT{c.left, c.top};
    }
    // MAKELPARAM puts the width in the low word and the height in the high word, each truncated to
    // 16 bits.
    Send(w->handle, WM_SIZE, sizeType, MAKELPARAM(s.cx, s.cy));
    Send(w->handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
}

// The screen rectangle always starts at the origin and is sized by the system metrics.
RECT ScreenRect() {
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// The rectangle of a maximised window: the client fills the screen below the
// caption, the frame hangs off the edges.
RECT MaximizedRect(const Window& w) {
    // The insets are taken without a menu. Suppose the insets were {4, 4, 4, 4}, the style had a
    // full caption, and the screen were 800x600. The result would be {-4, -4 + 19, 804, 604} =
    // {-4, 15, 804, 604}.
    RECT in = FrameInsets(w.style, false);
    RECT s = ScreenRect();
    return RECT{s.left - in.left, s.top - in.top + ((w.style & WS_CAPTION) == WS_CAPTION ? 19 : 0),
                s.right + in.right, s.bottom + in.bottom};
}

// Moves/sizes and tells the window; `sizeType` is the WM_SIZE kind.
void Reshape(const WindowPtr& w, RECT r, WPARAM sizeType, bool sendMessages,
             bool forceSize = false) {
    // sized compares the client size before and after. moved compares only the top-left corner, so
    // a change to the right or bottom edge alone counts as a size change.
    bool sized, moved;
    {
        // The client size is what counts: a new style may change it inside
        // the same window rectangle.
        std::lock_guard<std::mutex> lock(State().mutex);
        SIZE before = ClientSize(*w);
        moved = r.left != w->rect.left || r.top != w->rect.top;
        w->rect = r;
        SIZE after = ClientSize(*w);
        sized = before.cx != after.cx || before.cy != after.cy;
    }
    // The pixel buffer follows the new rectangle before any repaint, host notice or message goes
    // out.
    ResizePixels(*w);
    // A resize invalidates the whole client area only when the window is visible, and asks for the
    // background to be erased.
    if (sized && w->visible) InvalidateRect(w->handle, nullptr, TRUE);
    if (sized || moved) platform::Host().WindowChanged(*w);
    // When sendMessages is false, the window's state and the host are updated silently.
    if (!sendMessages) return;
    SIZE s;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        s = ClientSize(*w);
    }
    // WM_SIZE goes out when the client size changed, when forced, or for any kind other than
    // SIZE_RESTORED. Maximising therefore always reports SIZE_MAXIMIZED, even if the rectangle was
    // already the maximised one.
    if (sized || forceSize || sizeType != SIZE_RESTORED)
        Send(w->handle, WM_SIZE, sizeType, MAKELPARAM(s.cx, s.cy));
    // WM_MOVE carries the client area's top-left corner in screen coordinates, not the window
    // rectangle's corner.
    if (moved) {
        RECT c;
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            c = ClientRectScreen(*w);
        }
        Send(w->handle, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    }
}

// Overlapped and popup windows both count as top-level; only WS_CHILD windows do not.
bool IsTopLevel(const Window& w) {
    return !(w.style & WS_CHILD);
}

} // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
    return platform::OrOutOfMemory<ATOM>(0, [&]() -> ATOM {
        // A missing structure, class name or window procedure is refused before any state is
        // touched.
        if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
        // Integer-atom class names are not accepted, either here or in the other class and window
        // functions.
        if (IS_INTRESOURCE(wc->lpszClassName)) return 0;
        auto& st = State();
        std::lock_guard<std::mutex> lock(st.mutex);
        // Class names are matched without regard to case: "Main" and "MAIN" share one key.
        std::string key = Lower(wc->lpszClassName);
        if (st.classes.count(key)) return 0; // already registered: Windows refuses too
        // An atom of 0 means all 0x4000 atoms are held, and the registration fails.
        const ATOM atom = FreeClassAtom(st);
        if (!atom) return 0;
        auto cls = std::make_shared<WindowClass>();
        cls->name = wc->lpszClassName;
        cls->style = wc->style;
        cls->proc = wc->lpfnWndProc;
        cls->instance = wc->hInstance;
        cls->icon = wc->hIcon;
        cls->cursor = wc->hCursor;
        cls->background = wc->hbrBackground;
        cls->atom = atom;
        // The map is keyed by the lowercased name, while the name field keeps the caller's
        // spelling.
        st.classes[key] = cls;
        return atom;
    });
}

// The instance argument is ignored: a class is found by name alone.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (!className || IS_INTRESOURCE(className)) return FALSE;
    auto& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    std::string key = Lower(className);
    auto it = st.classes.find(key);
    if (it == st.classes.end()) return FALSE;
    // Only windows that are still live block the call. The comparison is by class object, so a
    // window of an earlier class with the same name does not count.
    for (auto& [id, w] : st.windows)
        if (!w->destroyed && w->cls == it->second) return FALSE; // still in use
    // Erasing the class frees its atom for the next FreeClassAtom call.
    st.classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR className, WNDCLASSA* out) {
    if (!className || !out || IS_INTRESOURCE(className)) return FALSE;
    auto& st = State();
    std::lock_guard<std::mutex> lock(st.mutex);
    auto it = st.classes.find(Lower(className));
    if (it == st.classes.end()) return FALSE;
    // The extra-byte counts come back as 0, and the menu and class names as null. Only the fields
    // stored at registration are filled in.
    const WindowClass& c = *it->second;
    *out = WNDCLASSA{c.style,  c.proc,       0,       0,      c.instance, c.icon,
                     c.cursor, c.background, nullptr, nullptr};
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    return platform::OrOutOfMemory<HWND>(nullptr, [&]() -> HWND {
        if (!className || IS_INTRESOURCE(className)) return nullptr;
        auto& st = State();
        auto w = std::make_shared<Window>();
        {
            std::lock_guard<std::mutex> lock(st.mutex);
            auto it = st.classes.find(Lower(className));
            if (it == st.classes.end()) return nullptr;
            // A child needs a live parent. A top-level window's parent is stored without any
            // check.
            if ((style & WS_CHILD) && !FindLocked(parent)) return nullptr;
            w->cls = it->second;
            w->proc = w->cls->proc;
            w->handle = NewWindowHandle();
            // Visibility and minimised state are removed from the stored style, so the ShowWindow
            // calls below apply them with their messages. The cs structure still carries the
            // caller's full style.
            w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
            w->exStyle = exStyle;
            w->topmost = (exStyle & WS_EX_TOPMOST) != 0;
            w->title = windowName ? windowName : "";
            w->parent = parent;
            w->instance = instance;
            w->menu = menu;
            w->thread = std::this_thread::get_id();
            w->enabled = !(style & WS_DISABLED);
            // Default positions cascade in steps of 26: 0, 26, ..., 182, then back to 0. The ninth
            // default window therefore gets (0, 0) again. The y argument is ignored in this case.
            if (x == CW_USEDEFAULT) {
                int step = 26 * (st.cascade++ % 8);
                x = step;
                y = step;
            }
            // A default width also sets the height to 480, whatever height was passed.
            if (width == CW_USEDEFAULT) {
                width = 640;
                height = 480;
            }
            // Only the size is clamped; x and y are used as given.
            ClampSize(width, height);
            w->rect = RECT{x, y, x + width, y + height};
            w->restoreRect = w->rect;
            // Windows are keyed by the numeric value of their handle.
            st.windows[reinterpret_cast<uintptr_t>(w->handle)] = w;
        }
        ResizePixels(*w);
        if (IsTopLevel(*w)) platform::Host().WindowCreated(*w);

        // The fields are in CREATESTRUCTA order, from lpCreateParams to dwExStyle. They carry the
        // defaulted position and the clamped size.
        CREATESTRUCTA cs{
            param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
            windowName, className, exStyle};
        // A FALSE reply to WM_NCCREATE, or -1 from WM_CREATE, destroys the window. WM_CREATE is
        // not sent when WM_NCCREATE refuses.
        if (!Send(w->handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
            Send(w->handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
            DestroyWindow(w->handle);
            return nullptr;
        }
        if (!IsWindow(w->handle)) return nullptr; // destroyed from inside WM_CREATE
        // The first WM_SIZE and WM_MOVE arrive after WM_CREATE and before the window is first
        // shown.
        SendSizeAndMove(w, SIZE_RESTORED);
        if (IsTopLevel(*w)) {
            std::lock_guard<std::mutex> lock(st.mutex);
            PublishWindow(*w);
        }
        // A maximised style takes effect only together with WS_VISIBLE. Without it, the call is
        // SW_HIDE on a window that was never shown.
        if (style & WS_MAXIMIZE)
            ShowWindow(w->handle, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_HIDE);
        if (style & WS_MINIMIZE) ShowWindow(w->handle, SW_MINIMIZE);
        // A plain visible window is shown with SW_SHOW, which also activates it when it is
        // top-level.
        if ((style & WS_VISIBLE) && !(style & (WS_MAXIMIZE | WS_MINIMIZE)))
            ShowWindow(w->handle, SW_SHOW);
        return w->handle;
    });
}

BOOL DestroyWindow(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    // Only the thread that created the window may destroy it; any other thread gets FALSE.
    if (!w || w->thread != std::this_thread::get_id()) return FALSE;
    // Children go first, as their parent's destruction takes them along.
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        for (auto& [id, c] : State().windows)
            if (!c->destroyed && c->parent == hwnd && (c->style & WS_CHILD))
                children.push_back(c->handle);
    }
    // Hiding first sends WM_SHOWWINDOW(FALSE) while the window is still fully alive.
    if (w->visible) ShowWindow(hwnd, SW_HIDE);
    WindowGoingAway(hwnd);
    // The window gets WM_DESTROY before its children are destroyed, and each child gets both of
    // its messages. WM_NCDESTROY to this window comes last.
    Send(hwnd, WM_DESTROY, 0, 0);
    for (HWND c : children)
        DestroyWindow(c);
    Send(hwnd, WM_NCDESTROY, 0, 0);
    // Timers are killed only after the last message, so a handler may still touch them during
    // WM_DESTROY.
    KillWindowTimers(hwnd);
    {
        auto& st = State();
        std::lock_guard<std::mutex> lock(st.mutex);
        w->destroyed = true;
        UnpublishWindow(*w);
        // Posted messages for a window that is gone are never delivered.
        auto q = QueueLocked(w->thread);
        q->messages.erase(
            std::remove_if(q->messages.begin(), q->messages.end(),
                           [&](const QueuedMessage& m) { return m.msg.hwnd == hwnd; }),
            q->messages.end());
        // Capture, last-active and last-button-down references are cleared so that later input
        // does not aim at the dead handle.
        if (st.capture == hwnd) st.capture = nullptr;
        if (st.lastActive == hwnd) st.lastActive = nullptr;
        if (st.lastDownWindow == hwnd) st.lastDownWindow = nullptr;
    }
    if (IsTopLevel(*w)) platform::Host().WindowDestroyed(*w);
    {
        // The record stays until no lock of its pixels is left.
        std::lock_guard<std::mutex> lock(State().mutex);
        // Erasing the map entry drops the table's reference. The local pointer keeps the object
        // alive until this function returns.
        State().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

// The result is the window's visibility before the call, not whether the command succeeded.
BOOL ShowWindow(HWND hwnd, int cmd) {
    WindowPtr w = Find(hwnd);
    if (!w) return FALSE;
    bool wasVisible = w->visible;
    // WM_SHOWWINDOW is sent only on a real change, before the flag flips. Showing marks the whole
    // pixel area for update and erase.
    auto setVisible = [&](bool on) {
        if (w->visible == on) return;
        Send(hwnd, WM_SHOWWINDOW, on ? TRUE : FALSE, 0);
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            w->visible = on;
            if (on) {
                w->updatePending = true;
                w->erasepending = true;
                w->update = RECT{0, 0, w->pixelWidth, w->pixelHeight};
                w->updateParts.Clear();
                w->updateParts.Add(w->update);
            }
        }
        platform::Host().WindowChanged(*w);
    };
    switch (cmd) {
        case SW_HIDE:
            setVisible(false);
            // A hidden window that held activation or focus gives it up.
            if (State().active == hwnd || State().focus == hwnd) WindowGoingAway(hwnd);
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            // Minimising also makes the window visible. The rectangle is saved only from the
            // normal state, so a maximised window keeps its earlier restore rectangle.
            setVisible(true);
            if (!w->minimized) {
                if (!w->maximized) w->restoreRect = w->rect;
                w->minimized = true;
                // The rectangle stays unchanged. WM_SIZE carries 0, and GetClientRect reports an
                // empty client area while the window is minimised.
                Send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
                platform::Host().WindowChanged(*w);
            }
            if (State().active == hwnd) WindowGoingAway(hwnd);
            break;
        case SW_MAXIMIZE: {
            setVisible(true);
            // The maximised flag survives minimising, which lets a later restore return to the
            // maximised state.
            if (!w->maximized && !w->minimized) w->restoreRect = w->rect;
            w->minimized = false;
            w->maximized = true;
            // SIZE_MAXIMIZED always sends WM_SIZE, even when the window was already maximised.
            Reshape(w, MaximizedRect(*w), SIZE_MAXIMIZED, true);
            ActivateWindow(hwnd, WA_ACTIVE);
            break;
        }
        case SW_RESTORE:
        case SW_SHOWNORMAL:
        case SW_SHOWDEFAULT:
        case SW_SHOW:
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE: {
            setVisible(true);
            // The restoring commands undo either state, while SW_SHOW and SW_SHOWNA only bring a
            // window back from minimised. For example, SW_SHOW on a maximised window leaves it
            // maximised. SW_RESTORE on a window minimised from maximised sets backToMax and
            // maximises it again.
            bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                            cmd == SW_SHOWNOACTIVATE) &&
                           (w->minimized || w->maximized);
            if (w->minimized && (cmd == SW_SHOW || cmd == SW_SHOWNA)) restore = true;
            if (restore) {
                bool backToMax = w->minimized && w->maximized;
                w->minimized = false;
                if (backToMax) {
                    Reshape(w, MaximizedRect(*w), SIZE_MAXIMIZED, true);
                } else {
                    w->maximized = false;
                    // forceSize sends WM_SIZE(SIZE_RESTORED) even when the rectangle is unchanged,
                    // as it is after minimising. The window learns its size again after
                    // SIZE_MINIMIZED.
                    Reshape(w, w->restoreRect, SIZE_RESTORED, true, true);
                }
            }
            // Activation is skipped for SW_SHOWNA, SW_SHOWNOACTIVATE and child windows.
            if (cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && IsTopLevel(*w))
                ActivateWindow(hwnd, WA_ACTIVE);
            break;
        }
        // An unknown command returns FALSE and leaves the window as it was.
        default: return FALSE;
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && w->visible;
}

BOOL IsIconic(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && w->minimized;
}

BOOL IsZoomed(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    // While minimised, a window reports not zoomed even though its maximised flag is kept.
    return w && w->maximized && !w->minimized;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return platform::OrOutOfMemory<BOOL>(FALSE, [&]() -> BOOL {
        WindowPtr w = Find(hwnd);
        if (!w) return FALSE;
        // Only the topmost flag and its WS_EX_TOPMOST bit are affected. HWND_TOP, HWND_BOTTOM and
        // window handles change nothing here.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->topmost = true;
            if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
            if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
                if (w->topmost)
                    w->exStyle |= WS_EX_TOPMOST;
                else
                    w->exStyle &= ~WS_EX_TOPMOST;
            }
        }
        // Hiding happens before the move, so the reshape's repaint is skipped.
        if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
        RECT r = w->rect;
        // A move keeps the size by shifting the far edges by the same amount. For example, {10,
        // 10, 110, 60} moved to x 50 becomes {50, 10, 150, 60}.
        if (!(flags & SWP_NOMOVE)) {
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        // The new size is measured from the left and top edges, which may have just moved.
        if (!(flags & SWP_NOSIZE)) {
            ClampSize(cx, cy);
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        // Reshape is skipped only when both SWP_NOMOVE and SWP_NOSIZE are given.
        if ((flags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE))
            Reshape(w, r, w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, true);
        // SWP_FRAMECHANGED always sends WM_SIZE(SIZE_RESTORED), whether or not the client size
        // changed.
        if (flags & SWP_FRAMECHANGED) {
            // A new style changes the client area inside the same window rectangle.
            ResizePixels(*w);
            SIZE s;
            {
                std::lock_guard<std::mutex> lock(State().mutex);
                s = ClientSize(*w);
            }
            Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(s.cx, s.cy));
            platform::Host().WindowChanged(*w);
        }
        // Without SWP_SHOWWINDOW, a visible top-level window is still activated unless
        // SWP_NOACTIVATE or SWP_NOZORDER is set.
        if (flags & SWP_SHOWWINDOW)
            ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
        else if (!(flags & SWP_NOACTIVATE) && !(flags & SWP_NOZORDER) && w->visible &&
                 IsTopLevel(*w))
            ActivateWindow(hwnd, WA_ACTIVE);
        return TRUE;
    });
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    // SWP_NOZORDER together with SWP_NOACTIVATE means a move never activates the window or changes
    // its topmost state.
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return FALSE;
    // A repaint request invalidates the whole client area and erases its background.
    if (repaint) InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return FALSE;
    // A minimised window has an empty client rectangle, although its stored rectangle is kept.
    if (w->minimized) {
        *rect = RECT{0, 0, 0, 0};
        return TRUE;
    }
    SIZE s = ClientSize(*w);
    *rect = RECT{0, 0, s.cx, s.cy};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return FALSE;
    *rect = w->rect;
    // A child's rectangle is stored relative to its parent's client area and converted to screen
    // coordinates here. If the parent is gone, the stored value is returned as it is.
    if (w->style & WS_CHILD) {
        if (WindowPtr p = FindLocked(w->parent)) {
            POINT o = ClientOrigin(p);
            rect->left += o.x;
            rect->right += o.x;
            rect->top += o.y;
            rect->bottom += o.y;
        }
    }
    return TRUE;
}

// The extended style is ignored. For example, insets of {4, 23, 4, 4} turn the client rectangle
// {0, 0, 640, 480} into {-4, -23, 644, 484}.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (!rect) return FALSE;
    RECT in = FrameInsets(style, menu != FALSE);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    if (!point) return FALSE;
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return FALSE;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    if (!point) return FALSE;
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return FALSE;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
        case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
        case GWL_STYLE: {
            // The state bits removed from the stored style are rebuilt from the window's flags, so
            // GWL_STYLE reflects what ShowWindow and EnableWindow set.
            DWORD s = w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                      (w->maximized ? WS_MAXIMIZE : 0) | (w->enabled ? 0 : WS_DISABLED);
            // Going through LONG sign-extends the value. A style with WS_POPUP set comes back
            // negative on a 64-bit build.
            return static_cast<LONG_PTR>(static_cast<LONG>(s));
        }
        case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
        case GWL_USERDATA: return w->userData;
        // GWL_ID reads the menu field, which holds a child's identifier.
        case GWL_ID: return reinterpret_cast<LONG_PTR>(w->menu);
        default: return 0;
    }
}

LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    // The old value is read first. GetWindowLongA takes the same non-recursive mutex, so it must
    // run before the lock below.
    LONG_PTR old = GetWindowLongA(hwnd, index);
    std::unique_lock<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is refused: the call returns 0 and the window keeps its current
            // procedure.
            if (!value) return 0;
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
        case GWL_STYLE: {
            DWORD s = static_cast<DWORD>(value);
            // Visibility and size state change through ShowWindow, not here.
            w->style = s & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED);
            // The lock is released before the pixel resize and the host notice. w stays alive
            // through its shared pointer.
            lock.unlock();
            ResizePixels(*w);
            platform::Host().WindowChanged(*w);
            break;
        }
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            // The topmost flag follows the new extended style.
            w->topmost = (w->exStyle & WS_EX_TOPMOST) != 0;
            break;
        case GWL_USERDATA: w->userData = value; break;
        case GWL_ID: w->menu = reinterpret_cast<HMENU>(value); break;
        // Unknown indexes, including GWL_HWNDPARENT, return 0 and change nothing.
        default: return 0;
    }
    // For GWL_STYLE, the returned old value includes the rebuilt state bits.
    return old;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A null procedure returns 0 without calling anything.
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    return platform::OrOutOfMemory<BOOL>(FALSE, [&]() -> BOOL {
        WindowPtr w = Find(hwnd);
        if (!w) return FALSE;
        {
            std::lock_guard<std::mutex> lock(State().mutex);
            // The entry is unpublished and published again so that it carries the new title; child
            // windows are only unpublished.
            UnpublishWindow(*w);
            w->title = text ? text : "";
            if (IsTopLevel(*w)) PublishWindow(*w);
        }
        platform::Host().WindowChanged(*w);
        return TRUE;
    });
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::lock_guard<std::mutex> lock(State().mutex);
    WindowPtr w = FindLocked(hwnd);
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    // The text is truncated to size - 1 bytes. "Hello" with size 4 copies "Hel" and returns 3.
    int n = std::min<int>(static_cast<int>(w->title.size()), size - 1);
    std::memcpy(buffer, w->title.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

HWND GetParent(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w ? w->parent : nullptr;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    WindowPtr w = Find(hwnd);
    if (!w) return FALSE;
    // The result is the previous disabled state, not success.
    bool wasDisabled = !w->enabled;
    if (w->enabled != (enable != FALSE)) {
        w->enabled = enable != FALSE;
        // A window that loses its enabled state while holding focus gives up focus before
        // WM_ENABLE is sent.
        if (!w->enabled && State().focus == hwnd) SetFocus(nullptr);
        Send(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowPtr w = Find(hwnd);
    return w && w->enabled ? TRUE : FALSE;
}

int LoadStringA(HINSTANCE, UINT, LPSTR buffer, int size) {
    // The program carries no string table.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
}
