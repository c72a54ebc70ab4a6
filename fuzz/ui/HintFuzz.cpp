// Random bytes as the text of the hint window on the memory host: the first
// bytes choose the font (a pixel font whose glyphs put their ink anywhere in
// and past their advances, with kerning, or with pairs that move the pen far
// back; a library font; none) and the pointer's place, the rest is the text
// with every byte possible, control and markup bytes included. The hint is
// laid out and painted, then again after a change of font, of text (cut
// short, emptied) or a close and reopen. Each time the window must be as
// high as the text + 6, at least as wide as its advances + 6, inside the
// parent's area where the pointer is, and the paper between the drawn ink
// and the line the same on both sides (one pixel of rounding) and at least
// 2 wide, unless the label's wrap breaks the text into other lines at the
// window's plain width or the font's pairs draw far back.
#include "AlbumWriter.h"
#include "FuzzDisplay.h"
#include "FuzzFonts.h"
#include "MemoryDesktop.h"
#include "RouteEvents.h"

#include "foundation/TCache.h"
#include "foundation/TError.h"
#include "foundation/TEventMgr.h"
#include "media/devices/TDispDev.h"
#include "media/resources/TMetaFnt.h"
#include "ui/TEngine.h"
#include "ui/TFocusCtl.h"
#include "ui/THintForm.h"
#include "ui/TLabel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 320, kHeight = 240;
constexpr int32_t kGlyphHeight = 10;

// Every defined character its own glyph: ink in some columns of an 8-wide
// picture, an advance of 1 to 9 and a strip that may start past the ink or
// run past the picture (then the whole picture is drawn); a kerning table
// that pulls some pairs together and pushes others apart, never back past
// the letter's start as fonts do, or (a hostile font) far back.
std::vector<uint8_t> InkFont(bool hostile) {
    tools::AlbumPlan plan;
    plan.bitsPerPixel = 8;
    plan.palette = {0, 0, 0, 20, 20, 20};
    tools::AlbumEntry entry{8, uint16_t(kGlyphHeight), {}, 0};
    tools::GlyphTable table;
    entry.frames.emplace_back(size_t(8 * kGlyphHeight), 0);
    table.width[0] = 3;
    for (int c = 1; c < 256; ++c) {
        const uint32_t h = uint32_t(c) * 2654435761u;
        std::vector<uint8_t> frame(size_t(8 * kGlyphHeight), 0);
        const int from = int(h % 5), to = from + 1 + int((h >> 4) % uint32_t(8 - from));
        for (int y = 1 + int((h >> 8) % 3); y < kGlyphHeight - 1; ++y)
            for (int x = from; x < to; ++x)
                frame[size_t(y * 8 + x)] = 1;
        entry.frames.push_back(frame);
        table.width[size_t(c)] = uint16_t(1 + (h >> 12) % 9);
        table.offset[size_t(c)] = uint16_t((h >> 16) % 4 == 0 ? (h >> 20) % 8 : 0);
        if (c >= 32 && c % 13) table.map[size_t(c)] = uint8_t(c);
    }
    table.kerning.assign(65536, 0);
    for (size_t i = 0; i < table.kerning.size(); i += 97)
        table.kerning[i] =
            int8_t(hostile ? -int(i % 101) : std::max(int(i % 7) - 4, -int(table.width[i % 256])));
    plan.entries = {entry};
    std::string error;
    return tools::WritePixelFont(plan, {table}, false, &error);
}

struct Root : TFocusCtl {
    Root() {
        SetColor(TColor(0, 0, 64));
        SetRect(0, 0, kWidth, kHeight);
        SetVisible(true);
        SetEnabled(true);
    }
    void Draw() override {
        GetCanvas().SetBackColor(GetColor());
        GetCanvas().Clear();
    }
};

struct World {
    Root root;
    TMetaFnt ink{"", 0};
    TMetaFnt library{"", 0};
    TMetaFnt hostile{"", 0};

    World() {
        testsupport::UseMemoryDesktopKeepingTheClock(16);
        TCache::Global().Start();
        static char folder[] = "/tmp/fuzz_hint.XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        ink.SetPath(fuzzui::WriteFile(std::string(folder) + "/ink.pxf", InkFont(false)).c_str());
        hostile.SetPath(
            fuzzui::WriteFile(std::string(folder) + "/hostile.pxf", InkFont(true)).c_str());
        library.SetPath(
            fuzzui::WriteFile(std::string(folder) + "/f.fnt", fuzzui::LibraryFont()).c_str());
        TGraphic::SetApplication(&root);
    }
    TFontRes* Font(uint8_t choice) {
        switch (choice % 4) {
            case 0: return &ink;
            case 1: return &library;
            case 2: return &hostile;
            default: return nullptr;
        }
    }
    void Frame() {
        for (int32_t phase : {TGraphic::phLayout, TGraphic::phFlush, TGraphic::phPaint})
            fuzzui::Phase(root, phase, kWidth, kHeight);
    }
};

World& TheWorld() {
    static World* world = new World;
    return *world;
}

uint16_t At(int32_t x, int32_t y) {
    const GdlDeviceContext* d = GDL_liveDC(TDispDev::Global().GetContext());
    return reinterpret_cast<const uint16_t*>(d->surface + int64_t(y) * d->mode.bytesPerLine)[x];
}

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "hint: %s (text of %zu bytes)\n", what, text.size());
    std::abort();
}

// The text as a label of `width` wraps it.
std::string Wrapped(TFontRes* font, const std::string& text, int32_t width) {
    TLabel label;
    label.SetFont(font);
    label.SetAlign(TText::taCentre);
    label.SetRect(0, 0, width, 65535);
    label.SetText(text.c_str());
    label.Update();
    return label.GetWrappedText();
}

// The text's advances and height as a label measures them without limit.
void Measure(TFontRes* font, const std::string& text, int32_t& width, int32_t& height) {
    TLabel label;
    label.SetFont(font);
    label.SetAlign(TText::taCentre);
    label.SetRect(0, 0, 65535, 65535);
    label.SetText(text.c_str());
    width = label.GetTextWidth();
    height = label.GetTextHeight();
}

void Check(THintForm& hint, TFontRes* font, const std::string& text, TPoint anchor) {
    int32_t advances = 0, textHeight = 0;
    Measure(font, text, advances, textHeight);
    TRectArea r;
    hint.GetScreenRect(r);
    if (r.bottom - r.top != textHeight + 6) {
        std::fprintf(stderr, "hint: %d high for a text %d high\n", r.bottom - r.top, textHeight);
        Fail("height is not the text's + 6", text);
    }
    if (r.right - r.left < advances + 6) Fail("narrower than the advances + 6", text);
    if (anchor.x <= kWidth && r.right > kWidth) Fail("past the right of the area", text);
    if (anchor.y <= kHeight && r.bottom > kHeight) Fail("past the bottom of the area", text);
    if (r.left < 0 || r.top < 0 || r.right > kWidth || r.bottom > kHeight) return;
    // A text that the label wraps into other lines at the window's plain
    // width (a bare LF or a mnemonic's `&` counted by the wrap alone) is
    // drawn as without the ink's measure, centred by its advances.
    if (Wrapped(font, text, advances + 4) != Wrapped(font, text, 65535)) return;
    // Ink a hostile font's pairs draw far back is not all measured.
    if (font == &TheWorld().hostile) return;
    // The paper is what the corner inside the line shows: the text stands
    // centred, two rows below it at least.
    const uint16_t paper = At(r.left + 1, r.top + 1);
    int32_t first = r.right, last = r.left;
    for (int32_t y = r.top + 1; y < r.bottom - 1; ++y)
        for (int32_t x = r.left + 1; x < r.right - 1; ++x)
            if (At(x, y) != paper) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    if (first > last) return;
    const int32_t left = first - (r.left + 1), right = (r.right - 2) - last;
    if (std::min(left, right) < 2 || std::abs(left - right) > 1) {
        std::fprintf(stderr, "hint: %d x %d for advances %d, paper %d left and %d right\n",
                     r.right - r.left, r.bottom - r.top, advances, left, right);
        Fail("paper not the same on both sides, or less than 2", text);
    }
}

void Show(World& world, THintForm& hint, const std::string& text, TPoint anchor) {
    hint.SetText(text.c_str());
    hint.SetAnchor(anchor.x, anchor.y);
    hint.TFocusCtl::Show();
    // The label takes a new font of the window through a queued event.
    testsupport::RoutePending(world.root);
    world.Frame();
    Check(hint, hint.GetLabel().GetFont(), text, anchor);
}

void RunOne(const uint8_t* data, size_t size);

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint8_t warm[] = {0x00, 10, 0, 10, 0, 'S', 'a', 'i', 'l'};
    RunOne(warm, sizeof warm);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RunOne(data, size);
    return 0;
}

namespace {

void RunOne(const uint8_t* data, size_t size) {
    if (size < 5) return;
    static TEngine engine(
        platform::SessionOptions{.host = platform::HostKind::Memory, .virtualClockFrom = 1000});
    World& world = TheWorld();
    TError::ClearLists();
    if (!fuzzui::OpenDisplay("FuzzHint", kWidth, kHeight)) std::abort();
    TEventMgr::Global().InitQueue(TDispDev::Global().GetWindow());
    world.root.SetFocus(true);
    const uint8_t how = data[0];
    const TPoint anchor(int32_t((data[1] | data[2] << 8) % (kWidth + 1)),
                        int32_t((data[3] | data[4] << 8) % (kHeight + 1)));
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string shown = text.substr(0, text.find('\0'));
    {
        THintForm hint;
        hint.SetFont(world.Font(how));
        hint.Open(&world.root);
        Show(world, hint, shown, anchor);
        // Another font for the same text: measured again, not remembered.
        hint.SetFont(world.Font(uint8_t(how >> 2)));
        Show(world, hint, shown, anchor);
        if (how & 0x10) {
            hint.TFocusCtl::Hide();
            hint.Close();
            hint.Open(&world.root);
        }
        Show(world, hint, shown.substr(0, shown.size() / 2), anchor);
        Show(world, hint, "", anchor);
        hint.TFocusCtl::Hide();
        hint.Close();
        world.Frame();
    }
    fuzzui::CloseDisplay(world.root);
    fuzzui::DropQueuedEvents();
}

} // namespace
