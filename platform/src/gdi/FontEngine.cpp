// FreeType faces found through fontconfig, sized the way GDI sizes fonts.
#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

namespace platform::gdi {
namespace {

// The faces programs name, and what stands in for them here.
struct Substitute {
    // The face name a program puts in its LOGFONT, compared without regard to case.
    const char* windows;
    // The fontconfig family asked for in its place.
    const char* host;
};
// Searched in order by HostFamily; a name not listed here goes to fontconfig unchanged.
constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"MS Sans Serif", "Liberation Sans"},
    {"System", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"MS Serif", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
    {"Fixedsys", "Liberation Mono"},
    {"Terminal", "Liberation Mono"},
};
// Listed by the enumeration under their Windows names.
constexpr const char* kListedAliases[] = {"Arial", "Courier New", "Times New Roman"};

// Maps a requested face to the family handed to fontconfig. A named face is looked up
// case-insensitively in kSubstitutes and otherwise returned as given. An empty or null face falls
// back on the pitch and family bits: FIXED_PITCH|FF_MODERN gives "Liberation Mono" and
// VARIABLE_PITCH|FF_SWISS gives "Liberation Sans". The result is either the caller's own string or
// a literal, so it lives as long as the caller's buffer.
const char* HostFamily(const char* face, BYTE pitchAndFamily) {
    if (face && *face) {
        for (const Substitute& s : kSubstitutes)
            if (strcasecmp(face, s.windows) == 0) return s.host;
        return face;
    }
    // No face: choose by pitch and family as GDI does.
    if ((pitchAndFamily & 0x03) == FIXED_PITCH || (pitchAndFamily & 0xF0) == FF_MODERN)
        return "Liberation Mono";
    if ((pitchAndFamily & 0xF0) == FF_ROMAN) return "Liberation Serif";
    return "Liberation Sans";
}

// The cp1252 characters 0x80-0x9F in Unicode; 0 where cp1252 has none.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Maps a cp1252 byte to the code point asked of FreeType's charmap. Bytes below 0x80 and from 0xA0
// up are the same in Latin-1 and Unicode, so only 0x80-0x9F goes through the table. For example,
// 0x80 gives 0x20AC, and the unassigned 0x81 gives 0, which Render and Advance look up like any
// other code.
uint32_t Unicode(uint8_t ch) {
    if (ch >= 0x80 && ch < 0xA0) return kCp1252High[ch - 0x80];
    return ch;
}

// Holds the shared FreeType library and fontconfig state, plus two caches. matches maps a family
// and style key to the file and face index found, and faces maps that file and index to an open
// FT_Face. Neither cache is pruned, and failures are cached too (an empty path or a null face), so
// a missing font is looked for only once.
struct Engine {
    // Null when FreeType failed to start; Face then returns null for every request.
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    // Keyed by file and face index, so every style or family that resolves to the same file and
    // index shares one FT_Face.
    std::map<std::pair<std::string, int>, FT_Face> faces;
    // Keyed by the string Match builds; an empty path in the value marks a family with no match.
    std::map<std::string, std::pair<std::string, int>> matches;

    // Each library can fail on its own. A FreeType failure leaves library null. A fontconfig
    // failure leaves fontconfigReady false, and Match then caches empty results.
    Engine() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        fontconfigReady = FcInit() == FcTrue;
        // Fontconfig keeps caches it only gives back in FcFini.
        if (fontconfigReady) std::atexit([] { FcFini(); });
    }

    // The file and face index fontconfig picks for a family and style.
    bool Match(const char* family, bool bold, bool italic, std::string* path, int* index) {
        // The key appends "|", then "b" for bold, then "i" for italic. For example, bold italic
        // gives "Liberation Sans|bi" and upright regular gives "Liberation Sans|".
        const std::string key = std::string(family) + (bold ? "|b" : "|") + (italic ? "i" : "");
        auto it = matches.find(key);
        if (it == matches.end()) {
            std::pair<std::string, int> found{"", 0};
            if (fontconfigReady) {
                FcPattern* pattern = FcPatternCreate();
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
                FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
                FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
                FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
                // FcFontMatch expects a pattern that has already had configuration and default
                // substitution applied; the null config means the current one.
                FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
                FcDefaultSubstitute(pattern);
                FcResult result = FcResultNoMatch;
                FcPattern* match = FcFontMatch(nullptr, pattern, &result);
                FcChar8* file = nullptr;
                int faceIndex = 0;
                // A match without a file name leaves found empty, so the family counts as
                // unavailable. FC_INDEX is optional, and faceIndex stays 0 when it is absent.
                if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                    FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
                    found = {reinterpret_cast<const char*>(file), faceIndex};
                }
                if (match) FcPatternDestroy(match);
                FcPatternDestroy(pattern);
            }
            // The result is cached whether or not it is empty, so later calls with the same key do
            // no fontconfig work.
            it = matches.emplace(key, found).first;
        }
        *path = it->second.first;
        *index = it->second.second;
        // True only when a file was found, on this call or an earlier one.
        return !path->empty();
    }

    // Returns the cached face for a file and index, opening it on first request. A failed open is
    // cached as null, so the same file is not retried.
    FT_Face Face(const std::string& path, int index) {
        auto key = std::make_pair(path, index);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        FT_Face face = nullptr;
        // face is reset to null on either failure, so the cache stores a null and not whatever the
        // failed call left.
        if (!library || FT_New_Face(library, path.c_str(), index, &face) != 0) face = nullptr;
        faces.emplace(key, face);
        return face;
    }
};

// Process-wide: fontconfig's state is global to the process (given back only
// at exit), and the faces are a cache of host files no program sees.
Engine& GetEngine() {
    // Allocated once and never deleted, so it outlives static destructors. The function-local
    // static makes creation thread-safe, but Engine itself holds no lock around its caches.
    static Engine* engine = new Engine;
    return *engine;
}

// Ascent and descent in font units, as Windows measures a TrueType cell.
void CellUnits(FT_Face face, long* ascent, long* descent) {
    // Prefers the OS/2 usWinAscent and usWinDescent, which Windows uses for a TrueType cell.
    // Otherwise it falls back on FreeType's face ascender and descender, negating the descender
    // because it is negative there. As a last resort the cell is one em with no descent, so
    // callers can always divide by ascent + descent.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
    if (*ascent + *descent <= 0) {
        *ascent = face->units_per_EM;
        *descent = 0;
    }
}

// Rounds units * pixels / per to the nearest integer: Scale(1854, 16, 2048) is 14.48, which rounds
// to 14. A zero or negative per gives 0 instead of dividing by zero.
long Scale(long units, int pixels, long per) {
    return per > 0 ? std::lround(double(units) * pixels / double(per)) : 0;
}

} // namespace

// Resolves a LOGFONTA to an open, sized face and its GDI-style metrics. On any failure (no match,
// an unopenable or unscalable face, a size FreeType rejects) it returns the SizedFont as
// constructed, with neither face nor metrics set here.
SizedFont OpenFont(const LOGFONTA& log) {
    SizedFont font;
    Engine& engine = GetEngine();
    // lfFaceName has no terminator when it is full, so it is copied into a buffer one byte longer
    // that stays zero-terminated.
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, log.lfFaceName, LF_FACESIZE);
    const char* family = HostFamily(face, log.lfPitchAndFamily);
    std::string path;
    int index = 0;
    // FW_SEMIBOLD (600) and above count as bold; fontconfig is only ever asked for regular or
    // bold.
    const bool bold = log.lfWeight >= 600;
    if (!engine.Match(family, bold, log.lfItalic != 0, &path, &index)) return font;
    FT_Face f = engine.Face(path, index);
    // Only scalable faces with a nonzero em are sized, since the metrics below divide by
    // units_per_EM.
    if (!f || !FT_IS_SCALABLE(f) || f->units_per_EM == 0) return font;

    long a = 0, d = 0;
    CellUnits(f, &a, &d);
    // Negative heights give the character (em) height, positive ones the
    // whole cell; 0 asks for the default size.
    const long requested = log.lfHeight == 0 ? 16 : log.lfHeight;
    int em, ascent, descent;
    if (requested < 0) {
        // The em height is clamped to 2048 pixels, and ascent and descent scale by the same em.
        // With an em of 16, usWinAscent 1854, usWinDescent 434 and 2048 units per em, this gives
        // ascent 14 and descent 3, a cell of 17.
        em = static_cast<int>(std::min<long>(-requested, 2048));
        ascent = static_cast<int>(Scale(a, em, f->units_per_EM));
        descent = static_cast<int>(Scale(d, em, f->units_per_EM));
    } else {
        // A cell height is split in the ratio ascent:descent, and the em is what fits in that
        // cell. Cell 16 with a=1854 and d=434 (2288 units) gives em = round(2048*16/2288) = 14 and
        // ascent = round(1854*16/2288) = 13. descent takes the remaining 3, so ascent + descent
        // equals the cell exactly.
        const int cell = static_cast<int>(std::min<long>(requested, 2048));
        em = std::max(1, static_cast<int>(Scale(f->units_per_EM, cell, a + d)));
        ascent = static_cast<int>(Scale(a, cell, a + d));
        descent = cell - ascent;
    }
    // A width of 0 makes FreeType take the width from the height, giving square pixels.
    if (em <= 0 || FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(em)) != 0) return font;

    FontMetrics& m = font.metrics_;
    m.emPixels = em;
    m.ascent = ascent;
    m.descent = descent;
    // Internal leading is the part of the cell beyond the em, 17 - 16 = 1 in the character-height
    // example, and is never negative.
    m.internalLeading = std::max(0, ascent + descent - em);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // Average width comes from OS/2 xAvgCharWidth, or is half the widest advance when the font has
    // no OS/2 table.
    m.averageWidth = static_cast<int>(
        Scale(os2 ? os2->xAvgCharWidth : f->max_advance_width / 2, em, f->units_per_EM));
    m.maxWidth = static_cast<int>(Scale(f->max_advance_width, em, f->units_per_EM));
    m.fixedPitch = FT_IS_FIXED_WIDTH(f);
    m.trueType = true;
    // The face comes from the engine's cache and is shared with every other font opened on the
    // same file and index.
    font.face_ = f;
    return font;
}

// Renders one cp1252 byte as a 1-bit bitmap at the face's current size. The bitmap lives in the
// face's glyph slot, so out->bits stays valid only until the next glyph is loaded in that face,
// through this font or any other sharing it.
bool SizedFont::Render(uint8_t ch, Glyph* out) {
    *out = Glyph{};
    auto face = static_cast<FT_Face>(face_);
    if (!face) return false;
    const FT_UInt index = FT_Get_Char_Index(face, Unicode(ch));
    // Index 0 (no glyph for the character) is loaded too, giving the font's missing-glyph shape.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    // The advance is 26.6 fixed point, and adding 32 before shifting by 6 rounds to the nearest
    // pixel: 448 (7.0) gives 7 and 480 (7.5) gives 8.
    out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // A bitmap that is not monochrome, or whose pitch is not positive, is not handed out. That
    // still counts as success when the glyph has no rows, as for a space, and only the advance is
    // kept.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO || slot->bitmap.pitch <= 0) {
        return slot->bitmap.rows == 0; // blanks have no bitmap
    }
    out->bits = slot->bitmap.buffer;
    out->width = static_cast<int>(slot->bitmap.width);
    out->rows = static_cast<int>(slot->bitmap.rows);
    out->pitch = slot->bitmap.pitch;
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    return true;
}

// Loads the glyph without rendering it, just for its rounded advance. Any failure returns 0, the
// same as a glyph with no width.
int SizedFont::Advance(uint8_t ch) {
    auto face = static_cast<FT_Face>(face_);
    if (!face) return 0;
    const FT_UInt index = FT_Get_Char_Index(face, Unicode(ch));
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

// Lists installed families, or the faces of one family when wanted is given. With wanted, results
// are keyed by style and all reported under the caller's name; without it, each family appears
// once, plus the Windows aliases. The map returns the results sorted by key.
std::vector<FamilyInfo> ListFamilies(const char* wanted) {
    std::vector<FamilyInfo> out;
    Engine& engine = GetEngine();
    if (!engine.fontconfigReady) return out;
    FcPattern* pattern = FcPatternCreate();
    // A Windows name is translated first, so asking for "Arial" lists the Liberation Sans faces,
    // reported under the name "Arial".
    const char* hostWanted = wanted ? HostFamily(wanted, 0) : nullptr;
    if (hostWanted)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(hostWanted));
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_SPACING, FC_OUTLINE, FC_WEIGHT, FC_SLANT, nullptr);
    // An empty pattern lists every font; the object set limits each result to the properties read
    // below.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, FamilyInfo> byName;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* p = set->fonts[i];
        FcChar8* family = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        // Only exact family matches for a named family: fontconfig lists
        // every face whose family list mentions it.
        if (hostWanted && strcasecmp(reinterpret_cast<const char*>(family), hostWanted) != 0)
            continue;
        FamilyInfo info;
        info.face = reinterpret_cast<const char*>(family);
        FcChar8* style = nullptr;
        info.style = FcPatternGetString(p, FC_STYLE, 0, &style) == FcResultMatch
                         ? reinterpret_cast<const char*>(style)
                         : "Regular";
        // These defaults cover properties a pattern lacks, since the Get calls leave their output
        // untouched when they fail.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
        FcBool outline = FcTrue;
        FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(p, FC_SLANT, 0, &slant);
        FcPatternGetInteger(p, FC_SPACING, 0, &spacing);
        FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
        // Only FC_WEIGHT_BOLD and heavier map to FW_BOLD, so semibold faces are reported as
        // normal.
        info.weight = weight >= FC_WEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
        info.italic = slant != FC_SLANT_ROMAN;
        // FC_MONO and FC_CHARCELL, which are above FC_PROPORTIONAL and FC_DUAL, count as fixed
        // pitch.
        info.fixedPitch = spacing >= FC_MONO;
        info.outline = outline == FcTrue;
        // Guessed from the name alone: "Liberation Serif" counts as serif and "Liberation Sans"
        // does not.
        info.serif = info.face.find("Serif") != std::string::npos &&
                     info.face.find("Sans") == std::string::npos;
        // The faces are reported under the name the caller used, not under the host family.
        if (wanted) info.face = wanted;
        // A family is reported once, by its upright regular face when it has one.
        const std::string key = wanted ? info.style : info.face;
        auto it = byName.find(key);
        // A new key always goes in. An existing entry is replaced only by an upright normal-weight
        // face, and only when the stored one is italic or bold, so the first such face wins.
        const bool better =
            it == byName.end() || (!info.italic && info.weight == FW_NORMAL &&
                                   (it->second.italic || it->second.weight != FW_NORMAL));
        if (better) byName[key] = info;
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    if (!wanted) {
        // The Windows faces, wherever their stand-ins are installed.
        for (const char* alias : kListedAliases) {
            auto it = byName.find(HostFamily(alias, 0));
            if (it == byName.end()) continue;
            FamilyInfo info = it->second;
            info.face = alias;
            byName.emplace(alias, info);
        }
    }
    // Entries come out in map order, sorted case-sensitively by family name or, for a named
    // family, by style.
    for (auto& [name, info] : byName)
        out.push_back(info);
    return out;
}

} // namespace platform::gdi
