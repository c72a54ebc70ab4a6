// The path mapper: separators, drive letters and case-insensitive lookup.
#include "platform/File.h"

#include "../host/SessionParts.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
namespace {

// The session's drive letters, each mapped to a host folder (empty: none).
struct Drives {
    std::mutex lock;
    // Index 0 is drive A, and an empty string means the drive is unmapped.
    std::string folders[26];
};

Drives& SessionDrives() {
    return SessionState<PartId::PathDrives, Drives>();
}

bool Exists(const std::string& path) {
    struct stat st;
    // Uses lstat, so a dangling symbolic link still counts as existing.
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(const std::string& a, const char* b) {
    size_t n = a.size();
    if (std::strlen(b) != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of `folder` that equals `name` without regard to case; when several
// do, the byte-wise smallest, so the choice does not depend on directory order.
bool MatchInFolder(const std::string& folder, const std::string& name, std::string& found) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    bool any = false;
    while (dirent* entry = ::readdir(dir)) {
        if (!SameIgnoringCase(name, entry->d_name)) continue;
        // Keeps the byte-wise smallest: of "Data" and "DATA" it keeps "DATA", since 'A' sorts
        // before 'a'.
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0) found = entry->d_name;
        any = true;
    }
    ::closedir(dir);
    return any;
}

// Keeps empty pieces: "a//b/" gives "a", "", "b", "", and an empty string gives one empty piece.
std::vector<std::string> Split(const std::string& rest) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        parts.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

} // namespace

void MapDrive(char letter, const char* folder) {
    int c = std::toupper(static_cast<unsigned char>(letter));
    // The letter is taken without regard to case and anything else is ignored; a null folder
    // unmaps the drive.
    if (c < 'A' || c > 'Z') return;
    Drives& drives = SessionDrives();
    std::lock_guard<std::mutex> guard(drives.lock);
    drives.folders[c - 'A'] = folder ? folder : "";
}

void UnmapAllDrives() {
    Drives& drives = SessionDrives();
    std::lock_guard<std::mutex> guard(drives.lock);
    for (auto& d : drives.folders)
        d.clear();
}

std::string DriveFolder(char letter) {
    int c = std::toupper(static_cast<unsigned char>(letter));
    if (c < 'A' || c > 'Z') return std::string();
    Drives& drives = SessionDrives();
    std::lock_guard<std::mutex> guard(drives.lock);
    return drives.folders[c - 'A'];
}

std::string MapPath(const char* path, PathUse use) {
    if (!path) return std::string();
    std::string p(path);
    // Backslashes become '/' before anything else happens.
    for (char& c : p)
        if (c == '\\') c = '/';

    // "base" is a prefix known to exist (or to be the starting point); "rest"
    // is matched below it one component at a time.
    std::string base;
    std::string rest = p;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        std::string folder;
        {
            Drives& drives = SessionDrives();
            std::lock_guard<std::mutex> guard(drives.lock);
            folder = drives.folders[std::toupper(static_cast<unsigned char>(p[0])) - 'A'];
        }
        // An unmapped drive maps to an empty string.
        if (folder.empty()) return std::string();
        // Trailing slashes are removed except for a lone "/", and "C:" or "C:\" maps to the folder
        // itself.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        base = folder;
        rest = p.substr(2);
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        if (rest.empty()) return base;
    } else if (!p.empty() && p.front() == '/') {
        base = "/";
        rest = p.substr(1);
    }

    std::string whole =
        base.empty() ? rest : (base.back() == '/' ? base + rest : base + "/" + rest);
    // If the path as written already exists, no folder is read.
    if (rest.empty() || Exists(whole)) return whole;

    std::vector<std::string> parts = Split(rest);
    std::string mapped = base;
    bool matching = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        std::string name = part;
        // Empty, "." and ".." pieces, and pieces that already exist, are kept as written; only a
        // missing piece is looked up without regard to case.
        if (matching && !part.empty() && part != "." && part != "..") {
            std::string candidate =
                mapped.empty() ? part
                               : (mapped.back() == '/' ? mapped + part : mapped + "/" + part);
            std::string found;
            if (!Exists(candidate)) {
                // Once one piece fails, the remaining pieces are appended as written with no more
                // folder reads.
                if (MatchInFolder(mapped, part, found))
                    name = found;
                else
                    matching = false; // nothing further down can exist
            }
        }
        // Example: drive folder "/host/game" with "C:\data\Save.DAT" and "DATA/save.dat" on disk
        // maps to "/host/game/DATA/save.dat".
        if (i == 0 && mapped.empty())
            mapped = name;
        else if (!mapped.empty() && mapped.back() == '/')
            mapped += name;
        else
            mapped += "/" + name;
    }
    (void)use; // a missing last component is kept as written either way
    return mapped;
}

} // namespace platform
