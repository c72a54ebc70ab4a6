// Any name through the host's name of a file as the boxes show it, against
// a small folder tree mapped as drive G: (the first byte picks drive G:, an
// unmapped drive, the root or the name as given). Nothing may crash or read
// out of bounds; a name without a separator or a drive, and one on a drive
// the host does not have, comes back as it stands; any other keeps its
// characters but for case and separators, with the drive's folder in place
// of its letter.
#include "foundation/HostFileName.h"

#include "platform/File.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string root;

// Case folded, '\\' as '/', runs of '/' as one, no trailing '/'.
std::string Shape(const std::string& path) {
    std::string out;
    for (char c : path) {
        const char folded = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
        if (folded == '/' && !out.empty() && out.back() == '/') continue;
        out += folded;
    }
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "fuzz-hostname-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    for (const char* file : {"Saves/Keeper.sav", "Data/Int/All/cabin_back.RLA", "a b/c&d[e]"}) {
        fs::create_directories((fs::path(root) / file).parent_path());
        std::ofstream(fs::path(root) / file) << file;
    }
    platform::MapDrive('G', root.c_str());
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const uint8_t how = size ? data[0] % 4 : 3;
    std::string name(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    name = name.substr(0, name.find('\0'));
    if (how == 0) name = "G:\\" + name;
    if (how == 1) name = "q:" + name;
    if (how == 2) name = "\\" + name;
    const std::string host = HostFileName(name.c_str());
    const bool drive =
        name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
    const bool unmapped = drive && std::tolower(static_cast<unsigned char>(name[0])) != 'g';
    if (unmapped || (!drive && name.find_first_of("\\/") == std::string::npos)) {
        if (host != name) __builtin_trap();
        return 0;
    }
    const std::string rest = drive ? name.substr(2) : name;
    const std::string want = drive ? root + "/" + rest : rest;
    if (Shape(host) != Shape(want)) __builtin_trap();
    return 0;
}
