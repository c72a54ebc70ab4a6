// Random bytes as a script of changes to graphics over a drifting backdrop:
// drawings that blend with what lies behind them (a smear made from the
// screen under it, pictures drawn keyed and smoothed, blended, or both) beside
// opaque and see-through boxes, moved a little or far, hidden and shown, sent
// to the front or back, changed, detached, deleted and made again, two of
// them inside a panel that hides and shows with them. The script runs twice:
// once frame by frame as the changes come, once with everything drawn again
// for every frame. Each frame of the first run must equal the second's,
// except where a blended pixel takes in a neighbour under an opaque graphic
// in front of it: what lies there is never repainted, so the two runs may
// hold different pixels under it.
#include "FakePicture.h"
#include "FuzzDisplay.h"
#include "MemoryDesktop.h"

#include "foundation/TError.h"
#include "gdl/dc.h"
#include "media/devices/TDispDev.h"
#include "ui/TControl.h"
#include "ui/TEngine.h"
#include "ui/TImage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 128, kHeight = 96;
constexpr uint16_t kKey = 0x07E0; // pure green, the canvases' transparent colour

using Pixels = std::vector<uint16_t>;

uint16_t ShownPixel(int32_t x, int32_t y) {
    const GdlDeviceContext* d = GDL_liveDC(TDispDev::Global().GetContext());
    if (!d || x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    uint16_t v;
    std::memcpy(&v, d->surface + int64_t(y) * d->mode.bytesPerLine + x * 2, 2);
    return v;
}

// Writes a graphic's drawing pixel by pixel into its own canvas.
template <class Pixel> void PaintPixels(TGraphic& g, Pixel&& pixel) {
    const GdlDeviceContext* own = GDL_liveDC(g.GetCanvas().GetDevice());
    if (!own || !own->surface) return;
    const int32_t w = std::min(g.GetWidth(), int32_t(own->mode.maxX + 1));
    const int32_t h = std::min(g.GetHeight(), int32_t(own->mode.maxY + 1));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t v = pixel(x, y, w, h);
            std::memcpy(own->surface + int64_t(y) * own->mode.bytesPerLine + x * 2, &v, 2);
        }
}

// Stripes that move a column to the right with every step, as a sky drifts.
struct Backdrop : TControl {
    int32_t phase = 0;
    void Draw() override {
        PaintPixels(*this, [this](int32_t x, int32_t y, int32_t, int32_t) {
            return uint16_t(((x - phase) & 15) * 0x0841 ^ (y & 7) * 0x2004);
        });
    }
};

struct Box : TControl {
    explicit Box(TColor c) { SetColor(c); }
    void Draw() override {
        GetCanvas().SetBackColor(GetColor());
        GetCanvas().Clear();
    }
};

// A drawing made from the screen under it when it draws, and kept: its edge
// rows and columns copied from there, a few pixels keyed (the screen shows
// through them when it is presented), the rest mixed from the five pixels
// around each place and its tint, as a smoothed edge is.
struct Smear : TControl {
    explicit Smear(uint16_t t) : tint(t) {
        SetTransparent(1);
        SetBlendsBehind(true);
    }
    void Draw() override {
        GetCanvas().SetKeep(1);
        TRectArea at;
        GetScreenRect(at);
        PaintPixels(*this, [&](int32_t x, int32_t y, int32_t w, int32_t h) {
            const int32_t sx = at.left + x, sy = at.top + y;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return ShownPixel(sx, sy);
            if ((x * 3 + y * 5 + tint) % 7 == 0) return kKey;
            const uint16_t mixed = uint16_t((ShownPixel(sx, sy) >> 1 & 0x7BEF) +
                                            (ShownPixel(sx - 1, sy) >> 2 & 0x39E7) +
                                            (ShownPixel(sx + 1, sy) >> 3 & 0x18E3) +
                                            (ShownPixel(sx, sy - 1) >> 3 & 0x18E3)) ^
                                   uint16_t(ShownPixel(sx, sy + 1) & 0x0821) ^ tint;
            return mixed == kKey ? uint16_t(mixed ^ 1) : mixed;
        });
    }
    uint16_t tint;
};

// How a picture is drawn: keyed and smoothed, blended, keyed, smoothed and
// blended, or put by the library.
constexpr int32_t kWays[] = {
    TImage::fitKeyed | TGraphic::fitAspect | TImage::fitSmooth,
    TImage::fitAlpha | TGraphic::fitAspect,
    TImage::fitKeyed | TGraphic::fitAspect | TImage::fitSmooth | TImage::fitAlpha,
    TGraphic::fitCenter,
};

enum Kind { kSmear, kPicture, kOpaque, kSeeThrough, kPanel };

struct Slot {
    Kind kind;
    int parent; // another slot, or -1 for the root
    std::unique_ptr<TGraphic> g;
    bool shown = true;
};

// The crowd: slots 7 and 8 lie inside the panel of slot 6.
constexpr struct {
    Kind kind;
    int parent;
} kCrowd[] = {{kSmear, -1},      {kSmear, -1}, {kPicture, -1}, {kPicture, -1}, {kOpaque, -1},
              {kSeeThrough, -1}, {kPanel, -1}, {kSmear, 6},    {kPicture, 6}};
constexpr size_t kSlots = std::size(kCrowd);

struct Scene {
    Box root{TColor(0, 0, 64)};
    Backdrop backdrop;
    uitest::FakePicture picture{16, 12, uitest::k565Red};
    Slot slots[kSlots];

    Scene() {
        testsupport::UseMemoryDesktopKeepingTheClock(16);
        root.SetRect(0, 0, kWidth, kHeight);
        root.SetVisible(true);
        TGraphic::SetApplication(&root);
    }

    // Red with a keyed frame around it and a keyed stripe through it.
    void DrawPicture() {
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 16; ++x)
                picture.Set(x, y,
                            x < 2 || y < 2 || x > 13 || (x + y) % 6 == 0 ? uitest::k565Green
                                                                         : uitest::k565Red);
    }

    TGraphic* ParentOf(const Slot& s) { return s.parent < 0 ? &root : slots[s.parent].g.get(); }

    void Make(size_t i) {
        Slot& s = slots[i];
        s.kind = kCrowd[i].kind;
        s.parent = kCrowd[i].parent;
        s.shown = true;
        const int32_t n = int32_t(i);
        switch (s.kind) {
            case kSmear: s.g = std::make_unique<Smear>(uint16_t(0x1111 * (n + 1))); break;
            case kPicture: {
                auto image = std::make_unique<TImage>();
                image->SetSource(&picture);
                image->SetTransparent(1);
                image->SetFitFlags(kWays[i % 3]);
                image->SetAlpha(160);
                s.g = std::move(image);
                break;
            }
            case kOpaque: s.g = std::make_unique<Box>(TColor(200, 200, uint8_t(n * 20))); break;
            case kSeeThrough:
                s.g = std::make_unique<Box>(TColor(uint8_t(n * 25), 100, 40));
                s.g->SetTransparent(1);
                break;
            case kPanel: s.g = std::make_unique<Box>(TColor(90, 40, 120)); break;
        }
        const int32_t inner = s.parent >= 0 ? 1 : 0;
        s.g->SetRect(inner ? 4 + n : n * 13 % 100, inner ? 3 + n : n * 11 % 70,
                     inner ? 12 : 14 + n % 3 * 6, inner ? 10 : 12 + n % 2 * 8);
    }

    void Attach(size_t i) {
        Slot& s = slots[i];
        TGraphic* parent = ParentOf(s);
        if (!s.g->GetParent() && parent) s.g->Attach(parent);
    }

    void Build() {
        DrawPicture();
        backdrop.phase = 0;
        backdrop.SetRect(0, 0, kWidth, kHeight * 2 / 3);
        backdrop.Attach(&root);
        for (size_t i = 0; i < kSlots; ++i)
            Make(i);
        for (size_t i = 0; i < kSlots; ++i)
            Attach(i);
    }

    void TearDown() {
        for (size_t i = kSlots; i-- > 0;) {
            if (slots[i].g) slots[i].g->Detach();
            slots[i].g.reset();
        }
        backdrop.Detach();
        Frame(false);
    }

    void Frame(bool whole) {
        if (whole) Invalidate(root);
        for (int32_t phase = 0; phase < 3; ++phase)
            fuzzui::Phase(root, phase, kWidth, kHeight);
    }

    static void Invalidate(TGraphic& g) {
        g.Invalidate(true);
        g.WalkChildren(true, [](TComp* child) {
            if (auto* graphic = dynamic_cast<TGraphic*>(child)) Invalidate(*graphic);
            return false;
        });
    }

    // One step of the script.
    void Change(uint8_t who, uint8_t what, uint8_t how) {
        Slot& s = slots[who % kSlots];
        TGraphic& g = *s.g;
        switch (what % 11) {
            case 0: g.SetPos(g.GetX() + (how & 7) - 3, g.GetY() + (how >> 3 & 7) - 3); break;
            case 1: g.SetPos(how % (kWidth + 20) - 10, how * 7 % (kHeight + 20) - 10); break;
            case 2:
                s.shown = !(how & 1);
                g.SetFlags(TComp::kVisible, s.shown);
                break;
            case 3: (how & 1) ? g.ToBack() : g.ToFront(); break;
            case 4:
                backdrop.phase += 1 + how % 3;
                backdrop.Invalidate(true);
                break;
            case 5: Recolour(s, how); break;
            case 6: // a graphic goes (what it leaves is marked at once), or comes back
                if (!g.GetParent()) {
                    Attach(who % kSlots);
                    break;
                }
                g.Detach();
                if (how & 1) {
                    s.g.reset();
                    Make(who % kSlots);
                }
                break;
            case 7: g.SetRedraw(true); break;
            case 8:
                if (auto* image = dynamic_cast<TImage*>(&g)) {
                    image->SetFitFlags(kWays[how % 4]);
                    image->SetAlpha(96 + how % 160);
                } else if (s.kind == kOpaque || s.kind == kSeeThrough || s.kind == kPanel) {
                    g.SetTransparent(how & 1);
                }
                break;
            case 9: g.SetRect(g.GetX(), g.GetY(), 4 + how % 24, 3 + (how >> 4) * 2); break;
            default:
                if (auto* image = dynamic_cast<TImage*>(&g))
                    image->SetSource((how & 1) ? nullptr : &picture);
                break;
        }
    }

    void Recolour(Slot& s, uint8_t how) {
        if (auto* smear = dynamic_cast<Smear*>(s.g.get())) {
            smear->tint = uint16_t(how * 0x0101);
            smear->Invalidate(true);
        } else if (s.kind == kPicture) {
            // Every picture graphic shows the one picture.
            picture.Set(how % 16, how / 16 % 12, uint16_t(how * 0x0821));
            for (Slot& other : slots)
                if (other.kind == kPicture) other.g->Invalidate(true);
        } else {
            s.g->SetColor(TColor(how, uint8_t(255 - how), uint8_t(how / 2)));
        }
    }

    // Where a pixel of the first run may differ from the whole repaint: a
    // blended pixel with a neighbour under an opaque graphic that comes after
    // its own in the frame, or outside the part of it that its parents let
    // show (marks there do not reach it), and blended pixels next to those.
    std::vector<uint8_t> MayDiffer() {
        struct Drawn {
            TRectArea visible, screen;
            int order;
            bool blends, opaque;
        };
        std::vector<Drawn> drawn;
        std::map<const TComp*, bool> shown;
        for (const Slot& s : slots)
            if (s.g) shown[s.g.get()] = s.shown;
        int order = 0;
        auto walk = [&](auto&& self, TGraphic& g) -> void {
            const auto found = shown.find(&g);
            if (found != shown.end() && !found->second) return;
            Drawn d{{}, {}, order++, g.BlendsBehind(), g.IsOpaque()};
            g.GetVisibleRect(d.visible);
            g.GetScreenRect(d.screen);
            drawn.push_back(d);
            g.WalkChildren(false, [&](TComp* child) {
                if (auto* graphic = dynamic_cast<TGraphic*>(child)) self(self, *graphic);
                return false;
            });
        };
        walk(walk, root);
        auto inside = [](const TRectArea& r, int32_t x, int32_t y) {
            return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        };
        auto neighbour = [](int32_t x, int32_t y, auto&& test) {
            return test(x - 1, y) || test(x + 1, y) || test(x, y - 1) || test(x, y + 1);
        };
        std::vector<uint8_t> blended(size_t(kWidth * kHeight)), may(blended.size());
        int blends = 0;
        for (const Drawn& g : drawn) {
            if (!g.blends) continue;
            ++blends;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x) {
                    if (!inside(g.visible, x, y)) continue;
                    blended[size_t(y * kWidth + x)] = 1;
                    // Clipped by its parent, it reads what lies outside that
                    // (off the screen there is nothing to read).
                    if (neighbour(x, y, [&](int32_t nx, int32_t ny) {
                            return inside(g.screen, nx, ny) && !inside(g.visible, nx, ny) &&
                                   inside({0, 0, kWidth, kHeight}, nx, ny);
                        }))
                        may[size_t(y * kWidth + x)] = 1;
                    for (const Drawn& c : drawn)
                        if (c.opaque && c.order > g.order &&
                            neighbour(x, y, [&](int32_t nx, int32_t ny) {
                                return inside(c.visible, nx, ny);
                            }))
                            may[size_t(y * kWidth + x)] = 1;
                }
        }
        // A blend over a pixel that may differ may differ in turn.
        for (int round = 0; round < blends; ++round) {
            const std::vector<uint8_t> before = may;
            for (int32_t y = 0; y < kHeight; ++y)
                for (int32_t x = 0; x < kWidth; ++x)
                    if (blended[size_t(y * kWidth + x)] &&
                        neighbour(x, y, [&](int32_t nx, int32_t ny) {
                            return inside({0, 0, kWidth, kHeight}, nx, ny) &&
                                   before[size_t(ny * kWidth + nx)];
                        }))
                        may[size_t(y * kWidth + x)] = 1;
        }
        return may;
    }
};

Scene& TheScene() {
    static Scene* scene = new Scene;
    return *scene;
}

Pixels Shown() {
    Pixels out;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            out.push_back(ShownPixel(x, y));
    return out;
}

// One run of the script: every frame, and where the frames may differ.
std::vector<Pixels> Run(const uint8_t* data, size_t size, bool whole,
                        std::vector<std::vector<uint8_t>>* mayDiffer) {
    Scene& scene = TheScene();
    scene.Build();
    scene.root.Invalidate(true);
    std::vector<Pixels> frames;
    auto frame = [&] {
        scene.Frame(whole);
        frames.push_back(Shown());
        if (mayDiffer) mayDiffer->push_back(scene.MayDiffer());
    };
    frame();
    for (size_t at = 0; at + 2 < size; at += 3) {
        if (data[at + 1] % 16 >= 11) {
            frame();
            continue;
        }
        scene.Change(data[at], data[at + 1] % 16, data[at + 2]);
    }
    frame();
    scene.TearDown();
    return frames;
}

void RunOne(const uint8_t* data, size_t size) {
    static TEngine engine(
        platform::SessionOptions{.host = platform::HostKind::Memory, .virtualClockFrom = 1000});
    TheScene();
    TError::ClearLists();
    if (!fuzzui::OpenDisplay("FuzzBlendRepaint", kWidth, kHeight)) std::abort();
    std::vector<std::vector<uint8_t>> mayDiffer;
    const std::vector<Pixels> asTheyCome = Run(data, size, false, &mayDiffer);
    const std::vector<Pixels> wholeEachTime = Run(data, size, true, nullptr);
    if (asTheyCome.size() != wholeEachTime.size()) std::abort();
    for (size_t f = 0; f < asTheyCome.size(); ++f)
        for (size_t p = 0; p < asTheyCome[f].size(); ++p)
            if (asTheyCome[f][p] != wholeEachTime[f][p] && !mayDiffer[f][p]) {
                std::fprintf(stderr, "frame %zu, (%d, %d): %04x, repainted whole %04x\n", f,
                             int(p % kWidth), int(p / kWidth), asTheyCome[f][p],
                             wholeEachTime[f][p]);
                std::abort();
            }
    fuzzui::CloseDisplay(TheScene().root);
    fuzzui::DropQueuedEvents();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunOne(data, size);
    return 0;
}
