/*
 * Keeps the script-made cursors as owned, named entries in the order they were added. Find and
 * Holds scan the list linearly. Free checks the device's shapes against the list before any cursor
 * is deleted.
 */
#include "script/ScriptCursors.h"

#include "core/GameStatics.h"

#include "media/devices/TCursDev.h"
#include "media/resources/TCursorRes.h"

ScriptCursors::ScriptCursors() = default;

ScriptCursors::~ScriptCursors() {
    Free();
}

TMetaCur* ScriptCursors::Find(const char* name) const {
    if (!name) return nullptr;
    for (const Entry& entry : entries_)
        if (entry.name == name) return entry.cursor.get();
    return nullptr;
}

void ScriptCursors::Add(const char* name, TMetaCur* cursor) {
    // A repeated name is appended rather than replacing the old entry, so Find keeps returning the
    // earlier cursor.
    entries_.push_back({name ? name : "", std::unique_ptr<TMetaCur>(cursor)});
}

bool ScriptCursors::Holds(const TMetaCur* cursor) const {
    for (const Entry& entry : entries_)
        if (cursor && entry.cursor.get() == cursor) return true;
    return false;
}

void ScriptCursors::Free() {
    if (entries_.empty()) return;
    // The normal and the override shape: the device would otherwise be left
    // with no shape at all once these are gone.
    TCursDev& device = TCursDev::Global();
    // Only slots 0 and 1 are checked. A slot showing a cursor from outside this list keeps it.
    for (int slot = 0; slot <= 1; ++slot)
        if (Holds(device.GetCursorRes(slot)))
            device.SetCursorRes(Resources().Cursor("curArrow"), slot);
    for (Entry& entry : entries_)
        entry.cursor.reset();
    entries_.clear();
}
