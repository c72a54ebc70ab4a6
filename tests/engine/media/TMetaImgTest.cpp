// The picture proxy and the palette: format by extension, sizes measured
// once, icons as their colour bitmap, albums through the picture interface.

#include "AlbumWriter.h"
#include "BmpWriter.h"
#include "ErrorProbe.h"
#include "IconWriter.h"
#include "TempDir.h"
#include "foundation/TCache.h"
#include "foundation/TError.h"
#include "foundation/TFileCtl.h"
#include "media/resources/TCursorRes.h"
#include "media/resources/TMetaFnt.h"
#include "media/resources/TMetaImg.h"
#include "media/resources/TPalette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class TMetaImgTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCache::Global().Start();
        // Width 8 and height 2 here are the values the size test later reads back unchanged.
        tools::BmpImage bmp{8, 2, 8, std::vector<uint8_t>(16, 1), {{1, 2, 3}}};
        dir.Write("pic/room.BMP", tools::WriteBmp(bmp));
        tools::IconImage icon;
        // 512 pixel bytes at two pixels per byte give a 32 by 32 image of index 1; the mask holds
        // 4 bytes per row for 32 rows, and the 16 palette entries fit four bits per pixel.
        icon.pixels.assign(32 * 16, 0x11);
        icon.andMask.assign(32 * 4, 0);
        icon.palette.assign(16, {9, 9, 9});
        dir.Write("pic/app.ico", tools::WriteIco({icon}));
        tools::AlbumPlan plan;
        // The first entry is 4 wide and 2 high with two 8-byte frames filled with 3 and 4. The
        // second is 8 wide and 1 high with one frame of 5s.
        plan.entries = {{4, 2, {std::vector<uint8_t>(8, 3), std::vector<uint8_t>(8, 4)}, 0},
                        {8, 1, {std::vector<uint8_t>(8, 5)}, 0}};
        dir.Write("pic/strip.alb", tools::WriteAlbum(plan, nullptr));
        // 768 bytes make 256 triples, and byte i holds i/3, so entry n has all three channels
        // equal to n. For example, bytes 600 to 602 give entry 200 a red of 200.
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i)
            palette[i] = static_cast<uint8_t>(i / 3);
        dir.Write("main.pal", palette);
        // 700 bytes is fewer than the 768 a full table needs, so loading this one must fail.
        dir.Write("short.pal", std::vector<uint8_t>(700, 1));
        TFileCtl::SetRootPath(dir.Path().string().c_str());
        // Main's Path of pic makes picture names resolve inside pic, so the palettes step back out
        // with ..\; odd and bare supply a bad extension and a missing one.
        TFileCtl::SetProfile(dir.Write("resource.ini",
                                       "[Main]\r\nPath=pic\r\n[Pictures]\r\nroom=room.BMP\r\n"
                                       "app=app.ico\r\nstrip=strip.alb\r\nraw=raw.pic\r\n"
                                       "odd=x.tga\r\nbare=noext\r\n[Palette]\r\n"
                                       "palMain=..\\main.pal\r\npalShort=..\\short.pal\r\n")
                                 .c_str());
    }
    // Returns 0 when no error was recorded, so a clean case compares equal to an expected code of
    // 0.
    int32_t LastCode() {
        TErrorRec* e = NewestError();
        return e ? e->code : 0;
    }
    testsupport::TempDir dir;
};

// Update picks the reader from the extension alone, so raw.pic is classed kPic even though no such
// file was written. The x.tga entry reports 49 and the extensionless entry reports 50.
TEST_F(TMetaImgTest, ExtensionChoosesTheReader) {
    struct Case {
        const char* name;
        TMetaImg::Kind kind;
        int32_t code;
    };
    const Case cases[] = {{"room", TMetaImg::kBmp, 0},    {"app", TMetaImg::kIcon, 0},
                          {"strip", TMetaImg::kAlbum, 0}, {"raw", TMetaImg::kPic, 0},
                          {"odd", TMetaImg::kNone, 49},   {"bare", TMetaImg::kNone, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the lists per case makes LastCode see only the report of the current case.
        TError::ClearLists();
        TMetaImg picture(c.name);
        picture.Update();
        EXPECT_EQ(picture.GetKind(), c.kind);
        EXPECT_EQ(LastCode(), c.code);
    }
}

// One extensionless file goes to a picture, a cursor and a font. Each must report code 50 with the
// same message and object, and only the source differs, naming the class.
TEST_F(TMetaImgTest, PicturesCursorsAndFontsReportAMissingExtensionAlike) {
    // The file exists, so the missing extension is the only thing left to report.
    const std::string path = dir.Write("pic/noext", std::vector<uint8_t>{1, 2, 3});
    TMetaImg picture;
    TMetaCur cursor;
    TMetaFnt font("");
    const struct {
        TResource* resource;
        const char* source;
    } cases[] = {
        {&picture, "Source\\TMetaImg"}, {&cursor, "Source\\TMetaCur"}, {&font, "Source\\TMetaFnt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TError::ClearLists();
        c.resource->SetPath(path.c_str());
        c.resource->Update(); // chooses the format
        TErrorRec* e = NewestError();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->code, 50);
        EXPECT_STREQ(e->message.c_str(), "Missing file extension.");
        EXPECT_STREQ(e->object.c_str(), path.c_str());
        EXPECT_STREQ(e->source.c_str(), c.source);
    }
}

// Asking for the size loads the file, reads it and frees it again, leaving the load count at 0. A
// picture whose lock fails keeps a width of 0.
TEST_F(TMetaImgTest, SizeIsMeasuredOnceAndCached) {
    TMetaImg room("room");
    EXPECT_EQ(room.GetWidth(), 8);
    EXPECT_EQ(room.GetHeight(), 2);
    EXPECT_FALSE(room.HasData()); // loaded and freed again
    EXPECT_EQ(room.LoadCount(), 0);
    TMetaImg raw("raw");
    EXPECT_EQ(raw.Lock(0, 0), 0);
    EXPECT_EQ(raw.GetWidth(), 0);
}

// The icon is handed out as its colour image, a 32-wide bitmap at four bits per pixel, and a
// single Unlock releases it.
TEST_F(TMetaImgTest, IconLocksAsItsColourBitmap) {
    TMetaImg app("app");
    ASSERT_EQ(app.Lock(0, 0), 1);
    auto* bitmap = static_cast<GdlBitmap*>(app.GetData());
    EXPECT_EQ(bitmap->width, 32);
    EXPECT_EQ(bitmap->bitsPerPixel, 4);
    app.Unlock();
    EXPECT_FALSE(app.HasData());
}

// Lock takes frame then entry. Load gives frame 0 of entry 0, whose first byte is 3. After the
// unlock, Lock(0, 1) selects the 8-wide entry 1, while GetHeightOf(0, 0) still reports entry 0's
// height of 2.
TEST_F(TMetaImgTest, AlbumLocksAnyFrameThroughThePictureInterface) {
    TMetaImg strip("strip");
    ASSERT_EQ(strip.Load(), 1); // frame 0 of entry 0
    EXPECT_EQ(static_cast<GdlBitmap*>(strip.GetData())->surface[0], 3);
    EXPECT_EQ(strip.Lock(0, 1), 0); // one picture at a time
    strip.Unlock();
    ASSERT_EQ(strip.Lock(0, 1), 1);
    EXPECT_EQ(strip.GetWidth(), 8);
    EXPECT_EQ(strip.GetHeightOf(0, 0), 2);
    strip.Unlock();
}

// Loads are counted, so two loads need two releases and the table survives the first release.
// Entry 200 comes back with red 200 and a zeroed reserved byte. The short file yields 0, code 55
// and no table, and its Release is still called.
TEST_F(TMetaImgTest, PaletteLoadsCountedAndRefusesShortFiles) {
    TPalette palette("palMain");
    ASSERT_EQ(palette.Load(), 1);
    ASSERT_EQ(palette.Load(), 1);
    EXPECT_EQ(palette.GetEntries()[200].red, 200);
    EXPECT_EQ(palette.GetEntries()[200].reserved, 0);
    palette.Release();
    EXPECT_NE(palette.GetEntries(), nullptr);
    palette.Release();
    EXPECT_EQ(palette.GetEntries(), nullptr);

    TPalette shortOne("palShort");
    EXPECT_EQ(shortOne.Load(), 0);
    EXPECT_EQ(LastCode(), 55);
    EXPECT_EQ(shortOne.GetEntries(), nullptr);
    shortOne.Release();
}

} // namespace

// The picture proxy and the palette checked against their rules: format by
// extension (case apart), the reports of each reader, the measured size kept
// until the path changes, and the palette's table, count and name.
namespace {

using Bytes = std::vector<uint8_t>;

// This fixture builds a 6 by 3 bitmap at the root, plus palettes whose channels differ: red i,
// green 255 minus i, and blue i xor 0x5A.
class PictureCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        TCache::Global().Start();
        tools::BmpImage bmp{6, 3, 8, Bytes(18, 1), {{1, 2, 3}}};
        bmpPath = dir.Write("room.bmp", tools::WriteBmp(bmp));
        Bytes pal(768);
        for (int i = 0; i < 256; ++i) {
            pal[3 * i] = static_cast<uint8_t>(i);            // red
            pal[3 * i + 1] = static_cast<uint8_t>(255 - i);  // green
            pal[3 * i + 2] = static_cast<uint8_t>(i ^ 0x5A); // blue
        }
        dir.Write("a.pal", pal);
        pal.push_back(7); // a longer file is read as far as it needs
        dir.Write("b.pal", pal);
        // 767 bytes is exactly one short of a full 768-byte table.
        dir.Write("short.pal", Bytes(767, 1));
        TFileCtl::SetRootPath(dir.Path().string().c_str());
        // palGone names a file that is never written, while palNone, used later, has no profile
        // entry at all.
        TFileCtl::SetProfile(dir.Write("resource.ini",
                                       "[Main]\r\nPath=.\r\n[Palette]\r\npalA=a.pal\r\n"
                                       "palB=b.pal\r\npalShort=short.pal\r\npalGone=gone.pal\r\n")
                                 .c_str());
    }
    testsupport::TempDir dir;
    std::string bmpPath;
};

TEST_F(PictureCheckTest, ExtensionsAndTheReportsOfEachReader) {
    struct Case {
        const char* file;
        bool exists; // a file of garbage, else none at all
        TMetaImg::Kind kind;
        int32_t code;
        const char* source;
    };
    const Case cases[] = {
        {"x.BMP", false, TMetaImg::kBmp, 38, "Source\\TBMPImg"},
        {"x.bmp", true, TMetaImg::kBmp, 38, "Source\\TBMPImg"},
        {"x.Pcx", false, TMetaImg::kPcx, 34, "Source\\TPCXImg"},
        {"x.JPG", false, TMetaImg::kJpeg, 40, "Source\\TJPGImg"},
        {"x.jif", false, TMetaImg::kJpeg, 40, "Source\\TJPGImg"},
        {"x.jpg", true, TMetaImg::kJpeg, 41, "Source\\TJPGImg"},
        {"x.ICO", false, TMetaImg::kIcon, 42, "Source\\TICOImg"},
        {"x.ico", true, TMetaImg::kIcon, 42, "Source\\TICOImg"},
        {"x.PIC", true, TMetaImg::kPic, 0, nullptr},
        {"x.tga", true, TMetaImg::kNone, 49, "Source\\TMetaImg"},
        {"dir.d/x", true, TMetaImg::kNone, 49, "Source\\TMetaImg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TError::ClearLists();
        // An existing case writes 40 bytes of 0x33; otherwise only the path is formed and no file
        // is created.
        std::string path = c.exists ? dir.Write(c.file, Bytes(40, 0x33)) : dir.File(c.file);
        TMetaImg pic;
        pic.SetPath(path.c_str());
        EXPECT_EQ(pic.Lock(0, 0), 0);
        EXPECT_EQ(pic.GetKind(), c.kind);
        // Because the count stays at 1 for the four readers, the single Unlock below must bring it
        // back to 0.
        EXPECT_EQ(pic.LoadCount(), c.kind == TMetaImg::kBmp || c.kind == TMetaImg::kPcx ||
                                           c.kind == TMetaImg::kJpeg || c.kind == TMetaImg::kIcon
                                       ? 1
                                       : 0); // a failed lock still counts
        pic.Unlock();
        EXPECT_EQ(pic.LoadCount(), 0);
        // A failed read leaves no size behind, so the width stays 0.
        EXPECT_EQ(pic.GetWidth(), 0);
        TErrorRec* e = NewestError();
        ASSERT_EQ(e ? e->code : 0, c.code);
        if (!e) continue;
        EXPECT_EQ(std::string(e->object.c_str()), path);
        EXPECT_STREQ(e->source.c_str(), c.source);
        if (c.code == 49) {
            EXPECT_STREQ(e->message.c_str(), "Invalid file extension.");
        }
    }
    TError::ClearLists();
    // A file with no dot gives code 50 from TMetaImg. The folder still reads Pictures even with no
    // format chosen.
    TMetaImg bare;
    bare.SetPath(dir.File("noext").c_str());
    bare.Update();
    ASSERT_NE(NewestError(), nullptr);
    EXPECT_EQ(NewestError()->code, 50);
    EXPECT_STREQ(NewestError()->message.c_str(), "Missing file extension.");
    EXPECT_STREQ(NewestError()->source.c_str(), "Source\\TMetaImg");
    EXPECT_STREQ(bare.GetFolder(), "Pictures");
}

// The size is measured without keeping the data, is served from the cache after the file is gone,
// and is measured again once SetPath gives a new file.
TEST_F(PictureCheckTest, SizeIsKeptUntilThePathChanges) {
    TMetaImg pic;
    pic.SetPath(bmpPath.c_str());
    EXPECT_EQ(pic.GetHeightOf(5, 5), 3); // frame and entry do not matter
    EXPECT_EQ(pic.GetWidth(), 6);
    EXPECT_EQ(pic.LoadCount(), 0);
    EXPECT_FALSE(pic.HasData());
    std::filesystem::remove(bmpPath);
    EXPECT_EQ(pic.GetWidth(), 6); // cached: the file is not read again
    tools::BmpImage other{10, 1, 8, Bytes(10, 1), {{1, 2, 3}}};
    // The new path drops the cached 6 by 3 size, so the 10 by 1 file is measured afresh.
    pic.SetPath(dir.Write("other.bmp", tools::WriteBmp(other)).c_str());
    EXPECT_EQ(pic.GetWidth(), 10);
    EXPECT_EQ(pic.GetHeight(), 1);
}

// Locks nest: two locks need two unlocks, and the data stays after the first. Running two rounds
// shows the cycle can repeat on the same object.
TEST_F(PictureCheckTest, IconLocksAsItsColourBitmapAndFreesTheWholeRecord) {
    tools::IconImage icon;
    icon.pixels.assign(32 * 16, 0x12);
    icon.andMask.assign(32 * 4, 0);
    icon.palette.assign(16, {4, 5, 6});
    TMetaImg pic;
    pic.SetPath(dir.Write("app.ICO", tools::WriteIco({icon})).c_str());
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(pic.Lock(0, 0), 1);
        ASSERT_EQ(pic.Lock(0, 0), 1);
        auto* bitmap = static_cast<GdlBitmap*>(pic.GetData());
        EXPECT_EQ(bitmap->width, 32);
        EXPECT_EQ(bitmap->height, 32);
        EXPECT_EQ(bitmap->bitsPerPixel, 4);
        pic.Unlock();
        EXPECT_TRUE(pic.HasData());
        pic.Unlock(); // the sanitizer build checks the whole record is freed
        EXPECT_FALSE(pic.HasData());
    }
    EXPECT_EQ(pic.GetWidth(), 32);
}

// palA and palB yield identical tables, since the extra 769th byte of b.pal is never used. Each
// entry takes 4 bytes, blue first, so entry 7 starts at byte 28 with 7 xor 0x5A, which is 93, and
// its red is at byte 30.
TEST_F(PictureCheckTest, PaletteTableCountAndName) {
    for (const char* name : {"palA", "palB"}) {
        SCOPED_TRACE(name);
        TPalette p(name);
        EXPECT_EQ(p.GetEntries(), nullptr);
        ASSERT_EQ(p.Load(), 1);
        const GdlPaletteEntry* t = p.GetEntries();
        for (int i : {0, 1, 128, 255}) {
            EXPECT_EQ(t[i].red, i);
            EXPECT_EQ(t[i].green, 255 - i);
            EXPECT_EQ(t[i].blue, i ^ 0x5A);
            EXPECT_EQ(t[i].reserved, 0);
        }
        const uint8_t* raw = reinterpret_cast<const uint8_t*>(t);
        EXPECT_EQ(raw[4 * 7], 7 ^ 0x5A); // blue first in memory
        EXPECT_EQ(raw[4 * 7 + 2], 7);
        p.Release();
        EXPECT_EQ(p.GetEntries(), nullptr);
    }
    // A new name waits for the last release.
    TPalette p("palA");
    ASSERT_EQ(p.Load(), 1);
    p.SetName("palB");
    EXPECT_EQ(p.Load(), 1);
    EXPECT_NE(std::string(p.FileName().c_str()).find("a.pal"), std::string::npos);
    p.Release();
    p.Release();
    ASSERT_EQ(p.Load(), 1);
    EXPECT_NE(std::string(p.FileName().c_str()).find("b.pal"), std::string::npos);
    p.Release();

    // Three kinds of failure are checked: a short file, a missing file, and a name with no profile
    // entry. Each counted Load returns 0 without a table, and only the short file is checked for
    // code 55 from TPalette.
    for (const char* name : {"palShort", "palGone", "palNone"}) {
        SCOPED_TRACE(name);
        TError::ClearLists();
        TPalette bad(name);
        EXPECT_EQ(bad.Load(), 0);
        EXPECT_EQ(bad.Load(), 0); // counted, still nothing
        EXPECT_EQ(bad.GetEntries(), nullptr);
        bad.Release();
        bad.Release();
        if (std::string(name) == "palShort") {
            ASSERT_NE(NewestError(), nullptr);
            EXPECT_EQ(NewestError()->code, 55);
            EXPECT_STREQ(NewestError()->source.c_str(), "Source\\TPalette");
        }
    }
}

} // namespace
