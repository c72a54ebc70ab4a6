// The inventory window on the screen: its slot controls, the held item's
// slots hidden, and what a click on a slot hands to the scripts and to the
// pointer.
#include "GameTestFixture.h"

#include "screens/InventorySlot.h"
#include "screens/TInventoryView.h"

#include "GameServices.h"

#include "foundation/TEvent.h"
#include "media/devices/TDispDev.h"

#include <string>
#include <vector>

namespace gametest {
namespace {

class InventoryWindowTest : public GameTest {
protected:
    // The game with the items Key (id 1), Lamp (2) and a second lamp (2).
    void StartWithItems() {
        Start();
        ASSERT_TRUE(Run("Key = {} Lamp = {} Lamp2 = {}"
                        "Engine.AddInventoryItem(Key, 'key', 1)"
                        "Engine.AddInventoryItem(Lamp, 'lamp', 2)"
                        "Engine.AddInventoryItem(Lamp2, 'lamp', 2)"));
        // As the click on the player's own actor asks for it.
        Game().ShowInventory();
        ASSERT_TRUE(Game().InventoryVisible());
    }
    static TInventoryView& View() { return App().World()->InventoryView(); }
    // A click on slot `slot` as its control reports it.
    static void Click(int32_t slot) {
        TEvent command;
        command.SetType(evCommand);
        TListForm& control = View().SlotControl(slot);
        control.Dispatch(&control, &command);
    }
    // Which of the first `count` slot controls are visible, "x" or "-" each.
    static std::string Shown(int32_t count = 4) {
        std::string shown;
        for (int32_t i = 0; i < count; ++i)
            shown += View().SlotControl(i).IsVisible() ? "x" : "-";
        return shown;
    }
};

TEST_F(InventoryWindowTest, SlotsAreLaidOutInSixColumnsAndShowTheirItems) {
    StartWithItems();
    TRectArea bounds;
    View().SlotControl(7).GetBounds(bounds);
    EXPECT_EQ(bounds.left, 338);
    EXPECT_EQ(bounds.top, 88);
    EXPECT_EQ(bounds.right - bounds.left, 54);
    View().SlotControl(29).GetBounds(bounds);
    EXPECT_EQ(bounds.left, 570);
    EXPECT_EQ(bounds.top, 262);
    EXPECT_EQ(Shown(), "xxx-");
    TListForm& key = View().SlotControl(0);
    EXPECT_STREQ(key.GetHint().c_str(), "A key");
    const TStyleRec normal = key.GetStyleRecords().GetRecord(1);
    const TStyleRec lit = key.GetStyleRecords().GetRecord(4);
    EXPECT_NE(normal.source, nullptr);
    EXPECT_EQ(normal.variant, 1);
    EXPECT_EQ(normal.index, 0);
    EXPECT_EQ(lit.index, 1);
    Stop();
}

// Every slot of the held item's id is hidden while it is held.
TEST_F(InventoryWindowTest, TheHeldItemsSlotsAreHiddenUntilItIsDropped) {
    StartWithItems();
    Click(1);
    GameWorld& world = *App().World();
    ASSERT_EQ(world.HeldRecord(), View().SlotAt(1));
    EXPECT_EQ(Shown(), "x---");
    world.DropHeldItem();
    EXPECT_EQ(Shown(), "xxx-");
    EXPECT_EQ(world.HeldRecord(), nullptr);
    Stop();
}

TEST_F(InventoryWindowTest, AClickWithAnItemHeldUsesItAndAlwaysDropsIt) {
    StartWithItems();
    ASSERT_TRUE(Run("function Game.DoUseItem(a, b)"
                    "  Error(tostring(a == Key) .. ' ' .. tostring(b == Lamp))"
                    "  Engine.AddInventoryItem({}, 'late', 3)"
                    "  return 1 end"));
    Click(1);
    Click(0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"1 1"});
    // The held item is dropped although the handler answered; the item it
    // added shows.
    EXPECT_EQ(App().World()->HeldRecord(), nullptr);
    EXPECT_EQ(Shown(), "xxxx");
    // A click on the held item's own slot only drops it.
    App().World()->TakeItem(View().SlotAt(0));
    Click(0);
    EXPECT_EQ(App().World()->HeldRecord(), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);
    Stop();
}

// What the script's DoItemAction answers decides whether the item goes to
// the pointer; one that removes the item leaves nothing to take.
TEST_F(InventoryWindowTest, DoItemActionDecidesWhatGoesToThePointer) {
    struct Case {
        const char* handler;
        bool taken;
    } cases[] = {
        {"Game.DoItemAction = nil", true},
        {"function Game.DoItemAction(i) end", true},
        {"function Game.DoItemAction(i) return 1 end", false},
        {"function Game.DoItemAction(i) Engine.RemInventoryItem(1) end", false},
        {"function Game.DoItemAction(i) Engine.RemInventoryItem(1)"
         " Engine.AddInventoryItem({}, 'again', 1) end",
         false},
    };
    StartWithItems();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handler);
        ASSERT_TRUE(Run(std::string(c.handler) +
                        " Engine.RemInventoryItem(1) Engine.AddInventoryItem(Key, 'key', 1)"));
        const int32_t slot = View().Find(1);
        InventorySlot* record = View().SlotAt(slot);
        Click(slot);
        GameWorld& world = *App().World();
        EXPECT_EQ(world.HeldRecord() != nullptr, c.taken);
        if (c.taken) {
            EXPECT_EQ(world.HeldRecord(), record);
        }
        world.DropHeldItem();
    }
    Stop();
}

// A right click on an item is a look at it, as at a room element: the
// script's DoExamine gets the item's table, a held item is let go first,
// and a press taken off the slot before the release looks at nothing.
TEST_F(InventoryWindowTest, ARightClickOnAnItemLooksAtIt) {
    StartWithItems();
    ASSERT_TRUE(Run("function Game.DoExamine(e)"
                    "  if e == Key then Error('key') elseif e == Lamp then Error('lamp')"
                    "  else Error('other') end end"));
    const auto middle = [](int32_t slot) {
        TRectArea r;
        View().SlotControl(slot).GetScreenRect(r);
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const HWND window = TDispDev::Global().GetWindow();
    const auto button = [window](TPoint at, bool down) {
        platform::InjectMouseMove(window, at.x, at.y);
        platform::InjectMouseButton(window, platform::MouseButton::Right, down, at.x, at.y);
        RunTicks(2);
    };
    const struct {
        const char* what;
        int32_t held; // the slot taken to the pointer first, -1 none
        int32_t press, release;
        std::vector<std::string> said;
    } cases[] = {
        {"the key", -1, 0, 0, {"key"}},
        {"the lamp with the key held", 0, 1, 1, {"lamp"}},
        {"pressed on the key, let go on the lamp", -1, 0, 1, {}},
        {"an empty slot", -1, 3, 3, {}},
    };
    // The pointer shows once it has come into the window.
    platform::InjectMouseMove(window, middle(5).x, middle(5).y);
    RunTicks(2);
    GameWorld& world = *App().World();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ClearMessageBoxLog();
        if (c.held >= 0) world.TakeItem(View().SlotAt(c.held));
        button(middle(c.press), true);
        button(middle(c.release), false);
        EXPECT_EQ(Boxes(), c.said);
        EXPECT_EQ(world.HeldRecord(), nullptr);
        EXPECT_TRUE(Game().InventoryVisible());
    }
    Stop();
}

// The right click on the slots leaves the window's other ways alone: a left
// click outside hides it and goes no further (no DoRoomAction), a right one
// outside leaves it up and reaches no script while the room is busy under
// it; a right click where the held item's slot lies lets it go and looks at
// it, and a look whose script removes the item or hides the window leaves
// nothing behind.
TEST_F(InventoryWindowTest, RightClicksBesideTheOtherWays) {
    StartWithItems();
    ASSERT_TRUE(Run("function Game.DoExamine(e)"
                    "  if e == Key then Error('key') elseif e == Lamp then Error('lamp')"
                    "  else Error('other') end"
                    "  if Gone then Engine.RemInventoryItem(1) end"
                    "  if Hide then Engine.InventoryHide() end end "
                    "function Game.DoRoomExamine() Error('room examine') end "
                    "function Game.DoRoomAction() Error('room action') end"));
    const auto middle = [](int32_t slot) {
        TRectArea r;
        View().SlotControl(slot).GetScreenRect(r);
        return TPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    const HWND window = TDispDev::Global().GetWindow();
    const auto click = [window](platform::MouseButton button, TPoint at) {
        platform::InjectMouseMove(window, at.x, at.y);
        for (bool down : {true, false}) {
            platform::InjectMouseButton(window, button, down, at.x, at.y);
            RunTicks(2);
        }
    };
    platform::InjectMouseMove(window, middle(5).x, middle(5).y);
    RunTicks(2);
    GameWorld& world = *App().World();
    const auto right = platform::MouseButton::Right, left = platform::MouseButton::Left;
    const TPoint outside(20, 20);
    const struct {
        const char* what;
        const char* script; // run first
        bool holdKey;
        platform::MouseButton button;
        bool onKey; // on the key's slot, else outside the window
        std::vector<std::string> said;
        bool visible, held;
        std::string shown;
    } cases[] = {
        {"right on the held key's slot", "", true, right, true, {"key"}, true, false, "xxx-"},
        {"right outside", "", false, right, false, {}, true, false, "xxx-"},
        {"left outside", "", false, left, false, {}, false, false, "xxx-"},
        {"a look that removes the key",
         "Gone = 1",
         false,
         right,
         true,
         {"key"},
         true,
         false,
         "xx--"},
        {"a look that hides the window",
         "Gone = nil Hide = 1",
         false,
         right,
         true,
         {"lamp"},
         false,
         false,
         "xx--"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Run(c.script));
        Game().ShowInventory();
        if (c.holdKey) world.TakeItem(View().SlotAt(0));
        platform::ClearMessageBoxLog();
        click(c.button, c.onKey ? middle(0) : outside);
        EXPECT_EQ(Boxes(), c.said);
        EXPECT_EQ(Game().InventoryVisible(), c.visible);
        EXPECT_EQ(world.HeldRecord() != nullptr, c.held);
        EXPECT_EQ(Shown(), c.shown);
    }
    Stop();
}

TEST_F(InventoryWindowTest, ClearDropsTheHeldItemBeforeTheRecordsGo) {
    StartWithItems();
    Click(0);
    ASSERT_NE(App().World()->HeldRecord(), nullptr);
    View().Clear();
    EXPECT_EQ(App().World()->HeldRecord(), nullptr);
    EXPECT_EQ(View().SlotCount(), 0);
    EXPECT_EQ(View().GetParent(), nullptr);
    Stop();
}

} // namespace
} // namespace gametest
