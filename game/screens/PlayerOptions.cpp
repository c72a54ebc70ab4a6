/*
 * Loads and saves the player's options through a profile over the configuration file, and switches
 * the application's hint window on or off. Load and Save each open the file through
 * OpenConfiguration, work only inside section Options, and close it again.
 */
#include "screens/PlayerOptions.h"

#include "core/GameHost.h"
#include "ui/THintForm.h"
#include "ui/TWinApp.h"
#include "core/GameStatics.h"

#include "foundation/TFileCtl.h"
#include "foundation/TProfile.h"
#include "foundation/TString.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kSection = "Options";

// The configuration file opened as a profile; false without one.
bool OpenConfiguration(TProfile& profile) {
    TString path;
    // A failed path lookup and an empty path both count as no file.
    if (!TFileCtl::GetPath("Config", "config", path) || path == "") return false;
    profile.SetFileName(path.c_str());
    return profile.Open() != 0;
}

} // namespace

PlayerOptions& PlayerOptions::Get() {
    return EnginePart<PlayerOptions>("player options");
}

int32_t PlayerOptions::Level(int32_t volume) {
    // For example, 200 gives 127 and -5 gives 0.
    return std::clamp(volume, int32_t{0}, kLoudest);
}

bool PlayerOptions::Load() {
    TProfile profile;
    const bool opened = OpenConfiguration(profile);
    if (opened && profile.FindSection(kSection)) {
        for (auto [key, value] :
             {std::pair{"Filtering", &filtering}, std::pair{"Shadows", &shadows},
              std::pair{"Hints", &hints}, std::pair{"DialogText", &dialogText}})
            *value = profile.ReadBool(key) ? 1 : 0;
        // A volume is read only when its key is found, and it is held as read, without clamping.
        for (auto [key, value] :
             {std::pair{"MusicVolume", &musicVolume}, std::pair{"SoundVolume", &soundVolume}})
            if (profile.FindKey(key)) profile.ReadInt(value);
    }
    // The profile is closed only if it was opened; the hints are applied either way, from the
    // values now held.
    if (opened) profile.Close();
    ApplyHints();
    return opened;
}

bool PlayerOptions::Save() {
    TProfile profile;
    if (!OpenConfiguration(profile)) return false;
    // A file without the section is opened and closed with nothing written, and Save still returns
    // true.
    if (profile.FindSection(kSection)) {
        for (auto [key, value] : {std::pair{"Filtering", filtering}, std::pair{"Shadows", shadows},
                                  std::pair{"Hints", hints}, std::pair{"DialogText", dialogText}})
            profile.WriteBool(key, value);
        for (auto [key, value] :
             {std::pair{"MusicVolume", musicVolume}, std::pair{"SoundVolume", soundVolume}})
            if (profile.FindKey(key)) profile.WriteInt(value);
    }
    profile.Close();
    return true;
}

void PlayerOptions::UseHints(bool on) {
    GameHost& app = Host();
    if (on) {
        // Making the host's window the application's hint window turns tool tips on; passing null
        // turns them off once any tip showing is hidden.
        TWinApp::SetHintWindow(&app.HintWindow());
        return;
    }
    app.HintWindow().Hide();
    TWinApp::SetHintWindow(nullptr);
}
