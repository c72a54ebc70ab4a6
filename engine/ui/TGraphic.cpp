/*
 * Implements a drawable component that has its own canvas, a list of dirty rectangles and a queue
 * of region requests, and that takes part in a frame through evPaint events carrying a phase. In
 * the layout phase each graphic places itself from the paint rectangles its parent wrote into the
 * event, queues requests for what appeared, moved, vanished or must redraw, and rewrites the
 * rectangles for its children. The flush phase pops those requests into evRegion events. The paint
 * phase draws dirty rectangles from a buffered canvas or straight through Draw, and compose copies
 * the canvas into the event's device context. Graphics that blend with what lies behind them can
 * be marked again during a flush, and the root answers by walking the tree again a bounded number
 * of times.
 */
#include "ui/TGraphic.h"

#include "foundation/Saturate.h"
#include "foundation/TError.h"
#include "foundation/TDeleteQueue.h"
#include "foundation/TEventMgr.h"
#include "foundation/TServices.h"
#include "media/devices/TDirtyRects.h"
#include "ui/TRegionIndex.h"

#include <algorithm>

namespace {

bool Empty(const TRectArea& r) {
    // Zero width or height counts as empty, and so does an inverted rectangle.
    return r.right <= r.left || r.bottom <= r.top;
}

bool SameRect(const TRectArea& a, const TRectArea& b) {
    // QueueLayoutRequests uses it to tell a move or resize from staying in place.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A child may lie anywhere in the 32-bit range: moved into its parent's
// place it stays at the end of the range instead of wrapping onto the screen.
TRectArea Moved(const TRectArea& r, int32_t dx, int32_t dy) {
    return {SatAdd(r.left, dx), SatAdd(r.top, dy), SatAdd(r.right, dx), SatAdd(r.bottom, dy)};
}

// The size of `r` from the origin, held in range.
TRectArea SizeOf(const TRectArea& r) {
    // {10, 20, 50, 60} gives {0, 0, 40, 40}.
    return {0, 0, SatSub(r.right, r.left), SatSub(r.bottom, r.top)};
}

int64_t Area(const TRectArea& r) {
    // Computed in 64 bits, so a rectangle spanning the whole 32-bit range cannot overflow.
    // DockExtent picks the largest candidate with it.
    return Empty(r) ? 0 : (int64_t{r.right} - r.left) * (int64_t{r.bottom} - r.top);
}

// The most walks of a frame's flush after its first. Each graphic draws its
// blend again at most once a frame, so the walks end by themselves; the bound
// keeps a long chain of overlapping blends, each marking the one behind it,
// from walking the whole tree again and again (the rest waits a frame).
constexpr int kFlushWalksAgain = 8;

} // namespace

TGraphic::TGraphic() {
    // Starts dirty, needing a redraw, enabled and visible, so the first frame lays it out and
    // draws it.
    flags_ = kDirty | kRedraw | kEnabled | kVisible;
}

TGraphic::~TGraphic() {
    // Queued requests are dropped, not sent.
    DeleteRequests();
}

// --- Process-wide values ---------------------------------------------------------------

void TGraphic::SetApplication(TComp* application) {
    // Process-wide: FlushRequest hands mark regions straight to this application, and queues them
    // with the global event manager while none is set.
    Services().application = TRef<TComp>(application);
}

TComp* TGraphic::GetApplication() {
    return Services().application.Get();
}

// Setters write through EngineSettings and getters read through EngineSettingsOrDefaults. A
// graphic whose own value is zero uses these.
void TGraphic::SetDefaultColorMapMode(int32_t mode) {
    EngineSettings().colorMapMode = mode;
}

int32_t TGraphic::GetDefaultColorMapMode() {
    return EngineSettingsOrDefaults().colorMapMode;
}

void TGraphic::SetDefaultAutoColorAdjust(int32_t adjust) {
    EngineSettings().autoColorAdjust = adjust;
}

int32_t TGraphic::GetDefaultAutoColorAdjust() {
    return EngineSettingsOrDefaults().autoColorAdjust;
}

// --- Event data ----------------------------------------------------------------------

TRectArea TGraphic::GetPaintRect(const TEvent* event, int32_t which) {
    // Each rectangle takes four consecutive slots from 4 * which, narrowed back to 32 bits on
    // reading: which = 2 reads data[8] to data[11].
    const intptr_t* d = event->data + 4 * which;
    return {int32_t(d[0]), int32_t(d[1]), int32_t(d[2]), int32_t(d[3])};
}

void TGraphic::SetPaintRect(TEvent* event, int32_t which, const TRectArea& rect) {
    intptr_t* d = event->data + 4 * which;
    d[0] = rect.left;
    d[1] = rect.top;
    d[2] = rect.right;
    d[3] = rect.bottom;
}

GdlDeviceContext* TGraphic::GetPaintDC(const TEvent* event) {
    return reinterpret_cast<GdlDeviceContext*>(event->data[17]);
}

void TGraphic::SetPaintDC(TEvent* event, GdlDeviceContext* dc) {
    event->data[17] = reinterpret_cast<intptr_t>(dc);
}

// A region event uses the first slots in its own way, with the origin in slot 0, the list in slot
// 1 and the rectangle in slots 2 to 5.
TGraphic* TGraphic::GetRegionOrigin(const TEvent* event) {
    return reinterpret_cast<TGraphic*>(event->data[0]);
}

void TGraphic::SetRegionOrigin(TEvent* event, TGraphic* origin) {
    event->data[0] = reinterpret_cast<intptr_t>(origin);
}

TRectLst* TGraphic::GetRegionList(const TEvent* event) {
    return reinterpret_cast<TRectLst*>(event->data[1]);
}

void TGraphic::SetRegionList(TEvent* event, TRectLst* list) {
    event->data[1] = reinterpret_cast<intptr_t>(list);
}

TRectArea TGraphic::GetRegionRect(const TEvent* event) {
    return {int32_t(event->data[2]), int32_t(event->data[3]), int32_t(event->data[4]),
            int32_t(event->data[5])};
}

void TGraphic::SetRegionRect(TEvent* event, const TRectArea& rect) {
    event->data[2] = rect.left;
    event->data[3] = rect.top;
    event->data[4] = rect.right;
    event->data[5] = rect.bottom;
}

// --- Rectangles ----------------------------------------------------------------------

int32_t TGraphic::Clamp(int32_t v, int32_t low, int32_t high) {
    // Clamp(5, 10, 20) is 10 and Clamp(25, 10, 20) is 20. DockExtent holds its cut lines inside
    // the parent's extent with it.
    return v < low ? low : std::min(v, high);
}

bool TGraphic::IntersectRect(TRectArea& a, const TRectArea& b) {
    // a is overwritten even when the overlap is empty, so callers check the result: {0, 0, 10, 10}
    // with {5, 5, 20, 20} gives {5, 5, 10, 10}.
    a = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
    return !Empty(a);
}

bool TGraphic::RectsDisjoint(const TRectArea& a, const TRectArea& b) {
    // Right and bottom edges are exclusive, so rectangles that only touch, such as {0, 0, 10, 10}
    // and {10, 0, 20, 10}, are disjoint.
    return a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top;
}

// --- Control interface ---------------------------------------------------------------

uint32_t TGraphic::Invalidate(bool on) {
    // A hollow graphic becomes dirty without needing a redraw. Turning it off clears both flags.
    if (on)
        flags_ |= kDirty | (hollow_ ? 0u : kRedraw);
    else
        flags_ &= ~(kDirty | kRedraw);
    return flags_;
}

bool TGraphic::IsDirty() {
    return (flags_ & (kDirty | kRedraw)) != 0;
}

TRectArea& TGraphic::GetClientRect(TRectArea& rect) {
    // The border is taken off each side with saturation. If nothing remains, all four values
    // become zero: a 100 by 50 rectangle with a border of 30 gives {30, 30, 70, 20}, which is
    // empty, so it becomes {0, 0, 0, 0}.
    TRectComp::GetClientRect(rect);
    rect = {SatAdd(rect.left, borderWidth_), SatAdd(rect.top, borderWidth_),
            SatSub(rect.right, borderWidth_), SatSub(rect.bottom, borderWidth_)};
    if (Empty(rect)) rect = {0, 0, 0, 0};
    return rect;
}

bool TGraphic::HandleEvent(TObject* sender, TEvent* event) {
    if (!event) return false;
    // Paint, visibility and close hooks run here: see TControl::HandleEvent.
    TDeleteLaterHold hold;
    switch (event->type) {
        case evPaint: return Paint(event);
        case evRegion: return OnRedrawRegion(event);
        case evProperty:
            // Only the property change that OnSystemChange also checks for is handled here, every
            // child first and then this graphic; any other property goes to TComp.
            if (event->data[0] != 3) return TComp::HandleEvent(sender, event);
            WalkChildren(true, [&](TComp* child) {
                child->HandleEvent(this, event);
                return false;
            });
            OnSystemChange(event);
            return false;
        case evShown:
        case evHidden:
        case evCloseRequest: return VisibilityWalk(event);
        default: return TComp::HandleEvent(sender, event);
    }
}

// Does nothing here. RenderIntoCanvas and PaintDirect call it with the canvas selected, before any
// event handlers draw.
void TGraphic::Draw() {}

void TGraphic::OnSystemChange(TEvent* event) {
    if (!event || event->type != evProperty || event->data[0] != 3) return;
    // The device is released so the next paint makes a new one, and the graphic is invalidated so
    // that paint happens.
    canvas_.ReleaseDevice();
    Invalidate(true);
}

void TGraphic::OnShow(TEvent*) {}

void TGraphic::OnHide(TEvent*) {}

void TGraphic::OnClose(TEvent*) {
    ReleaseCanvas();
}

void TGraphic::ReleaseCanvas() {
    // Without a device there is nothing to release and the graphic is not invalidated.
    if (!canvas_.HasDevice()) return;
    canvas_.ReleaseDevice();
    Invalidate(true);
}

// --- Properties ----------------------------------------------------------------------

void TGraphic::SetBorderWidth(int32_t width) {
    if (width == borderWidth_) return;
    // The border changes the client rectangle, so the layout must run again.
    borderWidth_ = width;
    Invalidate(true);
}

void TGraphic::SetAutoColorAdjust(int32_t adjust) {
    if (adjust == autoColorAdjust_) return;
    autoColorAdjust_ = adjust;
    // Colour adjustment changes only the pixels, so a redraw is enough.
    SetRedraw(true);
}

int32_t TGraphic::GetAutoColorAdjust() const {
    // Zero falls back to the process-wide default, so zero cannot be set as a value of the
    // graphic's own. GetColorMapMode works the same way.
    return autoColorAdjust_ ? autoColorAdjust_ : EngineSettingsOrDefaults().autoColorAdjust;
}

int32_t TGraphic::GetColorMapMode() const {
    return colorMapMode_ ? colorMapMode_ : EngineSettingsOrDefaults().colorMapMode;
}

void TGraphic::SetDrawMode(int32_t mode) {
    // Nothing is invalidated here; the mode takes effect at the next layout through PlaceSelf and
    // LeaveChildren.
    drawMode_ = mode;
}

void TGraphic::SetHollow(int32_t hollow) {
    if (hollow == hollow_) return;
    hollow_ = hollow;
    TRegionIndex::NoteLookChange();
    // Set directly: a graphic that just became hollow still repaints once
    // what lies behind it.
    flags_ |= kRedraw;
}

void TGraphic::SetRedraw(bool on) {
    // Unlike SetHollow, this never gives a hollow graphic the redraw flag.
    if (!on)
        flags_ &= ~kRedraw;
    else if (!hollow_)
        flags_ |= kRedraw;
}

void TGraphic::SetDirty(bool on) {
    SetFlags(kDirty, on);
}

void TGraphic::SetTransparent(int32_t transparent) {
    if (transparent == transparent_) return;
    transparent_ = transparent;
    TRegionIndex::NoteLookChange();
    Invalidate(true);
}

void TGraphic::SetColor(TColor color) {
    // Only red, green and blue are compared, so a value that differs in nothing else is neither
    // stored nor invalidated.
    if (color.Red() == color_.Red() && color.Green() == color_.Green() &&
        color.Blue() == color_.Blue())
        return;
    color_ = color;
    Invalidate(true);
}

void TGraphic::SetFitFlags(int32_t flags) {
    if (flags == fitFlags_) return;
    fitFlags_ = flags;
    Invalidate(true);
}

void TGraphic::SetAlpha(int32_t alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    TRegionIndex::NoteLookChange();
    Invalidate(true);
    // What lies behind the see-through graphics inside has changed: they
    // blend with it when they draw, so they draw again.
    InvalidateSeeThrough(*this);
}

void TGraphic::InvalidateSeeThrough(TComp& parent) {
    // Reaches every descendant, not only the children. An opaque graphic is not invalidated, but
    // the walk still goes on into its own children.
    parent.WalkChildren(true, [](TComp* child) {
        if (auto* graphic = dynamic_cast<TGraphic*>(child)) {
            if (!graphic->IsOpaque()) graphic->Invalidate(true);
            InvalidateSeeThrough(*graphic);
        }
        return false;
    });
}

TRectLst& TGraphic::GetDirtyList() {
    // The caller may change the list through the returned reference, so the change is noted before
    // handing it out.
    TRegionIndex::NoteLookChange();
    return dirty_;
}

void TGraphic::ClearDirty() {
    dirty_.DeleteAll();
    TRegionIndex::NoteLookChange();
}

// --- Tree and visibility -------------------------------------------------------------

int TGraphic::Attach(TComp* parent) {
    // Invalidated so the next layout places it under its new parent.
    const int result = SetParent(parent);
    Invalidate(true);
    return result;
}

void TGraphic::Detach() {
    // Once out of the tree no flush phase reaches it, so its vacate request is flushed here at
    // once and its old screen area is marked dirty.
    if (placed_) {
        TRectArea screen;
        GetScreenRect(screen);
        QueueRequest(rqVacate, screen);
        TDirtyRects::AddDirtyRect(screen);
        FlushRequests();
        placed_ = 0;
    }
    // Canvas, dirty list and requests go before the base Detach unlinks the graphic.
    ReleaseCanvas();
    ClearDirty();
    DeleteRequests();
    TComp::Detach();
}

bool TGraphic::ToFront() {
    TComp* parent = GetParent();
    // Only a graphic whose parent agreed to move it queues the request and marks its screen
    // rectangle dirty. ToBack works the same way.
    if (!parent || !parent->Reposition(this, 0)) return false;
    TRectArea screen;
    GetScreenRect(screen);
    QueueRequest(rqFront, screen);
    TDirtyRects::AddDirtyRect(screen);
    return true;
}

bool TGraphic::ToBack() {
    TComp* parent = GetParent();
    if (!parent || !parent->Reposition(this, 1)) return false;
    TRectArea screen;
    GetScreenRect(screen);
    QueueRequest(rqBack, screen);
    TDirtyRects::AddDirtyRect(screen);
    return true;
}

void TGraphic::ShowNow() {
    // kVisible is set before the event, because VisibilityWalk does not pass a show or hide event
    // through a graphic that is not visible.
    flags_ |= kVisible;
    SetEnabled(true);
    TEvent show;
    show.SetType(evShown);
    HandleEvent(this, &show);
}

bool TGraphic::SendHide() {
    // Aimed at this graphic, so VisibilityWalk takes the target path: children first, then the
    // hook, then handlers, and finally kVisible is cleared.
    TEvent hide;
    hide.SetType(evHidden);
    hide.target = TEvent::WordOf(this);
    return HandleEvent(this, &hide);
}

bool TGraphic::SendClose() {
    TEvent close;
    // A close takes the same path and also disables the graphic and clears kVisible.
    close.SetType(evCloseRequest);
    close.target = TEvent::WordOf(this);
    return HandleEvent(this, &close);
}

void TGraphic::VisibilityHook(TEvent* event) {
    // Any type other than show or hide goes to OnClose; HandleEvent passes only these three types
    // here.
    if (event->type == evShown)
        OnShow(event);
    else if (event->type == evHidden)
        OnHide(event);
    else
        OnClose(event);
}

bool TGraphic::VisibilityWalk(TEvent* event) {
    // The target sets passState to 3, so every descendant it reaches runs its hook and handlers
    // unchecked, and to 4 once done. Above the target, with passState 0, the event goes down until
    // a child returns true.
    const bool isTarget = event->Targets(this);
    // An invisible graphic stops show and hide for its whole subtree; as the target it only claims
    // the event. A close still walks it.
    if (event->type != evCloseRequest && !(flags_ & kVisible)) {
        if (!isTarget) return false;
        event->passState = 3;
        return true;
    }
    auto everyChild = [&](TComp* child) {
        child->HandleEvent(this, event);
        return false;
    };
    if (isTarget) {
        event->passState = 3;
        WalkChildren(true, everyChild);
        VisibilityHook(event);
        Dispatch(this, event);
        event->passState = 4;
        if (event->type == evCloseRequest) SetEnabled(false);
        // Any event but a show clears the target's visibility. Descendants keep their own flags.
        if (event->type != evShown) flags_ &= ~kVisible;
        return true;
    }
    if (event->passState == 3) {
        WalkChildren(true, everyChild);
        VisibilityHook(event);
        Dispatch(this, event);
        return false;
    }
    if (event->passState == 0)
        return WalkChildren(true, [&](TComp* child) { return child->HandleEvent(this, event); });
    return false;
}

void TGraphic::FitRect(TRectArea& rect) {
    // For a 200 by 100 graphic and a 50 by 50 rectangle, scale with aspect gives sx = 4, sy = 2, s
    // = 2, so 100 by 100, and centring puts it at {50, 0, 150, 100}. Scale alone gives 200 by 100.
    // A zero width or height keeps a factor of 1.
    const int32_t gw = GetWidth(), gh = GetHeight();
    int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    if ((fitFlags_ & fitScale) && (fitFlags_ & fitAspect)) {
        const float sx = w ? float(gw) / float(w) : 1.0f;
        const float sy = h ? float(gh) / float(h) : 1.0f;
        const float s = sx <= sy ? sx : sy;
        w = int32_t(float(w) * s);
        h = int32_t(float(h) * s);
    } else if (fitFlags_ & fitScale) {
        w = gw;
        h = gh;
    }
    const int32_t left = (fitFlags_ & fitCenter) ? (gw - w) >> 1 : 0;
    const int32_t top = (fitFlags_ & fitCenter) ? (gh - h) >> 1 : 0;
    rect = {left, top, left + w, top + h};
}

// --- Requests ------------------------------------------------------------------------

void TGraphic::QueueRequest(int32_t op, const TRectArea& rect) {
    // A refused block drops this request alone; those queued before stay.
    if (!requests_.Push({op, rect})) TError::Raise(9, nullptr, nullptr, "Source\\TGraphic", 40);
}

void TGraphic::DeleteRequests() {
    // Drops the queued requests without sending them.
    requests_.Clear();
}

void TGraphic::FlushRequests() {
    // One at a time, the most recent first: a region walk may queue new
    // requests (they come next) or drop them all.
    while (!requests_.IsEmpty()) {
        const TRequest request = requests_.Pop();
        FlushRequest(request.op, request.rect);
    }
}

void TGraphic::FlushRequest(int32_t op, const TRectArea& rect) {
    // Every request other than a redraw becomes a mark region, sent at once to the application or
    // queued as a copy. A redraw is handled in place over a one-rectangle list in up to three
    // passes. The origin is set again before each pass so every pass starts from this graphic.
    TEvent region;
    region.SetType(evRegion);
    SetRegionRect(&region, rect);
    if (op != rqRedraw) {
        SetRegionKind(&region, rkMark);
        if (TComp* application = Services().application.Get())
            application->HandleEvent(this, &region);
        else
            TEventMgr::Global().QueueCopy(&region);
        return;
    }
    TRectLst list;
    list.AddRect(rect, 0);
    SetRegionKind(&region, rkInPlace);
    SetRegionList(&region, &list);
    SetRegionOrigin(&region, this);
    OnRedrawRegion(&region);
    // Between the first and second pass, the list is added to this graphic's dirty rectangles
    // unless it is hollow.
    if (!hollow_) dirty_.AddList(&list);
    SetRegionPhase(&region, 2);
    SetRegionOrigin(&region, this);
    OnRedrawRegion(&region);
    // The third phase runs only for a graphic that is not opaque.
    if (!IsOpaque()) {
        SetRegionPhase(&region, 3);
        SetRegionOrigin(&region, this);
        OnRedrawRegion(&region);
    }
    list.DeleteAll();
}

// --- Layout --------------------------------------------------------------------------

bool TGraphic::Paint(TEvent* event) {
    if (!event) return false;
    const bool visible = (flags_ & kVisible) != 0;
    // Returns false in every phase. Layout places a visible graphic and vacates a hidden one. A
    // root flushes through the repeated walk and other graphics through one walk. Paint does this
    // graphic and then its children, so a hidden graphic's whole subtree is skipped.
    switch (GetPaintPhase(event)) {
        case phLayout:
            if (visible)
                Layout(event);
            else
                Vacate();
            break;
        case phFlush:
            if (GetParent())
                FlushWalk(event);
            else
                FlushFromRoot(event);
            break;
        case phPaint:
            if (!visible) break;
            PaintPass(event);
            ChildrenBackToFront(event);
            break;
        case phCompose:
            if (visible) ComposeWalk(event);
            break;
        default: break;
    }
    return false;
}

void TGraphic::NoteMarked() {
    // Returning early for a graphic already waiting keeps each mark to one extra draw. A graphic
    // with a redraw already pending draws anyway.
    if (!blendsBehind_ || hollow_ || (flags_ & kRedraw) || blendWaits_) return;
    TRectArea visible;
    GetVisibleRect(visible);
    if (!DirtyMeets(visible)) return;
    blendWaits_ = true;
    // Marked by one in front of it, after its turn: the flush walks again.
    // One that has not had its turn in this walk (or is not reached, under
    // a hidden parent) draws when its turn comes.
    TEngineSettings* settings = Services().settings;
    // flushTurn_ matches the current walk number only after this graphic's turn in this walk has
    // passed.
    if (settings && flushTurn_ == settings->flushWalk) settings->blendMarkedAfterTurn = true;
}

bool TGraphic::DirtyMeets(const TRectArea& rect) const {
    // An empty rectangle, whether given or in the list, never meets anything.
    if (Empty(rect)) return false;
    for (const TListNode* n = dirty_.Head(); n; n = n->next) {
        const auto* item = static_cast<const TRectItem*>(n->item);
        const TRectArea area{item->left, item->top, item->right, item->bottom};
        if (!Empty(area) && !RectsDisjoint(rect, area)) return true;
    }
    return false;
}

// The walk again while graphics marked after their turn (by one in front of
// them going or redrawn) wait to draw again: their drawing is made in this
// frame too.
void TGraphic::FlushFromRoot(TEvent* event) {
    // At most 1 + 8 = 9 walks are made. Each walk raises the counter, so a turn recorded in an
    // earlier walk no longer matches, and without settings a single walk is made.
    TEngineSettings* settings = Services().settings;
    for (int walk = 0; walk <= kFlushWalksAgain; ++walk) {
        if (settings) {
            ++settings->flushWalk;
            settings->blendMarkedAfterTurn = false;
        }
        FlushWalk(event);
        if (!settings || !settings->blendMarkedAfterTurn) return;
    }
}

void TGraphic::FlushWalk(TEvent* event) {
    // A blend still waiting is queued first, so its redraw request goes out in this same flush.
    DrawBlendIfWaiting();
    FlushRequests();
    if (blendsBehind_) {
        // Its own requests may mark it (it moved, or appeared): it draws
        // again now, and its turn ends after that.
        DrawBlendIfWaiting();
        FlushRequests();
        if (const TEngineSettings* settings = Services().settings) flushTurn_ = settings->flushWalk;
    }
    // Children are flushed only under a visible graphic.
    if (flags_ & kVisible) ChildrenBackToFront(event);
}

void TGraphic::DrawBlendIfWaiting() {
    if (!blendWaits_) return;
    // The flag clears even while hidden, so a stale mark does not fire once the graphic is shown
    // again.
    blendWaits_ = false;
    if (flags_ & kVisible) DrawBlendAgain();
}

// The drawing is made again, redrawn in place against what lies behind it
// now. Where a graphic in front covers it, the drawing takes in that graphic
// instead, but nothing shows there; once that part shows, it is marked, and
// the drawing is made again.
void TGraphic::DrawBlendAgain() {
    // Nothing to redo while a redraw is already pending, for a hollow graphic, or for one that was
    // never placed or has no device.
    if ((flags_ & kRedraw) || hollow_ || !placed_ || !canvas_.HasDevice()) return;
    flags_ |= kRedraw;
    TRectArea screen;
    GetScreenRect(screen);
    QueueRequest(rqRedraw, screen);
    TDirtyRects::AddDirtyRect(screen);
}

void TGraphic::Vacate() {
    if (!placed_) return;
    TRectArea screen;
    GetScreenRect(screen);
    QueueRequest(rqVacate, screen);
    TDirtyRects::AddDirtyRect(screen);
    // With placed_ cleared, the next layout queues an appear request again.
    placed_ = 0;
}

TGraphic::TKept TGraphic::PlaceSelf(TEvent* event, bool queueRequests) {
    // The four rectangles from the parent are kept so LeaveChildren can put them back for the next
    // sibling. dmFull takes the parent's whole client size; other modes take the given extent.
    const TKept kept{GetPaintRect(event, prClient), GetPaintRect(event, prVisibleClient),
                     GetPaintRect(event, prExtent), GetPaintRect(event, prVisibleExtent)};
    if (drawMode_ == dmFull) {
        SetExtent(SizeOf(kept.client));
        SetVisibleRect(kept.visibleClient);
    } else {
        SetExtent(kept.extent);
        SetVisibleRect(kept.visibleExtent);
    }
    TRectArea oldScreen;
    GetScreenRect(oldScreen);
    Update();
    TRectArea bounds;
    GetBounds(bounds);
    // Bounds move by the parent client's origin: client {100, 50, ...} with bounds {10, 10, 60,
    // 40} gives the screen rectangle {110, 60, 160, 90}.
    const TRectArea screen = Moved(bounds, kept.client.left, kept.client.top);
    SetScreenRect(screen);
    if (queueRequests) QueueLayoutRequests(oldScreen, screen);
    return kept;
}

void TGraphic::QueueLayoutRequests(const TRectArea& oldScreen, const TRectArea& screen) {
    // A first placement appears; a move or resize vacates the old rectangle and appears in the new
    // one; staying in place with a redraw pending redraws. Otherwise nothing is queued.
    if (!placed_) {
        QueueRequest(rqAppear, screen);
        TDirtyRects::AddDirtyRect(screen);
        placed_ = 1;
    } else if (!SameRect(screen, oldScreen)) {
        QueueRequest(rqVacate, oldScreen);
        TDirtyRects::AddDirtyRect(oldScreen);
        QueueRequest(rqAppear, screen);
        TDirtyRects::AddDirtyRect(screen);
    } else if (flags_ & kRedraw) {
        QueueRequest(rqRedraw, screen);
        TDirtyRects::AddDirtyRect(screen);
    }
}

// The children see this graphic's client area as their parent's.
void TGraphic::EnterChildren(TEvent* event) {
    TRectArea client, screen, visible;
    GetClientRect(client);
    GetScreenRect(screen);
    GetVisibleRect(visible);
    // If the base client rectangle is {0, 0, 50, 30} with a border of 2 and a screen origin of
    // (110, 60), the children's client is {112, 62, 158, 88} and their extent is {0, 0, 46, 26}.
    client = Moved(client, screen.left, screen.top);
    TRectArea visibleClient = client;
    IntersectRect(visibleClient, visible);
    SetPaintRect(event, prClient, client);
    SetPaintRect(event, prVisibleClient, visibleClient);
    SetPaintRect(event, prExtent, SizeOf(client));
    SetPaintRect(event, prVisibleExtent, visibleClient);
}

void TGraphic::LeaveChildren(TEvent* event, const TKept& kept) {
    SetPaintRect(event, prClient, kept.client);
    SetPaintRect(event, prVisibleClient, kept.visibleClient);
    // A docked graphic does not put the extent back. It shrinks it around itself, so later
    // siblings lay out in what remains.
    if (drawMode_ == dmDocked) {
        DockExtent(event, kept.extent, kept.visibleExtent, kept.client);
    } else {
        SetPaintRect(event, prExtent, kept.extent);
        SetPaintRect(event, prVisibleExtent, kept.visibleExtent);
    }
    // The visible rectangle never exceeds the graphic's own screen rectangle.
    ClipVisibleToScreen();
}

void TGraphic::ClipVisibleToScreen() {
    TRectArea visible, screen;
    GetVisibleRect(visible);
    GetScreenRect(screen);
    IntersectRect(visible, screen);
    SetVisibleRect(visible);
}

// Each phase of a frame walks every child: with many children the walk waits
// on memory for each node and child, so the next ones are fetched while this
// one handles the event. Removals wait for the walk as in WalkChildren.
void TGraphic::ChildrenBackToFront(TEvent* event) {
    // Most graphics are leaves, or hold only their timers, which take no
    // frame event: they need no walk at all (a removed child keeps its node
    // until the walks end, so none is missed).
    if (HasOnlyTimers()) return;
    ChildWalk walk(*this);
    for (TListNode* n = walk.Tail(); n; n = n->prev) {
        if (const TListNode* next = n->prev) {
            __builtin_prefetch(next->prev);
            __builtin_prefetch(next->item);
        }
        // A node that yields no child is skipped.
        if (TComp* child = ChildAt(n)) child->HandleEvent(this, event);
    }
}

void TGraphic::Layout(TEvent* event) {
    const TKept kept = PlaceSelf(event, true);
    // LeaveChildren sets every rectangle EnterChildren would: a leaf skips it.
    if (!HasOnlyTimers()) {
        EnterChildren(event);
        ChildrenBackToFront(event);
    }
    // Runs even for a leaf, since it puts back the parent's rectangles or docks, and clips the
    // visible rectangle.
    LeaveChildren(event, kept);
}

// The layout's geometry again, without requests, around a compose pass; the
// screen and visible rectangles are put back afterwards.
void TGraphic::ComposeWalk(TEvent* event) {
    TRectArea keptScreen, keptVisible;
    GetScreenRect(keptScreen);
    GetVisibleRect(keptVisible);
    const TKept kept = PlaceSelf(event, false);
    ClipVisibleToScreen();
    // This graphic is composed before its children, so they land over it.
    PaintPass(event);
    EnterChildren(event);
    ChildrenBackToFront(event);
    LeaveChildren(event, kept);
    SetScreenRect(keptScreen);
    SetVisibleRect(keptVisible);
}

void TGraphic::DockExtent(TEvent* event, const TRectArea& kept, const TRectArea& keptVisible,
                          const TRectArea& parentClient) {
    TRectArea own;
    GetBounds(own);
    TRectArea extent = kept;
    // A graphic that does not overlap the extent leaves it unchanged. Otherwise the four strips
    // above, below, left and right of it are candidates.
    if (!RectsDisjoint(own, kept)) {
        const TRectArea candidates[] = {
            {kept.left, kept.top, kept.right, Clamp(own.top, kept.top, kept.bottom)},
            {kept.left, Clamp(own.bottom, kept.top, kept.bottom), kept.right, kept.bottom},
            {kept.left, kept.top, Clamp(own.left, kept.left, kept.right), kept.bottom},
            {Clamp(own.right, kept.left, kept.right), kept.top, kept.right, kept.bottom},
        };
        extent = candidates[0];
        // With extent {0, 0, 100, 100} and a graphic at {0, 0, 100, 20}, only the strip below, {0,
        // 20, 100, 100}, has area (8000), so it wins. A tie keeps the earlier candidate.
        for (const TRectArea& c : candidates)
            if (Area(c) > Area(extent)) extent = c;
    }
    // The visible extent is placed at the parent client's screen origin and clipped to the kept
    // visible rectangle.
    TRectArea visibleExtent = Moved(extent, parentClient.left, parentClient.top);
    IntersectRect(visibleExtent, keptVisible);
    SetPaintRect(event, prExtent, extent);
    SetPaintRect(event, prVisibleExtent, visibleExtent);
}

// --- Painting ------------------------------------------------------------------------

void TGraphic::RenderIntoCanvas(TEvent* event) {
    TRectArea client;
    TRectComp::GetClientRect(client);
    // The canvas takes the base client size, border included.
    if (canvas_.HasDevice())
        canvas_.ResizeDevice(client);
    else
        canvas_.CreateDevice(client);
    // When no device can be made, kRedraw stays set and the next frame tries again.
    if (!canvas_.HasDevice()) return;
    flags_ &= ~kRedraw;
    canvas_.SetMapMode(uint32_t(GetColorMapMode()));
    canvas_.SetAutoAdjust(uint32_t(GetAutoColorAdjust()));
    TRectArea screen;
    GdlDeviceContext* previous = canvas_.Select(&TRectComp::GetScreenRect(screen));
    // Draw runs before the handlers, so handlers draw on top. The previous device context is
    // selected back afterwards.
    Draw();
    Dispatch(this, event);
    canvas_.Deselect(previous);
}

void TGraphic::PaintDirect(TEvent* event, const TRectArea& clip) {
    TRectArea client;
    TRectComp::GetClientRect(client);
    if (canvas_.HasDevice())
        canvas_.ResizeDevice(client);
    else
        canvas_.CreateDevice(client);
    if (!canvas_.HasDevice()) return;
    flags_ &= ~kRedraw;
    canvas_.SetMapMode(uint32_t(GetColorMapMode()));
    canvas_.SetAutoAdjust(uint32_t(GetAutoColorAdjust()));
    TRectArea screen;
    GdlDeviceContext* previous = canvas_.Select(&TRectComp::GetScreenRect(screen));
    TRectArea keptClip;
    canvas_.GetClipRect(&keptClip);
    // The clip is put back before the handlers run, so they are not held to the dirty rectangle.
    canvas_.SetClipRect(clip);
    Draw();
    canvas_.SetClipRect(keptClip);
    Dispatch(this, event);
    canvas_.Deselect(previous);
}

void TGraphic::PaintDirty(TEvent* event) {
    TRectArea visible, screen;
    GetVisibleRect(visible);
    GetScreenRect(screen);
    const bool buffered = canvas_.GetBuffered() == TCanvas::kBuffered;
    // After the rewind each FindRect call yields the next dirty rectangle it finds within the
    // visible area.
    dirty_.TList::Rewind(1);
    while (TRectItem* item =
               dirty_.FindRect(visible.left, visible.top, visible.right, visible.bottom, 0)) {
        TRectArea clip{item->left, item->top, item->right, item->bottom};
        // Skipped when its overlap with the visible area is empty.
        if (!IntersectRect(clip, visible)) continue;
        // A buffered canvas only presents its stored pixels, while any other mode draws each
        // rectangle again through PaintDirect.
        if (buffered)
            canvas_.Present(screen.left, screen.top, clip);
        else
            PaintDirect(event, clip);
    }
}

void TGraphic::PaintPass(TEvent* event) {
    if (!event) return;
    const int32_t phase = GetPaintPhase(event);
    if (phase == phCompose) {
        ComposeInto(event);
        return;
    }
    if (phase != phPaint) return;
    // A hollow graphic has no canvas: handlers run once per redraw and the dirty list is dropped.
    if (hollow_) {
        if (flags_ & kRedraw) {
            flags_ &= ~kRedraw;
            Dispatch(this, event);
        }
        ClearDirty();
        return;
    }
    TRectArea visible;
    GetVisibleRect(visible);
    // Every path clears the dirty list, so the next frame starts empty.
    if (Empty(visible) || dirty_.IsEmpty()) {
        ClearDirty();
        return;
    }
    const uint32_t mode = canvas_.GetBuffered();
    // A buffered canvas is rendered again when a redraw is pending and also on every painted frame
    // while alpha is below 255.
    if (((flags_ & kRedraw) || alpha_ < 255) && mode == TCanvas::kBuffered) RenderIntoCanvas(event);
    // In buffered mode, a failed device leaves nothing to present; the direct modes make their
    // device in PaintDirect.
    if (!canvas_.HasDevice() && mode != TCanvas::kDirect && mode != TCanvas::kAlwaysDirect) {
        ClearDirty();
        return;
    }
    PaintDirty(event);
    ClearDirty();
}

void TGraphic::ComposeInto(TEvent* event) {
    // Hollow graphics only run their handlers, as in PaintPass.
    if (hollow_) {
        if (flags_ & kRedraw) {
            flags_ &= ~kRedraw;
            Dispatch(this, event);
        }
        return;
    }
    TRectArea visible, screen;
    GetVisibleRect(visible);
    GetScreenRect(screen);
    if (Empty(visible)) return;
    if ((flags_ & kRedraw) || alpha_ < 255) RenderIntoCanvas(event);
    // The visible part is copied at the graphic's screen position into the device context the
    // event carries.
    if (canvas_.HasDevice()) canvas_.CopyToDC(screen.left, screen.top, visible, GetPaintDC(event));
}
