// What the layers keep for one engine's run, one object of each type: the
// delete queue, the program's paths and the dirty rectangles of the engine's
// own folders, the world's state and the game's statics above them. The
// engine owns them (TServices::parts reaches them, EnginePart finds one);
// each is built on its first use, from the main thread, and destroyed with
// the engine, the last built first.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

// The base of every such part.
class TEnginePart {
public:
    virtual ~TEnginePart() = default;
};

// When the engine lets a part go. Most go before the engine's services,
// which they may still use as they go (the world's rooms give their pictures
// back to the cache). A part the services themselves use while they close
// (the delete queue, the program's paths, the dirty rectangles) declares
// `static constexpr TPartEnd kEnd = TPartEnd::AfterServices;` and stays
// until they are gone.
enum class TPartEnd { BeforeServices, AfterServices };

class TEngineParts {
public:
    TEngineParts();
    ~TEngineParts() { EndAll(); }
    TEngineParts(const TEngineParts&) = delete;
    TEngineParts& operator=(const TEngineParts&) = delete;

    // The part of type T, built on its first use; null when no memory was
    // left to build it.
    template <class T> T* Get();

    // Destroys the parts that go before the services, the last built first;
    // one that such a part builds again as it goes is destroyed too.
    void EndBeforeServices();
    // Destroys every part left, in the same order (the destructor does too).
    void EndAll();

private:
    // A type's key: the address of an object of its own, one per type, so a
    // lookup compares addresses and never casts.
    template <class T> static constexpr char kType = 0;

    struct Entry {
        const void* type;
        TPartEnd end;
        std::unique_ptr<TEnginePart> part;
    };

    template <class T> static constexpr TPartEnd EndOf() {
        if constexpr (requires { T::kEnd; })
            return T::kEnd;
        else
            return TPartEnd::BeforeServices;
    }

    TEnginePart* Find(const void* type) const;
    bool Add(const void* type, TPartEnd end, TEnginePart* part);
    void End(bool beforeServicesOnly);

    std::vector<Entry> parts_;
};

template <class T> T* TEngineParts::Get() {
    if (TEnginePart* found = Find(&kType<T>)) return static_cast<T*>(found);
    T* part = new (std::nothrow) T;
    if (!part || !Add(&kType<T>, EndOf<T>(), part)) return nullptr;
    return part;
}
