// The replay script: steps read from text, every number whole, time never
// running backwards, and each bad line named with its reason.
#include "Replay.h"

#include <gtest/gtest.h>

namespace testsupport {
namespace {

// Comment lines after '#' and blank lines produce no step, but they still count toward each step's
// line number. The same time may repeat: three steps share 1000, and only a time that goes back is
// refused.
TEST(ReplayScript, StepsAreReadWithTheirTimesAndArguments) {
    std::vector<ReplayStep> steps;
    std::string error;
    ASSERT_TRUE(ParseReplay("# the start\n"
                            "0 move 400 300\n"
                            "\n"
                            "500 click 10 -5   # off the screen\n"
                            "500 rclick 1 2\n"
                            "900 key F2\n"
                            "1000 check map\n"
                            "1000 rclick 7 8 screen\n"
                            "1000 key Q\n"
                            "1000 key 0\n",
                            &steps, &error))
        << error;
    // Ten lines of text yield eight steps, because the comment line and the blank line are
    // dropped.
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].kind, ReplayStep::Kind::Move);
    EXPECT_EQ(steps[1].at, 500u);
    EXPECT_EQ(steps[1].y, -5);
    // Counting every line of text gives "# the start" 1, "0 move" 2, the blank 3, and "500 click"
    // 4. The trailing "# off the screen" does not stop the line being read, and the negative Y is
    // kept.
    EXPECT_EQ(steps[1].line, 4);
    EXPECT_EQ(steps[2].kind, ReplayStep::Kind::RightClick);
    EXPECT_EQ(steps[3].key, platform::KeyCode::F2);
    EXPECT_EQ(steps[4].name, "map");
    // The screen flag is set only by a trailing word 'screen', as on "1000 rclick 7 8 screen";
    // without it the flag stays false.
    EXPECT_FALSE(steps[1].screen);
    EXPECT_TRUE(steps[5].screen);
    EXPECT_EQ(steps[6].key, platform::KeyCode::Q);
    // After "key", a "0" is read as the key Digit0, not as a number.
    EXPECT_EQ(steps[7].key, platform::KeyCode::Digit0);

    // Each later ParseReplay call reuses the same vector, so only the last step is checked. A put
    // names a plain file and a kind word, which is stored as text in what.
    ASSERT_TRUE(ParseReplay("500 put old.sav version39\n", &steps, &error)) << error;
    EXPECT_EQ(steps.back().kind, ReplayStep::Kind::Put);
    EXPECT_EQ(steps.back().name, "old.sav");
    EXPECT_EQ(steps.back().what, "version39");

    ASSERT_TRUE(ParseReplay("500 hide data/rooms/back.rla\n", &steps, &error)) << error;
    EXPECT_EQ(steps.back().kind, ReplayStep::Kind::Hide);
    EXPECT_EQ(steps.back().name, "data/rooms/back.rla");

    // Both close and ended take no arguments, and nothing may follow ended, so here it is the last
    // step.
    ASSERT_TRUE(ParseReplay("500 close\n900 ended\n", &steps, &error)) << error;
    EXPECT_EQ(steps.back().kind, ReplayStep::Kind::Ended);
    EXPECT_EQ(steps.back().at, 900u);

    // A dev step carries a name and a whole number, and it is accepted only at time 0.
    ASSERT_TRUE(ParseReplay("0 dev EnableSaveGame 2\n", &steps, &error)) << error;
    EXPECT_EQ(steps.back().kind, ReplayStep::Kind::Dev);
    EXPECT_EQ(steps.back().name, "EnableSaveGame");
    EXPECT_EQ(steps.back().value, 2);
}

TEST(ReplayScript, ABadLineIsNamedWithItsReason) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"abc move 1 2", "line 1: bad time 'abc'"},
        {"10x move 1 2", "line 1: bad time '10x'"},
        {"-1 move 1 2", "line 1: bad time '-1'"},
        {"5 jump 1 2", "line 1: unknown step 'jump'"},
        {"5 move 1", "line 1: move takes X and Y, and maybe 'screen'"},
        {"5 click 1 2x", "line 1: click takes X and Y, and maybe 'screen'"},
        {"5 click 1 2 world", "line 1: click takes X and Y, and maybe 'screen'"},
        {"0 dev ShowIntro", "line 1: dev takes a name and a number"},
        {"0 dev ShowIntro 1x", "line 1: dev takes a name and a number"},
        {"5 dev ShowIntro 1", "line 1: dev comes at time 0"},
        {"5 key Hyper", "line 1: unknown key 'Hyper'"},
        {"5 check", "line 1: check takes a name"},
        {"5 close now", "line 1: close takes nothing"},
        {"5 ended now", "line 1: ended takes nothing"},
        {"5 ended\n6 check late", "line 2: nothing comes after 'ended'"},
        {"5", "line 1: a time and a step are needed"},
        {"5 put a.sav", "line 1: put takes a file name and a kind"},
        {"5 put a.sav cut x", "line 1: put takes a file name and a kind"},
        {"5 put ../a.sav cut", "line 1: put takes a plain file name"},
        {"5 put c:a.sav cut", "line 1: put takes a plain file name"},
        {"5 put .. cut", "line 1: put takes a plain file name"},
        {"5 put a.sav sound", "line 1: unknown kind of file 'sound'"},
        {"5 hide", "line 1: hide takes a path"},
        {"5 hide data/../../a.rla", "line 1: hide takes a path inside the game's folder"},
        {"5 hide /etc/a.rla", "line 1: hide takes a path inside the game's folder"},
        {"5 hide data//a.rla", "line 1: hide takes a path inside the game's folder"},
        {"5 hide c:a.rla", "line 1: hide takes a path inside the game's folder"},
        {"10 move 1 2\n9 move 1 2", "line 2: time runs backwards"},
        {"99999999999 move 1 2", "line 1: bad time '99999999999'"},
    };
    // A fresh vector and error string for each case mean that no earlier result can satisfy a
    // later check.
    for (const auto& c : cases) {
        std::vector<ReplayStep> steps;
        std::string error;
        EXPECT_FALSE(ParseReplay(c.text, &steps, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// Frames a and b hold the same two pixels with width and height swapped, so their hashes can
// differ only if the size is hashed too. Frame c changes one pixel, and an equal copy of a must
// give an equal hash.
TEST(ReplayScript, FramesHashTheirSizeAndPixels) {
    platform::Frame a{2, 1, {1, 2}};
    platform::Frame b{1, 2, {1, 2}};
    platform::Frame c{2, 1, {1, 3}};
    EXPECT_NE(HashFrame(a), HashFrame(b));
    EXPECT_NE(HashFrame(a), HashFrame(c));
    EXPECT_EQ(HashFrame(a), HashFrame(platform::Frame{2, 1, {1, 2}}));
    // The 64-bit FNV-1a of "a".
    EXPECT_EQ(HashBytes("a", 1), 0xaf63dc4c8601ec8cull);
}

} // namespace
} // namespace testsupport
