// The keyed blitter against the per-pixel model on every pair and path, the
// filter's worked values, the resampling of a doubled picture, and its
// refusals.
#include "BlitFixture.h"
#include "ErrorProbe.h"

#include "drawing/KeyedSmoother.h"

namespace {

using namespace blittest;

class KeyedBlitTest : public BlitTestBase {
protected:
    void RunCase(int sd, int dd, Shape shape, int bgW, int bgH, int& drawn) {
        const Sizes z = MakeSizes(shape, [&](int lo, int hi) { return Rand(lo, hi); });
        model::Image src(z.sw, z.sh, sd), dst(Rand(1, 60), Rand(1, 50), dd);
        Fill(src);
        Fill(dst);
        Background bg(bgW, bgH, dd);
        Fill(bg.image);
        const int x = Rand(-z.width, bgW), y = Rand(-z.height, bgH);
        const int dstX = Rand(-z.width / 2, dst.w), dstY = Rand(-z.height / 2, dst.h);
        model::Image expect = dst;
        model::KeyedBlit(expect, src, bg.image, z.width, z.height, x, y, dstX, dstY);
        drawn += expect.store != dst.store;
        TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, src.w, src.h, sd, dst.pitch, dst.w, dst.h,
                               z.width, z.height, dd, x, y, dstX, dstY);
        ASSERT_EQ(dst.store, expect.store)
            << sd << " to " << dd << " shape " << int(shape) << " picture " << z.sw << "x" << z.sh
            << " drawn " << z.width << "x" << z.height << " at " << x << "," << y << " dst " << dstX
            << "," << dstY << " background " << bgW << "x" << bgH;
    }

    // A picture of one colour drawn at its size over black.
    uint32_t Uniform(int depth, uint32_t pixel) {
        model::Image src(5, 5, depth), dst(5, 5, depth);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                src.Put(x, y, pixel);
        Background bg(5, 5, depth);
        TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 5, 5, depth, dst.pitch, 5, 5, 5, 5, depth,
                               0, 0, 0, 0);
        return dst.Get(2, 2);
    }
};

// Buffers of exactly their size: the sanitizer build proves that nothing
// outside picture, destination and background is touched.
// Both builds of the smoother, where the processor has the wide one.
TEST_F(KeyedBlitTest, EveryPairAndPathMatchesTheModel) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide build" : "baseline build");
        keyed::SetWideCode(wide);
        int drawn = 0, cases = 0;
        for (int sd : kDepths)
            for (int dd : kDepths)
                for (Shape shape : kShapes)
                    for (int n = 0; n < 12; ++n, ++cases) {
                        RunCase(sd, dd, shape, Rand(1, 70), Rand(1, 60), drawn);
                        if (HasFatalFailure()) break;
                    }
        if (HasFatalFailure()) return;
        EXPECT_GT(drawn, cases / 3);
    }
}

TEST_F(KeyedBlitTest, LoneRedPixelAmongKeys) {
    model::Image src(3, 3, 16), dst(3, 3, 16);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            src.Put(x, y, 0x07E0);
    src.Put(1, 1, 0xF800);
    Background bg(3, 3, 16); // black
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 3, 3, 16, dst.pitch, 3, 3, 3, 3, 16, 0, 0, 0,
                           0);
    EXPECT_EQ(dst.Get(1, 1), 7u << 11);
    EXPECT_EQ(dst.Get(0, 0), 0u);
}

TEST_F(KeyedBlitTest, UniformAreasMoveByLevel) {
    struct Case {
        int depth;
        int shift; // of the channel tested (blue, or green of 5:6:5)
        uint32_t in, out;
    };
    const Case cases[] = {
        {16, 0, 0, 0},     {16, 0, 1, 3},     {16, 0, 2, 3},     {16, 0, 4, 5},   {16, 0, 8, 9},
        {16, 0, 16, 17},   {16, 0, 24, 24},   {16, 0, 30, 30},   {16, 0, 31, 31}, {16, 5, 1, 5},
        {16, 5, 16, 19},   {16, 5, 32, 34},   {16, 5, 62, 62},   {16, 5, 63, 63}, {32, 0, 1, 17},
        {32, 0, 128, 136}, {32, 0, 254, 254}, {32, 0, 255, 255}, {15, 10, 2, 3},
    };
    for (const Case& c : cases) {
        // Green 63 alone would be the key: give green tests some red.
        const uint32_t other = c.shift == 5 ? 0x0800 : 0;
        const uint32_t mask = c.depth == 32 ? 255 : (c.shift == 5 ? 63 : 31);
        EXPECT_EQ((Uniform(c.depth, c.in << c.shift | other) >> c.shift) & mask, c.out)
            << c.depth << " bits, value " << c.in;
    }
}

TEST_F(KeyedBlitTest, KeyedPictureShowsTheBackground) {
    for (int w : {6, 13, 3}) { // same size, enlarged, reduced
        model::Image src(w, 6, 24), dst(10, 10, 24);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x)
                src.Put(x, y, 0x00FF00);
        Background bg(10, 10, 24);
        Fill(bg.image);
        TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, w, 6, 24, dst.pitch, 10, 10, 6, 6, 24, 2,
                               3, 2, 3);
        for (int y = 3; y < 9; ++y)
            for (int x = 2; x < 8; ++x)
                ASSERT_EQ(dst.Get(x, y), bg.image.Get(x, y));
    }
}

TEST_F(KeyedBlitTest, DoubledPictureRepeatsPixelsAndRows) {
    // Pixel (c, r) of the picture is c + 4 r (blue in 5:6:5); drawn twice
    // the size the smoothing is seen through a uniform neighbourhood only, so
    // check the sampling through the model-free rule on the buffer instead:
    // every picture pixel twice along its row, rows twice, the last two rows
    // repeating the next-to-last picture row.
    model::Image src(4, 3, 32), dst(8, 6, 32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src.Put(x, y, uint32_t(0x40 * (x + 1)) << 16 | uint32_t(y) << 2);
    Background bg(8, 6, 32);
    model::Image expect = dst;
    model::KeyedBlit(expect, src, bg.image, 8, 6, 0, 0, 0, 0);
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 4, 3, 32, dst.pitch, 8, 6, 8, 6, 32, 0, 0, 0,
                           0);
    EXPECT_EQ(dst.store, expect.store);
    model::Image scaled = model::Scaled(src, 8, 6, 32, true);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(scaled.Get(x, 0), src.Get(x / 2, 0));
        EXPECT_EQ(scaled.Get(x, 3), src.Get(x / 2, 1));
        EXPECT_EQ(scaled.Get(x, 4), src.Get(x / 2, 1));
        EXPECT_EQ(scaled.Get(x, 5), src.Get(x / 2, 1));
    }
}

TEST_F(KeyedBlitTest, OnePixelDrawn25WideStaysInsideTheBuffer) {
    // 25 x 0.04f rounds up to a 26th pixel and a 26th row if not stopped.
    model::Image src(1, 1, 16), dst(25, 25, 16);
    src.Put(0, 0, 0x001F);
    Background bg(25, 25, 16);
    model::Image expect = dst;
    model::KeyedBlit(expect, src, bg.image, 25, 25, 0, 0, 0, 0);
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 1, 1, 16, dst.pitch, 25, 25, 25, 25, 16, 0, 0,
                           0, 0);
    EXPECT_EQ(dst.store, expect.store);
    EXPECT_EQ(dst.Get(12, 12), 31u); // uniform blue 31 stays 31
}

TEST_F(KeyedBlitTest, RefusalsAndBufferFailure) {
    model::Image src(4, 4, 16), dst(8, 8, 16);
    Fill(src);
    Fill(dst);
    const model::Image before = dst;
    Background bg(8, 8, 16);
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 4, 4, 12, dst.pitch, 8, 8, 8, 8, 16, 0, 0, 0,
                           0);
    TCanvasBlit::BlitKeyed(dst.px, nullptr, src.pitch, 4, 4, 16, dst.pitch, 8, 8, 8, 8, 16, 0, 0, 0,
                           0);
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 4, 4, 16, dst.pitch, 8, 8, 8, 8, 32, 0, 0, 0,
                           0); // the background has another depth
    EXPECT_EQ(dst.store, before.store);

    TError::ClearLists();
    TCanvasBlit::SetBufferHeap([](size_t) -> void* { return nullptr; }, [](void*) {});
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 4, 4, 16, dst.pitch, 8, 8, 8, 8, 16, 0, 0, 0,
                           0);
    TCanvasBlit::SetBufferHeap(nullptr, nullptr);
    EXPECT_EQ(dst.store, before.store);
    ASSERT_NE(NewestError(), nullptr);
    EXPECT_EQ(NewestError()->code, 9);
    EXPECT_STREQ(NewestError()->source.c_str(), "Source\\TCanvas");
    EXPECT_EQ(NewestError()->line, 9315);
    EXPECT_TRUE(GDL_isCurrentDC(bg.dc));

    // A hostile target size: the buffer cannot be had, nothing is drawn.
    TError::ClearLists();
    TCanvasBlit::BlitKeyed(dst.px, src.px, src.pitch, 4, 4, 16, dst.pitch, 8, 8, 1 << 30, 1 << 30,
                           16, 0, 0, 0, 0);
    TCanvasBlit::Blit(dst.px, src.px, src.pitch, 4, 4, 16, dst.pitch, 8, 8, 0x7FFFFFFF, 1 << 20, 16,
                      0, 0, 0, 0, 128);
    EXPECT_EQ(dst.store, before.store);
    ASSERT_NE(NewestError(), nullptr);
    EXPECT_EQ(NewestError()->code, 9);
    TError::ClearLists();
}

} // namespace
