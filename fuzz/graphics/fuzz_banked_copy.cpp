// 8-bit copies from memory contexts onto a banked VESA screen and onto a
// memory context of the screen's size, whose palette table is the screen's:
// the same calls must leave the same pixels on both, whatever the rectangle,
// the point, the raster operation, the clip, the viewport, the write mode
// left set, the source's table (equal to theirs: a plain copy; other: both
// translate) and which context is current. The screen is drawn through the
// 64 KB bank window of a card whose window moves in steps of 4, 16 or 64 KB,
// on any of its pages. A difference stops the run with the calls that made it.
#include "FuzzInput.h"
#include "LinkedDrivers.h"
#include "VbeCards.h"

#include "gdl/blit.h"
#include "gdl/dc.h"
#include "gdl/draw.h"
#include "gdl/pixelformat.h"
#include "platform/Adapter.h"
#include "platform/Vbe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Screen {
    const char* card;
    int32_t width, height;
};
// vbe12: a 4 KB window pair; vbe20: 16 KB; vbe30: 64 KB; vbe30-nvidia: a 64 KB pair.
const Screen kScreens[] = {
    {"vbe12", 640, 480},        {"vbe12", 1024, 768},       {"vbe20", 800, 600},
    {"vbe20", 320, 240},        {"vbe30", 1024, 768},       {"vbe30", 640, 480},
    {"vbe30-nvidia", 800, 600}, {"vbe30-nvidia", 400, 300},
};

constexpr int32_t kSources = 3;

// A table of random colours.
void randomTable(fuzzsupport::Input& in, GdlPaletteEntry* table) {
    for (int32_t i = 0; i < 256; ++i)
        table[i] = {in.u8(), in.u8(), in.u8(), 0};
}

// A source of noise: its table as created (zeros), the screen's, the
// screen's with a few entries changed, or random colours.
GdlDeviceContext* makeSource(fuzzsupport::Input& in, const GdlPaletteEntry* screenTable) {
    const int32_t w = in.in(1, 400), h = in.in(1, 300);
    GdlDeviceContext* s = GDL_createMemoryDC(w, h, 8, nullptr);
    if (!s) return nullptr;
    GdlDeviceContext* d = GDL_liveDC(s);
    // Noise from a seed of the input, so that big sources cost little input.
    uint32_t seed = in.u32() | 1;
    for (int32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < d->mode.bytesPerLine; ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            d->surface[size_t(y) * d->mode.bytesPerLine + x] = uint8_t(seed >> 24);
        }
    switch (in.u8() % 4) {
        case 0: break;
        case 1: std::memcpy(d->palette, screenTable, 1024); break;
        case 2:
            std::memcpy(d->palette, screenTable, 1024);
            for (int32_t k = in.in(1, 4); k > 0; --k)
                d->palette[in.u8()] = {in.u8(), in.u8(), in.u8(), 0};
            break;
        default: randomTable(in, d->palette); break;
    }
    return s;
}

// The first row of the page where the screen and the memory context differ,
// or the height.
int32_t firstRowApart(GdlDeviceContext* screen, int32_t page, GdlDeviceContext* memory) {
    platform::VbeFlushWindow();
    const GdlDeviceContext* v = GDL_liveDC(screen);
    const GdlDeviceContext* m = GDL_liveDC(memory);
    const uint8_t* video = platform::AdapterVideoMemory().base + size_t(page) * v->mode.pageSize;
    const int32_t h = int32_t(v->mode.maxY) + 1, w = int32_t(v->mode.maxX) + 1;
    int32_t row = 0;
    while (row < h && std::memcmp(video + size_t(row) * v->mode.bytesPerLine,
                                  m->surface + size_t(row) * m->mode.bytesPerLine, size_t(w)) == 0)
        ++row;
    return row;
}

void run(fuzzsupport::Input& in) {
    const Screen& scr = kScreens[in.u8() % (sizeof kScreens / sizeof kScreens[0])];
    if (!testsupport::UseVbeCard(scr.card, false)) return;
    testsupport::RegisterLinkedDrivers({"SVGA"});
    int32_t driver = -1, mode = testsupport::ModeOf(scr.width, scr.height, 8);
    if (mode < 0 || !GDL_init(&driver, &mode, ".")) return;
    GdlDeviceContext* screen = GDL_createDisplayDCPages(in.in(1, 3));
    if (!screen || (GDL_liveDC(screen)->flags & GDL_ACCESS_MASK) != 1) return;
    const int32_t W = scr.width, H = scr.height;
    const int32_t page = in.in(0, GDL_maxPage(screen) + 1);
    GDL_setActivePage(screen, page);
    GdlDeviceContext* ref = GDL_createMemoryDC(W, H, 8, nullptr);
    if (!ref) return;
    std::memcpy(GDL_liveDC(ref)->palette, GDL_liveDC(screen)->palette, 1024);
    GdlDeviceContext* sources[kSources] = {};
    for (GdlDeviceContext*& s : sources) {
        s = makeSource(in, GDL_liveDC(screen)->palette);
        if (!s) return;
    }
    GDL_setPaletteCheck(in.u8() & 1);
    GdlDeviceContext* pair[2] = {screen, ref};
    int32_t current = 0;
    std::string log;
    for (int32_t step = 0; step < 48 && in.more(); ++step) {
        char text[160] = "";
        const int32_t what = in.u8() % 16;
        if (what == 0) { // a background for the raster operations
            const uint32_t colour = in.u8();
            const int32_t l = in.coord(2 * W), t = in.coord(2 * H);
            const int32_t r = l + in.in(0, W), b = t + in.in(0, H);
            for (GdlDeviceContext* dc : pair) {
                GDL_selectCurrentDC(dc);
                const int32_t kept = GDL_liveDC(dc)->attr.writeMode;
                GDL_setWriteMode(0);
                GDL_setColor(colour);
                GDL_fillRect(l, t, r, b);
                GDL_setWriteMode(kept);
            }
            std::snprintf(text, sizeof text, "fill %u (%d,%d,%d,%d)", colour, l, t, r, b);
        } else if (what == 1) {
            const int32_t on = in.u8() & 1, l = in.coord(W), t = in.coord(H);
            const int32_t r = l + in.in(0, W + 1), b = t + in.in(0, H + 1);
            for (GdlDeviceContext* dc : pair) {
                GDL_setClipRect(dc, l, t, r, b);
                GDL_setClipMode(dc, on);
            }
            std::snprintf(text, sizeof text, "clip %d (%d,%d,%d,%d)", on, l, t, r, b);
        } else if (what == 2) {
            const int32_t l = in.in(0, W / 2), t = in.in(0, H / 2);
            const int32_t r = l + in.in(1, W - l), b = t + in.in(1, H - t);
            for (GdlDeviceContext* dc : pair)
                GDL_setViewport(dc, l, t, r, b);
            std::snprintf(text, sizeof text, "viewport (%d,%d,%d,%d)", l, t, r, b);
        } else if (what == 3) { // the write mode left set; copies take their own
            const int32_t m = in.u8() % 4;
            for (GdlDeviceContext* dc : pair) {
                GDL_selectCurrentDC(dc);
                GDL_setWriteMode(m);
            }
            std::snprintf(text, sizeof text, "write mode %d", m);
        } else if (what == 4) { // entries of both destinations' tables
            GdlPaletteEntry e[256];
            randomTable(in, e);
            const int32_t first = in.u8(), count = in.in(1, 256 - first);
            for (GdlDeviceContext* dc : pair)
                GDL_setPalette(dc, e, count, first);
            std::snprintf(text, sizeof text, "tables %d from %d", count, first);
        } else if (what == 5) { // a source's table, clip or viewport
            GdlDeviceContext* s = sources[in.u8() % kSources];
            const GdlDeviceContext* d = GDL_liveDC(s);
            const int32_t sw = int32_t(d->mode.maxX) + 1, sh = int32_t(d->mode.maxY) + 1;
            const int32_t kind = in.u8() % 3;
            if (kind == 0) {
                const int32_t i = in.u8();
                GDL_setPaletteEntry(s, i, in.u8(), in.u8(), in.u8());
            } else if (kind == 1) {
                const int32_t l = in.coord(sw), t = in.coord(sh);
                GDL_setClipRect(s, l, t, l + in.in(0, sw + 1), t + in.in(0, sh + 1));
                GDL_setClipMode(s, in.u8() & 1);
            } else {
                const int32_t l = in.in(0, sw), t = in.in(0, sh);
                GDL_setViewport(s, l, t, l + in.in(1, sw - l), t + in.in(1, sh - t));
            }
            std::snprintf(text, sizeof text, "source %d", kind);
        } else if (what == 6) {
            const int32_t on = in.u8() & 1;
            GDL_setPaletteCheck(on);
            std::snprintf(text, sizeof text, "palette check %d", on);
        } else if (what == 7) {
            current = in.u8() % 4;
            std::snprintf(text, sizeof text, "current %d", current);
        } else { // a copy
            const int32_t i = in.u8() % kSources;
            GdlDeviceContext* s = sources[i];
            const GdlDeviceContext* d = GDL_liveDC(s);
            const int32_t sw = int32_t(d->mode.maxX) + 1, sh = int32_t(d->mode.maxY) + 1;
            const int32_t l = in.coord(sw + 40) + sw / 2, t = in.coord(sh + 40) + sh / 2;
            const int32_t r = l + in.coord(2 * sw), b = t + in.coord(2 * sh);
            const int32_t x = in.coord(2 * W + 80) + W / 2, y = in.coord(2 * H + 80) + H / 2;
            const int32_t op = in.u8() % 4;
            for (GdlDeviceContext* dc : pair) {
                GdlDeviceContext* choice[4] = {dc, s, nullptr, dc == screen ? ref : screen};
                GDL_selectCurrentDC(choice[current]);
                GDL_bitBlt(dc, s, l, t, r, b, x, y, op);
            }
            std::snprintf(text, sizeof text, "copy from %d (%d,%d,%d,%d) to (%d,%d) op %d", i, l, t,
                          r, b, x, y, op);
        }
        log += std::string(text) + "\n";
        const int32_t row = firstRowApart(screen, page, ref);
        if (row != H) {
            std::fprintf(stderr, "%s %dx%d page %d: row %d differs after\n%s", scr.card, W, H, page,
                         row, log.c_str());
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::StartSession();
    fuzzsupport::Input in{data, size};
    run(in);
    GDL_setPaletteCheck(1);
    GDL_exit();
    return 0;
}
