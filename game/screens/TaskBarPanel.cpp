/*
 * Builds the part shared by both task-bar panels and dismisses them again. Build lays out the
 * hidden panel, its keyed background and the button rectangles. A subclass then sets the button
 * pictures and handlers, and Finish shows the buttons and the panel under the world.
 */
#include "screens/TaskBarPanel.h"

#include "core/GamePictures.h"

#include "foundation/TEvent.h"

namespace {
constexpr int32_t kTop = 543, kWidth = 108, kHeight = 57;
} // namespace

void TaskBarPanel::Build(int32_t x, const char* backgroundKey, const Place& first,
                         const Place& second) {
    SetVisible(false);
    SetRect(x, kTop, kWidth, kHeight);
    SetTransparent(0);
    SetStyle(GetStyle() | stHoldsHover); // over the room: its hints stay below
    background_.SetRect(0, 0, kWidth, kHeight);
    background_.SetSource(NamedPicture(backgroundKey));
    background_.SetTransparent(1);
    background_.SetColor(KeyGreen());
    background_.Attach(this);
    first_.SetRect(first.x, first.y, first.w, first.h);
    second_.SetRect(second.x, second.y, second.w, second.h);
}

void TaskBarPanel::Finish(TControl* parent) {
    // The hand over every button the player can press, as in the menus.
    TMetaCur* hand = Resources().Cursor("curHand");
    for (TListForm* button : {&first_, &second_}) {
        button->SetCursor(hand);
        button->SetTransparent(1);
        button->SetColor(KeyGreen());
        button->Show(this);
    }
    Show(parent);
}

bool TaskBarPanel::HandleEvent(TObject* sender, TEvent* event) {
    if (!event) return false;
    // Only a visible, enabled panel reacts. A move whose point lies outside the panel's screen
    // rectangle (right and bottom edges excluded) hands the hiding to the subclass, and the event
    // still goes on to TPanel.
    if (event->type == evMouseMove && IsEnabled() && IsVisible()) {
        TRectArea area;
        GetScreenRect(area);
        const int32_t x = event->record.x, y = event->record.y;
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom)
            HideThroughWorld();
    }
    return TPanel::HandleEvent(sender, event);
}
