// Depth conversion: the nearest-colour cache, error diffusion against a
// model kept in whole-image error planes, the widening conversions, and what
// each refuses.
#include "ErrorProbe.h"
#include "drawing/TConvBmp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Installs a static nearest-colour cache for TConvBmp through SetCacheSource in each ConvTest and
// checks the conversions against it: MapTable's cell rules, error diffusion to 8 bits against
// ModelDiffuse's whole-image error planes, nibble order, the nearest and widening conversions, and
// the inputs on which a conversion writes nothing. SetPalette resets the cache before each use.
// ModelDiffuse searches a copy, so the conversion under test starts from the same cache state the
// model did.
TPalCache& Cache() {
    static TPalCache cache;
    return cache;
}

// Zeroes the whole cache, which also empties every cell, before setting the count and entries; an
// empty list leaves count 0.
void SetPalette(const std::vector<GdlPaletteEntry>& entries) {
    TPalCache& c = Cache();
    std::memset(&c, 0, sizeof(c));
    c.count = int32_t(entries.size());
    std::copy(entries.begin(), entries.end(), c.entries);
}

// A bitmap record over its own pixels.
struct Bitmap {
    Bitmap(int w, int h, int bits) {
        // 15 bits is stored as 16; 4-bit rows hold two pixels per byte, rounded up, so a width of
        // 5 takes 3 bytes.
        const int bytes = bits == 4 ? (w + 1) / 2 : w * (bits == 15 ? 16 : bits) / 8;
        pixels.assign(size_t(bytes) * h, 0);
        record = {w, h, bits, bytes, pixels.data(), nullptr, nullptr};
        // Paletted depths get a black palette of 2^bits entries, and 15 and 16 bits get their 555
        // or 565 format. The record points into this object's members.
        if (bits <= 8) {
            palette.assign(size_t(1) << bits, GdlPaletteEntry{0, 0, 0, 0});
            record.palette = palette.data();
        } else if (bits <= 16) {
            format = bits == 15 ? GDL_pixelFormat555 : GDL_pixelFormat565;
            record.pixelFormat = &format;
        }
    }
    uint8_t* Row(int y) { return pixels.data() + size_t(y) * record.bytesPerLine; }
    std::vector<uint8_t> pixels;
    std::vector<GdlPaletteEntry> palette;
    GdlPixelFormat format{};
    GdlBitmap record;
};

class ConvTest : public ::testing::Test {
protected:
    void SetUp() override {
        TConvBmp::SetCacheSource([] { return &Cache(); });
    }
    // A fixed seed makes every round repeat exactly.
    std::mt19937 rng{777};
    uint8_t Byte() { return uint8_t(rng()); }
    std::vector<GdlPaletteEntry> RandomPalette(int n) {
        std::vector<GdlPaletteEntry> p(n);
        for (auto& e : p)
            e = {Byte(), Byte(), Byte(), 0};
        return p;
    }
};

TEST_F(ConvTest, MapTableFirstOfEqualsAndNeverCachesIndexZero) {
    SetPalette({{0, 0, 0, 0}, {10, 0, 0, 0}, {0, 0, 10, 0}, {0, 10, 0, 0}});
    // (r 5, g 0, b 5) is 10 away from entries 0, 1 and 2: the first wins.
    EXPECT_EQ(TConvBmp::MapTable(&Cache(), 5, 0, 5), 0);
    EXPECT_EQ(Cache().cells[(0 * 32 + 0) * 32 + 0], 0);   // searched again next time
    EXPECT_EQ(TConvBmp::MapTable(&Cache(), 0, 0, 12), 1); // blue 10 is entry 1
    EXPECT_EQ(Cache().cells[1], 1);
    // Entry 1 now lies far from (0, 0, 12), so a result of 1 can only come from the cell.
    Cache().entries[1] = {200, 200, 200, 0}; // the cell answers without a search
    EXPECT_EQ(TConvBmp::MapTable(&Cache(), 0, 0, 12), 1);
    SetPalette({});
    // An empty palette maps everything to 0.
    EXPECT_EQ(TConvBmp::MapTable(&Cache(), 100, 100, 100), 0);
}

// Floyd-Steinberg as the rules say, with a full error plane per channel.
void ModelDiffuse(const std::vector<int>& r, const std::vector<int>& g, const std::vector<int>& b,
                  int w, int h, bool serpentine, std::vector<uint8_t>& out) {
    // Searching a copy keeps the model's cell fills out of the cache the conversion starts from.
    TPalCache copy = Cache();
    std::vector<int> below[3];
    // A (w + 2) x (h + 1) plane per channel: row y + 1 receives row y's spill, and the extra
    // columns take spill past each edge.
    for (auto& v : below)
        v.assign(size_t(w + 2) * (h + 1), 0);
    const std::vector<int>* src[3] = {&r, &g, &b};
    out.assign(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const bool back = serpentine && y % 2 == 1;
        int prev[3] = {0, 0, 0};
        for (int n = 0; n < w; ++n) {
            const int x = back ? w - 1 - n : n;
            int want[3];
            for (int c = 0; c < 3; ++c)
                want[c] =
                    (*src[c])[y * w + x] + ((below[c][y * (w + 2) + x + 1] + 7 * prev[c] + 8) >> 4);
            auto clamp = [](int v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            const uint8_t i =
                TConvBmp::MapTable(&copy, clamp(want[0]), clamp(want[1]), clamp(want[2]));
            out[y * w + x] = i;
            const int got[3] = {copy.entries[i].red, copy.entries[i].green, copy.entries[i].blue};
            for (int c = 0; c < 3; ++c) {
                const int e = want[c] - got[c];
                prev[c] = e;
                const int ahead = back ? -1 : 1;
                below[c][(y + 1) * (w + 2) + x + 1 - ahead] += 3 * e;
                below[c][(y + 1) * (w + 2) + x + 1] += 5 * e;
                below[c][(y + 1) * (w + 2) + x + 1 + ahead] += e;
            }
        }
    }
}

TEST_F(ConvTest, DiffusionMatchesTheModelForEverySource) {
    using Fn = void (*)(GdlBitmap*, const GdlBitmap*);
    struct Member {
        Fn fn;
        int bits;
        bool serpentine;
    };
    // Both 15 and 16-bit sources go through TConvBmp_16to8, which must tell them apart by the
    // bitmap's pixel format. Only the 4-bit member scans every row left to right.
    const Member members[] = {{&TConvBmp_4to8, 4, false},  {&TConvBmp_8to8, 8, true},
                              {&TConvBmp_16to8, 16, true}, {&TConvBmp_16to8, 15, true},
                              {&TConvBmp_24to8, 24, true}, {&TConvBmp_32to8, 32, true}};
    for (const Member& m : members)
        for (int round = 0; round < 6; ++round) {
            SetPalette(RandomPalette(int(rng() % 40) + 1));
            const int w = int(rng() % 17) + 1, h = int(rng() % 9) + 1;
            Bitmap src(w, h, m.bits), dst(w, h, 8);
            for (auto& e : src.palette)
                e = {Byte(), Byte(), Byte(), 0};
            for (auto& p : src.pixels)
                p = Byte();
            std::vector<int> r(w * h), g(w * h), b(w * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* row = src.Row(y);
                    int i = y * w + x;
                    if (m.bits <= 8) {
                        const int index =
                            m.bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
                        r[i] = src.palette[index].red, g[i] = src.palette[index].green,
                        b[i] = src.palette[index].blue;
                    } else if (m.bits <= 16) {
                        const int v = row[2 * x] | row[2 * x + 1] << 8;
                        const bool five = m.bits == 15;
                        // 555 takes red from bits 10 to 14 and green as 5 bits shifted by 3; 565
                        // takes red from bits 11 to 15 and green as 6 bits shifted by 2.
                        r[i] = (v >> (five ? 10 : 11) & 31) << 3;
                        g[i] = five ? (v >> 5 & 31) << 3 : (v >> 5 & 63) << 2;
                        b[i] = (v & 31) << 3;
                    } else {
                        const uint8_t* p = row + x * m.bits / 8;
                        r[i] = p[2], g[i] = p[1], b[i] = p[0];
                    }
                }
            std::vector<uint8_t> expect;
            // The model runs first but works on a copy, so the conversion still begins with the
            // cache SetPalette left.
            ModelDiffuse(r, g, b, w, h, m.serpentine, expect);
            m.fn(&dst.record, &src.record);
            ASSERT_EQ(dst.pixels, expect) << m.bits << " bits, " << w << "x" << h;
        }
}

TEST_F(ConvTest, SerpentineRowsSpreadBackwards) {
    SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    Bitmap src(5, 2, 24), dst(5, 2, 8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            std::memset(src.Row(y) + 3 * x, 100, 3);
    TConvBmp_24to8(&dst.record, &src.record);
    // Row 0 left to right: wanted 100, 144, 51, 122, 153.
    const std::vector<uint8_t> first(dst.pixels.begin(), dst.pixels.begin() + 5);
    // Against black and white, grey 100 maps to black with error 100. Then 100 + (708 >> 4) = 144
    // gives white with error -111, 100 + (-769 >> 4) = 51 gives black, 100 + (365 >> 4) = 122
    // gives black, and 100 + (862 >> 4) = 153 gives white.
    EXPECT_EQ(first, (std::vector<uint8_t>{0, 1, 0, 0, 1}));
    std::vector<uint8_t> expect;
    std::vector<int> grey(10, 100);
    ModelDiffuse(grey, grey, grey, 5, 2, true, expect);
    EXPECT_EQ(dst.pixels, expect);
    std::vector<uint8_t> forward;
    ModelDiffuse(grey, grey, grey, 5, 2, false, forward);
    EXPECT_NE(forward, expect); // the direction shows
}

TEST_F(ConvTest, FourBitSourcesReadTheHighNibbleFirst) {
    SetPalette({{0, 0, 0, 0}, {0, 0, 10, 0}, {0, 0, 200, 0}});
    Bitmap src(2, 1, 4), dst(2, 1, 8);
    src.palette[1] = {0, 0, 10, 0};
    src.palette[2] = {0, 0, 200, 0};
    // 0x21 holds pixel 0 in its high nibble, index 2, whose channels equal cache entry 2; reading
    // the low nibble first would give index 1.
    src.pixels[0] = 0x21;
    TConvBmp_4to8(&dst.record, &src.record);
    EXPECT_EQ(dst.pixels[0], 2);
}

TEST_F(ConvTest, CommonAreaAndRefusals) {
    SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    Bitmap wide(6, 2, 24), narrow(3, 2, 8);
    std::memset(wide.pixels.data(), 255, wide.pixels.size());
    // A 6-wide source into a 3-wide destination converts only the three columns both share, and
    // white maps to entry 1.
    TConvBmp_24to8Nearest(&narrow.record, &wide.record); // only three columns
    EXPECT_EQ(narrow.pixels, std::vector<uint8_t>(6, 1));

    Bitmap eight(3, 2, 8), out(3, 2, 8);
    eight.pixels.assign(eight.pixels.size(), 1);
    out.pixels.assign(out.pixels.size(), 7);
    // Each of these must write nothing: an 8-bit source given to the 16-bit conversions, a null
    // source, and, once the cache source is removed, no cache at all. The 7s stay, and the next
    // SetUp installs the cache again.
    TConvBmp_16to8(&out.record, &eight.record); // wrong source depth
    TConvBmp_16to8Nearest(&out.record, &eight.record);
    TConvBmp_8to8(&out.record, nullptr);
    TConvBmp::SetCacheSource(nullptr);
    TConvBmp_8to8(&out.record, &eight.record); // no colour cache
    EXPECT_EQ(out.pixels, std::vector<uint8_t>(6, 7));
}

TEST_F(ConvTest, WideningToTwentyFourBits) {
    Bitmap s16(2, 1, 16), s32(2, 1, 32), d(2, 1, 24);
    const uint16_t px[2] = {0xF800, 0x07FF};
    std::memcpy(s16.pixels.data(), px, 4);
    // 0xF800 gives blue 0, green 0, red 248, and 0x07FF gives blue 248, green 252, red 0, stored
    // blue first.
    TConvBmp_16to24(&d.record, &s16.record);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{0, 0, 248, 248, 252, 0}));
    const uint32_t wide[2] = {0xAA123456, 0x00FF00};
    std::memcpy(s32.pixels.data(), wide, 8);
    // The words are stored low byte first on the test host and the fourth byte of each is dropped,
    // so 0xAA123456 becomes 56 34 12.
    TConvBmp_32to24(&d.record, &s32.record);
    EXPECT_EQ(d.pixels, (std::vector<uint8_t>{0x56, 0x34, 0x12, 0, 0xFF, 0}));
}

TEST_F(ConvTest, ErrorBufferFailureReportsTheMembersLine) {
    SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    struct Case {
        void (*fn)(GdlBitmap*, const GdlBitmap*);
        int bits, line;
    };
    const Case cases[] = {{&TConvBmp_4to8, 4, 468},
                          {&TConvBmp_8to8, 8, 619},
                          {&TConvBmp_16to8, 16, 780},
                          {&TConvBmp_24to8, 24, 932},
                          {&TConvBmp_32to8, 32, 1086}};
    for (const Case& c : cases) {
        // Clear the lists so that NewestError is this case's report.
        TError::ClearLists();
        Bitmap src(37, 2, c.bits), dst(37, 2, 8);
        dst.pixels.assign(dst.pixels.size(), 9);
        // The refused size is six rows of 37 + 2 four-byte sums, 936 bytes; the test heap is
        // removed right after the call.
        RefuseNextBlocks(6 * (37 + 2) * sizeof(int32_t), 2);
        c.fn(&dst.record, &src.record);
        EngineSetHeapForTests(nullptr);
        // A conversion that cannot get its buffer leaves every 9 in place, and each member reports
        // error 9 from its own position.
        EXPECT_EQ(dst.pixels, std::vector<uint8_t>(dst.pixels.size(), 9));
        ASSERT_NE(NewestError(), nullptr);
        EXPECT_EQ(NewestError()->code, 9);
        EXPECT_STREQ(NewestError()->source.c_str(), "Source\\TConvBmp");
        EXPECT_EQ(NewestError()->line, c.line);
    }
    TError::ClearLists();
}

} // namespace
