/*
 * Checks platform::ReplaceFile and platform::TempFileName inside a temporary folder. Each fixture
 * reads the target save back through Read and counts the folder's entries through Entries.
 * Replacing the save must leave exactly one file, even when the data holds an embedded NUL or is
 * empty. A failure forced at any step must keep the old bytes and leave no temporary file behind.
 */
#include "platform/File.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class ReplaceFile : public testing::Test {
protected:
    std::string Read() const {
        const auto bytes = testsupport::TempDir::Read(target);
        return {bytes.begin(), bytes.end()};
    }
    size_t Entries() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path()), {}));
    }

    testsupport::TempDir dir;
    // Declared after dir, so dir is already constructed when File builds the target path inside
    // it.
    const std::string target = dir.File("save1.sav");
};

TEST_F(ReplaceFile, WritesNewAndReplacesOldFiles) {
    // The explicit length of 7 keeps the NUL inside the string, so the file has to be written by
    // size and not as C text.
    const std::string first("one\0two", 7);
    ASSERT_EQ(platform::ReplaceFile(target.c_str(), first.data(), first.size()), 0);
    EXPECT_EQ(Read(), first);
    ASSERT_EQ(platform::ReplaceFile(target.c_str(), "x", 1), 0);
    EXPECT_EQ(Read(), "x");
    // Null data with a size of zero is accepted and empties the file.
    ASSERT_EQ(platform::ReplaceFile(target.c_str(), nullptr, 0), 0);
    EXPECT_EQ(Read(), "");
    // Only the target remains, so none of the three replacements left a temporary file behind.
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplaceFile, AFailingStepKeepsThePreviousFileAndLeavesNoTemporary) {
    // 16 bytes: the 13 letters of the text, then a NUL, 0x01 and 0xFF.
    const std::string previous("previous save\0\x01\xff", 16);
    dir.Write("save1.sav", previous);
    for (auto step : {platform::ReplaceStep::Create, platform::ReplaceStep::Write,
                      platform::ReplaceStep::Flush, platform::ReplaceStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // Makes the named step fail on the next replace; for every step the call must return -1
        // with errno set to EIO.
        platform::FailReplaceStepForTests(step);
        errno = 0;
        EXPECT_EQ(platform::ReplaceFile(target.c_str(), "new bytes", 9), -1);
        EXPECT_EQ(errno, EIO);
        EXPECT_EQ(Read(), previous);
        EXPECT_EQ(Entries(), 1u);
    }
}

TEST_F(ReplaceFile, AMissingFolderOrBadArgumentsFail) {
    const std::string inMissing = dir.File("no/such/x.sav");
    EXPECT_EQ(platform::ReplaceFile(inMissing.c_str(), "x", 1), -1);
    EXPECT_EQ(platform::ReplaceFile(nullptr, "x", 1), -1);
    EXPECT_EQ(platform::ReplaceFile(target.c_str(), nullptr, 1), -1);
    // A drive letter with no mapping fails in the same way as a missing folder.
    EXPECT_EQ(platform::ReplaceFile("Q:\\unmapped.sav", "x", 1), -1);
    // None of these failures leaves any file in the folder.
    EXPECT_EQ(Entries(), 0u);
}

} // namespace

// Temporary names share the exclusive create: each call reserves a new file
// in the folder, private to the user, and a missing folder gives no name.
TEST_F(ReplaceFile, TemporaryNamesAreDistinctReservedFiles) {
    const std::string first = platform::TempFileName(dir.Path().string().c_str());
    const std::string second = platform::TempFileName(dir.Path().string().c_str());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    // Each name is reserved at once as an empty file, so the two calls leave two entries.
    EXPECT_EQ(Entries(), 2u);
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        EXPECT_EQ(entry.file_size(), 0u);
        // No group permission bit may be set on a reserved file.
        EXPECT_EQ(entry.status().permissions() & fs::perms::group_all, fs::perms::none);
    }
    EXPECT_EQ(platform::TempFileName(dir.File("missing").c_str()), "");
    EXPECT_EQ(platform::TempFileName(nullptr), "");
}
