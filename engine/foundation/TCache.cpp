/*
 * Keeps up to kSlots named blocks in one open-addressed table: each is either a byte range of a
 * file read by LoadRange or a record that a caller's loader built through Load. Lookups hash the
 * name to a home slot and probe linearly for probeLimit_ slots; FindSlot raises that limit
 * whenever it hands out a slot further away, so Find can always reach it. Create and Load first
 * drop same-kind entries that overlap the new one, then take an empty slot or the oldest evictable
 * one, and finally call MakeRoom. MakeRoom evicts by mode, size and age until the byte limit holds
 * and a heap trial succeeds. Start must run first; before it, and when the entry array could not
 * be allocated, the finding and loading calls return kNoHandle.
 */
#include "foundation/TCache.h"

#include "foundation/TError.h"
#include "foundation/TFile.h"
#include "foundation/TServices.h"
#include "platform/Clock.h"
#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <new>

namespace {

const char kSource[] = "Source\\TCache";

// Sums at most the first 255 bytes and keeps the low 9 bits, so the home slot is always 0..511;
// for "AB", 65 + 66 = 131.
int32_t Hash(const char* name) {
    uint32_t sum = 0;
    for (int i = 0; i < 255 && name[i]; ++i)
        sum += static_cast<unsigned char>(name[i]);
    return static_cast<int32_t>(sum & 0x1FF);
}

// Ages rather than stamps, so the comparison survives the clock wrapping.
uint32_t Age(const TCacheEntry& e) {
    // Unsigned subtraction: with lastUse 0xFFFFFF00 and now 0x100, the age is 0x200.
    return platform::ClockNow() - e.lastUse;
}

// Ranges come from file headers too, so their ends are summed wide.
int64_t End(int32_t offset, int32_t size) {
    // A size of 0 or below stands for "to the end of the file", so its end is taken as unbounded.
    return size > 0 ? int64_t{offset} + size : INT64_MAX;
}

} // namespace

TCache& TCache::Global() {
    return RequireService(Services().cache, "cache");
}

TCache::TCache() {
    // The entries are one plain array: 512 bufferless names, nothing that
    // allocates while the allocator may be asking for room.
    static_assert(sizeof(TCacheEntry) < 128);
    entries_.reset(new (std::nothrow) TCacheEntry[kSlots]);
}

TCache::~TCache() {
    Stop();
    entries_.reset();
}

void TCache::Clear(TCacheEntry& e) {
    if (e.name.c_str()) e.name = "";
    e.data = nullptr;
    e.offset = e.size = e.fileSize = 0;
    e.lock = 0;
    e.mode = 2;
    e.lastUse = platform::ClockNow();
    e.loader = nullptr;
    e.unloader = nullptr;
}

void TCache::Start() {
    // entries_ is null when the constructor's allocation failed; the cache then never starts.
    if (started_ || !entries_) return;
    started_ = 1;
    for (int32_t i = 0; i < kSlots; ++i)
        Clear(entries_[i]);
    totalBytes_ = inUse_ = 0;
}

void TCache::Stop() {
    if (!started_) return;
    for (int32_t i = 0; i < kSlots; ++i)
        Unload(i);
    started_ = 0;
}

const TCacheEntry* TCache::Entry(int32_t slot) const {
    if (!entries_ || slot < 0 || slot >= kSlots) return nullptr;
    return &entries_[slot];
}

TCacheEntry* TCache::Entry(int32_t slot) {
    if (!entries_ || slot < 0 || slot >= kSlots) return nullptr;
    return &entries_[slot];
}

void* TCache::GetData(int32_t slot) {
    if (!entries_ || slot < 0 || slot >= kSlots) return nullptr;
    return entries_[slot].data;
}

void TCache::AddRef(int32_t slot, int up) {
    if (!entries_ || slot < 0 || slot >= kSlots) return;
    TCacheEntry& e = entries_[slot];
    if (up) {
        ++e.lock;
        e.lastUse = platform::ClockNow();
    } else {
        --e.lock;
    }
}

int32_t TCache::Find(const char* name, int32_t offset, int32_t size, int32_t hint,
                     TCacheLoader loader) {
    if (!name || !started_) return kNoHandle;
    // A loader's record and a file's bytes share names but not meaning; a
    // hit must hold the whole request, so every pointer into it stays inside.
    auto matches = [&](const TCacheEntry& e) {
        if (!e.data || e.loader != loader || e.name != name) return false;
        if (loader) return true;
        int64_t end = int64_t{e.offset} + e.size;
        if (offset < e.offset) return false;
        // An open-ended request needs an entry that reaches the file's end. An entry at 100 of
        // size 900 in a 1000-byte file serves offset 500 with size 0 (end 1000 >= 1000, and 500 <
        // 1000), but it does not serve offset 50.
        if (size < 1) return end >= e.fileSize && offset < end;
        return int64_t{offset} + size <= end;
    };
    int32_t found = kNoHandle;
    // The caller's hint is tried before the probe, which covers probeLimit_ slots from the name's
    // home slot.
    if (hint >= 0 && hint < kSlots && matches(entries_[hint])) found = hint;
    for (int32_t i = 0, s = Hash(name); found == kNoHandle && i < probeLimit_; ++i) {
        if (matches(entries_[s])) found = s;
        s = (s + 1) % kSlots;
    }
    if (found != kNoHandle) entries_[found].lastUse = platform::ClockNow();
    return found;
}

void TCache::DropOverlapping(const char* name, int32_t offset, int32_t size, int32_t mode,
                             TCacheLoader loader) {
    // Only an entry of the same kind is replaced by the new one: a record and
    // the file's bytes serve different readers.
    int64_t newEnd = End(offset, size);
    for (int32_t i = 0, s = Hash(name); i < probeLimit_; ++i, s = (s + 1) % kSlots) {
        TCacheEntry& e = entries_[s];
        // Locked entries, and those of a lower mode than the new one, are kept even when they
        // overlap.
        if (!e.data || e.lock > 0 || e.mode < mode || e.loader != loader || e.name != name)
            continue;
        // Ranges are half-open: an entry at 100 of size 100 and a new range at 150 of size 100
        // meet (100 < 250 and 150 < 200). Loader entries have size 0 and so span everything, so
        // any loader entry with the same name and loader is replaced.
        if (e.offset < newEnd && offset < End(e.offset, e.size)) Unload(s);
    }
}

int32_t TCache::FindSlot(const char* name) {
    int32_t oldest = kNoHandle;
    int32_t taken = kNoHandle;
    int32_t probed = 0;
    for (int32_t s = Hash(name); probed < kSlots; s = (s + 1) % kSlots) {
        ++probed;
        const TCacheEntry& e = entries_[s];
        if (!e.data) {
            taken = s;
            break;
        }
        // Only unlocked entries of mode 1 or above are eviction candidates, so mode 0 entries
        // survive any slot search.
        if (e.mode >= 1 && e.lock <= 0 && (oldest == kNoHandle || Age(e) > Age(entries_[oldest])))
            oldest = s;
        // Past probeLimit_, the search stops as soon as an evictable entry is known; with none, it
        // goes on around the whole table before giving up.
        if (probed >= probeLimit_ && oldest != kNoHandle) break;
    }
    if (taken == kNoHandle && oldest != kNoHandle) {
        Unload(oldest);
        taken = oldest;
    }
    // Find probes only this far, so the limit must reach every slot handed out.
    if (taken != kNoHandle && probed > probeLimit_) probeLimit_ = probed;
    return taken;
}

int32_t TCache::Create(const char* name, int32_t offset, int32_t size, int32_t fileSize,
                       int32_t mode) {
    if (!name || !started_) return kNoHandle;
    DropOverlapping(name, offset, size, mode, nullptr);
    int32_t slot = FindSlot(name);
    if (slot == kNoHandle) {
        TError::Raise(101, "No handle available.", name, kSource, 493);
        return kNoHandle;
    }
    // A size of 0 or below leaves data null and is reported as a lack of memory.
    void* data = size > 0 ? EngineAlloc(static_cast<size_t>(size)) : nullptr;
    if (!data) {
        TError::Raise(101, "Not enough memory available.", name, kSource, 500);
        return kNoHandle;
    }
    TCacheEntry& e = entries_[slot];
    e.data = data;
    e.lock = 0;
    e.lastUse = platform::ClockNow();
    e.mode = mode;
    e.offset = offset;
    e.size = size;
    e.fileSize = fileSize;
    e.name = name;
    e.loader = nullptr;
    e.unloader = nullptr;
    totalBytes_ += size;
    if (++inUse_ > highWater_) highWater_ = inUse_;
    // The new slot is excluded, so the room made for the heap reserve never comes from the block
    // just created.
    MakeRoom(heapReserve_, 1, slot);
    return slot;
}

int32_t TCache::LoadRange(const char* name, int32_t offset, int32_t size, int force, int32_t mode,
                          int32_t hint) {
    if (!force) {
        int32_t hit = Find(name, offset, size, hint);
        if (hit != kNoHandle) return hit;
    }
    if (!name || !started_) return kNoHandle;
    TFile file(name);
    if (!file.Open(TFile::kRead)) return kNoHandle;
    int32_t fileSize = file.GetSize();
    // Open-ended sizes become the rest of the file: offset 200 in a 1000-byte file gives 800. A
    // negative offset gives 0, which is rejected below.
    if (size < 1) size = offset < 0 ? 0 : fileSize - offset;
    if (fileSize < 1) {
        TError::Raise(103, nullptr, name, kSource, 638);
        return kNoHandle;
    }
    if (size < 1 || offset < 0) {
        TError::Raise(102, nullptr, name, kSource, 641);
        return kNoHandle;
    }
    errno = 0;
    // This is checked before Create, so an out-of-range request allocates nothing.
    if (int64_t{offset} + size > fileSize) {
        // The read would come up short: say so before allocating a range that
        // a corrupt header may have made gigabytes long.
        TError::Raise(4, platform::ErrorText(errno).c_str(), name, kSource, 656);
        return kNoHandle;
    }
    int32_t slot = Create(name, offset, size, fileSize, mode);
    if (slot == kNoHandle) return kNoHandle;
    file.Seek(offset, SEEK_SET);
    if (file.Read(entries_[slot].data, size) != size) {
        std::string text = platform::ErrorText(errno);
        TError::Raise(4, text.c_str(), name, kSource, 656);
        // Unload frees the block and takes its size back off totalBytes_.
        Unload(slot);
        return kNoHandle;
    }
    return slot;
}

int32_t TCache::Load(const char* name, TCacheLoader loader, TCacheUnloader unloader, int force,
                     int32_t mode, int32_t hint) {
    if (!force) {
        // Without both callbacks, the lookup and the load are for the whole file's bytes.
        int32_t hit = Find(name, 0, 0, hint, loader && unloader ? loader : nullptr);
        if (hit != kNoHandle) return hit;
    }
    if (!loader || !unloader) return LoadRange(name, 0, 0, force, mode, hint);
    if (!name || !started_) return kNoHandle;
    DropOverlapping(name, 0, 0, mode, loader);
    int32_t slot = FindSlot(name);
    if (slot == kNoHandle) {
        TError::Raise(101, "No handle available.", name, kSource, 705);
        return kNoHandle;
    }
    TCacheEntry& e = entries_[slot];
    e.data = nullptr;
    e.lock = 0;
    e.lastUse = platform::ClockNow();
    e.mode = mode;
    e.offset = e.size = e.fileSize = 0;
    // The slot is named and claimed before the loader runs, with data still null.
    e.name = name;
    e.loader = loader;
    e.unloader = unloader;
    void* data = loader(name);
    if (!data) {
        // Nothing was counted for this slot yet, so clearing it is all there is.
        Clear(e);
        return kNoHandle;
    }
    e.data = data;
    // Loader entries count toward inUse_ but add nothing to totalBytes_, since their size is 0.
    if (++inUse_ > highWater_) highWater_ = inUse_;
    MakeRoom(heapReserve_, 1, slot);
    return slot;
}

void TCache::Unload(int32_t slot) {
    if (!started_ || slot < 0 || slot >= kSlots) return;
    TCacheEntry& e = entries_[slot];
    if (e.data) {
        // An unloader, when set, frees the loader's record; plain blocks go back to the engine
        // heap.
        if (e.unloader)
            e.unloader(e.data);
        else
            EngineFree(e.data);
        totalBytes_ -= e.size;
        --inUse_;
    }
    Clear(e);
}

int32_t TCache::Oldest(int32_t exclude, bool (*pick)(const TCacheEntry&, int32_t, int32_t),
                       int32_t mode, int32_t bytes) {
    int32_t oldest = kNoHandle;
    for (int32_t s = 0; s < kSlots; ++s) {
        const TCacheEntry& e = entries_[s];
        // Every slot is scanned, not just a probe run; the excluded slot, empty and locked slots,
        // and those the picker rejects are skipped.
        if (s == exclude || !e.data || e.lock > 0 || !pick(e, mode, bytes)) continue;
        if (oldest == kNoHandle || Age(e) > Age(entries_[oldest])) oldest = s;
    }
    return oldest;
}

int TCache::MakeRoom(int32_t bytes, int32_t mode, int32_t exclude) {
    if (!started_ || mode < 1 || bytes < 1) return 0;
    int evictions = 0;

    using Pick = bool (*)(const TCacheEntry&, int32_t, int32_t);
    const Pick overLimit[] = {
        [](const TCacheEntry& e, int32_t m, int32_t) { return e.size >= 1 && e.mode > m; },
        [](const TCacheEntry& e, int32_t m, int32_t) { return e.size >= 1 && e.mode == m; },
    };
    // The byte limit comes first: the oldest sized entry of a higher mode goes, then one of the
    // same mode. Lower modes and loader entries are never taken, and evictions stop at kSlots.
    while (totalBytes_ > byteLimit_ && evictions < kSlots) {
        int32_t slot = kNoHandle;
        for (Pick pick : overLimit)
            if (slot == kNoHandle) slot = Oldest(exclude, pick, mode, bytes);
        if (slot == kNoHandle) break;
        Unload(slot);
        ++evictions;
    }

    // Higher modes before equal ones; within a mode, blocks big enough alone
    // before smaller ones.
    const Pick forHeap[] = {
        [](const TCacheEntry& e, int32_t m, int32_t b) { return e.mode > m && e.size >= b; },
        [](const TCacheEntry& e, int32_t m, int32_t b) { return e.mode > m && e.size < b; },
        [](const TCacheEntry& e, int32_t m, int32_t b) { return e.mode == m && e.size >= b; },
        [](const TCacheEntry& e, int32_t m, int32_t b) { return e.mode == m && e.size < b; },
    };
    for (;;) {
        // A trial allocation of the wanted size shows whether the heap has room; it is freed at
        // once.
        if (void* trial = EngineHeapTry(static_cast<size_t>(bytes))) {
            EngineFree(trial);
            break;
        }
        int32_t slot = kNoHandle;
        if (evictions < kSlots)
            for (Pick pick : forHeap)
                if (slot == kNoHandle) slot = Oldest(exclude, pick, mode, bytes);
        // If no candidate is left while the heap is still short, failure is reported.
        if (slot == kNoHandle) return 0;
        Unload(slot);
        ++evictions;
    }
    // The result is 1 only when the heap trial passed and the byte total is within the limit.
    return totalBytes_ <= byteLimit_;
}
