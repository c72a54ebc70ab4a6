// Random bytes as a script of changes to a small crowd of graphics on the
// memory host: children moved a little or far, hidden and shown, sent to the
// front or back, made opaque, see-through, blended or hollow, detached and
// attached again (one or several in a row), given a child of their own or a plain timer, each frame
// with redraw requests. The script runs twice, once with the region walks
// through the index of the children and once without: every dirty list and
// every pixel must be the same, and nothing may read or write out of place.
#include "FuzzDisplay.h"
#include "MemoryDesktop.h"

#include "foundation/TError.h"
#include "foundation/TEventMgr.h"
#include "foundation/TTimer.h"
#include "media/devices/TDispDev.h"
#include "ui/TControl.h"
#include "ui/TEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 160, kHeight = 120;
constexpr size_t kCrowd = 12;

struct Box : TControl {
    explicit Box(TColor c) { SetColor(c); }
    void Draw() override {
        GetCanvas().SetBackColor(GetColor());
        GetCanvas().Clear();
    }
};

struct World {
    Box root{TColor(0, 0, 64)};
    World() {
        testsupport::UseMemoryDesktopKeepingTheClock(16);
        root.SetRect(0, 0, kWidth, kHeight);
        root.SetVisible(true);
        TGraphic::SetApplication(&root);
    }
    static bool OpenDisplay() { return fuzzui::OpenDisplay("FuzzRegionWalk", kWidth, kHeight); }
    void CloseDisplay() { fuzzui::CloseDisplay(root); }
    static void DropQueuedEvents() { fuzzui::DropQueuedEvents(); }
    void Phase(int32_t phase) { fuzzui::Phase(root, phase, kWidth, kHeight); }
};

World& TheWorld() {
    static World* world = new World;
    return *world;
}

void Record(std::vector<int64_t>& out, const TGraphic& g) {
    for (const TListNode* n = g.GetDirtyList().Head(); n; n = n->next) {
        const auto* r = static_cast<const TRectItem*>(n->item);
        out.insert(out.end(), {r->left, r->top, r->right, r->bottom});
    }
    out.push_back(-1);
}

void RecordPixels(std::vector<int64_t>& out) {
    const GdlDeviceContext* d = GDL_liveDC(TDispDev::Global().GetContext());
    for (int32_t y = 0; y < kHeight; ++y) {
        const auto* row =
            reinterpret_cast<const uint16_t*>(d->surface + int64_t(y) * d->mode.bytesPerLine);
        out.insert(out.end(), row, row + kWidth);
    }
}

// One run of the script; what it left, frame by frame.
std::vector<int64_t> Run(const uint8_t* data, size_t size, int32_t indexedFrom) {
    World& world = TheWorld();
    TGraphic::SetIndexedChildren(indexedFrom);
    Box room{TColor(30, 60, 90)};
    room.SetTransparent(1);
    room.SetRect(0, 0, kWidth, kHeight);
    room.Attach(&world.root);
    std::vector<std::unique_ptr<Box>> crowd, inner;
    std::vector<std::unique_ptr<TTimer>> timers;
    for (size_t i = 0; i < kCrowd; ++i) {
        crowd.push_back(std::make_unique<Box>(TColor(uint8_t(i * 20), 90, uint8_t(200 - i * 9))));
        Box& b = *crowd.back();
        b.SetRect(int32_t(i * 37 % 130), int32_t(i * 23 % 100), 20 + int32_t(i % 3) * 8,
                  16 + int32_t(i % 4) * 5);
        b.SetTransparent(1);
        b.Attach(&room);
        timers.push_back(std::make_unique<TTimer>());
        timers.back()->SetParent(&b);
    }
    std::vector<int64_t> out;
    for (size_t at = 0; at + 2 < size; at += 3) {
        Box& b = *crowd[data[at] % kCrowd];
        const uint8_t what = data[at + 1], how = data[at + 2];
        switch (what % 12) {
            case 0: b.SetPos(b.GetX() + (how & 7) - 3, b.GetY() + (how >> 3 & 7) - 3); break;
            case 1: b.SetPos(how % 170 - 10, (how * 7) % 130 - 10); break;
            case 2: b.SetVisible(!(how & 1)); break;
            case 3: (how & 1) ? b.ToBack() : b.ToFront(); break;
            case 4: b.SetTransparent(how & 1); break;
            case 5: b.SetAlpha(how | 1); break;
            case 6: b.SetHollow(how & 1); break;
            case 7: // several removals in a row: each marks what it vacated at once
                if (!b.GetParent()) {
                    b.Attach(&room);
                    break;
                }
                for (size_t k = 0, step = how >> 2 | 1u; k <= (how & 3u); ++k) {
                    Box& next = *crowd[(data[at] + k * step) % kCrowd];
                    if (next.GetParent()) next.Detach();
                }
                break;
            case 8:
                inner.push_back(std::make_unique<Box>(TColor(how, 250, 0)));
                inner.back()->SetRect(how % 8, how % 5, 6, 5);
                inner.back()->SetTransparent(how & 1);
                inner.back()->Attach(&b);
                break;
            case 9:
                timers.push_back(std::make_unique<TTimer>());
                timers.back()->SetParent(&b);
                break;
            case 10: b.SetRedraw(true); break;
            default: {
                for (auto& c : crowd)
                    c->SetRedraw(true);
                for (int32_t phase = 0; phase < 2; ++phase)
                    world.Phase(phase);
                Record(out, room);
                for (auto& c : crowd)
                    Record(out, *c);
                for (auto& c : inner)
                    Record(out, *c);
                world.Phase(2);
                RecordPixels(out);
            }
        }
    }
    for (int32_t phase = 0; phase < 3; ++phase)
        world.Phase(phase);
    RecordPixels(out);
    inner.clear();
    timers.clear();
    crowd.clear();
    room.Detach();
    for (int32_t phase = 0; phase < 3; ++phase)
        world.Phase(phase);
    return out;
}

void RunOne(const uint8_t* data, size_t size) {
    static TEngine engine(
        platform::SessionOptions{.host = platform::HostKind::Memory, .virtualClockFrom = 1000});
    TheWorld();
    TError::ClearLists();
    if (!World::OpenDisplay()) std::abort();
    const std::vector<int64_t> plain = Run(data, size, 1 << 30);
    const std::vector<int64_t> indexed = Run(data, size, 1);
    if (plain != indexed) std::abort(); // the index changed what the walks do
    TheWorld().CloseDisplay();
    World::DropQueuedEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunOne(data, size);
    return 0;
}
