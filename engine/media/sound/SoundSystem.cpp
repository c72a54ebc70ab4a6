/*
 * Free functions that start and stop the engine's single mixer and pass output, buffer and
 * processor calls on to it. The running mixer is the engine settings' mixer field: Start stores it
 * only after Init succeeds, and Stop clears the field before shutting the mixer down, so
 * RunningMixer sees either an initialised mixer or null. Mixers, buffers and processors are built
 * in sound memory by placement new and destroyed by an explicit destructor call. Every buffer call
 * runs under the mixer timer's lock so it never overlaps a tick. With no mixer running, that lock
 * holds nothing.
 */
#include "media/sound/SoundSystem.h"

#include "media/sound/SoundMemory.h"
#include "media/sound/TMixer.h"
#include "media/sound/TSoundBuffer.h"
#include "media/sound/TSoundProcessor.h"
#include "foundation/TServices.h"

#include <new>

namespace {

// The mixer the running engine's sound system runs, or null.
TMixer* RunningMixer() {
    // Null settings give a null mixer rather than a dereference.
    const TEngineSettings* settings = Services().settings;
    return settings ? settings->mixer : nullptr;
}

// Constructs a T in a SoundAlloc block. When the allocation fails it returns null and constructs
// nothing.
template <class T> T* NewInSoundMemory() {
    void* block = SoundAlloc(sizeof(T));
    return block ? new (block) T : nullptr;
}

// Null is ignored. The destructor runs before the block goes back to SoundFree, matching
// NewInSoundMemory.
template <class T> void DeleteInSoundMemory(T* object) {
    if (!object) return;
    object->~T();
    SoundFree(object);
}

// Null with no mixer, so a TMixTimerLock built from it locks nothing.
TMixTimer* TickTimer() {
    return RunningMixer() ? RunningMixer()->Timer() : nullptr;
}

} // namespace

int SoundSystemStart(HWND window, uint32_t flags) {
    // Any mixer already running is stopped first, so a restart never leaves two.
    SoundSystemStop();
    TMixer* mixer = NewInSoundMemory<TMixer>();
    // 1 means sound memory could not hold the mixer. Other nonzero codes come from Init.
    if (!mixer) return 1;
    mixer->SetFlags(flags);
    // A failed Init deletes the mixer without publishing it and returns Init's code.
    if (int code = mixer->Init(window)) {
        DeleteInSoundMemory(mixer);
        return code;
    }
    // Published only once Init has succeeded.
    EngineSettings().mixer = mixer;
    return 0;
}

void SoundSystemStop() {
    TEngineSettings* settings = Services().settings;
    TMixer* mixer = settings ? settings->mixer : nullptr;
    // The field is cleared before Shutdown, so lookups made during teardown find no mixer.
    if (settings) settings->mixer = nullptr;
    if (!mixer) return;
    mixer->Shutdown();
    DeleteInSoundMemory(mixer);
}

bool SoundSystemIsReady() {
    return RunningMixer() && RunningMixer()->IsReady();
}

TMixer* SoundSystemMixer() {
    return RunningMixer();
}

int SoundOpenOutput() {
    return RunningMixer() ? RunningMixer()->OpenOutput() : 0;
}

void SoundCloseOutput() {
    if (RunningMixer()) RunningMixer()->CloseOutput();
}

TSoundBuffer* SoundBufferNew() {
    return NewInSoundMemory<TSoundBuffer>();
}

void SoundBufferDelete(TSoundBuffer* buffer) {
    // A tick holds this lock for its whole run, refills included, so no tick runs while the buffer
    // is destroyed.
    TMixTimerLock tick(TickTimer());
    DeleteInSoundMemory(buffer);
}

bool SoundBufferAlloc(TSoundBuffer* buffer, int64_t length, uint32_t bits, uint32_t channels,
                      uint32_t rate) {
    TMixTimerLock tick(TickTimer());
    // False for a null buffer.
    return buffer && buffer->Alloc(length, bits, channels, rate);
}

void SoundBufferRelease(TSoundBuffer* buffer) {
    TMixTimerLock tick(TickTimer());
    if (buffer) buffer->Release();
}

void SoundBufferSetPosition(TSoundBuffer* buffer, int64_t position) {
    TMixTimerLock tick(TickTimer());
    if (buffer) buffer->SetPosition(position);
}

int64_t SoundBufferGetWritePosition(TSoundBuffer* buffer) {
    TMixTimerLock tick(TickTimer());
    // 0 for a null buffer, as for the free-space query below.
    return buffer ? buffer->GetWritePosition() : 0;
}

int64_t SoundBufferWrite(TSoundBuffer* buffer, const void* data, int64_t count) {
    TMixTimerLock tick(TickTimer());
    return buffer ? buffer->Write(data, count) : 0;
}

int64_t SoundBufferGetFreeSpace(TSoundBuffer* buffer) {
    TMixTimerLock tick(TickTimer());
    return buffer ? buffer->GetFreeSpace() : 0;
}

TSoundProcessor* SoundProcessorNew() {
    return NewInSoundMemory<TSoundProcessor>();
}

void SoundProcessorDelete(TSoundProcessor* processor) {
    DeleteInSoundMemory(processor);
}

bool SoundProcessorAttachMixer(TSoundProcessor* processor) {
    // False without a processor or a running mixer. Otherwise the answer is the processor's own.
    return processor && RunningMixer() && processor->AttachMixer(RunningMixer());
}

void SoundProcessorAttachBuffer(TSoundProcessor* processor, TSoundBuffer* buffer) {
    // A null processor or buffer is silently ignored.
    if (processor && buffer) processor->AttachBuffer(buffer);
}
