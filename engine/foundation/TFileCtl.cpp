/*
 * Holds the profile name, the program folder and the base folder in a per-engine part, and
 * resolves a resource's section and key through the profile into a file path. SetProfile and
 * SetRootPath re-read the base folder, which is joined to the root unless it holds ':'. GetPath
 * then joins each relative entry to that base through JoinPath, which climbs ".." and writes '\'
 * throughout. Each lookup opens the profile and closes it again.
 */
#include "foundation/TFileCtl.h"

#include "foundation/HostFileName.h"
#include "foundation/TCache.h"
#include "foundation/TError.h"
#include "foundation/TProfile.h"
#include "foundation/TResource.h"
#include "foundation/TServices.h"
#include "foundation/TString.h"

#include <cstring>

namespace {

// The program's paths, the engine's for its run.
struct State : TEnginePart {
    static constexpr TPartEnd kEnd = TPartEnd::AfterServices;
    TString profile{""};
    TString root{""};
    TString base{""};
};

State& Paths() {
    State* state = EnginePartOrNull<State>();
    // Setters and GetPath need a running engine; the getters fall back to "" through PathOrEmpty
    // instead.
    if (!state) MissingService("program's paths");
    return *state;
}

// The paths to read: empty ones while no engine runs.
const char* PathOrEmpty(TString State::*which) {
    State* state = EnginePartOrNull<State>();
    return state ? (state->*which).c_str() : "";
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// The value at the profile's current key, whole: no value is longer than the
// file that holds it. False when the key has no value start.
bool ReadValue(TProfile& profile, TString& out) {
    // The profile's whole text length, plus room for the terminator, bounds any value.
    TString value(profile.TextLength() + 2);
    if (!profile.ReadString(value.CharAt(0), value.Capacity())) return false;
    out = value.MaxLength() > 0 ? value.c_str() : "";
    return true;
}

// Cuts `path` at its last separator; false when it has none.
bool CutLastPart(TString& path) {
    // Example: "C:\Game\Data" becomes "C:\Game"; "Game" has no separator and stays.
    for (int32_t i = path.Length() - 1; i >= 0; --i)
        if (IsSeparator(path.c_str()[i])) {
            *path.CharAt(i) = 0;
            return true;
        }
    return false;
}

} // namespace

void TFileCtl::SetProfile(const char* name) {
    State& s = Paths();
    // A null or unchanged name does nothing, so resources are not made to resolve again.
    if (!name || s.profile == name) return;
    s.profile = name;
    ReadBasePath();
    TResource::InvalidatePaths();
}

void TFileCtl::SetRootPath(const char* dir) {
    State& s = Paths();
    // Only the base is rebuilt; resources keep their resolved paths.
    if (!dir || s.root == dir) return;
    s.root = dir;
    ReadBasePath();
}

const char* TFileCtl::GetProfile() {
    return PathOrEmpty(&State::profile);
}
const char* TFileCtl::GetRootPath() {
    return PathOrEmpty(&State::root);
}
const char* TFileCtl::GetBasePath() {
    return PathOrEmpty(&State::base);
}

void TFileCtl::ReadBasePath() {
    State& s = Paths();
    // With no profile, or with no Main/Path entry, the previous base stays.
    if (s.profile == "") return;
    TProfile profile(s.profile.c_str());
    if (!profile.Open()) return;
    TString value;
    if (profile.FindSection("Main") && profile.FindKey("Path") && ReadValue(profile, value)) {
        // A ':' marks a path that stands alone, so it is not joined to the root.
        if (std::strchr(value.c_str(), ':'))
            s.base = value;
        else
            s.base = JoinPath(s.root.c_str(), value.c_str());
    }
    profile.Close();
}

TString TFileCtl::JoinPath(const char* dir, const char* rel) {
    // Only one of them given: that one is copied, with '/' turned into '\'.
    if (!dir && !rel) return TString(0);
    TString out(dir ? dir : rel);
    if (dir && rel) {
        const int32_t length = out.Length();
        // Only one trailing separator is dropped. Example: "C:\Game\" with "..\Data/x.bmp" gives
        // "C:\Game", then "C:", then "C:\Data\x.bmp".
        if (length && IsSeparator(out.c_str()[length - 1])) *out.CharAt(length - 1) = 0;
        while (IsSeparator(*rel))
            ++rel;
        while (*rel == '.') {
            if (rel[1] == '.') {
                if (!CutLastPart(out)) {
                    // Nothing left to climb: the rest stands as written.
                    out = "";
                    break;
                }
                rel += 2;
            } else {
                rel += 1;
            }
            while (IsSeparator(*rel))
                ++rel;
        }
        if (out.Length() > 0) out += '\\';
        out += rel;
    }
    for (int32_t i = 0; i < out.Length(); ++i)
        if (out.c_str()[i] == '/') *out.CharAt(i) = '\\';
    return out;
}

int TFileCtl::GetPath(const char* section, const char* key, TString& out) {
    // Emptied first, so every 0 leaves out empty.
    out = "";
    if (!section || !key) return 0;
    State& s = Paths();
    TProfile profile(s.profile.c_str());
    // A profile that fails to open gives 0 without a report.
    if (!profile.Open()) return 0;
    TString value;
    int result = 0;
    if (!profile.FindSection(section) || !profile.FindKey(key) || !ReadValue(profile, value)) {
        TString object = s.profile + ", ";
        object += section;
        object += ", ";
        object += key;
        // The report names the profile, section and key, for example "resource.ini, Main, Path".
        TError::Raise(13, nullptr, object.c_str(), "Source\\TFileCtl", 203);
    } else if (value == "") {
        result = 0; // an empty entry: no file, and nothing to report
    } else if (std::strchr(value.c_str(), ':')) {
        out = value;
        result = 1;
    } else {
        // Relative entries join the base folder, not the program folder.
        out = JoinPath(s.base.c_str(), value.c_str());
        result = 1;
    }
    profile.Close();
    return result;
}

int TFileCtl::HasKey(const char* section, const char* key) {
    if (!section || !key) return 0;
    TProfile profile(Paths().profile.c_str());
    if (!profile.Open()) return 0;
    // FindKey leaves no value start when the key stands without "=".
    char probe[2];
    // A one-character read is enough to tell whether a value starts; nothing is reported either
    // way.
    int found =
        profile.FindSection(section) && profile.FindKey(key) && profile.ReadString(probe, 2);
    profile.Close();
    return found;
}

TString TFileCtl::HostName(const char* path) {
    return TString(HostFileName(path).c_str());
}

void TFileCtl::InitCache() {
    TCache::Global().Start();
}
void TFileCtl::DoneCache() {
    TCache::Global().Stop();
}
