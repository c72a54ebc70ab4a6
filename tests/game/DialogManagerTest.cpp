// The declared dialogs: what Dialog and Statement make of their arguments,
// first-match lookups, and the dialog block of a save game, written and read
// back, and refused when it is hostile.
#include "dialog/DialogManager.h"
#include "script/LuaScript.h"
#include "commands/ScriptCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The declarations of a script, run as dialogs.scr runs.
struct Declared {
    explicit Declared(const std::string& text) {
        RegisterDialogCommands(script);
        EXPECT_TRUE(script.RunString(text.c_str())) << text;
    }
    DialogManager manager;
    LuaScript script;
};

const char* const kTwo = R"(
Dialog("a")
Statement(1, 0, "A1", 2, 0, 0, "A2", 0, 0, 0)
Statement(2, 3, "B1", 0, 0, 0)
Dialog("empty")
)";

TEST(DialogData, StatementsKeepCompleteGroupsOnly) {
    Declared d(R"(
Statement(9, 9, "LOST", 0, 0, 0)
Dialog("x")
Statement(1, 65539, "K", 7, 8, 0, "L", 1)
Statement(2.9, -1)
Dialog("x")
Statement(5, 0, "SECOND", 0, 0, 0)
)");
    ASSERT_EQ(d.manager.Count(), 2);
    DialogDef* x = d.manager.FindDialog("x");
    ASSERT_EQ(x, d.manager.At(0)->dialog.get()) << "the first of two names is reached";
    ASSERT_EQ(x->statements.size(), 2u) << "a statement before any dialog is dropped";
    const DialogStatement& s1 = *x->statements[0];
    EXPECT_EQ(s1.speaker, 3) << "the low 16 bits";
    ASSERT_EQ(s1.phrases.size(), 1u) << "an incomplete group is dropped";
    EXPECT_EQ(s1.phrases[0]->textKey, "K");
    EXPECT_EQ(s1.phrases[0]->speechName, "K");
    EXPECT_EQ(s1.phrases[0]->next, 7);
    EXPECT_EQ(s1.phrases[0]->alternative, 8);
    EXPECT_EQ(s1.phrases[0]->flags, DialogPhrase::kActive);
    const DialogStatement& s2 = *x->statements[1];
    EXPECT_EQ(s2.id, 2) << "truncated";
    EXPECT_EQ(s2.speaker, 0xFFFF);
    EXPECT_TRUE(s2.phrases.empty());
    EXPECT_EQ(x->state, 0);
    EXPECT_EQ(d.manager.FindDialog("X"), nullptr) << "names compare exactly";
}

std::vector<uint8_t> Save(const DialogManager& manager) {
    std::vector<uint8_t> bytes;
    platform::ByteWriter out(bytes);
    EXPECT_TRUE(manager.SaveState(out));
    return bytes;
}

TEST(DialogData, ProgressSurvivesSaveAndLoad) {
    Declared played(kTwo);
    DialogDef* a = played.manager.FindDialog("a");
    a->state = 0x1234;
    a->statements[0]->flags = DialogStatement::kReached;
    a->statements[0]->phrases[0]->flags = DialogPhrase::kSaid; // said, withdrawn
    DialogDef* repeat = played.manager.Add(DialogManager::kRepeat);
    repeat->AddStatement(std::make_unique<DialogStatement>());
    const std::vector<uint8_t> bytes = Save(played.manager);

    // Count 3; "a" (2+1 name), state, 2 statements ...; "empty" state and 0;
    // the recording by name only.
    const std::vector<uint8_t> tail = {13,  0,   0,   0,   'r', 'e', 'p', 'e', 'a',
                                       't', 'd', 'i', 'a', 'l', 'o', 'g', 0};
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - long(tail.size())));
    const std::vector<uint8_t> empty = {6, 0, 0, 0, 'e', 'm', 'p', 't', 'y', 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(
        std::equal(empty.begin(), empty.end(), bytes.end() - long(tail.size() + empty.size())));

    Declared fresh(kTwo);
    platform::ByteReader check(bytes);
    ASSERT_TRUE(fresh.manager.LoadState(check, true));
    EXPECT_EQ(fresh.manager.FindDialog("a")->state, 0) << "a check changes nothing";
    platform::ByteReader in(bytes);
    ASSERT_TRUE(fresh.manager.LoadState(in));
    const DialogDef* b = fresh.manager.FindDialog("a");
    EXPECT_EQ(b->state, 0x1234);
    EXPECT_EQ(b->statements[0]->flags, DialogStatement::kReached);
    EXPECT_EQ(b->statements[0]->phrases[0]->flags, DialogPhrase::kSaid);
    EXPECT_EQ(b->statements[0]->phrases[1]->flags, DialogPhrase::kActive);
    EXPECT_EQ(fresh.manager.Find(DialogManager::kRepeat), nullptr);
}

// A name declared twice is stored twice: each stored entry goes back to its
// own declared one, so the first keeps the player's progress. A save with
// more entries of a name than the game declares keeps the first's progress
// too: the extra one held a dialog no lookup reached.
TEST(DialogData, ANameDeclaredTwiceLoadsEachEntryIntoItsOwn) {
    const char* const twice = R"(
Dialog("a")
Statement(1, 0, "A1", 0, 0, 0)
Dialog("b")
Dialog("a")
Statement(1, 0, "C1", 0, 0, 0, "C2", 0, 0, 0)
)";
    Declared played(twice);
    DialogDef* first = played.manager.At(0)->dialog.get();
    first->state = 7;
    first->statements[0]->flags = DialogStatement::kReached;
    first->statements[0]->phrases[0]->flags = DialogPhrase::kSaid;
    const std::vector<uint8_t> bytes = Save(played.manager);

    Declared fresh(twice);
    platform::ByteReader in(bytes);
    ASSERT_TRUE(fresh.manager.LoadState(in));
    EXPECT_EQ(fresh.manager.FindDialog("a"), fresh.manager.At(0)->dialog.get());
    const DialogDef& a = *fresh.manager.At(0)->dialog;
    EXPECT_EQ(a.state, 7);
    EXPECT_EQ(a.statements[0]->flags, DialogStatement::kReached);
    EXPECT_EQ(a.statements[0]->phrases[0]->flags, DialogPhrase::kSaid);
    const DialogDef& second = *fresh.manager.At(2)->dialog;
    EXPECT_EQ(second.state, 0);
    EXPECT_EQ(second.statements[0]->phrases[1]->flags, DialogPhrase::kActive);
    EXPECT_EQ(Save(fresh.manager), bytes);

    Declared renamed(R"(
Dialog("a")
Statement(1, 0, "A1", 0, 0, 0)
Dialog("b")
Dialog("c")
)");
    platform::ByteReader again(bytes);
    ASSERT_TRUE(renamed.manager.LoadState(again));
    const DialogDef& kept = *renamed.manager.FindDialog("a");
    EXPECT_EQ(kept.state, 7);
    EXPECT_EQ(kept.statements[0]->phrases[0]->flags, DialogPhrase::kSaid);
    EXPECT_EQ(renamed.manager.FindDialog("c")->state, 0);
}

// A block that loaded but did not save and load again to the same bytes.
TEST(DialogData, ALoadedBlockSavesAndLoadsAgainToTheSameBytes) {
    const char* const declared = R"(
Dialog("a")
Statement(1, 0, "A1", 0, 0, 0)
Dialog("b")
Dialog("repeatdialog")
Dialog("a")
)";
    // One stored "a" over two declared (a state word, no statements), then
    // bytes the count leaves unread.
    const std::vector<uint8_t> found = {1, 0,   0,   0,   8,   0, 0, 0, 'a', 0,   'a', 0,
                                        0, 'a', 'r', 'e', 'p', 0, 0, 0, 0,   0,   0,   0,
                                        0, 0,   127, 0,   0,   0, 0, 0, 0,   0,   0,   0,
                                        0, 0,   0,   0,   0,   0, 0, 0, '-', ' ', '<', 0x80};
    Declared loaded(declared);
    platform::ByteReader in(found);
    ASSERT_TRUE(loaded.manager.LoadState(in));
    EXPECT_EQ(loaded.manager.At(0)->dialog->state, 0x70);
    const std::vector<uint8_t> saved = Save(loaded.manager);
    Declared again(declared);
    platform::ByteReader back(saved);
    ASSERT_TRUE(again.manager.LoadState(back));
    EXPECT_EQ(Save(again.manager), saved);
}

// A block of hand-made bytes.
struct Block {
    std::vector<uint8_t> bytes;
    Block& I32(int32_t v) {
        platform::ByteWriter(bytes).S32(v);
        return *this;
    }
    Block& I16(int16_t v) {
        platform::ByteWriter(bytes).S16(v);
        return *this;
    }
    Block& Raw(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // A named entry with its state word and `statements` statements of no
    // phrases.
    Block& Entry(const std::string& name, int16_t state, int32_t statements = 0) {
        I32(int32_t(name.size() + 1)).Raw(name).Raw(std::string(1, '\0')).I16(state);
        I32(statements);
        for (int32_t s = 0; s < statements; ++s)
            I16(0).I32(0);
        return *this;
    }
};

// The fuzzer's declarations: "a" twice around "b" and the recording, each
// with statements of one, two and three phrases.
const char* const kFuzzed = R"(
function Declare(name)
  Dialog(name)
  Statement(1, 0, "P", 0, 0, 0)
  Statement(2, 0, "P", 0, 0, 0, "P", 0, 0, 0)
  Statement(3, 0, "P", 0, 0, 0, "P", 0, 0, 0, "P", 0, 0, 0)
end
Declare("a") Declare("b") Declare("repeatdialog") Declare("a")
)";

// Stored entries of a name go to the declared ones of that name in turn;
// one beyond them is read to its end and kept nowhere. Every block is
// taken the way the fuzzer takes it: a check that changes nothing and
// agrees with the load, and a block that loads saves and loads again to the
// same bytes.
TEST(DialogData, StoredEntriesOfANameGoToItsDeclaredOnesInTurn) {
    const std::string a("a\0", 2);
    const std::string rec("repeatdialog\0", 13);
    const struct {
        const char* what;
        Block block;
        bool loads;
        uint16_t first, second, b; // the state words then, when it loads
    } cases[] = {
        // One stored "a" of state 0x70, then bytes the count leaves unread.
        {"the fuzzer's find",
         Block{{1,   0, 0, 0, 8, 0, 0, 0, 'a', 0, 'a', 0, 0,   'a', 'r', 'e',
                'p', 0, 0, 0, 0, 0, 0, 0, 0,   0, 127, 0, 0,   0,   0,   0,
                0,   0, 0, 0, 0, 0, 0, 0, 0,   0, 0,   0, '-', ' ', '<', 0x80}},
         true, 0x70, 0, 0},
        {"one of two", Block().I32(1).Entry("a", 5), true, 5, 0, 0},
        {"two of two", Block().I32(2).Entry("a", 5).Entry("a", 6), true, 5, 6, 0},
        {"in another order", Block().I32(3).Entry("a", 5).Entry("b", 7).Entry("a", 6), true, 5, 6,
         7},
        {"a third, kept nowhere", Block().I32(3).Entry("a", 5).Entry("a", 6).Entry("a", 9), true, 5,
         6, 0},
        {"a third, longer than any declared",
         Block().I32(3).Entry("a", 5).Entry("a", 6).Entry("a", 9, 4), true, 5, 6, 0},
        {"a second b, kept nowhere", Block().I32(2).Entry("b", 7).Entry("b", 8), true, 0, 0, 7},
        {"a name cut at an inner zero",
         Block().I32(2).Entry("a", 5).I32(4).Raw(std::string("a\0z\0", 4)).I16(6).I32(0), true, 5,
         6, 0},
        {"recordings take no turn", Block().I32(3).I32(13).Raw(rec).I32(13).Raw(rec).Entry("a", 5),
         true, 5, 0, 0},
        {"the second longer than its own", Block().I32(2).Entry("a", 5).Entry("a", 6, 4), false, 0,
         0, 0},
        {"a third cut in its state",
         Block().I32(3).Entry("a", 5).Entry("a", 6).I32(2).Raw(a).Raw("x"), false, 0, 0, 0},
        {"a third's statement count past the file",
         Block().I32(3).Entry("a", 5).Entry("a", 6).I32(2).Raw(a).I16(0).I32(1000000), false, 0, 0,
         0},
        {"a third's phrase count past the file",
         Block().I32(3).Entry("a", 5).Entry("a", 6).I32(2).Raw(a).I16(0).I32(1).I16(0).I32(
             0x40000000),
         false, 0, 0, 0},
        {"a third cut in a phrase",
         Block().I32(3).Entry("a", 5).Entry("a", 6).I32(2).Raw(a).I16(0).I32(1).I16(0).I32(2).I16(
             8),
         false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Declared d(kFuzzed);
        ASSERT_EQ(d.manager.Count(), 4);
        const std::vector<uint8_t> before = Save(d.manager);
        platform::ByteReader check(c.block.bytes);
        const bool fits = d.manager.LoadState(check, true);
        EXPECT_EQ(Save(d.manager), before) << "a check changes nothing";
        platform::ByteReader in(c.block.bytes);
        EXPECT_EQ(d.manager.LoadState(in), fits) << "the check and the load agree";
        EXPECT_EQ(fits, c.loads);
        if (!fits || !c.loads) continue;
        EXPECT_EQ(d.manager.At(0)->dialog->state, c.first);
        EXPECT_EQ(d.manager.At(3)->dialog->state, c.second);
        EXPECT_EQ(d.manager.At(1)->dialog->state, c.b);
        const std::vector<uint8_t> saved = Save(d.manager);
        Declared again(kFuzzed);
        platform::ByteReader back(saved);
        ASSERT_TRUE(again.manager.LoadState(back));
        EXPECT_EQ(Save(again.manager), saved);
    }
}

TEST(DialogData, HostileBlocksAreRefused) {
    const std::string a("a\0", 2);
    const struct {
        const char* what;
        Block block;
    } cases[] = {
        {"undeclared dialog", Block().I32(1).I32(4).Raw(std::string("zzz\0", 4)).I16(0).I32(0)},
        {"entry count past the file", Block().I32(0x7FFFFFFF).I32(2).Raw(a)},
        {"negative entry count", Block().I32(-1)},
        {"name length 0", Block().I32(1).I32(0)},
        {"name length 2^31-1", Block().I32(1).I32(0x7FFFFFFF).Raw(a)},
        {"name length -2^31", Block().I32(1).I32(int32_t(0x80000000u)).Raw(a)},
        {"name without its zero", Block().I32(1).I32(1).Raw("a").I16(0).I32(0)},
        {"statement count past the file", Block().I32(1).I32(2).Raw(a).I16(0).I32(1000000)},
        {"more statements than declared",
         Block().I32(1).I32(2).Raw(a).I16(0).I32(3).I16(0).I32(0).I16(0).I32(0).I16(0).I32(0)},
        {"more phrases than declared",
         Block().I32(1).I32(2).Raw(a).I16(0).I32(1).I16(0).I32(3).I16(8).I16(8).I16(8)},
        {"phrase count past the file",
         Block().I32(1).I32(2).Raw(a).I16(0).I32(1).I16(0).I32(0x40000000)},
        {"cut in a phrase", Block().I32(1).I32(2).Raw(a).I16(0).I32(1).I16(0).I32(2).I16(8)},
        {"cut in the state", Block().I32(1).I32(2).Raw(a).Raw("x")},
        {"empty", Block()},
    };
    for (const auto& c : cases) {
        Declared d(kTwo);
        platform::ByteReader in(c.block.bytes);
        EXPECT_FALSE(d.manager.LoadState(in)) << c.what;
        platform::ByteReader check(c.block.bytes);
        EXPECT_FALSE(d.manager.LoadState(check, true)) << c.what;
    }
    // Fewer statements and phrases than declared are matched by position.
    Declared d(kTwo);
    Block partial;
    partial.I32(1).I32(2).Raw(a).I16(5).I32(1).I16(1).I32(1).I16(16);
    platform::ByteReader in(partial.bytes);
    EXPECT_TRUE(d.manager.LoadState(in));
    EXPECT_EQ(d.manager.FindDialog("a")->statements[0]->phrases[0]->flags, 16);
}

} // namespace
