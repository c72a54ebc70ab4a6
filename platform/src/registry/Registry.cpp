// The registry store: keys by case-insensitive path, each with its values,
// loaded from the configuration folder on first use and written back after
// every change.
#include "../host/SessionParts.h"
#include "../kernel/OutOfMemory.h"
#include "platform/Registry.h"

#include "platform/ByteStream.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// File layout: the magic, a key count, then per key its path and values
// (name, type, data), every length a little-endian count in front.
constexpr char kMagic[8] = {'A', 'D', 'V', 'R', 'E', 'G', 1, 0};
// Limits that keep a damaged file from asking for absurd amounts of memory.
constexpr uint32_t kMaxKeys = 1u << 16;
// Parse rejects a file whose key, value or data count passes these limits; RegSetValueExA applies
// the data limit to new values as well.
constexpr uint32_t kMaxValues = 1u << 12;
constexpr uint32_t kMaxData = 1u << 20;
// Longest key path or value name that RegCreateKeyExA and RegSetValueExA accept; it stays below
// 65535, the largest 16-bit length Save writes.
constexpr size_t kMaxName = 16383;

// Links a predefined root handle to its name, which is the first component of every stored path;
// PathOf and Find look roots up here rather than in the store.
struct Root {
    HKEY handle;
    const char* name;
};
const Root kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
};

// The name keeps the case it was last set with; lookups go by its lower-case form, the key in
// Key::values.
struct Value {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<uint8_t> data;
};

struct Key {
    std::string path;                    // as first created
    std::map<std::string, Value> values; // by lower-case name
};

// Stands behind each handle from NewHandle; the handle's value is this object's address.
struct OpenKey {
    std::string path; // lower case
};

// Casting to unsigned char first keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Joins a parent path and a relative one, dropping empty components.
std::string Join(const std::string& parent, const char* sub) {
    // Example: parent HKEY_CURRENT_USER and sub "Software//Game\" give
    // HKEY_CURRENT_USER\Software\Game; a null or empty sub gives the parent unchanged.
    std::string out = parent;
    std::string part;
    // The terminator is handled like a separator, so the last component is appended before the
    // loop ends.
    for (const char* p = sub ? sub : "";; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (!part.empty()) out += "\\" + part;
            part.clear();
            if (!*p) break;
        } else {
            part += *p;
        }
    }
    return out;
}

// The session's registry, reached through GetStore; every field is used only with lock held, and
// Load must run before keys is read.
struct Store {
    std::mutex lock;
    bool loaded = false;
    std::string file;
    std::string shownPath;           // what RegistryFilePath last answered
    std::map<std::string, Key> keys; // by lower-case path
    std::map<HKEY, std::unique_ptr<OpenKey>> open;

    // Called only when no usable file was read, so a fresh store starts with exactly this one
    // value.
    void Seed() {
        // A Windows 95-class user's policy for the AutoRun of drive types.
        Key& k = Create("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                        "Policies\\Explorer");
        Value v{"NoDriveTypeAutoRun", REG_DWORD, {0x95, 0, 0, 0}};
        k.values[Lower(v.name)] = v;
    }

    // Adds the prefix at each backslash and returns the deepest key. Example: "A\B\C" tries "A",
    // then "A\B", then the whole path, since substr with npos takes everything. try_emplace leaves
    // an existing key alone, so its first spelling is kept. The search starts at offset 1, which
    // skips a separator in first place.
    Key& Create(const std::string& path) {
        // Every ancestor exists too.
        size_t at = 0;
        Key* key = nullptr;
        while (true) {
            at = path.find('\\', at + 1);
            const std::string prefix = path.substr(0, at);
            auto [it, added] = keys.try_emplace(Lower(prefix));
            if (added) it->second.path = prefix;
            key = &it->second;
            if (at == std::string::npos) break;
        }
        return *key;
    }

    // XDG_CONFIG_HOME counts only when it is absolute; with neither it nor a non-empty HOME the
    // path is empty, and Save then writes nothing.
    static std::string FilePath() {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        std::string base;
        if (xdg && xdg[0] == '/')
            base = xdg;
        else if (const char* home = std::getenv("HOME"); home && *home)
            base = std::string(home) + "/.config";
        else
            return "";
        return base + "/adventure/registry.dat";
    }

    // True only when the whole buffer is one well-formed image with nothing left over. Keys are
    // added to the store as they are read, so on false some may already be there; Load clears
    // them. The reader's Ok state is checked after each group of reads rather than after each
    // read.
    bool Parse(const std::vector<uint8_t>& bytes) {
        platform::ByteReader in(bytes);
        char magic[8];
        in.Bytes(magic, sizeof magic);
        if (!in.Ok() || std::memcmp(magic, kMagic, sizeof magic) != 0) return false;
        const uint32_t keyCount = in.U32();
        if (keyCount > kMaxKeys) return false;
        for (uint32_t k = 0; k < keyCount && in.Ok(); ++k) {
            const uint16_t pathLength = in.U16();
            const uint8_t* path = in.Take(pathLength);
            const uint32_t valueCount = in.U32();
            // An empty path is refused here, before Create would store it as a key.
            if (!in.Ok() || valueCount > kMaxValues || pathLength == 0) return false;
            Key& key = Create(std::string(reinterpret_cast<const char*>(path), pathLength));
            for (uint32_t v = 0; v < valueCount && in.Ok(); ++v) {
                Value value;
                const uint16_t nameLength = in.U16();
                const uint8_t* name = in.Take(nameLength);
                value.type = in.U32();
                const uint32_t size = in.U32();
                // The size is checked against what remains before Take, so a count running past
                // the end fails at once.
                if (!in.Ok() || size > kMaxData || size > in.Remaining()) return false;
                const uint8_t* data = in.Take(size);
                // A null data pointer is accepted only when the size is zero.
                if (!name || (size && !data)) return false;
                value.name.assign(reinterpret_cast<const char*>(name), nameLength);
                value.data.assign(data, data + size);
                key.values[Lower(value.name)] = std::move(value);
            }
        }
        return in.Ok() && in.AtEnd();
    }

    // Runs once per store: loaded is set before reading, so a missing or bad file is not retried
    // on later calls. The file is read whole; one that cannot be opened reads as empty.
    void Load() {
        if (loaded) return;
        loaded = true;
        file = FilePath();
        std::vector<uint8_t> bytes;
        if (!file.empty()) {
            std::ifstream in(file, std::ios::binary);
            if (in) bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        if (bytes.empty() || !Parse(bytes)) {
            // Missing or damaged: start afresh; the file is rewritten on the
            // first change.
            keys.clear();
            Seed();
        }
    }

    // Rewrites the whole store after each change. keys is ordered by lower-case path, so each
    // parent is written before its children. A failed step ends without report: the store in
    // memory keeps the change and the old file stays as it was.
    void Save() {
        if (file.empty()) return;
        std::vector<uint8_t> bytes;
        platform::ByteWriter out(bytes);
        out.Bytes(kMagic, sizeof kMagic);
        out.U32(static_cast<uint32_t>(keys.size()));
        for (const auto& [lower, key] : keys) {
            // These casts cannot cut paths or names short: they come from 16-bit lengths in the
            // file or are held to kMaxName by the API.
            out.U16(static_cast<uint16_t>(key.path.size()));
            out.Text(key.path);
            out.U32(static_cast<uint32_t>(key.values.size()));
            for (const auto& [name, value] : key.values) {
                out.U16(static_cast<uint16_t>(value.name.size()));
                out.Text(value.name);
                out.U32(value.type);
                out.U32(static_cast<uint32_t>(value.data.size()));
                out.Bytes(value.data.data(), value.data.size());
            }
        }
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
        // Written aside and renamed, so a crash never leaves half a file.
        const std::string temporary = file + ".tmp";
        {
            std::ofstream f(temporary, std::ios::binary | std::ios::trunc);
            if (!f) return;
            f.write(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<std::streamsize>(bytes.size()));
            if (!f) return;
        }
        std::filesystem::rename(temporary, file, error);
    }

    // Full lower-case path of an open or predefined key; empty when unknown.
    std::string PathOf(HKEY key) {
        // Roots are checked first, so a predefined handle needs neither opening nor a store entry.
        for (const Root& r : kRoots)
            if (r.handle == key) return Lower(r.name);
        auto it = open.find(key);
        return it == open.end() ? "" : it->second->path;
    }

    // Each call makes a fresh handle, even for a path already open; its value is the OpenKey's
    // address, unique while the entry lives in open.
    HKEY NewHandle(const std::string& path) {
        auto handle = std::make_unique<OpenKey>();
        handle->path = path;
        HKEY h = reinterpret_cast<HKEY>(handle.get());
        open.emplace(h, std::move(handle));
        return h;
    }

    // Maps a handle to its stored key. A root never stored is created on the spot, so a value can
    // be set on it directly; an open handle whose path is not in keys yields null.
    Key* Find(HKEY key) {
        const std::string path = PathOf(key);
        if (path.empty()) return nullptr;
        auto it = keys.find(path);
        if (it != keys.end()) return &it->second;
        // The predefined roots exist without being stored.
        for (const Root& r : kRoots)
            if (Lower(r.name) == path) return &Create(r.name);
        return nullptr;
    }
};

// One store per session, built by SessionState on first use.
Store& GetStore() {
    return platform::SessionState<platform::PartId::Registry, Store>();
}

// Case of each component as the key was created, for new child keys.
std::string DisplayPath(Store& s, const std::string& lower) {
    auto it = s.keys.find(lower);
    if (it != s.keys.end()) return it->second.path;
    for (const Root& r : kRoots)
        if (Lower(r.name) == lower) return r.name;
    // A path neither stored nor a root falls back to its lower-case form.
    return lower;
}

} // namespace

// Opens only what exists: a stored key or a root. The options and access mask are ignored, and
// *result is null on every failure after the first check.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    return platform::OrOutOfMemory<LONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> LONG {
        if (!result) return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        Store& s = GetStore();
        std::lock_guard guard(s.lock);
        s.Load();
        const std::string parent = s.PathOf(key);
        if (parent.empty()) return ERROR_INVALID_HANDLE;
        // Lower-cased after joining, so the lookup ignores case in both the parent and the subkey.
        const std::string path = Lower(Join(parent, subKey));
        bool exists = s.keys.count(path) != 0;
        for (const Root& r : kRoots)
            exists = exists || Lower(r.name) == path;
        if (!exists) return ERROR_FILE_NOT_FOUND;
        *result = s.NewHandle(path);
        return ERROR_SUCCESS;
    });
}

// Creates the key and every missing ancestor, keeping the caller's spelling for new components and
// the stored spelling for the parent. The file is saved only when something was added; a second
// create of the same path just opens it.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                     LPDWORD disposition) {
    return platform::OrOutOfMemory<LONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> LONG {
        if (!result) return ERROR_INVALID_PARAMETER;
        *result = nullptr;
        Store& s = GetStore();
        std::lock_guard guard(s.lock);
        s.Load();
        const std::string parent = s.PathOf(key);
        if (parent.empty()) return ERROR_INVALID_HANDLE;
        const std::string display = Join(DisplayPath(s, parent), subKey);
        // Paths and names past Windows' own limits are refused, so every length
        // fits its field in the file.
        if (display.size() > kMaxName) return ERROR_INVALID_PARAMETER;
        const std::string path = Lower(display);
        const bool existed = s.keys.count(path) != 0;
        if (!existed) {
            s.Create(display);
            s.Save();
        }
        if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
        *result = s.NewHandle(path);
        return ERROR_SUCCESS;
    });
}

// Neither loads the store nor guards against running out of memory; it only drops the handle.
// Closing a root always succeeds, and closing a handle twice gives ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY key) {
    Store& s = GetStore();
    std::lock_guard guard(s.lock);
    for (const Root& r : kRoots)
        if (r.handle == key) return ERROR_SUCCESS;
    return s.open.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// With data null the call only reports type and size. Example: a 4-byte value asked for with *size
// 2 sets *size to 4, copies nothing and returns ERROR_MORE_DATA. A null name means the value with
// the empty name.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    return platform::OrOutOfMemory<LONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> LONG {
        if (data && !size) return ERROR_INVALID_PARAMETER;
        Store& s = GetStore();
        std::lock_guard guard(s.lock);
        s.Load();
        Key* k = s.Find(key);
        if (!k) return ERROR_INVALID_HANDLE;
        auto it = k->values.find(Lower(name ? name : ""));
        if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
        const Value& v = it->second;
        if (type) *type = v.type;
        const DWORD needed = static_cast<DWORD>(v.data.size());
        if (data) {
            if (*size < needed) {
                *size = needed;
                return ERROR_MORE_DATA;
            }
            if (needed) std::memcpy(data, v.data.data(), needed);
        }
        if (size) *size = needed;
        return ERROR_SUCCESS;
    });
}

// Replaces any value whose name matches regardless of case, taking the new spelling, type and
// data; the file is rewritten on every call.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    return platform::OrOutOfMemory<LONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> LONG {
        if ((!data && size) || size > kMaxData || (name && std::strlen(name) > kMaxName))
            return ERROR_INVALID_PARAMETER;
        Store& s = GetStore();
        std::lock_guard guard(s.lock);
        s.Load();
        Key* k = s.Find(key);
        if (!k) return ERROR_INVALID_HANDLE;
        Value v;
        v.name = name ? name : "";
        v.type = type;
        if (size) v.data.assign(data, data + size);
        k->values[Lower(v.name)] = std::move(v);
        s.Save();
        return ERROR_SUCCESS;
    });
}

// Removes a value by case-insensitive name and saves only when one was there.
LONG RegDeleteValueA(HKEY key, LPCSTR name) {
    return platform::OrOutOfMemory<LONG>(ERROR_NOT_ENOUGH_MEMORY, [&]() -> LONG {
        Store& s = GetStore();
        std::lock_guard guard(s.lock);
        s.Load();
        Key* k = s.Find(key);
        if (!k) return ERROR_INVALID_HANDLE;
        if (!k->values.erase(Lower(name ? name : ""))) return ERROR_FILE_NOT_FOUND;
        s.Save();
        return ERROR_SUCCESS;
    });
}

namespace platform {

// Answers the loaded file's path, or before the first load the path the environment gives now,
// without loading. The pointer stays valid until the next call.
const char* RegistryFilePath() {
    Store& s = GetStore();
    std::lock_guard guard(s.lock);
    s.shownPath = s.loaded ? s.file : Store::FilePath();
    return s.shownPath.c_str();
}

} // namespace platform
