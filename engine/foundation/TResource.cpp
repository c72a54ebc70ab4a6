/*
 * Resolves a resource's file from its name and folder, or takes an explicit path, and loads its
 * data through the global cache when it is on, or else with the resource's own loader and
 * unloader. A process-wide generation counter marks every resolved path stale at once: Update
 * resolves again when the generation has moved or the kDirty flag is set, but only while nothing
 * is loaded. Load and Release count nested uses, so only the first Load opens and only the Release
 * that brings the count to zero closes.
 */
#include "foundation/TResource.h"

#include "foundation/TCache.h"
#include "foundation/TError.h"
#include "foundation/TFileCtl.h"

#include <atomic>
#include <cstring>

namespace {
// Process-wide: a generation is never given twice in a run, so a resource
// kept past its engine never takes the next engine's paths for its own.
std::atomic<uint32_t> pathGeneration{0};
} // namespace

// Every resource holds the generation it last resolved at, so one increment makes IsDirty true for
// all of them.
void TResource::InvalidatePaths() {
    ++pathGeneration;
}
uint32_t TResource::PathGeneration() {
    return pathGeneration.load();
}

TResource::TResource() : folder_(""), resName_("") {
    fileName_ = "";
}

TResource::TResource(const char* name) : TResource() {
    if (name) resName_ = name;
}

TResource::~TResource() {
    ForceRelease();
}

const char* TResource::ExtensionOf(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    // Only a dot after the last separator counts: "dir.v2/file" gives null, not "v2/file".
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot + 1 : nullptr;
}

const char* TResource::PathExtension(const char* source, int32_t line) const {
    const char* path = fileName_.c_str();
    if (!path || !*path) return nullptr;
    const char* dot = std::strrchr(path, '.');
    if (!dot) TError::Raise(50, "Missing file extension.", path, source, line);
    return dot ? dot + 1 : nullptr;
}

void TResource::SetName(const char* name) {
    if (loadCount_ != 0 || !name || resName_ == name) return;
    resName_ = name;
    SetChanged(true);
}

void TResource::SetPath(const char* path) {
    if (loadCount_ != 0 || !path) return;
    // Clearing the name makes Update keep the explicit path instead of looking one up.
    if (resName_ != "") {
        resName_ = "";
        SetChanged(true);
    }
    if (fileName_ != path) {
        fileName_ = path;
        SetChanged(true);
    }
}

const char* TResource::GetPath() {
    Update();
    return fileName_.c_str();
}

bool TResource::IsDirty() {
    if (pathGeneration.load() != generation_) return true;
    return (flags_ & kDirty) != 0;
}

uint32_t TResource::Update() {
    if (!IsDirty()) return 0;
    // While loaded, the path stays as it is and the flag stays set, so resolution is retried once
    // the count is back at zero.
    if (loadCount_ > 0) return static_cast<uint32_t>(loadCount_);
    generation_ = pathGeneration.load();
    flags_ &= ~kDirty;
    if (resName_ == "") return 0; // an explicit path stays as it is
    // A failed lookup leaves the path empty: the old file is not this name's.
    return static_cast<uint32_t>(TFileCtl::GetPath(folder_.c_str(), resName_.c_str(), fileName_));
}

int TResource::Open() {
    Update();
    if (fileName_ == "" || !fileName_.c_str()) return 0;
    TCache& cache = TCache::Global();
    if (cache.IsOn()) {
        // A cacheable resource is loaded into the cache with its own loader and unloader; any
        // other one only finds an entry already there. The slot is kept as a hint for the next
        // call.
        int32_t slot = cacheable_
                           ? cache.Load(fileName_.c_str(), loader_, unloader_, 0, 2, cacheSlot_)
                           : cache.Find(fileName_.c_str(), 0, 0, cacheSlot_, RecordLoader());
        cacheSlot_ = slot;
        if (Cached()) {
            data_ = cache.GetData(slot);
            cache.AddRef(slot, 1);
            cached_ = 1;
            return 1;
        }
    }
    if (!loader_) return 0;
    data_ = loader_(fileName_.c_str());
    return data_ != nullptr;
}

int TResource::Close() {
    // Cached data belongs to the cache: its reference is dropped, and the unloader is not called.
    if (cached_) {
        TCache::Global().AddRef(cacheSlot_, 0);
        cached_ = 0;
        data_ = nullptr;
        return 1;
    }
    int result = 0;
    if (unloader_ && data_) {
        unloader_(data_);
        result = 1;
    }
    data_ = nullptr;
    return result;
}

int TResource::Load() {
    Update();
    // Going from 0 to 1 opens; going from 1 to 2 returns 1 without opening again.
    if (++loadCount_ > 1) return 1;
    return Open();
}

int TResource::Release() {
    // A Release with nothing loaded puts the count back at 0 and still calls Close.
    if (--loadCount_ > 0) return 1;
    loadCount_ = 0;
    return Close();
}

void TResource::ForceRelease() {
    if (loadCount_ <= 0) return;
    // A count of 1 makes the Release below close at once, however deep the nesting.
    loadCount_ = 1;
    Release();
}
