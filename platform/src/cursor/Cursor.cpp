// Cursor and icon handles. Every cursor the program can load is shared, as
// resource cursors are on Windows: loading twice gives the same handle and
// DestroyCursor leaves it alive.
#include "../kernel/OutOfMemory.h"
#include "Cursor.h"

#include "../host/HostBackend.h"
#include "../host/SessionParts.h"
#include "../window/UserState.h"

#include <map>
#include <memory>
#include <mutex>

using platform::CursorImage;

namespace {

// Holds the images by handle, and for each load key the handle first given, so the same key always
// yields the same handle.
struct CursorTable {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<CursorImage>> images;
    std::map<std::string, uintptr_t> byKey;
    // Handles step by 4 from this start and are never reused.
    uintptr_t next = 0x20010;
};

// Process-wide: loaded images are shared and never freed, so a handle and
// the image behind it stay good for the program's whole run.
CursorTable& Table() {
    // Allocated once and never deleted, so the table is never destroyed, not even at exit.
    static CursorTable* table = new CursorTable;
    return *table;
}

// The session's cursor and show count, under the table's lock.
struct CursorShown {
    // 0 means that no cursor is set.
    uintptr_t current = 0;
    int showCount = 0; // a mouse is present: shown from the start
    // Starts dirty so that the first apply on the host thread pushes the initial state.
    bool hostDirty = true;
};

CursorShown& Shown() {
    return platform::SessionState<platform::PartId::Cursors, CursorShown>();
}

uintptr_t Load(const std::string& key, bool (*draw)(const std::string&, int, CursorImage*),
               const std::string& name, int id) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byKey.find(key);
    if (it != t.byKey.end()) return it->second;
    auto img = std::make_unique<CursorImage>();
    // A failed draw caches nothing and returns 0, so a later load with the same key tries drawing
    // again.
    if (!draw(name, id, img.get())) return 0;
    uintptr_t h = t.next;
    t.next += 4;
    t.images[h] = std::move(img);
    t.byKey[key] = h;
    return h;
}

// These adapters share one signature, so Load takes a single drawing function.
bool DrawNamed(const std::string& name, int, CursorImage* out) {
    return platform::DrawProgramImage(name, out);
}
bool DrawCursorId(const std::string&, int id, CursorImage* out) {
    return platform::DrawSystemCursor(id, out);
}
bool DrawIconId(const std::string&, int id, CursorImage* out) {
    return platform::DrawSystemIcon(id, out);
}

// Uppercases ASCII letters only.
std::string Upper(const char* s) {
    std::string out;
    for (; *s; ++s)
        out += static_cast<char>((*s >= 'a' && *s <= 'z') ? *s - 32 : *s);
    return out;
}

uintptr_t LoadImage(HINSTANCE instance, LPCSTR name, bool icon) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) {
        // Numbered images exist only as the system's own.
        if (instance) return 0;
        int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
        // Icons and cursors use separate keys, so one number loaded as each gives two handles.
        return icon ? Load("icon#" + std::to_string(id), DrawIconId, "", id)
                    : Load("cursor#" + std::to_string(id), DrawCursorId, "", id);
    }
    std::string upper = Upper(name);
    // A name is an icon exactly when it starts with ICO once uppercased; asking for the other kind
    // returns 0, as "icoapplic" does through LoadCursorA.
    bool isIcon = upper.rfind("ICO", 0) == 0;
    if (isIcon != icon) return 0;
    return Load(upper, DrawNamed, upper, 0);
}

} // namespace

namespace platform {

void ApplyCursorToHost() {
    CursorTable& t = Table();
    const CursorImage* show = nullptr;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        // Off the host thread, only the dirty mark is left for the host's next pump.
        if (!IsHostThread()) {
            Shown().hostDirty = true;
            return;
        }
        if (!Shown().hostDirty) return;
        Shown().hostDirty = false;
        // A negative show count or no cursor sends null, which hides it.
        if (Shown().showCount >= 0 && Shown().current) {
            auto it = t.images.find(Shown().current);
            if (it != t.images.end()) show = it->second.get();
        }
    }
    // Images are never freed, so the pointer stays good outside the lock.
    Host().ShowCursorImage(show);
}

const CursorImage* IconImage(HICON icon) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.images.find(reinterpret_cast<uintptr_t>(icon));
    return it == t.images.end() ? nullptr : it->second.get();
}

} // namespace platform

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    return platform::OrOutOfMemory<HCURSOR>(nullptr, [&]() -> HCURSOR {
        return reinterpret_cast<HCURSOR>(LoadImage(instance, name, false));
    });
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    return platform::OrOutOfMemory<HICON>(nullptr, [&]() -> HICON {
        return reinterpret_cast<HICON>(LoadImage(instance, name, true));
    });
}

HCURSOR SetCursor(HCURSOR cursor) {
    CursorTable& t = Table();
    uintptr_t old;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        old = Shown().current;
        uintptr_t h = reinterpret_cast<uintptr_t>(cursor);
        // An unknown non-null handle changes nothing and returns the current cursor; null is
        // accepted and clears it.
        if (h && !t.images.count(h)) return reinterpret_cast<HCURSOR>(old);
        if (h != old) Shown().hostDirty = true;
        Shown().current = h;
    }
    platform::ApplyCursorToHost();
    return reinterpret_cast<HCURSOR>(old);
}

HCURSOR GetCursor() {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    return reinterpret_cast<HCURSOR>(Shown().current);
}

int ShowCursor(BOOL show) {
    CursorTable& t = Table();
    int count;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        count = (Shown().showCount += show ? 1 : -1);
        // Only crossings mark the state dirty: from 0, hiding makes -1 and marks it, while hiding
        // again makes -2 and does not.
        if ((show && count == 0) || (!show && count == -1)) Shown().hostDirty = true;
    }
    platform::ApplyCursorToHost();
    return count;
}

BOOL DestroyCursor(HCURSOR cursor) {
    CursorTable& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Nothing is freed; the result is TRUE for any handle the table knows.
    return t.images.count(reinterpret_cast<uintptr_t>(cursor)) ? TRUE : FALSE;
}
