// The pointer over what a player can press: the hand over every button of
// every screen (the menu's, the map's, the task bar's, the inventory's
// slots) and over the menu's scroll bars (their step buttons, track and
// thumb all take clicks), the arrow over what is no button (the room's
// floor, the panels and pictures around the buttons).
#include "GameTestFixture.h"

#include "screens/FileDialog.h"
#include "screens/GameMenu.h"
#include "screens/MapView.h"
#include "screens/OptionsPage.h"
#include "screens/TInventoryView.h"
#include "screens/TaskBarPanel1.h"
#include "screens/TaskBarPanel2.h"

#include "media/devices/TCursDev.h"
#include "media/devices/TDispDev.h"
#include "media/resources/TCursorRes.h"

#include <functional>

namespace gametest {
namespace {

class ButtonPointer : public GameTest {
protected:
    // A pointer move to (x, y) of the game screen.
    static void MoveTo(int x, int y) {
        TRectArea screen;
        App().GetScreenRect(screen);
        platform::InjectMouseMove(TDispDev::Global().GetWindow(), screen.left + x, screen.top + y);
        RunTicks(1);
    }
    // The middle of `control` on the game screen.
    static TPoint Middle(TControl& control) {
        TRectArea r, app;
        control.GetScreenRect(r);
        App().GetScreenRect(app);
        return TPoint((r.left + r.right) / 2 - app.left, (r.top + r.bottom) / 2 - app.top);
    }
    // The middle of a part of `bar` on the game screen: a button, the thumb,
    // or the track between the first button and the thumb.
    static TPoint PartMiddle(TScrollBar& bar, int32_t part) {
        TRectArea r = part == TScrollBar::ptFirst    ? bar.FirstButtonRect()
                      : part == TScrollBar::ptSecond ? bar.SecondButtonRect()
                                                     : bar.ThumbRect();
        if (part == TScrollBar::ptTrackBefore) {
            r.right = r.left;
            r.left = bar.FirstButtonRect().right;
        }
        TRectArea screen, app;
        bar.GetScreenRect(screen);
        App().GetScreenRect(app);
        return TPoint(screen.left + (r.left + r.right) / 2 - app.left,
                      screen.top + (r.top + r.bottom) / 2 - app.top);
    }
    // The name of the shape the pointer shows.
    static std::string Shape() {
        const TMetaCur* shape = TCursDev::Global().GetCursorRes(2);
        return shape && shape->GetName() ? shape->GetName() : "-";
    }
};

TEST_F(ButtonPointer, TheHandOverEveryButtonTheArrowElsewhere) {
    fixture.mainScript = tools::FullMainScript();
    Start();
    GameWorld& world = *App().World();
    MapView& map = world.Map();
    TInventoryView& inventory = world.InventoryView();
    GameMenu& menu = App().Menu();
    // The pages the menu runs modally, laid out here without their loops.
    OptionsPage options;
    FileDialog files;
    const auto none = [] {};
    // Each step opens what it needs (a panel comes up from its strip), then
    // the pointer rests on the place, a control's middle or a point.
    struct Step {
        const char* what;
        std::function<void()> open;
        std::function<TPoint()> at;
        const char* shape;
    };
    const auto middle = [](TControl& c) { return [&c] { return Middle(c); }; };
    const auto barPart = [](TScrollBar& bar, int32_t part) {
        return [&bar, part] { return PartMiddle(bar, part); };
    };
    const auto point = [](int x, int y) { return [x, y] { return TPoint(x, y); }; };
    const auto leftStrip = [] { MoveTo(50, 595); };
    const auto rightStrip = [] { MoveTo(750, 595); };
    const Step steps[] = {
        {"floor", none, point(700, 250), "curArrow"},
        {"task bar: map", leftStrip, middle(world.LeftPanel().Button(0)), "curHand"},
        {"task bar: menu", leftStrip, middle(world.LeftPanel().Button(1)), "curHand"},
        {"task bar: left panel's edge", leftStrip, point(105, 560), "curArrow"},
        {"task bar: replay", rightStrip, middle(world.RightPanel().Button(0)), "curHand"},
        {"task bar: language", rightStrip, middle(world.RightPanel().Button(1)), "curHand"},
        {"map: back", [&] { world.DoShow(); }, middle(map.BackButton()), "curHand"},
        {"map: a place", none, [&] { return Middle(*map.GetEntry(0)); }, "curHand"},
        {"map: the picture", none, point(70, 20), "curArrow"},
        {"inventory: a slot",
         [&] {
             world.HideMap();
             world.ShowInventory();
         },
         middle(inventory.SlotControl(0)), "curHand"},
        {"inventory: the frame", none, point(90, 130), "curArrow"},
        {"menu: new",
         [&] {
             world.HideInventory();
             App().OpenMenu();
         },
         middle(menu.NewButton()), "curHand"},
        {"menu: back to the game", none, middle(menu.BackButton()), "curHand"},
        {"menu: the background", none, point(600, 150), "curArrow"},
        {"options: music down",
         [&] {
             menu.Hide();
             options.Build(&App());
             options.Show();
         },
         barPart(options.MusicBar(), TScrollBar::ptFirst), "curHand"},
        {"options: music up", none, barPart(options.MusicBar(), TScrollBar::ptSecond), "curHand"},
        {"options: sound down", none, barPart(options.SoundBar(), TScrollBar::ptFirst), "curHand"},
        {"options: sound up", none, barPart(options.SoundBar(), TScrollBar::ptSecond), "curHand"},
        {"options: music thumb", none, barPart(options.MusicBar(), TScrollBar::ptThumb), "curHand"},
        {"options: sound track", none, barPart(options.SoundBar(), TScrollBar::ptTrackBefore),
         "curHand"},
        {"options: a toggle", none, middle(options.HintsToggle()), "curHand"},
        {"options: the music label", none, point(85, 355), "curArrow"},
        {"file dialog: the list's step button",
         [&] {
             options.TakeDown();
             files.Build(&App(), FileDialog::kLoad);
             files.Show();
         },
         barPart(files.ScrollBar(), TScrollBar::ptFirst), "curHand"},
        {"file dialog: cancel", none, middle(files.CancelButton()), "curHand"},
    };
    for (const Step& step : steps) {
        step.open();
        RunTicks(1);
        const TPoint at = step.at();
        MoveTo(at.x, at.y);
        EXPECT_EQ(Shape(), step.shape) << step.what << " at " << at.x << "," << at.y;
    }
    files.Close();
    Stop();
}

} // namespace
} // namespace gametest
