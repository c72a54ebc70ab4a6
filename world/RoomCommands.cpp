// The room's script commands as world operations: the game's script host
// reads their arguments and calls these.
#include "GameServices.h"
#include "RoomGlobals.h"
#include "RoomPaths.h"
#include "TActor.h"
#include "TAnimObject.h"
#include "TFadeForm.h"
#include "TRoom.h"
#include "TRoomSound.h"
#include "WorldState.h"

#include "foundation/TError.h"
#include "media/devices/TCursDev.h"
#include "media/devices/TDispDev.h"
#include "ui/THintForm.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
constexpr const char* kSource = "Int\\All\\Source\\RoomCommands";

// The cursor thread setting as it was at the first fade, kept for the run.
int32_t KeptCursorThread() {
    // A negative value means the setting has not been read yet: the first call reads it from the
    // cursor device and every later call returns that value, so the 0 that a fade-out sets on the
    // device never replaces the value a fade-in restores.
    int32_t& kept = World().keptCursorThread;
    if (kept < 0) kept = TCursDev::Global().GetMTCursor();
    return kept;
}

bool SameName(const char* a, const char* b) {
    // A null name on either side never matches, so two null names count as different.
    return a && b && std::strcmp(a, b) == 0;
}
} // namespace

void TRoom::EnterRoom(const char* name, const char* music) {
    sky_.ResetPhase();
    wayGraph_.Reset();
    tickTimer_.SetFlags(kEnabled, false);
    secondTimer_.SetFlags(kEnabled, false);
    backgroundFrame_ = 0;
    DeleteStoppedSounds();
    // Retires from the front until the list is empty, so the loop ends only because each
    // RetireSound(0) shortens playing_.
    while (playing_.Count() > 0)
        RetireSound(0);
    // A null or empty music name stops the music and forgets its name, so the next room that names
    // any music starts it afresh.
    if (music && *music) {
        // The same music plays on undisturbed.
        if (!SameName(musicWave_.GetName(), music)) {
            musicWave_.SetName(music);
            music_.SetWave(&musicWave_);
            music_.SetLoop(true);
            music_.SetVolume(uint32_t(Game().MusicVolume()));
            music_.Play(0);
        }
    } else {
        music_.Release();
        musicWave_.SetName("");
    }
    // Rooms whose global table has a RoomAction field get the exit-arrow cursor; a null name gets
    // the plain arrow and an empty room name.
    const bool exits = name && Game().GlobalTableHasField(name, "RoomAction");
    SetCursor(Game().NamedCursor(exits ? "curExitArrow" : "curArrow"));
    name_ = name ? name : "";
    // The timers stay off while the room loads, so no tick runs against half-loaded state; the
    // whole room is then repainted.
    Load();
    tickTimer_.SetFlags(kEnabled, true);
    secondTimer_.SetFlags(kEnabled, true);
    Invalidate(true);
}

void TRoom::FadeRoom(int32_t direction) {
    // Read before either branch, so the first fade-out caches the device's setting before it is
    // switched off.
    const int32_t cursorThread = KeptCursorThread();
    TCursDev& cursor = TCursDev::Global();
    if (direction == 0) {
        InputLocked() = 1;
        for (int32_t i = 0; i < elements_.Count(); ++i)
            elements_[i]->StopAnimation();
        // A hint left up would stay bright over the darkening room.
        if (THintForm* hint = THintForm::Current()) hint->Hide();
        TFadeForm form;
        form.SetUp();
        cursor.SetVisible(false);
        if (cursorThread) cursor.SetMTCursor(0);
        form.Run(256, 0, 350.0f);
        form.Close();
        return;
    }
    TFadeForm form;
    form.SetUp();
    form.Run(0, 256, 350.0f);
    // Leaves the display at the fade-in's end level of 256.
    TDispDev::Global().SetAdjustLevel(256);
    cursor.SetVisible(true);
    if (cursorThread) cursor.SetMTCursor(cursorThread);
    form.Close();
    InputLocked() = 0;
}

TActor* TRoom::ShowActor(int32_t scriptTable, int32_t number) {
    char name[32];
    // For number 7 this gives "Actor07" and, below, "global\ActAni07.RLA"; snprintf cuts off
    // anything past the buffer.
    std::snprintf(name, sizeof name, "Actor%02d", number);
    auto* actor = static_cast<TActor*>(CreateElement(TRoomElement::tyActor, name, 0));
    if (!actor) {
        OrderDirty() = 1;
        return nullptr;
    }
    actor->scriptRef = scriptTable;
    actor->number = number;
    char file[48];
    std::snprintf(file, sizeof file, "global\\ActAni%02d.RLA", number);
    TString path = GlobalPicture(file);
    auto stream = std::make_unique<RlaStdioStream>();
    if (!stream) {
        TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    if (!stream->Open(path.c_str(), "rb")) return nullptr;
    auto pictures = std::make_unique<TRlaFile>();
    if (!pictures) {
        TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
        return nullptr;
    }
    pictures->Open(stream.get());
    // The actor owns both from here, so both are released only after the handover.
    actor->SetPictures(pictures.release(), stream.release()); // the actor's from here
    OrderDirty() = 1;
    return actor;
}

void TRoom::HideActor(TActor* actor) {
    RemoveElement(actor);
}

void TRoom::PlaySound(const char* name, bool loop) {
    // One name plays once at a time.
    for (int32_t i = 0; i < playing_.Count(); ++i)
        if (SameName(playing_[i]->SoundName(), name)) return;
    std::unique_ptr<TRoomSound> sound(new TRoomSound);
    if (!sound) {
        TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
        return;
    }
    // Without room in playing_ the error is raised and the sound, still owned here, is destroyed
    // on return.
    sound->Init(this);
    sound->Play(name, loop);
    if (!playing_.Adopt(sound)) TError::Raise(9, nullptr, nullptr, kSource, __LINE__);
}

void TRoom::StopSound(const char* name) {
    for (int32_t i = 0; i < playing_.Count(); ++i)
        if (SameName(playing_[i]->SoundName(), name)) {
            // Only the first match is retired; PlaySound keeps at most one sound per name.
            RetireSound(i);
            return;
        }
}

void TRoom::SetObjectAnimEndAction(TRoomElement* object, int32_t function) {
    auto* animated = dynamic_cast<TAnimObject*>(object);
    if (!animated) return;
    // The old reference is released before being replaced, and any negative function is stored as
    // -1.
    Game().Unref(animated->endAction);
    animated->endAction = function >= 0 ? function : -1;
}
