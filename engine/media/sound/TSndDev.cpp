/*
 * Ties the sound system to the engine's component, enable and display-focus state. Attach starts
 * the sound system with the output flags and reports any failure code through the message table.
 * Update runs after each output-flag, focus or enable change marks the device dirty: it opens the
 * mixer's output while sound is enabled and focus is held, and closes it otherwise. Detach closes
 * and stops the system and resets the open state. outputOpen_, outputAsked_ and openFailed_ keep
 * what the last open answered, for Update and CanBeHeard.
 */
#include "media/sound/TSndDev.h"

#include "foundation/TError.h"
#include "foundation/TServices.h"
#include "media/devices/TDispDev.h"
#include "media/devices/TDispHooks.h"
#include "media/sound/SoundSystem.h"
#include "media/sound/TMixer.h"

namespace {

struct SoundMessage {
    int code;
    int32_t error;
    const char* text;
};

// Maps the sound system's codes to an error number and text. An unlisted code is raised as 26 with
// "unknown error".
constexpr SoundMessage kMessages[] = {
    {1, 9, "alloc memory for sound device"},
    {2, 9, "alloc locked memory for sound device"},
    {3, 26, "no sound device available"},
    {4, 26, "no valid sound format"},
    {5, 26, "cannot open sound device"},
    {6, 26, "cannot prepare sound buffer"},
    {7, 26, "cannot write sound buffer"},
    {9, 26, "create direct sound primary buffer"},
    {10, 26, "create direct sound secondary buffer"},
    {11, 26, "play direct sound primary buffer"},
    {12, 26, "play direct sound secondary buffer"},
};

// Null without an active display. The sound system is then started with no window.
HWND DisplayWindow() {
    TDispDev* display = TDispDev::Active();
    return display ? display->GetWindow() : nullptr;
}

} // namespace

void TSndDev::FocusHook(int32_t state) {
    // Ignored when no device is registered.
    if (TSndDev* sound = Services().sound) sound->SetFocusState(state);
}

TSndDev::TSndDev() {
    // Built disabled, so no Update opens the output until sound is enabled.
    flags_ &= ~kEnabled;
    Invalidate(true);
    Update();
}

TSndDev::~TSndDev() {
    // The hook is cleared only while it still points here and this is the registered device,
    // leaving another device's hook alone.
    if (DisplayHooks().soundFocus == &FocusHook && Services().sound == this)
        DisplayHooks().soundFocus = nullptr;
}

TSndDev& TSndDev::Global() {
    return RequireService(Services().sound, "sound device");
}

void TSndDev::Report(int code, int32_t line) {
    const SoundMessage* found = nullptr;
    // The last entry with a matching code wins.
    for (const SoundMessage& m : kMessages)
        if (m.code == code) found = &m;
    TError::Raise(found ? found->error : 26, found ? found->text : "unknown error", nullptr,
                  "Source\\TSndDev", line);
}

void TSndDev::SetOutputFlags(uint32_t flags) {
    outputFlags_ = static_cast<uint16_t>(flags);
    Invalidate(true);
    Update();
}

int TSndDev::OnTick(void*, TObject*, TEvent*) {
    return 0;
}

int TSndDev::Attach(TComp* parent) {
    SetParent(parent);
    if (outputFlags_ == 0) return 1;
    // A second Attach returns 0 without starting again or adding the tick handler twice.
    if (started_) return 0;
    const int code = SoundSystemStart(DisplayWindow(), outputFlags_);
    if (code == 0)
        started_ = true;
    else
        Report(code, 98);
    // The timer and its handler are set up even when the start failed. OnTick only returns 0.
    timer_.SetInterval(300.0f);
    timer_.Add(evTick, &timer_, &TSndDev::OnTick, 0);
    Invalidate(true);
    // Opens the output now if sound is enabled and focused.
    Update();
    return started_;
}

void TSndDev::Detach() {
    // Only a started device has a running system to close and stop.
    if (started_) {
        SoundCloseOutput();
        SoundSystemStop();
    }
    TComp::Detach();
    started_ = false;
    outputOpen_ = false;
    outputAsked_ = false;
    openFailed_ = false;
}

uint32_t TSndDev::SetEnabled(bool on) {
    flags_ = on ? (flags_ | kEnabled) : (flags_ & ~kEnabled);
    Invalidate(true);
    Update();
    return flags_;
}

int TSndDev::SetFocusState(int32_t state) {
    // Any other state leaves focusLost_ as it was but still marks the device dirty and updates.
    if (state == 2) focusLost_ = false;
    if (state == 1) focusLost_ = true;
    Invalidate(true);
    Update();
    return 1;
}

bool TSndDev::IsReady() const {
    return started_ && SoundSystemIsReady();
}

bool TSndDev::CanBeHeard() const {
    const TMixer* mixer = started_ ? SoundSystemMixer() : nullptr;
    return mixer && mixer->GetOutputKind() != 0 && !openFailed_;
}

bool SoundCanBeHeard() {
    const TSndDev* device = Services().sound;
    return device && device->CanBeHeard();
}

uint32_t TSndDev::Update() {
    // A clean device returns at once. The dirty bit is cleared before acting, so each change is
    // handled once.
    if (!IsDirty()) return flags_;
    flags_ &= ~kDirty;
    if (!started_) return flags_;
    // Opens only while enabled and focused. Otherwise it closes an output that is open, or one
    // whose answered open may still play.
    if ((flags_ & kEnabled) && !focusLost_) {
        if (!outputOpen_) OpenOutput();
    } else if (outputOpen_ || outputAsked_) {
        SoundCloseOutput();
        outputOpen_ = false;
        outputAsked_ = false;
    }
    return flags_;
}

bool TSndDev::OpenOutput() {
    if (outputOpen_ || !started_) return true;
    const int code = SoundOpenOutput();
    // Set whatever the answer, so an open that returned a code is still closed later.
    outputAsked_ = true;
    // Code 4 does not count as a failure, yet it leaves outputOpen_ false and is still reported,
    // so the next Update tries to open again.
    openFailed_ = code != 0 && code != 4;
    if (code == 0) {
        outputOpen_ = true;
        return true;
    }
    Report(code, 196);
    return false;
}
