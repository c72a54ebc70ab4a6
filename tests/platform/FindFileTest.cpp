// The folder search over a tree made in the test: patterns, attributes, the
// order of the entries, the dots, the drive table and the errors.

#include "platform/File.h"
#include "platform/FindFile.h"
#include "platform/Kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds a tree with Saves holding mixed-case files and a subfolder Old, plus an Empty folder,
// then maps drive c onto it so cases can ask for "c:\...".
class FindFile : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("platform_find_" + std::to_string(rd()));
        fs::create_directories(root / "Saves" / "Old");
        fs::create_directories(root / "Empty");
        // Each file holds its own relative name, so its size is that name's length:
        // "Saves/slot2.sav" is 15 bytes, as the size check expects.
        for (const char* name : {"Saves/slot2.sav", "Saves/SLOT1.SAV", "Saves/slot1.bak",
                                 "Saves/notes.txt", "Saves/GAME.EXE", "Saves/readme"})
            std::ofstream(root / name) << name;
        ::chmod((root / "Saves" / "notes.txt").c_str(), 0444);
        platform::MapDrive('c', root.c_str());
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(root, ec);
    }

    using Listing = std::vector<std::pair<DWORD, std::string>>;
    // Everything a search reports, or nothing with the last error.
    Listing Find(const std::string& pattern, DWORD* error = nullptr) {
        Listing out;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        // The code is recorded before the early return, so callers see why the first call failed;
        // it is zero whenever something was found.
        if (error) *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h == INVALID_HANDLE_VALUE) return out;
        // The first entry is already in d from FindFirstFileA, so it is recorded before
        // FindNextFileA is ever called.
        do
            out.emplace_back(d.dwFileAttributes, d.cFileName);
        while (FindNextFileA(h, &d));
        // The loop must end because entries ran out, not because of some other failure.
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return out;
    }
    // Drops the attributes for cases that only compare names and their order.
    static std::vector<std::string> Names(const Listing& l) {
        std::vector<std::string> n;
        for (const auto& e : l)
            n.push_back(e.second);
        return n;
    }

    fs::path root;
};

TEST_F(FindFile, PatternsMatchWithoutRegardToCaseDotsFirstThenByName) {
    using V = std::vector<std::string>;
    // Expected lists put "." and ".." first, then sort by bytes, so upper-case "GAME.EXE" and
    // "Old" come before lower-case names. "*.*" also matches "readme", which has no dot, and
    // "old\..\" steps back up to Saves.
    struct Case {
        std::string pattern;
        V names;
    } cases[] = {
        {"c:\\saves\\*.*",
         {".", "..", "GAME.EXE", "Old", "SLOT1.SAV", "notes.txt", "readme", "slot1.bak",
          "slot2.sav"}},
        {"C:\\SAVES\\*.sav", {"SLOT1.SAV", "slot2.sav"}},
        {"c:/Saves/slot?.*", {"SLOT1.SAV", "slot1.bak", "slot2.sav"}},
        {"c:\\saves\\*",
         {".", "..", "GAME.EXE", "Old", "SLOT1.SAV", "notes.txt", "readme", "slot1.bak",
          "slot2.sav"}},
        {"c:\\saves\\game.exe", {"GAME.EXE"}},
        {"c:\\saves\\*e*e*", {"GAME.EXE", "readme"}},
        {"c:\\saves\\old\\..\\*.bak", {"slot1.bak"}},
        {root.string() + "/Saves/*.SAV", {"SLOT1.SAV", "slot2.sav"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(Find(c.pattern)), c.names) << c.pattern;
}

// notes.txt was made 0444 in SetUp, so it alone adds the read-only flag to the archive flag that
// plain files carry.
TEST_F(FindFile, AttributesFollowTheOwnersWriteBitAndTheKindOfEntry) {
    Listing l = Find("c:\\saves\\*.*");
    std::map<std::string, DWORD> attr;
    for (const auto& [a, name] : l)
        attr[name] = a;
    EXPECT_EQ(attr["."], DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(attr[".."], DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(attr["Old"], DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(attr["slot2.sav"], DWORD(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(attr["notes.txt"], DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));

    WIN32_FIND_DATAA d;
    // An exact name finds one entry whose data carries its size and write time.
    HANDLE h = FindFirstFileA("c:\\saves\\slot2.sav", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 15u); // "Saves/slot2.sav"
    // No alternate short name is filled in.
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    // The write time comes in two 32-bit halves; shifting the high half by 32 and OR-ing the low
    // half rebuilds the 64-bit count.
    const uint64_t written =
        (uint64_t(d.ftLastWriteTime.dwHighDateTime) << 32) | d.ftLastWriteTime.dwLowDateTime;
    EXPECT_GT(written, 116444736000000000ull); // after 1970
    EXPECT_TRUE(FindClose(h));
}

// At a drive's root, whether written "c:\" or "c:" followed directly by the pattern, no dot
// entries are listed. A folder below the root lists both dots even when it is empty.
TEST_F(FindFile, ADrivesRootReportsNoDotsOtherFoldersDo) {
    EXPECT_EQ(Names(Find("c:\\*.*")), (std::vector<std::string>{"Empty", "Saves"}));
    EXPECT_EQ(Names(Find("c:*.*")), (std::vector<std::string>{"Empty", "Saves"}));
    // ".." never climbs above the drive's root.
    EXPECT_EQ(Names(Find("c:\\saves\\..\\..\\*.*")), (std::vector<std::string>{"Empty", "Saves"}));
    EXPECT_EQ(Names(Find("c:\\empty\\*.*")), (std::vector<std::string>{".", ".."}));
}

// A missing folder, a drive not mapped in SetUp, or a file used as a folder gives
// ERROR_PATH_NOT_FOUND. An existing folder with no match gives ERROR_FILE_NOT_FOUND, and so does
// an empty pattern after the last backslash.
TEST_F(FindFile, MissingFoldersDrivesAndMatchesFindNothing) {
    struct Case {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"c:\\nowhere\\*.*", ERROR_PATH_NOT_FOUND},
        {"d:\\saves\\*.*", ERROR_PATH_NOT_FOUND},
        {"c:\\saves\\slot1.sav\\*.*", ERROR_PATH_NOT_FOUND},
        {"c:\\saves\\*.zip", ERROR_FILE_NOT_FOUND},
        {"c:\\saves\\", ERROR_FILE_NOT_FOUND},
        {"c:\\empty\\*.sav", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(Find(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

// INVALID_HANDLE_VALUE is refused by FindNextFileA with ERROR_INVALID_HANDLE and by FindClose; a
// second FindClose on the same handle fails, and a null pattern fails the first call.
TEST_F(FindFile, HandlesThatAreNotSearchesAreRefused) {
    WIN32_FIND_DATAA d;
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
    HANDLE h = FindFirstFileA("c:\\saves\\*.*", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h)); // closed twice
    EXPECT_EQ(FindFirstFileA(nullptr, &d), INVALID_HANDLE_VALUE);
}

// MatchesPattern is tested directly. "*" matches any run of characters, even none; "?" matches
// exactly one; letters compare without regard to case, and a byte above 127 matches itself. The
// pattern must cover the whole name, so "*.SAV" fails on "a.sav.x". The last case has many stars
// and no b in the name, so the result must be false, and trying every split for each star would
// take very long.
TEST(FindPattern, WildcardsAndCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "readme", true},
        {"*.*", ".", true},
        {"*.SAV", "a.sav", true},
        {"*.SAV", "a.sav.x", false},
        {"?.sav", "ab.sav", false},
        {"a?c", "ABC", true},
        {"*", "", true},
        {"", "a", false},
        {"**a", "bba", true},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"\xe4*", "\xe4x", true},
        {"*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesPattern(c.pattern, c.name), c.match)
            << c.pattern << " " << c.name;
}

} // namespace

// The folder search against a tree made with the shell's own tools (mkdir,
// touch, chmod, mkfifo, ln): attributes of every kind of entry, the dots,
// name order, long names, patterns without regard to case, folders named in
// any case, missing folders and drives, and the findls tool's report of the
// same tree.
namespace {

namespace fs = std::filesystem;
using Listing = std::vector<std::pair<DWORD, std::string>>;
using Names = std::vector<std::string>;

// Builds its tree with a shell script so it can hold named pipes, symbolic links (one pointing
// nowhere), a read-only pipe and a folder without write permission, then maps drive c onto it.
class FindFileCheck : public testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("findcheck_" + std::to_string(rd()));
        // With set -e the script stops at the first failed command, and the ASSERT sees a nonzero
        // status.
        const std::string script =
            "set -e; mkdir -p '" + root.string() + "'; cd '" + root.string() +
            "'; mkdir -p Sub/Deeper Sub/Locked top; touch top.txt"
            " Sub/plain.txt Sub/Readonly.TXT Sub/zz Sub/AB.txt Sub/ab.TXT Sub/x"
            " 'Sub/A Rather Long File Name With Spaces.document';"
            " chmod 444 Sub/Readonly.TXT; chmod 555 Sub/Locked;"
            " mkfifo Sub/pipe Sub/ropipe; chmod 444 Sub/ropipe;"
            " ln -s Deeper Sub/link; ln -s nowhere Sub/dangling";
        ASSERT_EQ(std::system(script.c_str()), 0);
        platform::MapDrive('c', root.c_str());
    }
    void TearDown() override {
        // Owner write permission is given back across the whole tree before removal, since chmod
        // left Sub/Locked without it.
        std::system(("chmod -R u+w '" + root.string() + "'").c_str());
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Everything a search reports; the last error when it finds nothing.
    static Listing Find(const std::string& pattern, DWORD* error = nullptr) {
        Listing out;
        WIN32_FIND_DATAA d;
        HANDLE h = FindFirstFileA(pattern.c_str(), &d);
        if (error) *error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (h == INVALID_HANDLE_VALUE) return out;
        do {
            // Every entry, long names included, must come with an empty alternate name.
            EXPECT_EQ(d.cAlternateFileName[0], 0) << d.cFileName;
            out.emplace_back(d.dwFileAttributes, d.cFileName);
        } while (FindNextFileA(h, &d));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(h));
        return out;
    }
    static Names NamesOf(const Listing& l) {
        Names n;
        for (const auto& e : l)
            n.push_back(e.second);
        return n;
    }

    fs::path root;
};

// Attributes are compared as raw numbers, one case for each kind of entry. The link reports the
// same value as the folder it points to, and the dangling link the same value as the pipe.
TEST_F(FindFileCheck, AttributesOfEveryKindOfEntry) {
    std::map<std::string, DWORD> attr;
    for (const auto& [a, name] : Find("c:\\sub\\*.*"))
        attr[name] = a;
    struct Case {
        const char* name;
        DWORD attributes;
    } cases[] = {
        {".", 0x10},
        {"..", 0x10},
        {"Deeper", 0x10},
        {"Locked", 0x11},
        {"plain.txt", 0x20},
        {"Readonly.TXT", 0x21},
        {"pipe", 0x80},
        {"ropipe", 0x01},
        {"link", 0x10},
        {"dangling", 0x80},
        {"A Rather Long File Name With Spaces.document", 0x20},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(attr.count(c.name)) << c.name;
        EXPECT_EQ(attr[c.name], c.attributes) << c.name;
    }
    // Sub holds 13 entries and the search adds the two dots; the table checks only 11 of them, so
    // the count catches extra entries.
    EXPECT_EQ(attr.size(), 15u);
}

// In byte order, space and capitals sort before lower case, so "A Rather..." comes first and
// "AB.txt" before "ab.TXT". At the drive's root there are no dots, and any number of ".." stops
// there. LINK is followed into Deeper, and the unwritable Locked can still be passed through with
// "..".
TEST_F(FindFileCheck, DotsFirstThenNamesInByteOrderButNotAtADrivesRoot) {
    EXPECT_EQ(NamesOf(Find("c:\\SUB\\*")),
              (Names{".", "..", "A Rather Long File Name With Spaces.document", "AB.txt", "Deeper",
                     "Locked", "Readonly.TXT", "ab.TXT", "dangling", "link", "pipe", "plain.txt",
                     "ropipe", "x", "zz"}));
    struct Case {
        const char* pattern;
        Names names;
    } cases[] = {
        {"c:\\*.*", {"Sub", "top", "top.txt"}},
        {"C:/*", {"Sub", "top", "top.txt"}},
        {"c:\\Sub\\..\\*.*", {"Sub", "top", "top.txt"}},
        {"c:\\sub\\.\\..\\..\\*.*", {"Sub", "top", "top.txt"}},
        {"c:\\top\\*.*", {".", ".."}},
        {"c:\\sub\\deeper\\*.*", {".", ".."}},
        {"c:\\SUB\\LINK\\*.*", {".", ".."}},
        {"c:\\sub\\locked\\..\\deeper\\*.*", {".", ".."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamesOf(Find(c.pattern)), c.names) << c.pattern;
}

// Only the set of names is compared. "?" matches "." because a dot is one character, "*.*t" takes
// the ".document" name since it ends in t, and "?*?" needs at least two characters, so "." and "x"
// drop out.
TEST_F(FindFileCheck, PatternsIgnoreCaseAndMatchLongNames) {
    struct Case {
        const char* pattern;
        Names names;
    } cases[] = {
        {"c:\\sub\\*.txt", {"AB.txt", "Readonly.TXT", "ab.TXT", "plain.txt"}},
        {"c:\\sub\\AB.TXT", {"AB.txt", "ab.TXT"}},
        {"c:\\sub\\??.txt", {"AB.txt", "ab.TXT"}},
        {"c:\\sub\\?", {".", "x"}}, // "." is one character too
        {"c:\\sub\\*LONG*SPACES*", {"A Rather Long File Name With Spaces.document"}},
        {"c:\\sub\\a rather long file name with spaces.DOCUMENT",
         {"A Rather Long File Name With Spaces.document"}},
        {"c:\\sub\\*.*t",
         {"AB.txt", "Readonly.TXT", "ab.TXT", "plain.txt",
          "A Rather Long File Name With Spaces.document"}},
        {"c:\\sub\\?*?",
         {"..", "A Rather Long File Name With Spaces.document", "AB.txt", "Deeper", "Locked",
          "Readonly.TXT", "ab.TXT", "dangling", "link", "pipe", "plain.txt", "ropipe", "zz"}},
        {"c:\\sub\\*e*",
         {"A Rather Long File Name With Spaces.document", "Deeper", "Locked", "Readonly.TXT",
          "pipe", "ropipe"}},
    };
    for (Case& c : cases) {
        Names found = NamesOf(Find(c.pattern));
        // Order apart, the same names.
        std::sort(found.begin(), found.end());
        std::sort(c.names.begin(), c.names.end());
        EXPECT_EQ(found, c.names) << c.pattern;
    }
}

// A file used as a folder, or an unmapped drive with or without a backslash, gives
// ERROR_PATH_NOT_FOUND. The existing but empty folder top gives ERROR_FILE_NOT_FOUND.
TEST_F(FindFileCheck, WhatCannotBeSearchedFindsNothing) {
    struct Case {
        const char* pattern;
        DWORD error;
    } cases[] = {
        {"c:\\missing\\*.*", ERROR_PATH_NOT_FOUND},
        {"c:\\sub\\missing\\deeper\\*.*", ERROR_PATH_NOT_FOUND},
        {"q:\\*.*", ERROR_PATH_NOT_FOUND},
        {"q:*.*", ERROR_PATH_NOT_FOUND},
        {"c:\\sub\\plain.txt\\*", ERROR_PATH_NOT_FOUND},
        {"c:\\sub\\*.none", ERROR_FILE_NOT_FOUND},
        {"c:\\top\\*.txt", ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_TRUE(Find(c.pattern, &error).empty()) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

// The tool prints "%04X name" for every entry the search reports.
TEST_F(FindFileCheck, TheToolReportsWhatTheSearchFinds) {
    const std::string tool = FINDLS_PROGRAM;
    // Reads the tool's standard output through popen and throws away its error output. pclose
    // returns a wait status, hence WEXITSTATUS below; if popen fails, the output is empty and
    // status is left as it was.
    auto run = [&](const std::string& args, int* status) {
        std::string out;
        FILE* p = ::popen((tool + " " + args + " 2>/dev/null").c_str(), "r");
        if (!p) return out;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p))
            out += buffer;
        *status = ::pclose(p);
        return out;
    };
    std::string expected;
    // The expected text comes from this process's own search in the "%04X name" form, so the tool
    // must agree entry by entry and in order, even when asked with "SUB" in capitals.
    for (const auto& [a, name] : Find("c:\\sub\\*.*")) {
        char line[400];
        std::snprintf(line, sizeof line, "%04X %s\n", unsigned(a), name.c_str());
        expected += line;
    }
    int status = -1;
    // The tool runs as its own process, so it is handed the same drive c mapping on its command
    // line.
    const std::string drive = "--drive 'c=" + root.string() + "' ";
    EXPECT_EQ(run(drive + "'c:\\SUB\\*.*'", &status), expected);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run(drive + "'c:\\sub\\*.none'", &status), "");
    // When nothing is found, because no name matches or the folder is missing, the tool prints
    // nothing and exits with 1.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run(drive + "'c:\\missing\\*'", &status), "");
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Exit status 2 is expected both with no arguments and with two bare arguments.
    run("", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    run("a b", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
