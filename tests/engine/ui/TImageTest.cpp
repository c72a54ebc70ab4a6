// Image graphics on the memory host: the way of drawing chosen from the fit
// flags and the transparency (library put, keyed, alpha, keyed and
// translucent), seen on a picture with a key-coloured corner over a blue
// background; no source makes the image hollow; a refused lock draws nothing
// and is released once; a small picture is centred on the fill colour; a
// picture that takes in the screen behind it is drawn again with it.
#include "FakePicture.h"
#include "UiFixture.h"
#include "ui/TImage.h"

namespace {

using uitest::FakePicture;

class Images : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        back.SetRect(0, 0, kWidth, kHeight);
        back.Show(&root);
    }
    void TearDown() override {
        back.Hide();
        UiTest::TearDown();
    }
    uitest::Box back{TColor(0, 0, 255)};
};

TEST_F(Images, TheWayOfDrawingFollowsFitFlagsAndTransparency) {
    // Red, with a green (key) top-left corner of 4 x 4.
    FakePicture picture(20, 20, uitest::k565Red);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            picture.Set(x, y, uitest::k565Green);
    enum Seen { kAsIs, kBlended };
    const struct {
        int32_t fit;
        int32_t transparent;
        Seen red;
        bool keyShown; // the key colour reaches the screen
    } cases[] = {
        {8 | 2 | 16 | 32, 1, kBlended, false}, // A: keyed, then translucent
        {32 | 2, 1, kBlended, false},          // B: alpha
        {8 | 2 | 16, 1, kAsIs, false},         // C: keyed
        {8 | 2 | 16, 0, kAsIs, true},          // D: an opaque image puts
        {4, 0, kAsIs, true},                   // D
        {4, 1, kAsIs, false},                  // D, copied keyed by its colour
    };
    const uint16_t red = PixelOf(TColor(255, 0, 0)), blue = PixelOf(TColor(0, 0, 255)),
                   green = PixelOf(TColor(0, 255, 0));
    ASSERT_EQ(blue, 31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit * 10 + c.transparent);
        TImage image;
        image.SetSource(&picture);
        image.SetPos(100, 100);
        image.SetFitFlags(c.fit);
        image.SetTransparent(c.transparent);
        image.SetAlpha(128);
        image.Attach(&back);
        Frame();
        EXPECT_EQ(image.GetWidth(), 20);
        const uint16_t at = At(110, 110);
        if (c.red == kAsIs)
            EXPECT_EQ(at, red);
        else
            EXPECT_TRUE(at != red && at != blue) << at;
        // The key shows, or the blue behind it (mixed with itself when
        // translucent, which may round the last bit).
        const uint16_t key = At(101, 101);
        if (c.keyShown)
            EXPECT_EQ(key, green);
        else
            EXPECT_TRUE(key >> 5 == 0 && (key & 0x1F) >= 30) << key;
        image.Detach();
        Frame();
    }
    EXPECT_EQ(picture.locks, picture.unlocks);
}

TEST_F(Images, NoSourceIsHollowAndARefusedLockIsReleasedOnce) {
    TImage image;
    image.SetPos(50, 50);
    image.Attach(&back);
    Frame();
    EXPECT_EQ(image.IsHollow(), 1);
    EXPECT_EQ(image.GetWidth(), 0);
    FakePicture picture(10, 10, uitest::k565Red);
    picture.refuse = true;
    image.SetSource(&picture);
    Frame();
    EXPECT_EQ(image.IsHollow(), 0);
    EXPECT_EQ(picture.locks, 1);
    EXPECT_EQ(picture.unlocks, 1);
    EXPECT_NE(At(55, 55), PixelOf(TColor(255, 0, 0)));
    image.SetSource(nullptr);
    Frame();
    EXPECT_EQ(image.IsHollow(), 1);
    image.Detach();
}

TEST_F(Images, ASmallPictureIsCentredOnTheFillColour) {
    FakePicture picture(10, 6, uitest::k565Red);
    TImage image;
    image.SetSource(&picture);
    image.SetRect(200, 200, 30, 20); // no longer sized to the picture
    image.Attach(&back);
    Frame();
    // (30 - 10) / 2 = 10 and (20 - 6) / 2 = 7.
    const uint16_t fill = PixelOf(image.GetFillColor()), red = PixelOf(TColor(255, 0, 0));
    EXPECT_EQ(At(209, 210), fill);
    EXPECT_EQ(At(210, 207), red);
    EXPECT_EQ(At(219, 212), red);
    EXPECT_EQ(At(220, 212), fill);
    EXPECT_EQ(At(215, 206), fill);
    EXPECT_EQ(At(215, 213), fill);
    image.Detach();
}

// Every way but the library's takes in the screen behind the picture: when
// that is repainted, the picture is drawn again in the same frame, and the
// frame equals one that draws everything again.
TEST_F(Images, APictureThatTakesInTheScreenBehindIsDrawnAgainWithIt) {
    FakePicture picture(20, 20, uitest::k565Red);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            picture.Set(x, y, uitest::k565Green);
    const struct {
        int32_t fit;
        bool blends;
    } cases[] = {{8 | 2 | 16 | 32, true}, {32 | 2, true}, {8 | 2 | 16, true}, {4, false}};
    uint8_t blue = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fit);
        TImage image;
        image.SetSource(&picture);
        image.SetPos(100, 100);
        image.SetFitFlags(c.fit);
        image.SetTransparent(1);
        image.Attach(&back);
        Frame();
        EXPECT_EQ(image.BlendsBehind(), c.blends);
        back.SetColor(TColor(0, 0, blue += 40));
        Frame();
        std::vector<int64_t> shown, whole;
        RecordPixels(shown);
        for (TGraphic* g : std::initializer_list<TGraphic*>{&root, &back, &image})
            g->Invalidate(true);
        Frame();
        RecordPixels(whole);
        EXPECT_TRUE(shown == whole);
        image.Detach();
        Frame();
    }
}

// Keyed, smoothed and translucent, a picture draws again in every paint that
// repaints part of it, but its smoothing reads the screen next to that part
// too, where its own pixels of the last frame still show: a change behind a
// corner of it draws it again whole, over what lies behind it now.
TEST_F(Images, ATranslucentSmoothedPictureOverAChangeBehindACornerIsDrawnAgainWhole) {
    FakePicture picture(20, 20, uitest::k565Red);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if ((x + y) % 3 == 0) picture.Set(x, y, uitest::k565Green);
    uitest::Box patch{TColor(0, 200, 0)};
    patch.SetRect(90, 90, 18, 18);
    patch.Show(&back);
    TImage image;
    image.SetSource(&picture);
    image.SetPos(100, 100);
    image.SetFitFlags(TImage::fitKeyed | TGraphic::fitAspect | TImage::fitSmooth |
                      TImage::fitAlpha);
    image.SetTransparent(1);
    image.SetAlpha(160);
    image.Attach(&back);
    Frame();
    patch.SetColor(TColor(200, 0, 200));
    Frame();
    std::vector<int64_t> shown, whole;
    RecordPixels(shown);
    for (TGraphic* g : std::initializer_list<TGraphic*>{&root, &back, &patch, &image})
        g->Invalidate(true);
    Frame();
    RecordPixels(whole);
    EXPECT_TRUE(shown == whole);
    image.Detach();
    patch.Hide();
}

} // namespace
