// A banked VESA screen beside a memory context of its format, given the same
// calls: where their renderers agree and where each follows its own rule.
// Copies from memory contexts of every depth, fills in every write mode and
// fill style, clips, viewports, palettes on either side and in either place
// of the current context leave the two with the same pixels after each
// call, on window pairs and single windows of every granularity, in rows that
// cross window ends and on the second page. Lines in a logical write mode
// part on a tie of the decision value: the banked line takes the step along
// the major axis only, the packed one also steps along the minor axis. An
// 8-bit copy translates its pixels on whichever side has a palette table
// other than the source's while the palette check is on.
#include "LinkedDrivers.h"
#include "LibraryDesktop.h"
#include "TempDir.h"
#include "VbeCards.h"

#include "gdl/blit.h"
#include "gdl/ddraw.h"
#include "gdl/draw.h"
#include "gdl/pixelformat.h"
#include "gdl/vbe.h"
#include "platform/Adapter.h"
#include "platform/Vbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Rng {
    uint32_t state;
    int32_t operator()(int32_t n) {
        state = state * 1103515245u + 12345u;
        return int32_t((state >> 8) % uint32_t(n));
    }
    uint32_t word() { return uint32_t((*this)(1 << 16)) << 16 | uint32_t((*this)(1 << 16)); }
};

class BankedMemoryParity : public ::testing::Test {
protected:
    void TearDown() override { GDL_exit(); }
    // The SVGA drivers alone on `card` (with every mode VGA-incompatible, so
    // that palettes go through the BIOS, when `incompatible`), a display
    // context of `pages` in the mode of that size and depth.
    GdlDeviceContext* Open(const char* card, bool incompatible, int32_t width, int32_t height,
                           int32_t bits, int32_t pages = 2) {
        GDL_exit();
        if (!testsupport::UseVbeCard(card, incompatible)) return nullptr;
        testsupport::RegisterLinkedDrivers({"SVGA"});
        int32_t driver = -1, mode = testsupport::ModeOf(width, height, bits);
        if (!GDL_init(&driver, &mode, ".")) return nullptr;
        return GDL_createDisplayDCPages(pages);
    }
    testsupport::TempDir folder_;
    testsupport::LibraryDesktop desktop_{folder_.Path(), 32};
};

// A memory context of `bits` filled with noise, its palette the screen's or
// its own.
GdlDeviceContext* noiseSource(Rng& rng, int32_t bits, const GdlPixelFormat* format,
                              const GdlPaletteEntry* screenPalette) {
    const int32_t w = 21 + rng(380), h = 9 + rng(260);
    GdlDeviceContext* s = GDL_createMemoryDC(w, h, bits, format);
    if (!s) return nullptr;
    GdlDeviceContext* d = GDL_liveDC(s);
    for (int32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < d->mode.bytesPerLine; ++i)
            d->surface[size_t(y) * d->mode.bytesPerLine + i] = uint8_t(rng(256));
    if (bits <= 8) {
        for (int32_t i = 0; i < 256; ++i)
            d->palette[i] = rng(2) ? screenPalette[i]
                                   : GdlPaletteEntry{uint8_t(rng(256)), uint8_t(rng(256)),
                                                     uint8_t(rng(256)), 0};
    }
    return s;
}

TEST_F(BankedMemoryParity, CopiesFillsClipsAndPalettesCallByCall) {
    struct Case {
        const char* card; // vbe12: 4 KB window pair; vbe20: 16 KB; vbe30: 64 KB; nvidia: 64 KB pair
        bool incompatible;
        int32_t width, height, bits;
    };
    const Case cases[] = {
        {"vbe30", false, 1024, 768, 8},        {"vbe12", false, 800, 600, 8},
        {"vbe20", true, 800, 600, 8},          {"vbe30-nvidia", false, 640, 480, 8},
        {"vbe20", false, 800, 600, 16},        {"vbe30", false, 1024, 768, 24},
        {"vbe30-nvidia", false, 800, 600, 32}, {"vbe20", false, 640, 480, 15},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {1u, 2u}) {
            const std::string name = std::string(c.card) +
                                     (c.incompatible ? " (BIOS palette) " : " ") +
                                     std::to_string(c.width) + "x" + std::to_string(c.bits) +
                                     " seed " + std::to_string(seed);
            SCOPED_TRACE(name);
            GdlDeviceContext* screen = Open(c.card, c.incompatible, c.width, c.height, c.bits);
            ASSERT_NE(screen, nullptr);
            ASSERT_EQ(GDL_liveDC(screen)->flags & GDL_ACCESS_MASK, 1u) << "banked";
            GdlPixelFormat format = GDL_liveDC(screen)->format;
            const GdlPixelFormat* own = c.bits > 8 ? &format : nullptr;
            GdlDeviceContext* ref = GDL_createMemoryDC(c.width, c.height, c.bits, own);
            ASSERT_NE(ref, nullptr);
            // A memory context starts with a zeroed palette table and a display
            // context with the default one: same-format copies are decided by
            // the destination's table, so the reference takes the screen's.
            std::memcpy(GDL_liveDC(ref)->palette, GDL_liveDC(screen)->palette, 1024);
            Rng rng{seed * 7919u + uint32_t(c.bits)};
            const int32_t page = GDL_maxPage(screen) > 0 ? int32_t(seed & 1) : 0;
            GDL_setActivePage(screen, page);
            std::vector<GdlDeviceContext*> sources;
            for (int32_t bits : {c.bits, c.bits, 8, 4, 15, 16, 24, 32}) {
                sources.push_back(noiseSource(rng, bits, bits == c.bits ? own : nullptr,
                                              GDL_liveDC(screen)->palette));
                ASSERT_NE(sources.back(), nullptr);
            }
            GdlDeviceContext* pair[2] = {screen, ref};
            int32_t currentChoice = 0;
            // Makes the chosen context current before a call on `dc`: the
            // destination itself, the source, none, or the other of the pair.
            auto choose = [&](GdlDeviceContext* dc, GdlDeviceContext* source) {
                GdlDeviceContext* choice[4] = {dc, source, nullptr, dc == screen ? ref : screen};
                GDL_selectCurrentDC(choice[currentChoice]);
            };
            const int32_t W = c.width, H = c.height, rowBytes = W * ((c.bits + 7) / 8);
            std::string log;
            for (int32_t call = 0; call < 64; ++call) {
                char text[200] = "";
                const int32_t what = rng(12);
                if (what == 0) { // colour, write mode and fill style, then a fill
                    const uint32_t colour = rng.word(), back = rng.word();
                    const int32_t style = rng(4), mode = style == 3 ? 0 : rng(4);
                    const int32_t l = rng(W + 40) - 20, t = rng(H + 40) - 20;
                    const int32_t r = l + rng(W / 2), b = t + rng(H / 2);
                    uint8_t mono[8];
                    for (uint8_t& m : mono)
                        m = uint8_t(rng(256));
                    uint32_t colours[64];
                    for (uint32_t& p : colours)
                        p = rng.word();
                    for (GdlDeviceContext* dc : pair) {
                        GDL_selectCurrentDC(dc);
                        GDL_setColor(colour), GDL_setBackColor(back);
                        GDL_setMonoPattern(mono), GDL_setColorPattern(colours);
                        GDL_setFillStyle(style), GDL_setWriteMode(mode);
                        GDL_fillRect(l, t, r, b);
                        GDL_setFillStyle(0), GDL_setWriteMode(0);
                    }
                    std::snprintf(text, sizeof text, "fill %x mode %d style %d (%d,%d,%d,%d)",
                                  colour, mode, style, l, t, r, b);
                } else if (what == 1) {
                    const int32_t on = rng(2), l = rng(W / 2), t = rng(H / 2);
                    const int32_t r = l + 1 + rng(W), b = t + 1 + rng(H);
                    for (GdlDeviceContext* dc : pair) {
                        GDL_setClipRect(dc, l, t, r, b);
                        GDL_setClipMode(dc, on);
                    }
                    std::snprintf(text, sizeof text, "clip %d (%d,%d,%d,%d)", on, l, t, r, b);
                } else if (what == 2) {
                    const int32_t l = rng(W / 3), t = rng(H / 3);
                    const int32_t r = l + 1 + rng(W - l), b = t + 1 + rng(H - t);
                    for (GdlDeviceContext* dc : pair)
                        GDL_setViewport(dc, l, t, r, b);
                    std::snprintf(text, sizeof text, "viewport (%d,%d,%d,%d)", l, t, r, b);
                } else if (what == 3) { // the screen's palette, realised
                    GdlPaletteEntry e[256];
                    for (GdlPaletteEntry& x : e)
                        x = {uint8_t(rng(256)), uint8_t(rng(256)), uint8_t(rng(256)), 0};
                    const int32_t first = rng(256), count = 1 + rng(256), wait = rng(2);
                    for (GdlDeviceContext* dc : pair) {
                        GDL_setPalette(dc, e, count, first);
                        GDL_realizePalette(dc, count, first, wait);
                    }
                    std::snprintf(text, sizeof text, "palette %d from %d", count, first);
                } else if (what == 4) { // a source's palette, clip or viewport
                    GdlDeviceContext* s = sources[size_t(rng(int32_t(sources.size())))];
                    GdlPaletteEntry e[256];
                    for (GdlPaletteEntry& x : e)
                        x = {uint8_t(rng(256)), uint8_t(rng(256)), uint8_t(rng(256)), 0};
                    GDL_setPalette(s, e, 1 + rng(256), rng(256));
                    const int32_t l = rng(30), t = rng(20);
                    GDL_setClipRect(s, l, t, l + 5 + rng(300), t + 5 + rng(200));
                    GDL_setClipMode(s, rng(2));
                    if (rng(2)) GDL_setViewport(s, l, t, l + 9 + rng(300), t + 9 + rng(200));
                    std::snprintf(text, sizeof text, "source palette, clip and viewport");
                } else if (what == 5) {
                    const int32_t on = rng(2);
                    GDL_setPaletteCheck(on);
                    std::snprintf(text, sizeof text, "palette check %d", on);
                } else if (what == 6) {
                    currentChoice = rng(4);
                    std::snprintf(text, sizeof text, "current %d", currentChoice);
                } else { // a copy from memory, with a raster operation
                    const size_t i = size_t(rng(int32_t(sources.size())));
                    GdlDeviceContext* s = sources[i];
                    const GdlDeviceContext* sd = GDL_liveDC(s);
                    const int32_t sw = int32_t(sd->mode.maxX) + 1, sh = int32_t(sd->mode.maxY) + 1;
                    const int32_t l = rng(sw + 10) - 5, t = rng(sh + 10) - 5;
                    const int32_t r = l + 1 + rng(sw), b = t + 1 + rng(sh);
                    const int32_t x = rng(W + 60) - 30, y = rng(H + 60) - 30, op = rng(4);
                    for (GdlDeviceContext* dc : pair) {
                        choose(dc, s);
                        GDL_bitBlt(dc, s, l, t, r, b, x, y, op);
                    }
                    std::snprintf(text, sizeof text,
                                  "copy from %zu (%d bits) (%d,%d,%d,%d) to (%d,%d) op %d", i,
                                  int(sd->mode.bitsPerPixel), l, t, r, b, x, y, op);
                }
                log += std::string(text) + "\n";
                platform::VbeFlushWindow();
                const GdlDeviceContext* v = GDL_liveDC(screen);
                const GdlDeviceContext* m = GDL_liveDC(ref);
                const uint8_t* video =
                    platform::AdapterVideoMemory().base + size_t(page) * v->mode.pageSize;
                int32_t row = 0;
                while (row < H && std::memcmp(video + size_t(row) * v->mode.bytesPerLine,
                                              m->surface + size_t(row) * m->mode.bytesPerLine,
                                              size_t(rowBytes)) == 0)
                    ++row;
                ASSERT_EQ(row, H) << "row " << row << " differs after:\n" << log;
            }
            GDL_setPaletteCheck(1);
            GDL_exit();
        }
    }
}

// The first row of the active page where the screen and `ref` differ, or
// the height when none does.
int32_t firstRowApart(GdlDeviceContext* screen, int32_t page, const uint8_t* ref,
                      uint32_t refPitch) {
    platform::VbeFlushWindow();
    const GdlDeviceContext* v = GDL_liveDC(screen);
    const uint8_t* video = platform::AdapterVideoMemory().base + size_t(page) * v->mode.pageSize;
    const int32_t h = int32_t(v->mode.maxY) + 1, w = int32_t(v->mode.maxX) + 1;
    int32_t row = 0;
    while (row < h && std::memcmp(video + size_t(row) * v->mode.bytesPerLine,
                                  ref + size_t(row) * refPitch, size_t(w)) == 0)
        ++row;
    return row;
}

// An AND copy that runs off the bottom, then a replace copy, both with the
// AND write mode left set, from a source of noise at 8 bits. A copy between
// 8-bit contexts whose palette tables differ translates each pixel to the
// nearest colour of the destination's while the palette check is on: a
// display context starts with the driver's default palette and a memory
// context with a zeroed table, so with the tables as created the screen
// shows the source's colours (all black) as the default palette's black,
// index 0, where the memory context, whose table equals the source's, takes
// the bytes as they are.
TEST_F(BankedMemoryParity, CopyOffTheBottomThenAReplaceCopyInTheAndWriteMode) {
    struct Mode {
        const char* card;
        int32_t width, height, page;
    };
    const Mode modes[] = {{"vbe20", 1024, 768, 0}, {"vbe12", 640, 480, 1}, {"vbe30", 800, 600, 2}};
    enum Tables { kAsCreated, kCheckOff, kScreensOnBoth, kSourceOneEntryOff };
    struct Case {
        const char* name;
        Tables tables;
        bool bytesOnMemory; // the memory context takes the source's bytes as they are
        bool blackOnScreen; // the second copy translated on the screen alone
    };
    const Case cases[] = {
        {"tables as created", kAsCreated, true, true},
        {"tables as created, palette check off", kCheckOff, true, false},
        {"the screen's table on both memory contexts", kScreensOnBoth, true, false},
        {"the source's table one entry off the screen's: both translate", kSourceOneEntryOff, false,
         false},
    };
    constexpr int32_t kL = 31, kT = 1, kR = 117, kB = 129, kX = 604, kY = 111;
    for (const Mode& m : modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(m.card) + " page " + std::to_string(m.page) + ", " + c.name);
            GdlDeviceContext* screen = Open(m.card, false, m.width, m.height, 8, m.page + 1);
            ASSERT_NE(screen, nullptr);
            ASSERT_EQ(GDL_liveDC(screen)->flags & GDL_ACCESS_MASK, 1u) << "banked";
            ASSERT_GE(GDL_maxPage(screen), m.page);
            GDL_setActivePage(screen, m.page);
            GdlDeviceContext* ref = GDL_createMemoryDC(m.width, m.height, 8, nullptr);
            GdlDeviceContext* src = GDL_createMemoryDC(320, 240, 8, nullptr);
            ASSERT_NE(ref, nullptr);
            ASSERT_NE(src, nullptr);
            GdlDeviceContext* sd = GDL_liveDC(src);
            Rng rng{uint32_t(m.width)};
            for (int32_t y = 0; y < 240; ++y)
                for (int32_t x = 0; x < 320; ++x)
                    sd->surface[size_t(y) * sd->mode.bytesPerLine + size_t(x)] = uint8_t(rng(256));
            const GdlPaletteEntry* screenTable = GDL_liveDC(screen)->palette;
            if (c.tables == kScreensOnBoth || c.tables == kSourceOneEntryOff) {
                std::memcpy(GDL_liveDC(ref)->palette, screenTable, 1024);
                std::memcpy(sd->palette, screenTable, 1024);
            }
            if (c.tables == kSourceOneEntryOff) sd->palette[255].red ^= 1;
            GDL_setPaletteCheck(c.tables != kCheckOff);
            for (GdlDeviceContext* dc : {screen, ref}) {
                GDL_selectCurrentDC(dc);
                GDL_setColor(0);
                GDL_fillRect(0, 0, m.width, m.height);
                GDL_setWriteMode(1);
            }
            GdlDeviceContext* md = GDL_liveDC(ref);
            for (GdlDeviceContext* dc : {screen, ref})
                GDL_bitBlt(dc, src, 77, 41, 283, 160, 640, 689, 1);
            EXPECT_EQ(firstRowApart(screen, m.page, md->surface, md->mode.bytesPerLine), m.height)
                << "after the copy off the bottom";
            for (GdlDeviceContext* dc : {screen, ref})
                GDL_bitBlt(dc, src, kL, kT, kR, kB, kX, kY, 0);
            const int32_t right = std::min(kX + (kR - kL), m.width);
            bool copied = true;
            for (int32_t y = kY; y < kY + (kB - kT); ++y)
                copied = copied &&
                         std::memcmp(md->surface + size_t(y) * md->mode.bytesPerLine + kX,
                                     sd->surface + size_t(y - kY + kT) * sd->mode.bytesPerLine + kL,
                                     size_t(right - kX)) == 0;
            EXPECT_EQ(copied, c.bytesOnMemory);
            std::vector<uint8_t> expected(md->surface,
                                          md->surface + size_t(md->mode.bytesPerLine) * m.height);
            if (c.blackOnScreen)
                for (int32_t y = kY; y < kY + (kB - kT); ++y)
                    std::memset(&expected[size_t(y) * md->mode.bytesPerLine + kX], 0,
                                size_t(right - kX));
            EXPECT_EQ(firstRowApart(screen, m.page, expected.data(), md->mode.bytesPerLine),
                      m.height)
                << "after the replace copy";
            GDL_setPaletteCheck(1);
            GDL_exit();
        }
    }
}

// Pixels a line draws on a 16 x 16 field of `background`.
std::set<std::pair<int, int>> linePixels(GdlDeviceContext* dc, int32_t mode, uint32_t background,
                                         uint32_t colour, int32_t x2, int32_t y2) {
    GDL_selectCurrentDC(dc);
    GDL_setWriteMode(0);
    GDL_setColor(background);
    GDL_fillRect(0, 0, 16, 16);
    GDL_setColor(colour);
    GDL_setWriteMode(mode);
    GDL_line(0, 0, x2, y2);
    GDL_setWriteMode(0);
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (GDL_getPixel(x, y) != (background & GDL_liveDC(dc)->mode.maxColor))
                out.insert({x, y});
    return out;
}

// The decision value of (0, 0) to (4, 2) and of (0, 0) to (2, 4) is 0 at the
// first pixel and again two pixels on.
TEST_F(BankedMemoryParity, LogicalLinesPartOnTies) {
    using Pixels = std::set<std::pair<int, int>>;
    const Pixels majorOnlyX = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}};
    const Pixels minorTooX = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}};
    const Pixels majorOnlyY = {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}};
    const Pixels minorTooY = {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}};
    for (const int32_t bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        GdlDeviceContext* screen = Open("vbe30", false, 640, 480, bits);
        ASSERT_NE(screen, nullptr);
        GdlPixelFormat format = GDL_liveDC(screen)->format;
        GdlDeviceContext* memory = GDL_createMemoryDC(640, 480, bits, bits > 8 ? &format : nullptr);
        ASSERT_NE(memory, nullptr);
        for (int32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(mode);
            // AND shows on a field of ones, the others on a field of zeros.
            const uint32_t background = mode == 1 ? 0xFFFFFFFFu : 0, colour = 0x0F;
            EXPECT_EQ(linePixels(screen, mode, background, colour, 4, 2), majorOnlyX);
            EXPECT_EQ(linePixels(screen, mode, background, colour, 2, 4), majorOnlyY);
            EXPECT_EQ(linePixels(memory, mode, background, colour, 4, 2),
                      mode ? minorTooX : majorOnlyX);
            EXPECT_EQ(linePixels(memory, mode, background, colour, 2, 4),
                      mode ? minorTooY : majorOnlyY);
        }
        GDL_exit();
    }
}

} // namespace
