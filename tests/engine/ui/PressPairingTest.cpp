// Double clicks across pages: a button whose click opens a page that runs its
// own loop, where the second press of the window's pair lands on the page's
// list; the list's own double clicks; a press on the page's close button
// whose pair lands on what lies under the page once it is gone. And the edit
// control's double click, which selects its text.

#include "ListFixture.h"
#include "TextFonts.h"
#include "ui/TClickCtl.h"
#include "ui/TEditCtl.h"
#include "ui/TStrList.h"
#include "ui/TWinForm.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::MouseButton;
using uitest::Box;
using uitest::InputTest;

// The double-click word of each press a control's own handlers hear, and
// what to do once the next one is heard (the presses that follow, injected
// while the loop that routes them runs).
struct Presses : TObject {
    int Heard(TObject*, TEvent* e) {
        words.push_back(e->data[TControl::mwDoubleClick]);
        if (std::function<void()> next = std::move(then)) {
            then = nullptr;
            next();
        }
        return 0;
    }
    void Listen(THandlerTable& table) { table.Add<Presses, &Presses::Heard>(evLeftDown, this); }
    std::vector<intptr_t> words;
    std::function<void()> then;
};

// A control that notes the double-click word its down hook hears.
struct Noting : Box {
    Noting() { SetStyle(stCountPresses | stHandleClicks); }
    void OnLeftDown(TEvent* e) override { words.push_back(e->data[mwDoubleClick]); }
    std::vector<intptr_t> words;
};

class PressPairing : public InputTest {
protected:
    HWND Window() { return display.GetWindow(); }
    // A click as the window takes it, left in its queue for whichever loop
    // runs next; `after` ms on the virtual clock before it.
    void QueueClick(int x, int y, uint32_t after) {
        platform::ClockAdvance(after);
        platform::InjectMouseButton(Window(), MouseButton::Left, true, x, y);
        platform::InjectMouseButton(Window(), MouseButton::Left, false, x, y);
    }

    uitest::TextFonts fonts;
};

// The page's list lies under the button that opens it; its close button at
// (300, 300) over a control of the screen below. The window pairs each two
// clicks 50 ms apart at one spot; the list hears the second of the button's
// pair as its first, single press (a hot-tracked list takes a single click
// for a choice), then a pair of its own as a double click. The close
// button's pair ends on the control below as a single press: the page and
// its button are gone.
TEST_F(PressPairing, APageOpenedByAClickTakesThePairsSecondPressAsASingleOne) {
    const struct {
        int32_t flags;
        std::vector<int> commandsAtPress; // after the list's first, second and third press
    } cases[] = {{TGrid::slSingle, {0, 0, 1}}, {TGrid::slSingle | TGrid::slHotTrack, {1, 2, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        TClickCtl opener;
        opener.SetRect(100, 100, 100, 30);
        opener.Show(&root);
        Noting below;
        below.SetRect(300, 300, 40, 40);
        below.Show(&root);
        Frame();
        Presses openerPresses, listPresses, closePresses;
        openerPresses.Listen(opener);
        int commands = 0;
        std::vector<int> commandsAtPress;
        struct Page : TObject {
            int Open(TObject*, TEvent*) { return open(); }
            int Close(TObject*, TEvent*) { return close(); }
            std::function<int()> open, close;
        } page;
        page.open = [&] {
            struct Form : TWinForm {
                // Its loop's frames are the test's to draw.
                bool HandleEvent(TObject* sender, TEvent* e) override {
                    if (e && e->type == evShown) shown();
                    return TWinForm::HandleEvent(sender, e);
                }
                std::function<void()> shown;
            } form;
            form.shown = [&] { Frame(); };
            form.SetRect(0, 0, kWidth, kHeight);
            TStrList list;
            list.SetFont(fonts.pixel.get());
            list.SetRect(90, 90, 120, 60);
            list.SetSelectionFlags(c.flags);
            for (const char* item : {"a", "b", "c", "d", "e", "f"})
                list.AddItem(item, 0);
            TClickCtl close;
            close.SetRect(300, 300, 40, 40);
            form.Show(&root);
            list.Show(&form);
            close.Show(&form);
            listPresses.Listen(list);
            struct Count : TObject {
                int Heard(TObject*, TEvent*) { return ++*n, 0; }
                int* n;
            } counter;
            counter.n = &commands;
            list.Add<Count, &Count::Heard>(evCommand, &counter);
            closePresses.Listen(close);
            close.Add<Page, &Page::Close>(evCommand, &page);
            page.close = [&] {
                form.EndModal(1);
                return 0;
            };
            // The second of the opener's pair waits in the window's queue.
            QueueClick(120, 110, 50);
            listPresses.then = [&] {
                commandsAtPress.push_back(commands);
                QueueClick(120, 110, 1000);
                QueueClick(120, 110, 50);
                listPresses.then = [&] {
                    commandsAtPress.push_back(commands);
                    listPresses.then = [&] {
                        commandsAtPress.push_back(commands);
                        QueueClick(320, 320, 1000);
                    };
                };
            };
            form.ShowModal();
            page.close = nullptr;
            list.Hide();
            close.Hide();
            return 0;
        };
        opener.Add<Page, &Page::Open>(evCommand, &page);
        MoveTo(120, 110);
        platform::ClockAdvance(1000);
        QueueClick(120, 110, 0);
        Route();
        // The page is gone; the second of its close button's pair.
        Frame();
        QueueClick(320, 320, 50);
        Route();

        EXPECT_EQ(openerPresses.words, std::vector<intptr_t>{0});
        EXPECT_EQ(listPresses.words, (std::vector<intptr_t>{0, 0, 1}));
        EXPECT_EQ(commandsAtPress, c.commandsAtPress);
        EXPECT_EQ(closePresses.words, std::vector<intptr_t>{0});
        EXPECT_EQ(below.words, std::vector<intptr_t>{0}) << "a page that is gone pairs nothing";
        below.Hide();
        opener.Hide();
    }
}

// A double click on the edit's text selects all of it; the second press of
// a pair whose first landed on another control (hidden since) only places
// the caret.
TEST_F(PressPairing, ADoubleClickOnTheEditSelectsItsText) {
    TEditCtl edit;
    edit.SetFont(fonts.pixel.get());
    edit.SetRect(50, 50, 200, 24);
    edit.Show(&root);
    edit.Focus(true);
    edit.SetText("abcdef");
    Frame();
    // Text starts at x 50 + 3; letters 4 wide: x 62 is in the third letter.
    Click(62, 62); // the first click on a field selects all
    platform::ClockAdvance(1000);
    Click(62, 62);
    ASSERT_FALSE(edit.HasSelection());
    platform::ClockAdvance(50);
    Click(62, 62);
    EXPECT_EQ(edit.GetSelStart(), 0);
    EXPECT_EQ(edit.GetSelEnd(), 6);

    Noting over;
    over.SetRect(50, 50, 200, 24);
    over.Show(&root);
    Frame();
    platform::ClockAdvance(1000);
    Click(62, 62);
    over.Hide();
    Frame();
    platform::ClockAdvance(50);
    Click(62, 62);
    EXPECT_EQ(over.words, std::vector<intptr_t>{0});
    EXPECT_FALSE(edit.HasSelection()) << "a single press";
    EXPECT_EQ(edit.GetCaret(), 2);
    edit.Hide();
}

} // namespace
