/*
 * Fills a string list with one folder's contents through FindFirstFileA and FindNextFileA.
 * Subfolders come first, then the files that match each pattern in a separated list and the
 * attribute mask, and every item carries its own copy of a TFileRecord. Setters only call Refill,
 * which marks the list; the folder is read by Update, which runs Fill once while the list is
 * dirty. A command on a selected folder changes into it and a command on a file dispatches
 * evFileChosen. A change copies the first selected item's text into the linked edit, and the up
 * control is hooked to GoUp only while the list is shown.
 */
#include "ui/TFileLst.h"

#include "foundation/TError.h"
#include "platform/FindFile.h"
#include "ui/UiPaint.h"

#include <cstring>
#include <memory>
#include <utility>

namespace {

// Splits the pattern list in Fill, so "*.TXT;*.DOC" and "*.TXT *.DOC" both give two patterns;
// empty pieces between adjacent separators are skipped.
constexpr const char* kSeparators = ";,| ";

// Folds only ASCII letters, whatever the C locale is; SetPattern upper-cases patterns with it so
// equal pattern lists compare equal.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// stricmp of the C locale: ASCII letters fold to small ones, every other byte
// as it is, so "_" (between the two cases) sorts before the letters.
int CompareNoCase(const char* a, const char* b) {
    // Stops at the first differing byte or at the shared terminator, so a prefix sorts first: "AB"
    // against "ABC" gives 0 - 'c', a negative value.
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(Lower(*a));
        const unsigned char y = static_cast<unsigned char>(Lower(*b));
        if (x != y || !x) return int(x) - int(y);
    }
}

bool IsProgram(const char* name) {
    // Only the text from the last dot counts: "setup.exe" and "RUN.Bat" are programs, while
    // "tool.exe.txt" and a name without a dot are not.
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    return !CompareNoCase(dot, ".EXE") || !CompareNoCase(dot, ".COM") ||
           !CompareNoCase(dot, ".BAT");
}

// Cuts a text at the position of its last backslash, when it has one.
void CutAtLastBackslash(std::string& s) {
    const size_t at = s.find_last_of('\\');
    if (at != std::string::npos) s.erase(at);
}

} // namespace

// directory_ starts empty, so until a directory is set BaseFolder yields just the drive and the
// search runs as "c:*.*". refill_ starts at 0, so nothing is read before some call to Refill.
TFileLst::TFileLst() : pattern_("*.*"), drive_("c:") {
    TText::SetStyle(0);
}

TFileLst::~TFileLst() {
    // Takes the GoUp handler off the up control, so that control's commands no longer reach this
    // list.
    if (TControl* up = up_.Get()) up->Remove(evCommand, this);
}

// --- Properties ------------------------------------------------------------------------

void TFileLst::Refill() {
    // Only marks the list. Several setters in a row therefore cost a single folder read, made by
    // the next Update while the list is dirty.
    refill_ = 1;
    Invalidate(true);
}

void TFileLst::Show(TControl* parent) {
    TStrList::Show(parent);
    TControl* up = up_.Get();
    // The Has check keeps repeated Show calls from adding the handler twice.
    if (up && !up->Has(evCommand, this)) up->Add<TFileLst, &TFileLst::GoUpHandler>(evCommand, this);
}

void TFileLst::Hide() {
    if (TControl* up = up_.Get()) up->Remove(evCommand, this);
    // Hidden, the list stays empty; it reads the folder again when shown.
    refill_ = 0;
    TStrList::Hide();
    refill_ = 1;
}

void TFileLst::SetUpControl(TControl* control) {
    // The same control again returns at once. The old control loses the handler before the
    // reference changes, and the new one gets it only while shown; otherwise Show adds it.
    if (up_.Is(control)) return;
    if (TControl* up = up_.Get()) up->Remove(evCommand, this);
    up_ = TRef<TControl>(control);
    if (control && IsShown()) control->Add<TFileLst, &TFileLst::GoUpHandler>(evCommand, this);
    Invalidate(true);
}

void TFileLst::SetDirectory(const char* path) {
    // A null path counts as empty and ends as the root "\".
    std::string dir = path ? path : "";
    // Everything from the first ".." on is cut, then two cuts at backslashes drop the trailing
    // separator and the last folder: "\A\B\.." becomes "\A\B\", then "\A\B", then "\A", and
    // "\A\.." ends as "" and so as "\".
    const size_t dots = dir.find("..");
    if (dots != std::string::npos) {
        dir.erase(dots);
        CutAtLastBackslash(dir);
        CutAtLastBackslash(dir);
    }
    // Every stored directory starts with a backslash: "Docs" becomes "\Docs".
    if (dir.empty() || dir[0] != '\\') dir = "\\" + dir;
    directory_ = dir.c_str();
    Refill();
}

void TFileLst::SetDrive(const char* drive) {
    // A null drive or the current one changes nothing. A new drive always starts at its root.
    if (!drive || drive_ == drive) return;
    drive_ = drive;
    directory_ = "\\";
    Refill();
}

void TFileLst::SetAttributes(uint32_t mask) {
    // Zero selects kDefaultMask; an unchanged mask causes no refill.
    if (!mask) mask = kDefaultMask;
    if (mask == mask_) return;
    mask_ = mask;
    Refill();
}

void TFileLst::SetPattern(const char* patterns) {
    // A null or empty list means "*.*". Upper-casing happens before the comparison, so switching
    // "*.txt" to "*.TXT" does not refill.
    std::string p = patterns && *patterns ? patterns : "*.*";
    for (char& c : p)
        c = Upper(c);
    if (pattern_ == p.c_str()) return;
    pattern_ = p.c_str();
    Refill();
}

void TFileLst::SetEdit(TEditCtl* edit) {
    edit_ = TRef<TEditCtl>(edit);
    // The edit is cleared and gets a name again on the next OnChange.
    if (edit) edit->SetText("");
}

void TFileLst::SetPictureOf(TPicture*& field, TPicture* picture) {
    // Shared by the three picture setters. Pictures change only how items look, so a redraw is
    // enough and the folder is not read again.
    if (field == picture) return;
    field = picture;
    SetRedraw(true);
}

void TFileLst::SetFilePicture(TPicture* picture) {
    SetPictureOf(filePicture_, picture);
}

void TFileLst::SetFolderPicture(TPicture* picture) {
    SetPictureOf(folderPicture_, picture);
}

void TFileLst::SetProgramPicture(TPicture* picture) {
    SetPictureOf(programPicture_, picture);
}

void TFileLst::SetShowPictures(int32_t on) {
    if (on == showPictures_) return;
    showPictures_ = on;
    Invalidate(true);
}

void TFileLst::SetFullNames(int32_t on) {
    if (on == fullNames_) return;
    fullNames_ = on;
    Invalidate(true);
}

void TFileLst::Rewind(int32_t direction) {
    // Update runs first, so a pending refill is read before the base list rewinds over the items.
    Update();
    TStrList::Rewind(direction);
}

uint32_t TFileLst::Update() {
    // Only a dirty list reaches the folder read. refill_ is cleared before Fill, so one Refill
    // leads to at most one Fill.
    if (!(flags_ & kDirty)) return flags_;
    TStrList::Update();
    if (refill_) {
        refill_ = 0;
        Fill();
    }
    return flags_;
}

// --- Items -----------------------------------------------------------------------------

// An item owns the copies of its name (the text) and of its record, which its
// second value points to.
struct TFileLst::TFileItem : TTextItem {
    // The item's second value points at this member, so the record lives exactly as long as the
    // item.
    TFileRecord record;
};

std::unique_ptr<TListItem> TFileLst::NewItem(uintptr_t name, uintptr_t record) {
    // Both values arrive as integers: a text and a TFileRecord address. Both are copied, so the
    // caller's buffers may go after the call, as AddEntry's stack record does.
    const char* text = reinterpret_cast<const char*>(name);
    const TFileRecord* source = reinterpret_cast<const TFileRecord*>(record);
    // A missing text or record gives no item and raises no error.
    if (!text || !source) return nullptr;
    std::unique_ptr<char[]> copy = CopyText(text);
    auto item = std::make_unique<TFileItem>();
    if (!copy || !item) {
        TError::Raise(9, nullptr, nullptr, "Source\\TFileLst", 883);
        return nullptr;
    }
    item->SetText(std::move(copy));
    item->record = *source;
    // Points second at the item's own copy, which is what RecordOf reads.
    item->second = reinterpret_cast<uintptr_t>(&item->record);
    return item;
}

int32_t TFileLst::CompareItems(const TListItem* a, const TListItem* b) {
    // Folders sort before files, then names compare without case: a folder "zeta" comes before the
    // file "alpha.txt". An item without a record compares equal to anything.
    const TFileRecord* x = RecordOf(a);
    const TFileRecord* y = RecordOf(b);
    if (!x || !y) return 0;
    const bool xFolder = (x->attributes & kFolder) != 0, yFolder = (y->attributes & kFolder) != 0;
    if (xFolder != yFolder) return xFolder ? -1 : 1;
    return CompareNoCase(x->name, y->name);
}

bool TFileLst::HasName(const char* name) const {
    // Compares full record names with case, not the shown text, walking the whole list each time.
    // AddFiles uses it to list a file found by two patterns, such as "*.TXT;*.*", only once.
    for (TListNode* n = const_cast<TFileLst*>(this)->Items().Head(); n; n = n->next) {
        const TFileRecord* r = RecordOf(static_cast<const TListItem*>(n->item));
        if (r && !std::strcmp(r->name, name)) return true;
    }
    return false;
}

void TFileLst::AddEntry(const char* name, uint32_t attributes, bool shorten) {
    TFileRecord record;
    record.attributes = attributes;
    // name starts zeroed and at most 255 bytes are copied, so it always ends in a terminator and
    // longer names are cut.
    std::strncpy(record.name, name, sizeof record.name - 1);
    std::string text = record.name;
    // A short name drops everything from the first dot: "a.b.c" shows as "a" and ".profile" as an
    // empty text. The record keeps the full name.
    if (shorten) text = text.substr(0, text.find('.'));
    TStrList::AddItem(text.c_str(), reinterpret_cast<uintptr_t>(&record));
}

std::string TFileLst::BaseFolder() const {
    // Drive "c:" with "\Docs" gives "c:\Docs\", with "\" gives "c:\", and with an empty directory
    // just "c:".
    std::string base = std::string(drive_.c_str()) + directory_.c_str();
    if (directory_.Length() > 0 && base.back() != '\\' && base.back() != '/') base += '\\';
    return base;
}

void TFileLst::AddFolders(const std::string& base) {
    WIN32_FIND_DATAA found;
    // Folders are searched with "*.*" whatever the patterns are. Entries without the folder bit
    // and "." are skipped, while ".." is kept as an ordinary entry.
    HANDLE h = FindFirstFileA((base + "*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder that cannot be read still lets the user go up.
        AddEntry("..", kFolder, false);
        return;
    }
    // do-while, because FindFirstFileA already returned the first entry.
    do
        if ((found.dwFileAttributes & kFolder) && std::strcmp(found.cFileName, "."))
            AddEntry(found.cFileName, found.dwFileAttributes, false);
    while (FindNextFileA(h, &found));
    FindClose(h);
}

void TFileLst::AddFiles(const std::string& base, const std::string& pattern) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((base + pattern).c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const uint32_t a = found.dwFileAttributes;
        // Folders belong to AddFolders. A file is kept when any of its attribute bits is in the
        // mask or it has no attributes at all, and a name already listed is skipped.
        if ((a & kFolder) || !((a & mask_) || a == 0) || HasName(found.cFileName)) continue;
        AddEntry(found.cFileName, a, !fullNames_);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

int TFileLst::Fill() {
    // "*.TXT;;*.DOC" gives "*.TXT" (0 to 5), an empty piece at 6 that is skipped, and "*.DOC" from
    // 7, where npos is held to the size 12.
    ClearItems();
    const std::string base = BaseFolder();
    if (mask_ & kFolder) AddFolders(base);
    const std::string patterns = pattern_.c_str();
    size_t at = 0;
    while (at < patterns.size()) {
        const size_t end = std::min(patterns.find_first_of(kSeparators, at), patterns.size());
        if (end > at) AddFiles(base, patterns.substr(at, end - at));
        at = end + 1;
    }
    return 1;
}

// --- Commands --------------------------------------------------------------------------

const TListItem* TFileLst::FirstSelected() const {
    // Walks from the head, so with several items selected the first one in list order wins;
    // returns null when none is selected.
    for (TListNode* n = const_cast<TFileLst*>(this)->Items().Head(); n; n = n->next) {
        const TListItem* item = static_cast<const TListItem*>(n->item);
        if (item->flags & kSelected) return item;
    }
    return nullptr;
}

void TFileLst::OnCommand(TEvent*) {
    const TListItem* item = FirstSelected();
    const TFileRecord* record = RecordOf(item);
    if (!record) return;
    if (record->attributes & kFolder) {
        std::string path = directory_.c_str();
        // Builds the child path, so ".." goes through SetDirectory's cut: in "\A\B", choosing ".."
        // gives "\A\B\.." and so "\A".
        if (path.empty() || path.back() != '\\') path += '\\';
        SetDirectory((path + record->name).c_str());
        return;
    }
    TEvent chosen;
    // A file choice leaves the selection and directory as they are and only dispatches the event,
    // aimed at this list.
    chosen.SetType(evFileChosen);
    chosen.target = TEvent::WordOf(this);
    Dispatch(this, &chosen);
}

void TFileLst::OnChange(TEvent*) {
    TEditCtl* edit = edit_.Get();
    if (!edit) return;
    const TListItem* item = FirstSelected();
    // The shown text is copied, which is the short name when full names are off. No selection
    // clears the edit.
    edit->SetText(item ? TextOf(item) : "");
}

int TFileLst::GoUpHandler(TObject*, TEvent*) {
    GoUp();
    return 0;
}

void TFileLst::GoUp() {
    std::string dir = directory_.c_str();
    // At the root or with no directory there is nothing to go up to. Otherwise "\A\B" becomes
    // "\A\B\.." and SetDirectory turns it into "\A".
    if (dir.empty() || dir == "\\") return;
    if (dir.back() != '\\') dir += '\\';
    SetDirectory((dir + "..").c_str());
}

// --- Drawing ---------------------------------------------------------------------------

TPicture* TFileLst::PictureFor(const TFileRecord& record) const {
    // May return null when that picture was never set, and DrawCell then leaves the text at the
    // cell's left edge.
    if (record.attributes & kFolder) return folderPicture_;
    return IsProgram(record.name) ? programPicture_ : filePicture_;
}

void TFileLst::DrawPicture(TPicture* picture, const TRectArea& rect) {
    // Nothing is drawn when the image cannot be locked. The picture is drawn at the cell's own
    // top-left, not at the shifted text rectangle.
    const GdlBitmap* image = ui::LockImage(picture, 0, 0);
    if (!image) return;
    TCanvas& canvas = GetCanvas();
    canvas.SetAutoAdjust(uint32_t(GetAutoColorAdjust()));
    canvas.SetMapMode(uint32_t(GetColorMapMode()));
    canvas.SetColor3(TColor::Default(49));
    canvas.PutImageTransparent(rect.left, rect.top, image);
    ui::ReleaseImage(picture);
}

void TFileLst::DrawCell(int32_t column, int32_t row, const TRectArea& rect) {
    const TListItem* item = GetItemAt(column, row);
    // An item without text gets no painting at all, not even its background.
    if (!TextOf(item)) return;
    PaintCellBack(item, rect);
    TRectArea textRect = rect;
    const TFileRecord* record = RecordOf(item);
    if (showPictures_ && record) {
        if (TPicture* picture = PictureFor(*record)) {
            // The text moves right only when there is a picture to draw, so items without one stay
            // aligned at the left edge.
            textRect.left += kPictureRoom;
            DrawPicture(picture, rect);
        }
    }
    DrawText(textRect, TextOf(item));
    // Focus is painted last, over the picture and the text.
    PaintCellFocus(column, row, item, rect);
}
