// The game's two boxes laid out over the game: the button table, texts from
// txtMain, a long text making the box taller with the buttons in its bottom
// row, the box centred on its parent.
#include "GameTestFixture.h"

#include "screens/TErrorBox.h"
#include "screens/TQuestionBox.h"

#include "FntWriter.h"

#include "foundation/TError.h"
#include "ui/TWinSysB.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gametest {
namespace {

class GameBoxes : public GameTest {};

TEST_F(GameBoxes, TheTableAndTheLayout) {
    Start();
    TErrorBox error;
    error.Layout(&App(), "short");
    EXPECT_STREQ(error.First().GetText(), "Cancel");
    EXPECT_STREQ(error.Second().GetText(), "OK");
    EXPECT_EQ(error.GetWidth(), 520);
    EXPECT_EQ(error.GetX(), (App().GetWidth() - 520) / 2);
    EXPECT_EQ(error.GetY(), (App().GetHeight() - error.GetHeight()) / 2);
    EXPECT_EQ(error.First().GetX(), 30);
    EXPECT_EQ(error.Second().GetX(), 190);
    EXPECT_EQ(error.Result(), 1);
    // The caption bar and the strip under it cover neither the message nor
    // the icon, and the message has room for its text.
    TWinSysB* caption = error.GetWinCaptionBar();
    ASSERT_NE(caption, nullptr);
    EXPECT_GE(error.ClientPanel().GetY(), caption->GetY() + caption->GetHeight());
    EXPECT_GE(error.IconPanel().GetY(), caption->GetY() + caption->GetHeight());
    EXPECT_GE(error.Message().GetHeight(), error.Message().GetTextHeight());
    const int32_t shortHeight = error.GetHeight();
    error.Close();

    TQuestionBox question;
    std::string words;
    for (int i = 0; i < 80; ++i)
        words += "word ";
    question.Layout(&App(), words.c_str());
    EXPECT_STREQ(question.First().GetText(), "Yes");
    EXPECT_STREQ(question.Second().GetText(), "No");
    EXPECT_GT(question.GetHeight(), shortHeight) << "a long text makes the box taller";
    TRectArea client;
    question.GetClientRect(client);
    EXPECT_EQ(question.Buttons().GetY() + question.Buttons().GetHeight(),
              client.bottom - client.top)
        << "the buttons stay in the bottom row";
    question.Close();
    Stop();
}

// A message that is itself a section of txtMain survives the box reading its
// caption and button texts from the same resource.
TEST_F(GameBoxes, AMainTextMessageKeepsItsText) {
    fixture.mainTexts = {{"GAME_LOAD_FAILED", "Load failed"}};
    Start();
    TErrorBox error;
    error.Layout(&App(), GameBox::MainText("GAME_LOAD_FAILED"));
    EXPECT_STREQ(error.Message().GetText(), "Load failed");
    error.Close();
    platform::ClearMessageBoxLog();
    error.AnswerByPolicy(nullptr, GameBox::MainText("GAME_LOAD_FAILED"));
    EXPECT_EQ(Boxes("Load failed").size(), 1u);
    Stop();
}

// A path names a file the player looks for on disk: the box breaks it after
// its folders, never inside the file's name while that fits a line, keeps
// every character, and grows with its lines so that none is cut off.
TEST_F(GameBoxes, APathBreaksAfterItsFoldersAndKeepsItsName) {
    Start();
    std::string deep = "/home/anna";
    for (int i = 0; i < 12; ++i)
        deep += "/folder" + std::to_string(i);
    const std::string longName(120, 'n');
    const struct {
        const char* what;
        std::string path;
        std::string name;
    } cases[] = {
        {"short path", "/home/anna/saves/keeper.sav", "keeper.sav"},
        {"long folder chain", deep + "/keeper.sav", "keeper.sav"},
        {"long file name", "/home/anna/saves/" + longName, longName},
        {"no folder", "keeper.sav", "keeper.sav"},
        {"the game's own form", "C:\\Games\\Keeper\\int\\all\\pictures\\rooms\\cabin_back.rla",
         "cabin_back.rla"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "The file " + c.path + " exists already. Write over it?";
        TQuestionBox box;
        box.Layout(&App(), text.c_str());
        TLabel& message = box.Message();
        const std::string wrapped = message.GetWrappedText();
        std::vector<std::string> lines;
        for (size_t start = 0;;) {
            const size_t end = wrapped.find("\r\n", start);
            lines.push_back(wrapped.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        message.BindFont();
        for (const std::string& line : lines)
            EXPECT_LE(message.GetLineWidth(line.c_str(), -1), message.GetWidth()) << line;
        message.ReleaseFont();
        const auto withoutBlanks = [](std::string t) {
            std::erase(t, ' ');
            return t;
        };
        std::string joined;
        for (const std::string& line : lines)
            joined += line;
        EXPECT_EQ(withoutBlanks(joined), withoutBlanks(text)) << "nothing is lost";
        // A name that fits a line stands whole on one; a longer one goes on
        // over the next lines.
        const bool whole = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.name) != std::string::npos;
        });
        EXPECT_EQ(whole, c.name != longName) << wrapped;
        EXPECT_GE(message.GetHeight(), message.GetTextHeight()) << "every line is shown";
        box.Close();
    }
    Stop();
}

// The numbers of both boxes: 520 wide, centred on the parent, the icon's
// strip 64 wide at the left, the buttons' row 46 high at the bottom with its
// two 150 x 30 buttons at (30, 0) and (190, 0), the height the message's
// lines plus 46 plus 60 (a path broken over lines counting each); the error
// box's caption from txtMain, the question's none.
TEST_F(GameBoxes, TheNumbersOfBothBoxes) {
    Start();
    const std::string path = "The file /home/anna/" + std::string(60, 'f') + "/" +
                             std::string(50, 's') + "/keeper.sav is damaged.";
    for (const char* text : {"short", path.c_str()}) {
        for (bool question : {false, true}) {
            SCOPED_TRACE(std::string(question ? "question: " : "error: ") + text);
            TErrorBox error;
            TQuestionBox ask;
            GameBox& box = question ? static_cast<GameBox&>(ask) : error;
            box.Layout(&App(), text);
            EXPECT_STREQ(box.GetTitle().c_str(), question ? "" : "Error");
            EXPECT_EQ(box.GetWidth(), 520);
            EXPECT_EQ(box.GetHeight(), box.Message().GetTextHeight() + 46 + 60);
            EXPECT_EQ(box.GetX(), (App().GetWidth() - 520) / 2);
            EXPECT_EQ(box.GetY(), (App().GetHeight() - box.GetHeight()) / 2);
            EXPECT_EQ(box.IconPanel().GetX(), 0);
            EXPECT_EQ(box.IconPanel().GetWidth(), 64);
            EXPECT_EQ(box.Buttons().GetHeight(), 46);
            for (TTextButtonEx* button : {&box.First(), &box.Second()}) {
                EXPECT_EQ(button->GetY(), 0);
                EXPECT_EQ(button->GetWidth(), 150);
                EXPECT_EQ(button->GetHeight(), 30);
            }
            box.Close();
        }
    }
    Stop();
}

// What a box says is shown as it stands: an '&' in a folder's name is a
// character to read, not the mark of a key that hides itself.
TEST_F(GameBoxes, AnAmpersandInAPathIsShown) {
    Start();
    TQuestionBox box;
    box.Layout(&App(), "The file /home/anna/R&D/keeper.sav exists already.");
    TLabel& message = box.Message();
    EXPECT_EQ(message.GetWrappedText(),
              std::string("The file /home/anna/R&D/keeper.sav exists already."));
    EXPECT_EQ(message.GetMnemonic(), 0xFFFF) << "no key's mark";
    box.Close();
    Stop();
}

// A face of the Windows kind whose characters begin at the blank: the line
// feed is none of them and takes the width of its default character, a
// blank 6 pixels wide as every other character.
std::string FaceFromTheBlank() {
    constexpr int kWidth = 6;
    tools::FntFont font;
    font.faceName = "FromTheBlank";
    font.pixHeight = 8;
    font.ascent = 7;
    for (int c = 32; c < 128; ++c)
        font.glyphs.push_back({kWidth, std::vector<uint8_t>(8, c == ' ' ? 0x00 : 0x80)});
    const std::vector<uint8_t> bytes = tools::WriteFnt(font);
    return {bytes.begin(), bytes.end()};
}

// The lines the box makes are the lines the label shows: no line of blanks
// alone, and no empty first line, which the label's wrap would follow by
// breaking the next line again at its first blank; and a line after a break
// fits with the line feed the label counts at its start.
TEST_F(GameBoxes, TheLabelShowsTheBoxsLinesAsTheyAre) {
    const std::string name(120, 'n');
    // 71 characters of 6 pixels: 426 of the message's 428, but 432 with a
    // line feed of 6 before them.
    const std::string wordPair = std::string(35, 'w') + " " + std::string(35, 'w');
    const struct {
        std::string text;
        bool lineFeedHasWidth; // the message's font: the fixture's or FaceFromTheBlank
    } cases[] = {
        {"\r\nThe file /home/anna/saves/keeper.sav exists already. Write over it?", false},
        {"\nA long line of many words that goes on and on well past the end of the box", false},
        {"   " + name + " is not there.", false},
        {"Not there: \n   " + name + " at all.", false},
        {"Not there:\r\n" + wordPair, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.lineFeedHasWidth) fixture.extraFiles = {{"data/fonts/main.fnt", FaceFromTheBlank()}};
        Start();
        TQuestionBox box;
        box.Layout(&App(), c.text.c_str());
        // The label wraps at its own width, as before it draws.
        box.Message().Update();
        const std::string set = box.Message().GetText();
        EXPECT_EQ(std::string(box.Message().GetWrappedText()), set);
        EXPECT_NE(set.substr(0, 2), "\r\n") << "no empty first line";
        EXPECT_EQ(set.find("\r\n\r\n"), std::string::npos) << "no line of blanks alone";
        box.Close();
        Stop();
    }
}

// A '[' ends every text the label draws, measures and wraps: a path through
// a folder such as "games [old]" must not take the rest of the message, the
// question included, with it.
TEST_F(GameBoxes, ABracketInAPathCutsNothing) {
    Start();
    TQuestionBox box;
    box.Layout(&App(), "The file /home/anna/games [old]/keeper.sav exists already. Write over it?");
    const std::string shown = box.Message().GetWrappedText();
    EXPECT_NE(shown.find("Write over it?"), std::string::npos) << shown;
    EXPECT_NE(shown.find("games (old)/"), std::string::npos) << shown;
    box.Close();
    Stop();
}

TEST_F(GameBoxes, EnterAndEscapeAnswer) {
    Start();
    const struct {
        bool question;
        platform::KeyCode key;
        bool answer;
    } cases[] = {
        {true, platform::KeyCode::Return, false},
        {true, platform::KeyCode::Escape, false},
        {false, platform::KeyCode::Return, false},
        {false, platform::KeyCode::Escape, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.question) + " " + std::to_string(int(c.key)));
        platform::InjectKey(c.key, true);
        platform::InjectKey(c.key, false);
        if (c.question) {
            TQuestionBox box;
            EXPECT_EQ(box.Run(&App(), "Sure?"), c.answer);
        } else {
            TErrorBox box;
            EXPECT_EQ(box.Run(&App(), "Broken."), c.answer);
        }
    }
    Stop();
}

// A box that ends without a button (a report of the error handler stopped
// its loop): the question answers no, never quitting or overwriting on its
// own; the error box stops, as its Cancel does.
TEST_F(GameBoxes, ABoxNobodyAnsweredIsNoOrStop) {
    Start();
    for (bool question : {true, false}) {
        SCOPED_TRACE(question ? "question" : "error");
        // The report's own box (answered by the host's policy) says stop.
        platform::ScriptMessageBoxAnswers({IDCANCEL});
        TError::Raise(9, nullptr, nullptr, "Test", 1);
        if (question) {
            TQuestionBox box;
            EXPECT_FALSE(box.Run(&App(), "Quit the game?"));
        } else {
            TErrorBox box;
            EXPECT_TRUE(box.Run(&App(), "Broken."));
        }
        EXPECT_EQ(Boxes("ERROR").size(), 1u);
        platform::ClearMessageBoxLog();
    }
    platform::SetMessageBoxPolicy(platform::BoxPolicy::FirstButton);
    Stop();
}

} // namespace
} // namespace gametest
