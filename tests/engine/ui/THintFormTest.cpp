// The hint window under scripted pointer moves, its 250 ms delay timer fed
// with ticks: shown after five firings, at once within the grace period,
// cancelled when the pointer leaves early, placed above and left of the
// pointer near the bottom-right corner, 6 x 6 for an empty text.

#include "BmpWriter.h"
#include "IconWriter.h"
#include "InputUi.h"
#include "TempDir.h"
#include "TextFonts.h"
#include "foundation/TCache.h"
#include "media/resources/TCursorRes.h"
#include "media/resources/TMetaFnt.h"
#include "ui/THintForm.h"
#include "ui/TWinApp.h"

#include <algorithm>
#include <memory>

namespace {

struct HintedBox : uitest::Box {
    HintedBox(int32_t x, int32_t y, const char* hint) {
        TControl::SetStyle(stTrackHover);
        SetRect(x, y, 40, 40);
        SetHint(hint);
    }
};

// The hint window open under the root and installed as the application's.
class HintWindowTest : public uitest::InputUiTest {
protected:
    void SetUp() override {
        uitest::InputUiTest::SetUp();
        hint.SetFont(fonts.pixel.get());
        hint.Open(&root);
        TWinApp::SetHintWindow(&hint);
    }
    void TearDown() override {
        hint.Close();
        uitest::InputUiTest::TearDown();
    }
    // Timer firings: ticks routed from the root, each a little longer than
    // the interval (the timer fires only once it is passed).
    void Fire(int n) {
        for (int i = 0; i < n; ++i) {
            TEvent tick;
            tick.SetType(evTick);
            tick.data[0] = 251;
            root.HandleEvent(nullptr, &tick);
            Route();
        }
        Frame();
    }
    uitest::TextFonts fonts;
    THintForm hint;
};

class Hints : public HintWindowTest {
protected:
    void SetUp() override {
        HintWindowTest::SetUp();
        first.Show(&root);
        second.Show(&root);
        corner.Show(&root);
        Frame();
    }
    void TearDown() override {
        first.Hide();
        second.Hide();
        corner.Hide();
        HintWindowTest::TearDown();
    }
    HintedBox first{100, 100, "ab"}, second{150, 100, "abc"}, corner{600, 440, "ab"};
};

TEST_F(Hints, ShownAfterFiveFiringsThenAtOnceWithinTheGracePeriod) {
    MoveTo(120, 120);
    EXPECT_EQ(hint.GetOwner(), &first);
    Fire(4);
    EXPECT_FALSE(hint.IsVisible());
    Fire(1);
    EXPECT_TRUE(hint.IsVisible());
    EXPECT_STREQ(hint.GetLabel().GetText(), "ab");
    MoveTo(170, 120); // the next control: the first hint goes, the second comes
    EXPECT_TRUE(hint.IsVisible());
    EXPECT_EQ(hint.GetOwner(), &second);
    EXPECT_STREQ(hint.GetLabel().GetText(), "abc");
    Frame();
    EXPECT_EQ(hint.GetWidth(), 12 + 6);
    EXPECT_EQ(hint.GetHeight(), 8 + 6);
    MoveTo(300, 300);
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_EQ(hint.GetOwner(), nullptr);
    Fire(5); // the grace period runs out
    EXPECT_FALSE(hint.IsRecent());
    EXPECT_EQ(hint.GetTimer().Flags() & TComp::kEnabled, 0u);
    MoveTo(120, 120);
    Fire(4);
    EXPECT_FALSE(hint.IsVisible());
}

// A hint that waits follows the pointer only inside its own control: moved
// on into the next control before it came up, the pointer takes the next
// control's hint, which waits its own delay and comes up where the pointer
// rests there; once up it stays put while the pointer moves on inside.
TEST_F(Hints, AWaitingHintDoesNotFollowIntoTheNextControl) {
    MoveTo(120, 120);
    Fire(2);
    MoveTo(170, 125);
    Fire(2);
    EXPECT_EQ(hint.GetOwner(), &second);
    EXPECT_FALSE(hint.IsVisible());
    MoveTo(180, 130);
    Fire(3);
    ASSERT_TRUE(hint.IsVisible());
    EXPECT_STREQ(hint.GetLabel().GetText(), "abc");
    TRectArea r;
    hint.GetScreenRect(r);
    EXPECT_EQ(r, (TRectArea{180, 162, 198, 176}));
    MoveTo(185, 135);
    Frame();
    hint.GetScreenRect(r);
    EXPECT_EQ(r, (TRectArea{180, 162, 198, 176}));
}

TEST_F(Hints, LeavingEarlyShowsNothing) {
    MoveTo(120, 120);
    Fire(3);
    MoveTo(300, 300);
    EXPECT_EQ(hint.GetStep(), 0);
    Fire(5);
    EXPECT_FALSE(hint.IsVisible());
}

TEST_F(Hints, PlacedAboveAndLeftNearTheBottomRightCorner) {
    MoveTo(630, 470);
    Fire(5);
    ASSERT_TRUE(hint.IsVisible());
    TRectArea r;
    hint.GetScreenRect(r);
    EXPECT_EQ(r, (TRectArea{630 - 14, 470 - 14, 630, 470}));
    MoveTo(120, 120);
    Frame();
    hint.GetScreenRect(r);
    EXPECT_EQ(r, (TRectArea{120, 152, 134, 166})); // 32 below the pointer
}

// A control deleted while its hint is due takes the hint with it.
TEST_F(Hints, AControlDeletedDuringTheDelayLeavesNoHint) {
    auto doomed = std::make_unique<HintedBox>(300, 300, "gone");
    doomed->Show(&root);
    Frame();
    MoveTo(320, 320);
    ASSERT_EQ(hint.GetOwner(), doomed.get());
    Fire(2);
    doomed.reset();
    EXPECT_EQ(hint.GetOwner(), nullptr);
    Fire(5);
    EXPECT_FALSE(hint.IsVisible());
}

// Opened again, or closed and opened again, the window still waits five
// firings.
TEST_F(Hints, OpeningTwiceKeepsTheDelay) {
    for (bool closeFirst : {false, true}) {
        if (closeFirst) hint.Close();
        hint.Open(&root);
        MoveTo(120, 120);
        Fire(4);
        EXPECT_FALSE(hint.IsVisible()) << closeFirst;
        Fire(1);
        EXPECT_TRUE(hint.IsVisible()) << closeFirst;
        MoveTo(300, 300);
        Fire(5);
    }
}

TEST_F(Hints, AnEmptyTextGivesASixBySixWindow) {
    hint.SetText("");
    hint.SetAnchor(50, 50);
    hint.TFocusCtl::Show();
    Route();
    Frame();
    EXPECT_EQ(hint.GetWidth(), 6);
    EXPECT_EQ(hint.GetHeight(), 6);
}

} // namespace

// A second look at the hint window, by ticks of exactly 250 ms (a firing
// needs more than the interval): the delay, the grace period, the owner
// cleared by hiding or disabling the control, no window for an empty hint,
// and the placement at the edges of the parent's area, computed by hand for
// a 14 x 14 window ("ab": 8 x 8 and 6 of margin).
namespace {

struct Hinted : uitest::Box {
    Hinted(int32_t x, int32_t y, const char* hint) {
        TControl::SetStyle(stTrackHover);
        SetRect(x, y, 40, 40);
        SetHint(hint);
    }
};

class HintCheck : public uitest::InputUiTest {
protected:
    void SetUp() override {
        InputUiTest::SetUp();
        hint.SetFont(fonts.pixel.get());
        hint.Open(&root);
        TWinApp::SetHintWindow(&hint);
        for (Hinted* c : {&first, &empty})
            c->Show(&root);
        Frame();
    }
    void TearDown() override {
        for (Hinted* c : {&first, &empty})
            c->Hide();
        hint.Close();
        InputUiTest::TearDown();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            TEvent tick;
            tick.SetType(evTick);
            tick.data[0] = 250;
            root.HandleEvent(nullptr, &tick);
        }
        Frame();
    }
    uitest::TextFonts fonts;
    THintForm hint;
    Hinted first{100, 100, "ab"}, empty{200, 100, ""};
};

TEST_F(HintCheck, DelayAndGraceCountFirings) {
    EXPECT_EQ(hint.GetTimer().GetInterval(), 250.0f);
    EXPECT_EQ(hint.GetTimer().GetParent(), &root); // under the parent, not the window
    MoveTo(110, 110);
    Ticks(5); // 1250 ms: four firings, as 250 alone does not fire
    EXPECT_FALSE(hint.IsVisible());
    Ticks(1);
    EXPECT_TRUE(hint.IsVisible());
    EXPECT_TRUE(hint.IsRecent());
    // Hidden: the grace period counts down; within it a hint comes at once.
    MoveTo(300, 300);
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_EQ(hint.GetStep(), -1);
    // The timer kept the 250 ms left over from the delay, so every tick fires.
    Ticks(4); // four firings of five
    EXPECT_TRUE(hint.IsRecent());
    MoveTo(110, 110);
    EXPECT_TRUE(hint.IsVisible());
    // Hiding the owner clears the owner and hides the window.
    first.Hide();
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_EQ(hint.GetOwner(), nullptr);
    Ticks(6); // the grace period runs out
    EXPECT_FALSE(hint.IsRecent());
    EXPECT_EQ(hint.GetStep(), 0);
    first.Show(&root);
    Frame();
    MoveTo(300, 300);
    MoveTo(110, 110);
    Ticks(6);
    EXPECT_TRUE(hint.IsVisible());
    first.SetEnabled(false); // disabling the owner does the same
    EXPECT_FALSE(hint.IsVisible());
    EXPECT_EQ(hint.GetOwner(), nullptr);
    first.SetEnabled(true);
}

TEST_F(HintCheck, AnEmptyHintShowsNothing) {
    MoveTo(210, 110);
    EXPECT_EQ(hint.GetOwner(), nullptr);
    EXPECT_EQ(hint.GetStep(), 0);
    Ticks(8);
    EXPECT_FALSE(hint.IsVisible());
}

TEST_F(HintCheck, PlacedInsideTheParentsArea) {
    hint.SetText("ab");
    const struct {
        int32_t x, y;
        TPoint at;
    } cases[] = {
        {100, 100, {100, 132}}, // 32 below
        {626, 100, {626, 132}}, // 626 + 14 = 640 still fits
        {627, 100, {613, 132}}, // left of the pointer
        {100, 434, {100, 466}}, // 434 + 32 + 14 = 480 still fits
        {100, 435, {100, 421}}, // above the pointer
        {639, 479, {625, 465}},
    };
    hint.TFocusCtl::Show();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        hint.SetAnchor(c.x, c.y);
        Frame();
        TRectArea r;
        hint.GetScreenRect(r);
        EXPECT_EQ(r, (TRectArea{c.at.x, c.at.y, c.at.x + 14, c.at.y + 14}));
    }
    // Two lines measured without wrapping: 12 + 6 wide, 16 + 6 high; the
    // label on the cream back colour inside the black line. (A bare LF would
    // start the second line where the first ended: its ink would reach past
    // the widest line, and the window would grow to show it.)
    hint.SetText("ab\r\nabc");
    hint.SetAnchor(100, 100);
    Frame();
    EXPECT_EQ(hint.GetWidth(), 18);
    EXPECT_EQ(hint.GetHeight(), 22);
    EXPECT_EQ(At(100, 132), PixelOf(TColor(0, 0, 0)));
    EXPECT_EQ(At(101, 133), PixelOf(TColor(255, 251, 240)));
}

} // namespace

// The hint beside the pointer's shape, wherever the pointer rests and
// whatever its shape: a system cursor of 32 x 32 with its hot spot at the
// top (a hand), in the middle or at the bottom right, and a picture cursor
// taller than 32 rows. The window never overlaps the rectangle the shape
// covers (the position less the hot spot, at the shape's size) and stays
// inside the parent's area; it comes up where the pointer rests, not where
// it came into the control.
namespace {

struct PointerShape {
    const char* name;
    bool picture;
    int32_t hotX, hotY, width, height;
};

// A control over the whole area but its bottom row, so that the pointer can
// leave it.
struct Wide : uitest::Box {
    Wide() {
        TControl::SetStyle(stTrackHover);
        SetRect(0, 0, uitest::Root::kWidth, uitest::Root::kHeight - 1);
        SetHint("ab");
    }
};

class HintBesideThePointer : public HintWindowTest {
protected:
    void SetUp() override {
        HintWindowTest::SetUp();
        wide.Show(&root);
        Frame();
    }
    void TearDown() override {
        wide.Hide();
        TCursDev::Global().SetCursorRes(nullptr, 0);
        HintWindowTest::TearDown();
    }
    // The shape as a file: a system cursor, or a picture cursor whose hot
    // spot is given before it loads.
    std::unique_ptr<TMetaCur> Load(const PointerShape& shape) {
        auto cursor = std::make_unique<TMetaCur>();
        if (shape.picture) {
            tools::BmpImage image;
            image.width = shape.width;
            image.height = shape.height;
            image.palette = {{0, 0, 0}, {255, 255, 255}};
            image.pixels.assign(size_t(shape.width) * size_t(shape.height), 1);
            cursor->SetPath(
                dir.Write(std::string(shape.name) + ".bmp", tools::WriteBmp(image)).c_str());
            cursor->SetHotSpot(TPoint(shape.hotX, shape.hotY));
        } else {
            tools::IconImage image;
            image.bitCount = 1;
            image.palette = {{0, 0, 0}, {255, 255, 255}};
            image.pixels.assign(32 * 4, 0);
            image.andMask.assign(32 * 4, 0);
            image.hotX = uint16_t(shape.hotX);
            image.hotY = uint16_t(shape.hotY);
            cursor->SetPath(
                dir.Write(std::string(shape.name) + ".cur", tools::WriteCur({image})).c_str());
        }
        EXPECT_EQ(cursor->Load(), 1) << shape.name;
        return cursor;
    }
    testsupport::TempDir dir;
    Wide wide;
};

bool Overlap(const TRectArea& a, const TRectArea& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(HintBesideThePointer, NeverUnderThePointerAndOnTheScreen) {
    const PointerShape shapes[] = {
        {"hand", false, 5, 0, 32, 32},
        {"centred", false, 16, 16, 32, 32},
        {"corner", false, 31, 31, 32, 32},
        {"tall", true, 6, 4, 12, 48},
    };
    const struct {
        const char* where;
        int32_t x, y;
    } rests[] = {
        {"top left", 0, 0},
        {"middle", 320, 240},
        {"near the bottom", 100, 470},
        {"near the right edge", 636, 200},
        {"bottom right corner", 639, 478},
    };
    const TRectArea screen{0, 0, uitest::Root::kWidth, uitest::Root::kHeight};
    for (const PointerShape& shape : shapes) {
        std::unique_ptr<TMetaCur> cursor = Load(shape);
        wide.SetCursor(cursor.get());
        for (const auto& rest : rests) {
            SCOPED_TRACE(std::string(shape.name) + ", " + rest.where);
            // In from above where there is room, resting 40 rows further down.
            MoveTo(rest.x, std::max(0, rest.y - 40));
            MoveTo(rest.x, rest.y);
            Fire(5);
            ASSERT_TRUE(hint.IsVisible());
            TRectArea r;
            hint.GetScreenRect(r);
            const TRectArea pointer{rest.x - shape.hotX, rest.y - shape.hotY,
                                    rest.x - shape.hotX + shape.width,
                                    rest.y - shape.hotY + shape.height};
            EXPECT_FALSE(Overlap(r, pointer)) << r.left << "," << r.top;
            EXPECT_GE(r.left, screen.left);
            EXPECT_GE(r.top, screen.top);
            EXPECT_LE(r.right, screen.right);
            EXPECT_LE(r.bottom, screen.bottom);
            // Out (the bottom row) until the grace period has run out.
            MoveTo(rest.x, uitest::Root::kHeight - 1);
            Fire(5);
        }
        wide.SetCursor(nullptr);
        TCursDev::Global().SetCursorRes(nullptr, 0);
        cursor->Release();
    }
}

} // namespace

// The paper between the text's ink and the line, measured on the drawn
// window: the same on both sides, whatever room the font's advances leave
// around the ink. The font (a PXF written here, 8 high) has the spacing of
// most fonts after each letter ('n': 3 columns of ink in an advance of 5),
// a letter that begins with paper ('j': ink in its last 3 of 5 columns), one
// whose ink reaches 2 columns past its advance ('f': its strip runs past
// its picture, so the whole picture of 5 columns of ink is drawn for an
// advance of 3) and a '|' of one column, which the caret mark draws.
namespace {

struct InkGlyph {
    uint8_t c;
    uint16_t advance, offset;
    int inkFrom, inkTo; // columns of the picture with ink
};

constexpr InkGlyph kInkGlyphs[] = {
    {'n', 5, 0, 0, 3}, {'j', 5, 0, 2, 5}, {'f', 3, 6, 0, 5}, {'|', 1, 0, 0, 1}};

std::vector<uint8_t> InkFontBytes(const std::vector<InkGlyph>& glyphs) {
    tools::AlbumPlan plan;
    plan.bitsPerPixel = 8;
    plan.palette = {0, 0, 0, 0, 0, 128}; // index 0 is the key
    tools::AlbumEntry entry{8, uint16_t(uitest::kGlyphHeight), {}, 0};
    tools::GlyphTable table;
    entry.frames.emplace_back(size_t(8 * uitest::kGlyphHeight), 0); // the blank
    table.width[0] = 3;
    for (const InkGlyph& g : glyphs) {
        std::vector<uint8_t> frame(size_t(8 * uitest::kGlyphHeight), 0);
        for (int y = 1; y < uitest::kGlyphHeight - 1; ++y)
            for (int x = g.inkFrom; x < g.inkTo; ++x)
                frame[size_t(y * 8 + x)] = 1;
        table.map[g.c] = uint8_t(entry.frames.size());
        table.width[entry.frames.size()] = g.advance;
        table.offset[entry.frames.size()] = g.offset;
        entry.frames.push_back(frame);
    }
    plan.entries = {entry};
    std::string error;
    std::vector<uint8_t> bytes = tools::WritePixelFont(plan, {table}, false, &error);
    EXPECT_EQ(error, "");
    return bytes;
}

class HintInk : public uitest::InputUiTest {
protected:
    void SetUp() override {
        InputUiTest::SetUp();
        if (!TCache::Global().IsStarted()) TCache::Global().Start();
        font = MakeFont("ink.pxf", {std::begin(kInkGlyphs), std::end(kInkGlyphs)});
        hint.SetFont(font.get());
        hint.Open(&root);
    }
    void TearDown() override {
        hint.Close();
        font.reset();
        InputUiTest::TearDown();
    }
    std::unique_ptr<TMetaFnt> MakeFont(const char* name, const std::vector<InkGlyph>& glyphs) {
        auto made = std::make_unique<TMetaFnt>("", 0);
        made->SetPath(dir.Write(name, InkFontBytes(glyphs)).c_str());
        return made;
    }
    // Columns of paper between the line and the first and last ink, and the
    // window's size, as drawn.
    struct Gaps {
        int32_t left, right, width, height;
    };
    Gaps Measure(const char* text) {
        hint.SetText(text);
        hint.SetAnchor(100, 100);
        hint.TFocusCtl::Show();
        Route(); // a new font reaches the label through a queued event
        Frame();
        TRectArea r;
        hint.GetScreenRect(r);
        const uint16_t paper = PixelOf(TColor(255, 251, 240));
        int32_t first = r.right, last = r.left;
        // On the screen only: a long text's window runs off it.
        for (int32_t y = std::max(r.top + 1, 0); y < std::min(r.bottom - 1, kHeight); ++y)
            for (int32_t x = std::max(r.left + 1, 0); x < std::min(r.right - 1, kWidth); ++x)
                if (At(x, y) != paper) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        hint.TFocusCtl::Hide();
        Frame();
        return {first - (r.left + 1), (r.right - 2) - last, r.right - r.left, r.bottom - r.top};
    }
    testsupport::TempDir dir;
    std::unique_ptr<TMetaFnt> font;
    THintForm hint;
};

TEST_F(HintInk, AsMuchPaperOnEitherSideOfTheInk) {
    const struct {
        const char* text;
        int32_t left, right; // paper inside the line
        int32_t width;       // the window
    } cases[] = {
        // Advances 10, ink 8: the window the advances + 6 wide, the ink
        // centred in it.
        {"nn", 3, 3, 16},
        {"n n", 3, 3, 19}, // advances 13, ink 11
        {"jn", 4, 4, 16},  // ink from 2 to 8 of the advances' 10
        {"jj", 3, 3, 16},  // ink from 2 to the advances' end
        // A caret mark before the first letter stands a column left of it,
        // where the window draws it: advances 5, ink 1 + 3, so 5 of paper,
        // the odd column on the right.
        {"\x16n", 2, 3, 11},
        // Caret marks alone have no advance, but draw.
        {"\x16", 2, 2, 7},
        // The last letter's ink reaches past the advances: the window
        // grows to the ink, 2 of paper on either side as beside advances.
        {"nf", 2, 2, 16}, // advances 8, ink 10
        {"ff", 2, 2, 14}, // advances 6, ink 3 + 5
        {"f", 2, 2, 11},  // advances 3, ink 5
        // A bare LF goes down where the line above ended: the window grows
        // to show the second line (advances 5, ink 5 + 3).
        {"n\nn", 2, 2, 14},
        // With a blank the label's wrap breaks such a text at the window's
        // width into other lines than those measured: the window keeps the
        // advances' width and centres them by the advances.
        {"n n\nn", 6, 3, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Gaps g = Measure(c.text);
        EXPECT_EQ(g.left, c.left);
        EXPECT_EQ(g.right, c.right);
        EXPECT_EQ(g.width, c.width);
    }
}

// The ink is measured once for a text and font and again when either
// changes: a font made after the first one was deleted (perhaps where it
// was) with the same advances but its ink elsewhere is a font of its own,
// and the window centres its ink.
TEST_F(HintInk, MeasuredAgainForAnotherFont) {
    EXPECT_EQ(Measure("nn").left, 3);
    hint.SetFont(nullptr);
    font.reset();
    font = MakeFont("right.pxf", {{'n', 5, 0, 2, 5}});
    hint.SetFont(font.get());
    const Gaps g = Measure("nn"); // ink from 2 to 10 of the advances' 10
    EXPECT_EQ(g.left, 3);
    EXPECT_EQ(g.right, 3);
    EXPECT_EQ(g.width, 16);
}

// A text far wider than any screen is not drawn off screen at its length
// to measure its ink: the window is the advances + 6 wide, the text centred
// by its advances.
TEST_F(HintInk, AVeryLongTextIsSizedByItsAdvances) {
    const std::string text(40000, 'n');
    const Gaps g = Measure(text.c_str());
    EXPECT_EQ(g.width, 5 * 40000 + 6);
    EXPECT_EQ(g.height, uitest::kGlyphHeight + 6);
}

} // namespace
