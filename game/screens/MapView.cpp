#include "screens/MapView.h"

#include "core/GameHost.h"
#include "core/GamePictures.h"
#include "core/GameStatics.h"
#include "script/ScriptRefs.h"

#include "foundation/TDeleteQueue.h"
#include "foundation/TEvent.h"

#include <algorithm>

namespace {
constexpr int32_t kScreenWidth = 800, kScreenHeight = 600;
constexpr int32_t kReserved = 10;
} // namespace

MapView::MapView() {
    entries_.reserve(kReserved);
    Statics().map = TRef<MapView>(this);
    SetStyle(GetStyle() | stHoldsHover); // over the room: its hints stay below
}

MapView::~MapView() {
    // A world that goes without its exit still owns its locations.
    DeleteEntries();
}

MapView* MapView::Instance() {
    return Statics().map.Get();
}

void MapView::Create(TControl* parent) {
    TMetaImg* map = NamedPicture("picMap");
    const int32_t w = map ? map->GetWidth() : 0;
    const int32_t h = map ? map->GetHeight() : 0;
    SetRect((kScreenWidth - w) / 2, (kScreenHeight - h) / 2, w, h);
    SetBorderWidth(0);
    SetStyle(stCountPresses | stHandleClicks | stTrackHover);
    SetTransparent(1);
    Add<MapView, &MapView::OnBack>(evRightDown, this);
    SetVisible(false);
    picture_.SetSource(map);
    picture_.SetTransparent(0);
    picture_.SetRect(0, 0, w, h);
    picture_.ShowNow();
    picture_.Attach(this);
    TMetaImg* back = NamedPicture("picMenuBtnGoBack1a");
    back_.SetRect(570, 529, back ? back->GetWidth() : 0, back ? back->GetHeight() : 0);
    SetButtonPictures(back_, "picMenuBtnGoBack1a", "picMenuBtnGoBack1a", "picMenuBtnGoBack1b",
                      "picMenuBtnGoBack1b");
    back_.SetCursor(Resources().Cursor("curHand")); // a button: the hand, as in the menus
    back_.SetTransparent(1);
    back_.SetColor(KeyGreen());
    back_.Add<MapView, &MapView::OnBack>(evCommand, this);
    back_.Show(this);
    Show(parent);
}

bool MapView::SetEntry(TMapEntry* entry, int32_t index) {
    if (!entry || index < 0 || index >= kMaxEntries) return false;
    // One owner: an entry the table holds already is not taken twice.
    const auto held = [entry](const OwnedEntry& owned) { return owned.get() == entry; };
    if (std::any_of(entries_.begin(), entries_.end(), held)) return false;
    if (entries_.size() <= size_t(index)) entries_.resize(size_t(index) + 1);
    entry->Add<MapView, &MapView::OnEntryClick>(evCommand, this, TEvent::WordOf(entry));
    OwnedEntry& place = entries_[size_t(index)];
    if (place) {
        place->Hide();
        replaced_.push_back(std::move(place));
    }
    place.reset(entry);
    return true;
}

TMapEntry* MapView::GetEntry(int32_t index) const {
    if (index < 0 || size_t(index) >= entries_.size()) return nullptr;
    return entries_[size_t(index)].get();
}

int MapView::OnEntryClick(TObject*, TEvent* event) {
    if (!event || !event->userWord) return 0;
    // The word is the entry's serial; only a live entry that is still in
    // the table counts.
    TMapEntry* clicked = TRef<TMapEntry>::FromSerial(event->userWord).Get();
    if (!clicked) return 0;
    const auto same = [&](const OwnedEntry& owned) { return owned.get() == clicked; };
    const auto it = std::find_if(entries_.begin(), entries_.end(), same);
    if (it == entries_.end()) return 0;
    const int32_t reference = (*it)->scriptRef;
    GameRound* world = Host().Round();
    if (!world) return 0;
    world->HideMap();
    world->DoMapAction(reference);
    return 0;
}

int MapView::OnBack(TObject*, TEvent*) {
    if (GameRound* world = Host().Round()) world->HideMap();
    return 1;
}

void MapView::Clear() {
    DeleteEntries();
    back_.Hide();
    picture_.Detach();
    Hide();
}

void MapView::DeleteEntries() {
    for (auto* list : {&entries_, &replaced_}) {
        while (!list->empty()) {
            if (OwnedEntry& entry = list->back()) {
                entry->Hide();
                // Released now, in this game's state: the entry may go
                // after the next game has begun.
                ScriptUnref(entry->scriptRef);
            }
            // Clear may run under a script that a location's click called:
            // the entry then goes where none of its clicks runs.
            list->pop_back();
        }
    }
}
