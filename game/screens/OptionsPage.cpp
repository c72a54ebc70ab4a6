/*
 * Builds the options page from the player's stored options, wires its controls to handlers, and
 * stores the choices when the player leaves by either return button. Build must run before any
 * handler can fire, and TakeDown undoes Build in reverse order. Every volume is read through
 * ValueOf, so a position outside the bar's range never reaches the options or the audio. Filtering
 * and dialog text have no handler and are only read when Apply runs.
 */
#include "screens/OptionsPage.h"

#include "core/GameHost.h"
#include "core/GameStatics.h"
#include "screens/MenuPage.h"
#include "screens/PlayerOptions.h"

#include "TRoom.h"

#include <algorithm>

namespace {
// The album entries of the volume bars' parts: the button that steps down,
// the one that steps up, the thumb, the track.
constexpr MenuScrollParts kVolumeParts{3, 1, 4, 6};
} // namespace

OptionsPage::OptionsPage() = default;

OptionsPage::~OptionsPage() = default;

void OptionsPage::Build(TControl* parent) {
    const PlayerOptions& options = PlayerOptions::Get();
    // No picture is passed, so the default background picMenu1 is used.
    OpenMenuPage(*this, parent, background_);
    ShowMenuToggle(filtering_, this, 175, 150,
                   {"picMenuBtnFilterOff1a", "picMenuBtnFilterOn1a", "picMenuBtnFilterOff1b",
                    "picMenuBtnFilterOn1b"},
                   options.filtering != 0);
    ShowMenuToggle(hints_, this, 175, 200,
                   {"picMenuBtnMouseTextOff1a", "picMenuBtnMouseTextOn1a",
                    "picMenuBtnMouseTextOff1b", "picMenuBtnMouseTextOn1b"},
                   options.hints != 0);
    hints_.Add<OptionsPage, &OptionsPage::OnHintsClick>(evCommand, this);
    ShowMenuToggle(dialogText_, this, 175, 250,
                   {"picMenuBtnDialogTextOff1a", "picMenuBtnDialogTextOn1a",
                    "picMenuBtnDialogTextOff1b", "picMenuBtnDialogTextOn1b"},
                   options.dialogText != 0);
    AttachMenuPicture(musicLabel_, this, 80, 350, "picMenuMusic");
    AttachMenuPicture(soundLabel_, this, 80, 400, "picMenuSpeech");
    // A volume read from the file beyond 0..127 shows at the nearer end.
    music_.SetRange(options.musicVolume, 0, PlayerOptions::kLoudest);
    // Both bars draw from one album view but keep separate style arrays, because each bar points
    // at its own three styles.
    ShowMenuScrollBar(music_, musicStyles_, &scrollAlbum_, this, 457, 351, kVolumeParts);
    music_.Add<OptionsPage, &OptionsPage::OnMusicVolumeChange>(TScrollBar::evChanged, this);
    sound_.SetRange(options.soundVolume, 0, PlayerOptions::kLoudest);
    ShowMenuScrollBar(sound_, soundStyles_, &scrollAlbum_, this, 457, 399, kVolumeParts);
    sound_.Add<OptionsPage, &OptionsPage::OnSoundVolumeChange>(TScrollBar::evChanged, this);
    ShowMenuButton(backToMenu_, this, 80, 490, "picMenuBtnGoBack2a", "picMenuBtnGoBack2b");
    backToMenu_.Add<OptionsPage, &OptionsPage::OnBackToMenuClick>(evCommand, this);
    ShowMenuButton(backToGame_, this, 470, 490, "picMenuBtnGoBack1a", "picMenuBtnGoBack1b",
                   "picMenuBtnGoBack1c");
    backToGame_.Add<OptionsPage, &OptionsPage::OnBackToGameClick>(evCommand, this);
    // Back to game is enabled only while a round exists; with none, its disabled picture
    // picMenuBtnGoBack1c is the one in its disabled record.
    backToGame_.SetEnabled(Host().Round() != nullptr);
}

void OptionsPage::TakeDown() {
    backToGame_.Hide();
    backToMenu_.Hide();
    sound_.Hide();
    music_.Hide();
    soundLabel_.Detach();
    musicLabel_.Detach();
    dialogText_.Hide();
    hints_.Hide();
    filtering_.Hide();
    background_.Detach();
    Close();
    // Off the page, the controls give their drawing surfaces back now: the
    // page may outlive the display (a session ended under its loop).
    for (TControl* control : std::initializer_list<TControl*>{
             &backToGame_, &backToMenu_, &sound_, &music_, &dialogText_, &hints_, &filtering_})
        control->Detach();
    // The page itself detaches last, after all of its children.
    Detach();
}

int32_t OptionsPage::ValueOf(const TStyleScrollBar& bar) {
    // Against a range of 0 to 127, a position of 200 gives 127 and -5 gives 0.
    return std::clamp(bar.GetPosition(), bar.GetMinimum(), bar.GetMaximum());
}

void OptionsPage::Apply() {
    PlayerOptions& options = PlayerOptions::Get();
    // Checked states are stored as 0 or 1, whatever nonzero value GetChecked returns.
    options.filtering = filtering_.GetChecked() ? 1 : 0;
    options.dialogText = dialogText_.GetChecked() ? 1 : 0;
    options.hints = hints_.GetChecked() ? 1 : 0;
    options.musicVolume = ValueOf(music_);
    options.soundVolume = ValueOf(sound_);
    // The page has no Shadows toggle: the value read from the file stays.
    options.Save();
}

int OptionsPage::OnHintsClick(TObject*, TEvent*) {
    // Takes effect at once; the value is stored only later, by Apply.
    PlayerOptions::UseHints(hints_.GetChecked() != 0);
    return 0;
}

int OptionsPage::OnMusicVolumeChange(TObject*, TEvent*) {
    // During a round the room's music takes the new volume; on the menu the host's menu music
    // takes it.
    if (GameRound* world = Host().Round())
        world->RoomView().Music().SetVolume(uint32_t(ValueOf(music_)));
    else
        Host().SetMenuMusicVolume(ValueOf(music_));
    return 0;
}

int OptionsPage::OnSoundVolumeChange(TObject*, TEvent*) {
    // Outside a round nothing is changed here; the value is only stored when the page is left.
    if (GameRound* world = Host().Round()) world->RoomView().SetSoundVolume(ValueOf(sound_));
    return 0;
}

int OptionsPage::OnBackToMenuClick(TObject*, TEvent*) {
    Apply();
    // Apply runs before EndModal, so the options are stored whichever result the caller acts on.
    EndModal(kToMenu);
    return 0;
}

int OptionsPage::OnBackToGameClick(TObject*, TEvent*) {
    Apply();
    EndModal(kToGame);
    // After the result is set, the host closes the menu as well; this button can only be clicked
    // while a round exists.
    Host().CloseMenu();
    return 0;
}
