/*
 * Collects the font families a device context reports into this list, one TFontEntry per family
 * holding its LOGFONTA, face name, metrics and raster/TrueType kind. Fill empties the list, then
 * has EnumFontFamiliesA call AddFamily once per family, with the list itself passed through the
 * LPARAM. Find looks an entry up by exact face name.
 */
#include "drawing/TFontList.h"

#include "foundation/TServices.h"
#include "media/devices/TDispDev.h"
#include "platform/User.h"

#include <cstring>
#include <memory>

TFontList& TFontList::Global() {
    return RequireService(Services().fonts, "font list");
}

TFontList::~TFontList() {
    DeleteAll();
}

int32_t TFontList::Compare(void* a, void* b) {
    return std::strcmp(static_cast<TFontEntry*>(a)->face, static_cast<TFontEntry*>(b)->face);
}

int CALLBACK TFontList::AddFamily(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                  LPARAM list) {
    // An entry that cannot be made is left out; the others still come.
    std::unique_ptr<TFontEntry> entry(new TFontEntry); // null when memory is short
    if (!entry || !font) return 1;
    std::memcpy(&entry->record, font, sizeof(entry->record));
    std::memcpy(entry->face, font->lfFaceName, sizeof(entry->face));
    // Forces a terminator so strcmp in Compare and Find stops inside the buffer even when the
    // copied name filled it.
    entry->face[sizeof(entry->face) - 1] = 0;
    if (metrics) std::memcpy(&entry->metrics, metrics, sizeof(entry->metrics));
    entry->kind = (type & RASTER_FONTTYPE)     ? TFontEntry::kRaster
                  : (type & TRUETYPE_FONTTYPE) ? TFontEntry::kTrueType
                                               : TFontEntry::kOther;
    // A refused entry (a locked list, no node) goes with `entry`.
    auto* fonts = reinterpret_cast<TFontList*>(list);
    if (fonts->Insert(entry.get())) entry.release(); // the list's from here
    // A nonzero return keeps EnumFontFamiliesA enumerating after every family, whether it was
    // added or not.
    return 1;
}

void TFontList::Fill(HDC dc) {
    DeleteAll();
    if (dc) EnumFontFamiliesA(dc, nullptr, AddFamily, reinterpret_cast<LPARAM>(this));
}

void TFontList::Fill() {
    TDispDev& display = TDispDev::Global();
    // When the display has no window DC, the screen's DC is used instead and released right after.
    if (display.GetWindowDC()) {
        Fill(display.GetWindowDC());
        return;
    }
    HDC screen = GetDC(nullptr);
    Fill(screen);
    ReleaseDC(nullptr, screen);
}

const TFontEntry* TFontList::Find(const char* face) {
    if (!face) return nullptr;
    Rewind(1);
    while (void* item = Next()) {
        auto* entry = static_cast<TFontEntry*>(item);
        const int order = std::strcmp(entry->face, face);
        if (order == 0) return entry;
        // The walk stops at the first face that sorts after the one sought, so it relies on the
        // entries being in ascending strcmp order of face.
        if (order > 0) break;
    }
    return nullptr;
}
