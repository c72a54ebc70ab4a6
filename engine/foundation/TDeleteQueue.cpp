#include "foundation/TDeleteQueue.h"

#include "foundation/TError.h"
#include "foundation/TNamedObj.h"
#include "foundation/TObjectRegistry.h"
#include "foundation/TServices.h"

#include <cstdint>
#include <algorithm>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct Queued {
    TObject* object;
    // A named object deleted meanwhile by other means is skipped, not freed
    // twice; plain objects (serial 0) are trusted.
    uint64_t serial;
};

// The engine's queue: what waits to be deleted and what may not be yet.
struct Queue : TEnginePart {
    // Objects are deleted while the services close.
    static constexpr TPartEnd kEnd = TPartEnd::AfterServices;
    std::deque<Queued> items;
    // The entries of `items` by object, so that asking whether an object
    // waits does not walk the queue: leaving a room queues every element.
    std::unordered_multimap<const TObject*, uint64_t> waiting;
    std::vector<const TObject*> pinned;
    bool draining = false;

    void Add(const Queued& q) {
        const auto entry = waiting.emplace(q.object, q.serial);
        try {
            items.push_back(q);
        } catch (...) {
            waiting.erase(entry);
            throw;
        }
    }
    void Forget(const Queued& q) {
        auto [first, last] = waiting.equal_range(q.object);
        for (auto it = first; it != last; ++it)
            if (it->second == q.serial) {
                waiting.erase(it);
                return;
            }
    }
};

// Null while no engine runs: nothing is queued, pinned or held then.
Queue* QueueOrNull() {
    return EnginePartOrNull<Queue>();
}

Queue& TheQueue() {
    Queue* queue = QueueOrNull();
    if (!queue) MissingService("delete queue");
    return *queue;
}

// Taken by every delivery of an event: a plain counter of the engine's, so
// that a hold never builds the queue (whose first use allocates) and never
// fails.
int32_t Holds() {
    const TEngineSettings* settings = Services().settings;
    return settings ? settings->deleteHolds : 0;
}

uint64_t SerialOf(const TObject* object) {
    const auto* named = dynamic_cast<const TNamedObj*>(object);
    return named ? named->Serial() : 0;
}

} // namespace

void DeleteLater(TObject* object) {
    if (!object || IsQueuedForDeletion(object)) return;
    try {
        TheQueue().Add({object, SerialOf(object)});
    } catch (const std::bad_alloc&) {
        // Kept rather than freed under a running handler.
        TError::Raise(9, nullptr, nullptr, "Source\\TObject", 0);
    }
}

// An entry whose named object its owner deleted meanwhile is stale: a new
// object may have its address and is not queued. Nothing of `object` is read,
// so a pointer to a dead object may be asked about.
bool IsQueuedForDeletion(const TObject* object) {
    const Queue* queue = QueueOrNull();
    if (!queue) return false;
    auto [first, last] = queue->waiting.equal_range(object);
    for (auto it = first; it != last; ++it)
        if (!it->second || TObjectRegistry::IsLive(it->second)) return true;
    return false;
}

void DeleteWhenSafe(TObject* object) {
    if (!object) return;
    if (Holds() > 0 || IsQueuedForDeletion(object))
        DeleteLater(object);
    else
        delete object; // the deferred deletion itself: nothing holds the object now
}

void DrainDeleteLater() {
    Queue* running = QueueOrNull();
    if (!running) return;
    Queue& queue = *running;
    // A destructor that drains would free what the outer drain is about to.
    if (Holds() > 0 || queue.draining) return;
    queue.draining = true;
    std::deque<Queued> kept;
    while (!queue.items.empty()) {
        const Queued q = queue.items.front();
        queue.items.pop_front();
        // A pinned object still waits, also for what its neighbours'
        // destructors ask meanwhile; the others wait no more.
        if (std::count(queue.pinned.begin(), queue.pinned.end(), q.object) != 0 &&
            (!q.serial || TObjectRegistry::IsLive(q.serial))) {
            kept.push_back(q);
            continue;
        }
        queue.Forget(q);
        if (q.serial && !TObjectRegistry::IsLive(q.serial)) continue;
        delete q.object; // the queue's to free: its one owner until now
    }
    queue.items.swap(kept);
    queue.draining = false;
}

TDeleteLaterPin::TDeleteLaterPin(const TObject* object) : object_(nullptr) {
    Queue* queue = QueueOrNull();
    if (!queue) return;
    try {
        queue->pinned.push_back(object);
        object_ = object;
    } catch (const std::bad_alloc&) {
        TError::Raise(9, nullptr, nullptr, "Source\\TObject", 0);
    }
}

TDeleteLaterPin::~TDeleteLaterPin() {
    Queue* queue = QueueOrNull();
    if (!object_ || !queue) return;
    std::vector<const TObject*>& pinned = queue->pinned;
    auto it = std::find(pinned.begin(), pinned.end(), object_);
    if (it != pinned.end()) pinned.erase(it);
}
