/*
 * Routes the main context and blit-buffer memory through replaceable hooks in the engine settings,
 * falling back to no main context and to malloc and free.
 */
#include "drawing/TCanvasBlit.h"

#include "foundation/TServices.h"

#include <cstdlib>
#include <utility>

TCanvasBlit::ContextSource TCanvasBlit::SetContextSource(ContextSource source) {
    // Returns the previous source so a caller can put it back.
    return std::exchange(EngineSettings().contextSource, source);
}

GdlDeviceContext* TCanvasBlit::MainContext() {
    const ContextSource source = EngineSettingsOrDefaults().contextSource;
    return source ? source() : nullptr;
}

void TCanvasBlit::SetBufferHeap(BufferAlloc alloc, BufferFree release) {
    TEngineSettings& settings = EngineSettings();
    // A pair with either half missing clears both, keeping allocation and release on the same
    // heap.
    settings.blitBufferAlloc = alloc && release ? alloc : nullptr;
    settings.blitBufferFree = alloc && release ? release : nullptr;
}

void* TCanvasBlit::AllocBuffer(size_t size) {
    const BufferAlloc alloc = EngineSettingsOrDefaults().blitBufferAlloc;
    return alloc ? alloc(size) : std::malloc(size);
}

void TCanvasBlit::FreeBuffer(void* block) {
    if (const BufferFree release = EngineSettingsOrDefaults().blitBufferFree)
        release(block);
    else
        std::free(block);
}
