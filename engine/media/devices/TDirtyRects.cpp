/*
 * Keeps the display's dirty rectangles in an engine part. With tracking on, each added rectangle
 * goes to the current page, and to the other page too when two pages are kept. BeginDirtyRects and
 * NextDirtyRect walk that page cut to a clip, and SetChanged(0) retires the page and moves on.
 * With tracking off, an addition only marks a change, and the walk yields the clip once. Every
 * call goes through store(), which reports a missing service when the part is not running.
 */
#include "media/devices/TDirtyRects.h"

#include "foundation/TServices.h"

#include <algorithm>

namespace {

// The display's rectangles, the engine's for its run.
struct Store : TEnginePart {
    // The display forgets its rectangles as it closes.
    static constexpr TPartEnd kEnd = TPartEnd::AfterServices;
    TRectLst pages[2];
    TRectArea clip{0, 0, 0, 0};
    int32_t changed = 0;
    int32_t current = 0;
    int32_t twoPages = 0;
    int32_t tracking = 0;
};

Store& store() {
    Store* running = EnginePartOrNull<Store>();
    if (!running) MissingService("dirty rectangles");
    return *running;
}

bool empty(const TRectArea& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

void TDirtyRects::SetTracking(bool on) {
    if (on)
        store().tracking = 1;
    else
        ClearTracking();
}

void TDirtyRects::ClearTracking() {
    Store& s = store();
    s.tracking = 0;
    s.pages[0].DeleteAll();
    s.pages[1].DeleteAll();
}

bool TDirtyRects::Tracking() {
    return store().tracking != 0;
}

void TDirtyRects::SetTwoPages(int32_t value) {
    store().twoPages = value;
}

void TDirtyRects::AddDirtyArea(int32_t x, int32_t y, int32_t width, int32_t height) {
    // The max calls turn a negative size into an empty rectangle, which AddDirtyRect drops; for
    // example x 10 with width -5 gives right 10.
    AddDirtyRect({x, y, std::max(x + width, x), std::max(y + height, y)});
}

void TDirtyRects::AddDirtyRect(const TRectArea& rect) {
    Store& s = store();
    // Untracked, any call counts as a change, even one with an empty rectangle.
    if (!s.tracking) {
        s.changed = 1;
        return;
    }
    if (empty(rect)) return;
    s.changed = 1;
    s.pages[s.current].AddRect(rect, 1);
    // With two pages the rectangle also goes to the other page, so it is still dirty after
    // SetChanged switches pages.
    if (s.twoPages) s.pages[1 - s.current].AddRect(rect, 1);
}

void TDirtyRects::SetChanged(int32_t value) {
    Store& s = store();
    s.changed = value;
    // Only clearing the flag while tracking retires the page. Its rectangles are dropped, and
    // current goes 0, 1, 0 with two pages or stays 0 with one.
    if (value || !s.tracking) return;
    s.pages[s.current].DeleteAll();
    s.current = s.twoPages ? 1 - s.current : 0;
}

bool TDirtyRects::IsChanged() {
    // Without tracking every frame counts as changed.
    return !store().tracking || store().changed != 0;
}

int32_t TDirtyRects::CurrentPage() {
    return store().current;
}

void TDirtyRects::BeginDirtyRects(const TRectArea& clip) {
    Store& s = store();
    s.clip = clip;
    if (s.tracking) s.pages[s.current].Rewind();
}

bool TDirtyRects::NextDirtyRect(TRectArea* out) {
    Store& s = store();
    const TRectArea& c = s.clip;
    if (!s.tracking) {
        if (empty(c)) return false;
        *out = c;
        // The clip is handed out once and then emptied, so the next call returns false.
        s.clip = {0, 0, 0, 0};
        return true;
    }
    // The page's rectangle found against the clip is cut to the clip before it is returned.
    TRectItem* item = s.pages[s.current].FindRect(c.left, c.top, c.right, c.bottom, 1);
    if (!item) return false;
    *out = {std::max(item->left, c.left), std::max(item->top, c.top),
            std::min(item->right, c.right), std::min(item->bottom, c.bottom)};
    return true;
}

void TDirtyRects::Forget() {
    ClearTracking();
    Store& s = store();
    s.clip = {0, 0, 0, 0};
    s.changed = 0;
    s.current = 0;
    s.twoPages = 0;
}
