// Blits, bitmap puts, pages and palettes through the library's front ends on
// packed memory contexts. Expected colours come from the pixel-format rules
// (unpack, pack, nearest palette entry, halftone), computed here per pixel.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdl/blit.h"
#include "gdl/dc.h"
#include "gdl/draw.h"
#include "gdl/packed.h"
#include "gdl/pixelformat.h"
#include "gdl/result.h"
#include "PackedDepths.h"

namespace {

using namespace packedtest;

// Default size of the contexts make() creates. It is small enough that every test can check each
// pixel, and the copy rectangles below are laid out relative to it.
constexpr int32_t W = 24, H = 10;

// A palette unlike the default one, and a second that differs from it.
void makePalette(GdlPaletteEntry* p, uint8_t salt) {
    // Entry i gets red i*7+salt, green 255-i and blue i*3+salt, each wrapping in a byte. For
    // example, i=1 gives (7,254,3) with salt 0 and (12,254,8) with salt 5. Green alone already
    // differs for every index, so no two entries are equal.
    for (int32_t i = 0; i < 256; ++i)
        p[i] = {uint8_t(i * 7 + salt), uint8_t(255 - i), uint8_t(i * 3 + salt), 0};
}

// Each test registers the packed drivers first. Teardown drops the current context before
// destroying every memory context, so tests may leave contexts undestroyed.
class BlitTest : public ::testing::Test {
protected:
    void SetUp() override { PACK_registerDrivers(); }
    void TearDown() override {
        GDL_selectCurrentDC(nullptr);
        GDL_destroyAllMemoryDCs();
    }
    // Makes a context of the depth's bits and format. An 8-bit context gets the salt-0 palette
    // rather than the default one. A failure is recorded, but null is still returned, so callers
    // assert on it.
    GdlDeviceContext* make(const Depth& d, int32_t w = W, int32_t h = H) {
        GdlDeviceContext* dc = GDL_createMemoryDC(w, h, d.bits, d.format);
        EXPECT_NE(dc, nullptr);
        if (dc && d.bits == 8) {
            GdlPaletteEntry p[256];
            makePalette(p, 0);
            std::memcpy(dc->palette, p, sizeof(p));
        }
        return dc;
    }
};

// Every source depth is copied into every destination depth, and each copied pixel is checked
// against the rule its depth pair calls for.
TEST_F(BlitTest, EveryPairOfDepthsConvertsByTheFormatRules) {
    for (const Depth& from : kDepths)
        for (const Depth& to : kDepths) {
            GdlDeviceContext* src = make(from);
            GdlDeviceContext* dst = make(to);
            ASSERT_TRUE(src && dst);
            if (to.bits == 8) {
                GdlPaletteEntry p[256];
                // With salt 5 the two 8-bit palettes differ, so an 8-to-8 copy cannot move indices
                // unchanged and has to go through colour lookup.
                makePalette(p, from.bits == 8 ? 5 : 0); // 8 to 8 must translate
                std::memcpy(dst->palette, p, sizeof(p));
            }
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    // Direct-colour sources get channels that wrap with x and y. An 8-bit source
                    // gets the index (x*7+y*3) & 0xFF instead.
                    uint8_t r = uint8_t(x * 37 + y * 11), g = uint8_t(x * 5 + 90),
                            b = uint8_t(y * 29 + x);
                    poke(src, x, y,
                         from.bits == 8 ? uint32_t(x * 7 + y * 3) & 0xFF
                                        : GDL_packColor(from.format, r, g, b));
                }
            // The source spans columns 2..W-2 and rows 1..H-3, with right and bottom exclusive. It
            // lands at (3,2), so source pixel (x,y) goes to (x+1,y+1). For example, (2,1) lands at
            // (3,2).
            GDL_bitBlt(dst, src, 2, 1, W - 1, H - 2, 3, 2, 0);
            for (int32_t y = 1; y < H - 2; ++y)
                for (int32_t x = 2; x < W - 1; ++x) {
                    // The source pixel is first turned into channels, through its palette or by
                    // unpacking its format.
                    uint32_t p = peek(src, x, y);
                    uint8_t r, g, b;
                    if (from.bits == 8) {
                        r = src->palette[p].red;
                        g = src->palette[p].green;
                        b = src->palette[p].blue;
                    } else {
                        GDL_unpackColor(from.format, p, &r, &g, &b);
                    }
                    const int32_t dx = x + 1, dy = y + 1;
                    uint32_t want;
                    // A non-8-bit destination packs the channels. For 8 to 8, the nearest entry of
                    // the destination palette is taken. From direct colour into 8 bits, the
                    // halftone index is taken at the column within the copy (x-2) and the
                    // destination row. For example, source (2,1) is halftoned at (0,2).
                    if (to.bits != 8)
                        want = GDL_packColor(to.format, r, g, b);
                    else if (from.bits == 8)
                        want = uint32_t(GDL_nearestPaletteIndex(dst->palette, 256, r, g, b));
                    else
                        want = GDL_halftoneIndex(r, g, b, x - 2, dy);
                    ASSERT_EQ(peek(dst, dx, dy), want)
                        << from.name << " -> " << to.name << " at " << dx << "," << dy;
                }
            // Pixel (0,0) lies outside the destination rectangle and must keep the zero a new
            // context holds.
            EXPECT_EQ(peek(dst, 0, 0), 0u) << "outside the rectangle";
            GDL_destroyDC(src);
            GDL_destroyDC(dst);
        }
}

// 32-bit xRGB to 5:6:5 and 5:5:5 goes eight pixels a step where it can:
// every width from one to past four steps, from an odd column, with noise
// in all 32 bits, gives each pixel its channels' top bits.
TEST_F(BlitTest, ThirtyTwoToSixteenBitsAtEveryWidth) {
    // The seed carries across all widths and both formats, so every run gets fresh noise. The
    // noise covers all 32 bits, including the byte the format does not use.
    uint32_t seed = 7;
    for (const GdlPixelFormat* to : {&GDL_pixelFormat565, &GDL_pixelFormat555}) {
        const int32_t bits = to == &GDL_pixelFormat565 ? 16 : 15;
        for (int32_t w = 1; w <= 40; ++w) {
            // The extra column lets the copy start at source column 1, so the source is never
            // aligned at its start.
            GdlDeviceContext* src = GDL_createMemoryDC(w + 1, 2, 32, &GDL_pixelFormatARGB);
            GdlDeviceContext* dst = GDL_createMemoryDC(w + 1, 2, bits, to);
            ASSERT_TRUE(src && dst);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x <= w; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    poke(src, x, y, seed);
                }
            // Columns 1..w of the source go to columns 0..w-1 of the destination, which is why the
            // check reads source x+1.
            GDL_bitBlt(dst, src, 1, 0, w + 1, 2, 0, 0, 0);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    uint8_t r, g, b;
                    GDL_unpackColor(&GDL_pixelFormatARGB, peek(src, x + 1, y), &r, &g, &b);
                    ASSERT_EQ(peek(dst, x, y), GDL_packColor(to, r, g, b))
                        << bits << " bits, width " << w << " at " << x << "," << y;
                }
            GDL_destroyDC(src);
            GDL_destroyDC(dst);
        }
    }
}

// Copying between 8-bit contexts with different palettes first translates by nearest colour. Once
// the palette check is switched off, the same copy moves the indices unchanged.
TEST_F(BlitTest, PaletteCheckChoosesTranslationOrCopy) {
    GdlDeviceContext* a = make(kDepths[0]);
    GdlDeviceContext* b = make(kDepths[0]);
    GdlPaletteEntry other[256];
    makePalette(other, 9);
    std::memcpy(b->palette, other, sizeof(other));
    // Indices x*10 reach at most 230 for W=24, so they fit in a byte.
    for (int32_t x = 0; x < W; ++x)
        poke(a, x, 0, uint32_t(x * 10));
    GDL_bitBlt(b, a, 0, 0, W, 1, 0, 0, 0);
    for (int32_t x = 0; x < W; ++x) {
        const GdlPaletteEntry& e = a->palette[x * 10];
        EXPECT_EQ(peek(b, x, 0),
                  uint32_t(GDL_nearestPaletteIndex(b->palette, 256, e.red, e.green, e.blue)));
    }
    // The call is expected to return 1. After it, the copy into row 1 must hold each raw index
    // x*10.
    EXPECT_EQ(GDL_setPaletteCheck(0), 1);
    GDL_bitBlt(b, a, 0, 0, W, 1, 0, 1, 0);
    for (int32_t x = 0; x < W; ++x)
        EXPECT_EQ(peek(b, x, 1), uint32_t(x * 10));
}

// The clip rectangle (2,2)-(15,8) is exclusive at right and bottom. A 6x4 bitmap put at (12,6)
// therefore shows only columns 12..14 and rows 6..7.
TEST_F(BlitTest, BitmapsAreClippedToTheVisiblePart) {
    GdlDeviceContext* dc = make(kDepths[0], 20, 10);
    GDL_selectCurrentDC(dc);
    GDL_setClipRect(dc, 2, 2, 15, 8);
    GDL_setClipMode(dc, 1);
    // The colour is set while the context is current. The one-bit bitmap further down draws in it.
    GDL_setColor(0x42);
    GDL_selectCurrentDC(nullptr);
    std::vector<uint8_t> pixels(8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i + 1);
    // The fields are used here as width, height, bits per pixel and bytes per row. The rows are 8
    // bytes apart, so pixel (x,y) reads pixels[(y-6)*8 + x-12] and not a stride of 6.
    GdlBitmap bmp{6, 4, 8, 8, pixels.data(), nullptr, nullptr};
    GDL_putBitmap(dc, 12, 6, &bmp, 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            bool inside = x >= 12 && x < 15 && y >= 6 && y < 8;
            EXPECT_EQ(peek(dc, x, y), inside ? uint32_t(pixels[size_t((y - 6) * 8 + x - 12)]) : 0u)
                << x << "," << y;
        }
    // A one-bit bitmap draws its set bits in the colour, clipped the same way.
    uint8_t bits[3 * 4] = {0xFF, 0xFF, 0, 0, 0x81, 0x81, 0, 0, 0xF0, 0x0F, 0, 0};
    // The bitmap is 16 pixels wide, 3 rows of 4 bytes, with set bits read most significant first,
    // and it is put at y=1. Its first row falls on y=1, above the clip, and is dropped. On row
    // y=2, 0x81 0x81 sets x 0, 7, 8 and 15, and only 7 and 8 lie inside the clip.
    GdlBitmap mono{16, 3, 1, 4, bits, nullptr, nullptr};
    // The surface is cleared, so the only non-zero pixels after the put are the mono bitmap's set
    // bits.
    std::memset(dc->surface, 0, size_t(dc->mode.bytesPerLine) * 10);
    GDL_putBitmap(dc, 0, 1, &mono, 0);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            int32_t r = y - 1, i = x;
            bool set = r >= 0 && r < 3 && i < 32 && (bits[r * 4 + i / 8] & (0x80 >> (i % 8)));
            bool inside = x >= 2 && x < 15 && y >= 2 && y < 8;
            EXPECT_EQ(peek(dc, x, y), set && inside ? 0x42u : 0u) << x << "," << y;
        }
}

// A 4x3 5:6:5 bitmap is stretched into a 4x3 rectangle (a straight copy) and into an 8x6 one. At
// double size, pixel (x,y) comes from (x/2,y/2), and column 16, just past the exclusive right
// edge, stays 0.
TEST_F(BlitTest, StretchBitmapAtOneAndTwo) {
    GdlDeviceContext* dc = make(kDepths[2], 20, 10);
    std::vector<uint16_t> pixels(4 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint16_t(0x1111 * (i + 1));
    GdlBitmap bmp{4,
                  3,
                  16,
                  8,
                  reinterpret_cast<uint8_t*>(pixels.data()),
                  nullptr,
                  const_cast<GdlPixelFormat*>(&GDL_pixelFormat565)};
    GDL_stretchBitmap(dc, 1, 1, 5, 4, &bmp);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(peek(dc, 1 + x, 1 + y), pixels[size_t(y * 4 + x)]);
    GDL_stretchBitmap(dc, 8, 2, 16, 8, &bmp);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(peek(dc, 8 + x, 2 + y), pixels[size_t((y / 2) * 4 + x / 2)]);
    EXPECT_EQ(peek(dc, 16, 2), 0u);
    // A one-bit bitmap cannot be stretched.
    uint8_t bits[4] = {};
    // Stretching a one-bit bitmap is refused with GDL_INVALID_DEVICE_TYPE.
    GdlBitmap mono{8, 1, 1, 4, bits, nullptr, nullptr};
    GDL_stretchBitmap(dc, 0, 0, 16, 2, &mono);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_DEVICE_TYPE);
}

// The 10x5 source at (2,1) and its destination at (5,3) overlap, and the destination lies right of
// and below the source. The copy must still give every pixel its value from before the call.
TEST_F(BlitTest, SelfBlitCopiesOverlapIntact) {
    GdlDeviceContext* dc = make(kDepths[5]);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            poke(dc, x, y, uint32_t(y * 100 + x));
    GDL_bitBlt(dc, dc, 2, 1, 12, 6, 5, 3, 0);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(peek(dc, 5 + x, 3 + y), uint32_t((1 + y) * 100 + 2 + x));
    // Column 4 on row 3 is just left of the destination, so it keeps its own value, 304.
    EXPECT_EQ(peek(dc, 4, 3), uint32_t(3 * 100 + 4));
}

// The last argument 1 skips source pixels equal to the key. With 0, only destination pixels equal
// to the key are written. For x=0 the source is the key: row 0 keeps its old key and row 1 takes
// the source. For x=1, row 0 gets 0x101 and row 1 keeps 7.
TEST_F(BlitTest, TransparentBlitKeysSourceOrDestination) {
    GdlDeviceContext* a = make(kDepths[2]);
    GdlDeviceContext* b = make(kDepths[2]);
    const uint32_t key = 0xF81F;
    for (int32_t x = 0; x < W; ++x) {
        poke(a, x, 0, x % 3 == 0 ? key : uint32_t(0x100 + x));
        poke(b, x, 0, x % 2 == 0 ? key : 7u);
        poke(b, x, 1, x % 2 == 0 ? key : 7u);
    }
    GDL_transBlt(b, a, 0, 0, W, 1, 0, 0, key, 1);
    GDL_transBlt(b, a, 0, 0, W, 1, 0, 1, key, 0);
    for (int32_t x = 0; x < W; ++x) {
        uint32_t s = peek(a, x, 0), old = x % 2 == 0 ? key : 7u;
        EXPECT_EQ(peek(b, x, 0), s != key ? s : old);
        EXPECT_EQ(peek(b, x, 1), old == key ? s : old);
    }
    // Keyed copies between contexts of different depths are refused.
    GDL_transBlt(b, make(kDepths[5]), 0, 0, 2, 2, 0, 0, 0, 1);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_DEVICE_TYPE);
}

// An 8-column source rectangle is stretched to 16 columns, a scale of 2. Clipping off its two
// columns left of 0 moves the destination start from 0 to 4. Destination row 1 still comes from
// source row 0, so x holds (x-4)/2+1.
TEST_F(BlitTest, StretchBltClipsTheSourceAndFollowsTheScale) {
    GdlDeviceContext* src = make(kDepths[5], 8, 4);
    GdlDeviceContext* dst = make(kDepths[5], 20, 10);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            poke(src, x, y, uint32_t(0x10 * y + x + 1));
    // Source from x = -2: the two missing columns move the destination by four.
    GDL_stretchBlt(dst, src, -2, 0, 6, 2, 0, 0, 16, 4);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(peek(dst, x, 0), 0u);
    for (int32_t x = 4; x < 16; ++x)
        EXPECT_EQ(peek(dst, x, 1), uint32_t((x - 4) / 2 + 1)) << x;
    // A stretched copy from a context onto itself is refused.
    GDL_stretchBlt(dst, dst, 0, 0, 2, 2, 0, 0, 4, 4);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_DEVICE_TYPE);
}

// The 32-bit source is doubled both ways. The 8-bit one is tripled across but keeps its height, at
// row 6. Both must land as their colours packed in 5:6:5, and the 8-bit source goes through its
// palette.
TEST_F(BlitTest, StretchedBlitsConvertEachPixel) {
    GdlDeviceContext* src32 = make(kDepths[5], 6, 3);
    GdlDeviceContext* src8 = make(kDepths[0], 6, 3);
    GdlDeviceContext* dst = make(kDepths[2], 20, 10);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            poke(src32, x, y,
                 GDL_packColor(&GDL_pixelFormatARGB, uint32_t(x * 40), 200, uint32_t(y * 90)));
            poke(src8, x, y, uint32_t(x * 6 + y));
        }
    GDL_stretchBlt(dst, src32, 0, 0, 6, 3, 0, 0, 12, 6);
    GDL_stretchBlt(dst, src8, 0, 0, 6, 3, 0, 6, 18, 9); // 3 x 1
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            uint8_t r, g, b;
            GDL_unpackColor(&GDL_pixelFormatARGB, peek(src32, x, y), &r, &g, &b);
            const uint32_t want = GDL_packColor(&GDL_pixelFormat565, r, g, b);
            // The second copy of each doubled pixel, at the odd column and row, is the one
            // checked.
            EXPECT_EQ(peek(dst, 2 * x + 1, 2 * y + 1), want);
            const GdlPaletteEntry& e = src8->palette[x * 6 + y];
            const uint32_t want8 = GDL_packColor(&GDL_pixelFormat565, e.red, e.green, e.blue);
            for (int32_t k = 0; k < 3; ++k)
                EXPECT_EQ(peek(dst, 3 * x + k, 6 + y), want8) << x << "," << y;
        }
}

// The bitmap is put with the key skipped from the source, so keyed positions keep 0x0101.
TEST_F(BlitTest, TransparentBitmapSkipsTheKey) {
    GdlDeviceContext* dc = make(kDepths[2], 8, 2);
    for (int32_t x = 0; x < 8; ++x)
        poke(dc, x, 0, 0x0101);
    uint16_t pixels[8] = {1, 0xF81F, 3, 0xF81F, 5, 6, 0xF81F, 8};
    GdlBitmap bmp{8,
                  1,
                  16,
                  16,
                  reinterpret_cast<uint8_t*>(pixels),
                  nullptr,
                  const_cast<GdlPixelFormat*>(&GDL_pixelFormat565)};
    GDL_putBitmapTransparent(dc, 0, 0, &bmp, 0xF81F, 1);
    for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(peek(dc, x, 0), pixels[x] == 0xF81F ? 0x0101u : pixels[x]);
    // The section is source columns 2..4 of row 0, put at (4,1) and keyed on the destination's
    // zeros. Row 1 is all zero, so destination columns 4..6 take pixels 2..4. Columns 3 and 7 on
    // either side stay 0.
    GDL_putBitmapTransparentSection(dc, 2, 0, 5, 1, 4, 1, &bmp, 0, 0); // only where 0
    EXPECT_EQ(peek(dc, 3, 1), 0u);
    EXPECT_EQ(peek(dc, 4, 1), 3u);
    EXPECT_EQ(peek(dc, 6, 1), 5u);
    EXPECT_EQ(peek(dc, 7, 1), 0u);
}

// A null bitmap and one whose 4-byte rows cannot hold 100 pixels are refused, and so is a null
// source. Rectangles that clip to nothing, even with huge offsets, must report GDL_OK.
TEST_F(BlitTest, BadInputIsRefusedWithoutDrawing) {
    GdlDeviceContext* dc = make(kDepths[0]);
    GDL_putBitmap(dc, 0, 0, nullptr, 0);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_BITMAP);
    uint8_t px[4] = {1, 2, 3, 4};
    GdlBitmap shortRows{100, 1, 8, 4, px, nullptr, nullptr};
    GDL_putBitmap(dc, 0, 0, &shortRows, 0);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_BITMAP);
    GDL_bitBlt(dc, nullptr, 0, 0, 1, 1, 0, 0, 0);
    EXPECT_EQ(GDL_lastResult(), GDL_INVALID_DC);
    // Rectangles far off either surface draw nothing.
    GdlDeviceContext* other = make(kDepths[0]);
    GDL_bitBlt(dc, other, -100000, -5, 100000, 500, 2000000000, 3, 0);
    EXPECT_EQ(GDL_lastResult(), GDL_OK);
}

int g_activeCalls = 0;

void fakeActive(GdlDeviceContext*, int32_t page) {
    ++g_activeCalls;
    (void)page;
}

GdlDriverState* g_fakeState = nullptr;

// These fake driver hooks write the page into the shared driver state that the page getters read.
// g_fakeState must point at that state before any flip.
void fakeActiveState(GdlDeviceContext* dc, int32_t page) {
    fakeActive(dc, page);
    g_fakeState->activePage = page;
}

void fakeVisualState(GdlDeviceContext*, int32_t page, int32_t) {
    g_fakeState->visualPage = page;
}

// Double buffering needs a maximum page of at least 1. The state starts with active page 0 and
// visual page 1, and swapping makes the driver hooks exchange them. The display state word is read
// back unchanged.
TEST_F(BlitTest, PagesFlipThroughTheDriverState) {
    GdlDriverState state{};
    g_fakeState = &state;
    state.setActivePage = fakeActiveState;
    state.setVisualPage = fakeVisualState;
    state.visualPage = 1;
    state.displayStateWord = 77;
    // The context is built by hand as a full-screen one, so the page calls go through its
    // driverState hooks.
    GdlDeviceContext dc{};
    dc.type = GDL_DC_FULLSCREEN;
    dc.driverState = &state;
    dc.mode.maxPage = 0;
    EXPECT_FALSE(GDL_doubleBuffer(&dc));
    dc.mode.maxPage = 1;
    EXPECT_TRUE(GDL_doubleBuffer(&dc));
    EXPECT_EQ(GDL_getActivePage(&dc), 0);
    GDL_swapBuffers(&dc, 0);
    EXPECT_EQ(GDL_getActivePage(&dc), 1);
    EXPECT_EQ(GDL_getVisualPage(&dc), 0);
    EXPECT_EQ(GDL_getDisplayStateWord(&dc), 77);
    // A memory context reports page 0 and cannot double-buffer.
    GdlDeviceContext* mem = make(kDepths[0]);
    EXPECT_EQ(GDL_getActivePage(mem), 0);
    EXPECT_FALSE(GDL_doubleBuffer(mem));
}

// A 4-bit context has 16 palette entries, and 8- and 16-bit contexts have 256. On a 16-bit context
// an entry holds the colour packed 5:6:5 in its four bytes, so reading it back keeps only the top
// 5, 6 and 5 bits of each channel.
TEST_F(BlitTest, PaletteTablesByDepth) {
    GdlDeviceContext* four = make({4, nullptr, "4"});
    GdlDeviceContext* eight = make(kDepths[0]);
    GdlDeviceContext* sixteen = make(kDepths[2]);
    EXPECT_EQ(GDL_getPaletteSize(four), 16);
    EXPECT_EQ(GDL_getPaletteSize(eight), 256);
    EXPECT_EQ(GDL_getPaletteSize(sixteen), 256);
    GDL_setPaletteEntry(eight, 3, 10, 20, 30);
    EXPECT_EQ(eight->palette[3].red, 10);
    EXPECT_EQ(eight->palette[3].blue, 30);
    GDL_setPaletteEntry(sixteen, 3, 0xFF, 0x80, 0x08);
    uint32_t word;
    std::memcpy(&word, &sixteen->palette[3], 4);
    EXPECT_EQ(word, GDL_packColor(&GDL_pixelFormat565, 0xFF, 0x80, 0x08));
    GdlPaletteEntry in[256], out[256];
    makePalette(in, 1);
    // Four entries, 10..13, are written and then read back starting at index 10.
    GDL_setPalette(sixteen, in, 4, 10);
    GDL_getPalette(sixteen, out, 4, 10);
    for (int32_t i = 10; i < 14; ++i) {
        EXPECT_EQ(out[i].red, in[i].red & 0xF8);
        EXPECT_EQ(out[i].green, in[i].green & 0xFC);
        EXPECT_EQ(out[i].blue, in[i].blue & 0xF8);
    }
    // Remapping an 8-bit surface keeps each pixel's colour where the new
    // palette has it.
    GdlPaletteEntry reversed[256];
    // Index i of the reversed palette holds colour 255-i of the old one. Every old entry differs
    // in green, so remapping must move 17 to exactly 238.
    for (int32_t i = 0; i < 256; ++i)
        reversed[i] = eight->palette[255 - i];
    poke(eight, 0, 0, 17);
    GDL_mapToPalette(eight, reversed);
    EXPECT_EQ(peek(eight, 0, 0), 255u - 17u);
}

TEST_F(BlitTest, BytesPerSpanByDepth) {
    struct Row {
        int32_t bits, x1, x2, bytes;
    };
    // x2 is exclusive: 3..8 is 5 pixels, or 5, 10, 15 and 20 bytes at 8, 15, 24 and 32 bits. At 4
    // bits, pixels 3..7 touch bytes 1..3, which is 3 bytes. At 1 bit, pixels 3..16 touch bytes
    // 0..2, also 3.
    const Row rows[] = {{1, 3, 17, 3},  {4, 3, 8, 3},   {8, 3, 8, 5},
                        {15, 3, 8, 10}, {24, 3, 8, 15}, {32, 3, 8, 20}};
    for (const Row& r : rows) {
        GdlDeviceContext* dc = GDL_createMemoryDC(20, 2, r.bits, nullptr);
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(GDL_bytesPerSpan(dc, r.x1, r.x2), r.bytes) << r.bits;
    }
}

} // namespace
