// Saving the running game: the file's layout, and a previous save that
// survives every way a save can fail.
#include "GameTestFixture.h"

#include "dialog/DialogManager.h"
#include "foundation/TFileCtl.h"
#include "platform/File.h"

namespace gametest {
namespace {

// Each value goes through ByteWriter::S32 in turn, so an expected byte vector uses the same 32-bit
// encoding the save writes. For example, {40} gives exactly four bytes.
std::vector<uint8_t> Int32s(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> bytes;
    platform::ByteWriter out(bytes);
    for (int32_t v : values)
        out.S32(v);
    return bytes;
}

// The file's contents are copied into a uint8_t vector so they can be compared directly with
// vectors built by Int32s and ByteWriter.
std::vector<uint8_t> FileBytes(const std::string& path) {
    const auto bytes = testsupport::TempDir::Read(path);
    return {bytes.begin(), bytes.end()};
}

TEST_F(GameTest, ASaveHoldsVersionDialogsInventoryScriptValuesAndNightVision) {
    Start();
    // The script's SaveTheGame hook writes the one value 7, and night vision is switched on before
    // saving so that the save's last value is 1 and not 0.
    ASSERT_TRUE(
        Run("function SaveTheGame() SaveGame.WriteNumber(7) end Engine.EnableNightVision()"));
    const std::string path = dir.File("save1.sav");
    // SaveGame answers 1 when the save succeeds and 0 when it fails, as the other tests here
    // check.
    ASSERT_EQ(App().SaveGame(path.c_str()), 1);

    // The expected file is built in the order the test's name lists. It starts with the leading
    // 40, then the dialogs, then a count of 30 followed by thirty -1 entries, then the script's 7,
    // then the night-vision 1.
    std::vector<uint8_t> expected = Int32s({40});
    platform::ByteWriter out(expected);
    // The dialog part comes from the live dialog manager's own SaveState, so this test follows
    // whatever that writes instead of restating its layout.
    ASSERT_TRUE(App().World()->DialogData()->SaveState(out));
    out.S32(30);
    for (int i = 0; i < 30; ++i)
        out.S32(-1);
    out.S32(7);
    out.S32(1);
    EXPECT_EQ(FileBytes(path), expected);
    Stop();
}

TEST_F(GameTest, AFailedSaveKeepsThePreviousFileByteForByte) {
    WriteDevOptions("[DEBUG]\r\nEnableSaveGame=1\r\n");
    Start();
    // The explicit length of 10 keeps the embedded zero byte and the byte after it, which a plain
    // C string would cut off.
    const std::string path = dir.Write("save1.sav", std::string("old save\0\xff", 10));
    const auto previous = FileBytes(path);
    ASSERT_TRUE(Run("function SaveTheGame() SaveGame.WriteString('new') end"));
    // Each step of the file replacement is made to fail in turn, and SCOPED_TRACE names the step
    // in any failure message.
    for (auto step : {platform::ReplaceStep::Create, platform::ReplaceStep::Write,
                      platform::ReplaceStep::Flush, platform::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        platform::FailReplaceStepForTests(step);
        EXPECT_EQ(App().SaveGame(path.c_str()), 0);
        // The failure hook is reset before the file is read back, so the check and the next step's
        // save run normally.
        platform::FailReplaceStepForTests(platform::ReplaceStep::None);
        EXPECT_EQ(FileBytes(path), previous);
    }
    // A script error raised after the script has already written data must also fail the save and
    // leave the old file in place.
    ASSERT_TRUE(Run("function SaveTheGame() SaveGame.WriteString('new') error('broken') end"));
    EXPECT_EQ(App().SaveGame(path.c_str()), 0);
    EXPECT_EQ(FileBytes(path), previous);
    // Any name containing ".tmp" counts as a leftover; after all five failed saves there must be
    // none.
    size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().find(".tmp") != std::string::npos) ++leftovers;
    EXPECT_EQ(leftovers, 0u);
    Stop();
}

// The player is asked, with the path in the question as the machine names
// the file, before a save replaces it; no leaves the file alone and still
// counts as done.
TEST_F(GameTest, ADeclinedOverwriteKeepsTheFileAndAnswersDone) {
    // The # in the warning text is replaced by the path, as the expected box "Replace <path> now?"
    // shows.
    fixture.mainTexts = {{"GAME_OVERWRITE_WARNING", "Replace # now?"}};
    Start();
    ASSERT_TRUE(Run("function SaveTheGame() SaveGame.WriteNumber(7) end"));
    const std::string path = dir.Write("save1.sav", "old save");
    // The game's own form of the path, as its file dialog gives it.
    const TString gamePath = TFileCtl::JoinPath(nullptr, path.c_str());
    // The game's form of the path contains no '/', yet the box must show the path as the machine
    // names it.
    ASSERT_EQ(std::string(gamePath.c_str()).find('/'), std::string::npos);
    platform::ClearMessageBoxLog();
    // The first save gets the answer no and the second gets yes.
    platform::ScriptMessageBoxAnswers({IDNO, IDYES});
    EXPECT_EQ(App().SaveGame(gamePath.c_str()), 1);
    EXPECT_EQ(FileBytes(path), std::vector<uint8_t>({'o', 'l', 'd', ' ', 's', 'a', 'v', 'e'}));
    EXPECT_EQ(Boxes("Replace " + path + " now?").size(), 1u);
    EXPECT_EQ(App().MenuCount(), 0) << "a declined save does not close the menu";

    // This second save takes the scripted yes and replaces the file.
    EXPECT_EQ(App().SaveGame(gamePath.c_str()), 1);
    const auto replaced = FileBytes(path);
    ASSERT_GE(replaced.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(replaced.begin(), replaced.begin() + 4), Int32s({40}))
        << "yes replaces it";
    // The message-box policy is set back to pressing the first button, so later tests are not left
    // with scripted answers.
    platform::SetMessageBoxPolicy(platform::BoxPolicy::FirstButton);
    Stop();
}

TEST_F(GameTest, SavingSwitchedOffWritesNothing) {
    // With EnableSaveGame=2, saving is switched off: SaveGame answers 0 and no file appears. With
    // EnableSaveGame=1, in the failure test, saves are attempted.
    WriteDevOptions("[DEBUG]\r\nEnableSaveGame=2\r\n");
    Start();
    ASSERT_TRUE(Run("function SaveTheGame() SaveGame.WriteNumber(1) end"));
    const std::string path = dir.File("save1.sav");
    EXPECT_EQ(App().SaveGame(path.c_str()), 0);
    EXPECT_FALSE(platform::FileExists(path.c_str()));
    Stop();
}

} // namespace
} // namespace gametest
