#include "foundation/TEngineParts.h"

#include <new>
#include <utility>

TEngineParts::TEngineParts() {
    // Room for every part a game builds, so a first use rarely allocates
    // more than the part itself.
    parts_.reserve(16);
}

TEnginePart* TEngineParts::Find(const void* type) const {
    for (const Entry& entry : parts_)
        if (entry.type == type) return entry.part.get();
    return nullptr;
}

bool TEngineParts::Add(const void* type, TPartEnd end, TEnginePart* part) {
    try {
        parts_.push_back({type, end, std::unique_ptr<TEnginePart>(part)});
        return true;
    } catch (const std::bad_alloc&) {
        delete part; // handed over but never taken: still the caller's raw part
        return false;
    }
}

void TEngineParts::EndBeforeServices() {
    End(true);
}

void TEngineParts::EndAll() {
    End(false);
}

void TEngineParts::End(bool beforeServicesOnly) {
    for (;;) {
        size_t i = parts_.size();
        while (i > 0 && beforeServicesOnly && parts_[i - 1].end != TPartEnd::BeforeServices)
            --i;
        if (i == 0) return;
        // Out of the list before its destructor runs: what that asks for is
        // never the part that goes.
        std::unique_ptr<TEnginePart> going = std::move(parts_[i - 1].part);
        parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        going.reset();
    }
}
