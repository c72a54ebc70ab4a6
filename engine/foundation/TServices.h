// The services of the engine that runs now, as every layer reads them. The
// engine object (ui/TEngine.h) builds the services, fills these slots while it
// lives and empties them as it tears the services down; the accessors
// (TError's operations, TCache::Global, TEventMgr::Global, TDispDev::Global,
// TCursDev::Global, TSndDev::Global, TFontList::Global, the timers) read them.
// Using a service while no engine holds it is a fault of the program: it
// ends with a report that names the service, instead of a service made up on
// the spot that would outlive every engine.
#pragma once

#include "foundation/TEngineParts.h"
#include "foundation/TRef.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class TCache;
class TComp;
class TCursDev;
class TDispDev;
class TError;
class TEventMgr;
class TFontList;
class TSndDev;
class TMixer;
class TWinForm;
struct GdlDeviceContext;
struct TDispHooks;
struct GdlLinkedDriver;
struct TPalCache;
struct TTimerRegistry;

// The engine's own settings and hooks, kept by the engine object for its run
// and read by its parts: a new engine starts from these values, and nothing
// of one engine's is seen by the next.
struct TEngineSettings {
    // What a graphic with no colour map mode or colour adjustment of its own
    // takes (the configuration's ColorMapMode and AutoColorAdjust).
    int32_t colorMapMode = 4;
    int32_t autoColorAdjust = 1;
    // Nested error reports of the application under way.
    int32_t errorDepth = 0;
    // The sound system's mixer while it runs.
    TMixer* mixer = nullptr;
    // Where engine objects take their memory (a test makes it fail); null:
    // the runtime's heap. Read by any thread that allocates.
    std::atomic<void* (*)(size_t)> heap{nullptr};
    // The drawing layer's reach into the display: the frame being composed
    // and the palette's cache (the engine points them at its display, a test
    // at its own), and where the blitters take their scratch buffers (null:
    // the runtime's heap; a test makes it fail).
    GdlDeviceContext* (*contextSource)() = nullptr;
    TPalCache* (*cacheSource)() = nullptr;
    void* (*blitBufferAlloc)(size_t) = nullptr;
    void (*blitBufferFree)(void*) = nullptr;
    // The display opened last, and the drivers linked into the program.
    TDispDev* activeDisplay = nullptr;
    const GdlLinkedDriver* linkedDrivers = nullptr;
    int32_t linkedDriverCount = 0;
    // Deliveries of events under way: objects meant for deletion wait.
    int32_t deleteHolds = 0;
    // From how many children a graphic's region walks go through its index
    // of them instead of visiting every child.
    static constexpr int32_t kIndexedChildrenDefault = 24;
    int32_t indexedChildrenFrom = kIndexedChildrenDefault;
    // The flush walks of the frames so far, and whether a graphic whose
    // drawing blends with what lies behind it was marked after its turn in
    // the walk under way: the flush walks once more for it.
    uint32_t flushWalk = 0;
    bool blendMarkedAfterTurn = false;
};

struct TServices {
    TError* error = nullptr;
    TTimerRegistry* timers = nullptr;
    TCache* cache = nullptr;
    TEventMgr* events = nullptr;
    TDispDev* display = nullptr;
    TCursDev* cursor = nullptr;
    TSndDev* sound = nullptr;
    TFontList* fonts = nullptr;
    // The application (the root of the component tree, a TWinApp in a
    // program) and whether its main loop runs; both belong to the engine's
    // run, never to the process. Checked: the display's hooks and every
    // control reach them long after the call that set them.
    TRef<TComp> application;
    bool applicationRunning = false;
    // The application's hint window while one is shown.
    TRef<TWinForm> hintWindow;
    // The engine's settings, the display's hooks and the layers' parts,
    // owned by the engine.
    TEngineSettings* settings = nullptr;
    TDispHooks* displayHooks = nullptr;
    TEngineParts* parts = nullptr;
};

// The slots of the current engine; all empty while none is built. Written
// only while the engine is built and torn down, when no thread of it runs.
// Process-wide: the accessors' one way to the engine that runs now. Inline,
// as every delivery of an event reads it (TDeleteLaterHold).
inline TServices& Services() {
    static TServices services;
    return services;
}

// The running engine's settings (the report above with none).
TEngineSettings& EngineSettings();
// The same to read, the defaults while no engine runs.
const TEngineSettings& EngineSettingsOrDefaults();

// The running engine's part of type T (TEngineParts.h), built on its first
// use; null while no engine runs. Main thread only.
template <class T> T* EnginePartOrNull();
// The same, ending the program with a report that names `what` while no
// engine runs.
template <class T> T& EnginePart(const char* what);

// Ends the program with a report that `service` was used with no engine.
[[noreturn]] void MissingService(const char* service);

// The service in `slot`, or the report above.
template <class T> T& RequireService(T* slot, const char* service) {
    if (!slot) MissingService(service);
    return *slot;
}

template <class T> T* EnginePartOrNull() {
    TEngineParts* parts = Services().parts;
    if (!parts) return nullptr;
    T* part = parts->Get<T>();
    if (!part) MissingService("memory (out of memory while building engine state)");
    return part;
}

template <class T> T& EnginePart(const char* what) {
    T* part = EnginePartOrNull<T>();
    if (!part) MissingService(what);
    return *part;
}
