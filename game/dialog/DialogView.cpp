/*
 * Drives a conversation as a loop of statements. StartDialog finds the dialog's statement 1 and
 * hands it to ShowStatement, which either lays out one choice button per phrase on offer or plays
 * a single phrase directly. PlayStatement marks the phrase, records it into the replay dialog,
 * starts its speech or a reading time on the timer, and FollowPhrase leaves the statement to come
 * next in statement_. OnTimer, or Escape through OnKey, ends the phrase, and NextStatement shows
 * statement_ or ends the dialog when nothing is left on offer. EndDialog clears the run state,
 * brings the hint window and cursor back and calls the end action last.
 */
#include "dialog/DialogView.h"

#include "dialog/DialogManager.h"
#include "core/GameHost.h"
#include "ui/TWinApp.h"
#include "core/GameStatics.h"
#include "script/ScriptRefs.h"

#include "GameServices.h"
#include "RoomGlobals.h"
#include "TActor.h"
#include "TRoom.h"

#include "foundation/TError.h"
#include "foundation/TFile.h"
#include "foundation/TFileCtl.h"
#include "foundation/TKeys.h"
#include "foundation/TSectTxt.h"
#include "media/devices/TCursDev.h"
#include "media/resources/TMetaFnt.h"
#include "media/resources/TMetaImg.h"
#include "media/sound/TSndDev.h"
#include "ui/THintForm.h"

#include <algorithm>
#include <cstring>

namespace {
// Source name passed with the missing-text error that AddChoice raises.
constexpr const char* kSource = "Int\\All\\Source\\DialogView";

TSectTxt* DialogTexts() {
    return Resources().Text("txtDialoge");
}

// The text of a phrase, null when its section is missing or empty.
const char* PhraseText(const DialogPhrase& phrase) {
    TSectTxt* texts = DialogTexts();
    if (!texts) return nullptr;
    // The section is selected on the shared dialog text object, so each call selects it again
    // before reading.
    texts->SetSection(phrase.textKey.c_str());
    return texts->GetSection();
}

void Cursor(bool visible) {
    TCursDev::Global().SetVisible(visible);
}

// How long a line without speech stays: 50 ms a character, at least 1.5 s.
float ReadingTime(const char* text) {
    const int32_t length = text ? int32_t(std::strlen(text)) : 0;
    // A null text counts as length 0. For example, 20 characters give 50*20 = 1000 ms, which is
    // under the floor, so 1500 is used; 60 characters give 3000 ms.
    return float(std::max(1500, 50 * length));
}
} // namespace

DialogView::DialogView() = default;

DialogView::~DialogView() {
    // Nothing of a running dialog calls back into a world that goes.
    ScriptUnref(endAction_);
    timer_.Detach();
    sound_.Detach();
}

void DialogView::Build(TControl* world) {
    // Starts at 800x150 at the top of the screen; ShowStatement resizes it to the choice
    // background's picture before showing it.
    SetRect(0, 0, 800, 150);
    SetBorderWidth(0);
    SetTransparent(1);
    SetFont(Resources().Font("fntDialog", 0));
    // OnKey hangs on the world's key-down event, so it sees keys whether or not the view is
    // visible; it lets them pass while no dialog runs.
    if (world) world->Add<DialogView, &DialogView::OnKey>(evKeyDown, this);
    // The phrase timer starts disabled; only Speaking(true) enables it.
    timer_.SetFlags(kEnabled, false);
    timer_.Add<DialogView, &DialogView::OnTimer>(evTick, this);
    timer_.SetParent(world);
    sound_.Attach(world);
    speech_.Build(world);
    auto* panels = dynamic_cast<TMetaImg*>(Resources().Find("albPanels"));
    background_.SetSource(panels);
    // This sub-index is only the starting picture: ShowStatement sets it to choiceCount_ + 1 for
    // the number of choice lines.
    background_.SetIndex(0);
    background_.SetSubIndex(4);
    background_.SetAlpha(127);
    background_.Attach(this);
    // Attached under the world but kept hidden until a statement with choices needs it.
    Show(world);
    SetVisible(false);
}

ChoiceButton* DialogView::Choice(int32_t i) const {
    return i >= 0 && size_t(i) < choices_.size() ? choices_[size_t(i)].get() : nullptr;
}

void DialogView::SetEndAction(int32_t reference) {
    // The equality check keeps a repeated set from releasing the very reference it goes on
    // holding.
    if (endAction_ == reference) return;
    ScriptUnref(endAction_);
    endAction_ = reference;
}

std::string DialogView::SpeechPath(const DialogPhrase& phrase) {
    TString folder;
    // Only a key that is there is read: a missing one is no error here.
    if (!TFileCtl::HasKey("Main", "PathDialog") ||
        !TFileCtl::GetPath("Main", "PathDialog", folder) || !folder.c_str() || !folder.c_str()[0]) {
        // Fallback path: the base path, a separator added only when the base does not already end
        // in one, then the speech folder. Example: base "Game" and speech "a01" give
        // "Game\Deu\All\Speech\a01.wav".
        const char* base = TFileCtl::GetBasePath();
        folder = base ? base : "";
        const size_t length = base ? std::strlen(base) : 0;
        if (length > 0 && base[length - 1] != '\\' && base[length - 1] != '/') folder += "\\";
        folder += "Deu\\All\\Speech\\";
    }
    // A configured PathDialog is joined as is, so it must end in its own separator.
    return std::string(folder.c_str() ? folder.c_str() : "") + phrase.speechName + ".wav";
}

void DialogView::Note(const std::string& text) {
    // The debug output is the player's console here: a conversation that
    // will not start is the story's business, not a fault to print there.
    if (void (*hook)(const char*) = Statics().noteHook) hook(text.c_str());
}

TRoom* DialogView::Room() {
    return CurrentRoom();
}

// --- Start and end ---------------------------------------------------------------------

void DialogView::MakeRecording(DialogManager& manager, const DialogDef* starting) {
    // Only one recording exists under kRepeat: starting another dialog replaces it with an empty
    // one, while replaying the recording itself keeps it.
    DialogDef* old = manager.FindDialog(DialogManager::kRepeat);
    if (old && old == starting) {
        // A replay keeps its recording and withdraws nothing.
        recording_ = old;
        deactivate_ = 0;
        return;
    }
    if (old) manager.Remove(old);
    // Add may give null; recording_ is then null and RecordPhrase records nothing.
    recording_ = manager.Add(DialogManager::kRepeat);
}

void DialogView::StartDialog(const char* name, int32_t flags) {
    if (dialog_) EndDialog();
    showText_ = Statics().dialogText;
    // Flags bit 0 set keeps said phrases on offer (deactivate_ 0); clear, PlayStatement withdraws
    // each phrase it plays. Example: flags 1 keeps them, flags 0 or 2 withdraws them.
    deactivate_ = (flags & 1) ? 0 : 1;
    DialogManager* manager = DialogManager::Current();
    DialogDef* dialog = manager ? manager->FindDialog(name) : nullptr;
    // Statement 1 is where every dialog starts; the replay dialog has none until a phrase has been
    // recorded.
    DialogStatement* first = dialog ? dialog->Statement(1) : nullptr;
    if (!first) {
        // Undeclared, or nothing to start with (a replay before any dialog).
        if (std::string(name ? name : "") != DialogManager::kRepeat)
            Note(std::string("Dialog not defined: ") + (name ? name : ""));
        return;
    }
    if (GameRound* world = Host().Round()) {
        world->HideLeftPanel();
        world->HideRightPanel();
    }
    // The recording is set up here, before the player check below, and stays replaced even when
    // that check refuses the start.
    MakeRecording(*manager, dialog);
    TRoom* room = Room();
    // The start is refused only when the player speaks first with nothing on offer; another
    // speaker's first statement plays even then.
    if (room && first->speaker == room->GetPlayerActor() && first->ActiveCount() == 0) {
        Note(std::string("First dialogstatement without active phrases: ") + name);
        return;
    }
    // The hint window is taken away for the dialog; hintWasShown_ lets EndDialog put the host's
    // hint window back.
    if (TWinApp::GetHintWindow()) {
        if (auto* hint = dynamic_cast<THintForm*>(TWinApp::GetHintWindow())) hint->Hide();
        TWinApp::SetHintWindow(nullptr);
        hintWasShown_ = 1;
    }
    // dialog_ is set only after every refusal above, so Running() stays false for a start that did
    // not happen.
    dialog_ = dialog;
    dialogName_ = name ? name : "";
    ShowStatement(first);
    Invalidate(true);
}

void DialogView::EndDialog() {
    statement_ = nullptr;
    dialog_ = nullptr;
    speaker_ = -1;
    recording_ = nullptr;
    // The released sound, the stopped timer and the cleared dialog_ together keep a late tick from
    // ending a phrase of a finished dialog.
    sound_.Release();
    Speaking(false);
    speech_.Silence();
    SetVisible(false);
    Invalidate(true);
    TRoom* room = Room();
    if (room) {
        // Resets and redraws every actor's talk state, undoing the SetTalkState(1) of
        // PlayStatement.
        room->ResetActorsTalk();
        room->RefreshActorsTalk();
    }
    if (hintWasShown_) {
        hintWasShown_ = 0;
        TWinApp::SetHintWindow(&Host().HintWindow());
    }
    Cursor(true);
    if (room) room->Refresh();
    // Runs last, after the view, the room and the hint window are back, so anything it starts
    // finds no dialog running.
    if (endAction_ != -1) ScriptCallRefOnce(endAction_);
}

// --- Statements ------------------------------------------------------------------------

void DialogView::ShowStatement(DialogStatement* statement) {
    // choiceCount_ restarts at 0; buttons from earlier statements stay in choices_, where
    // AddChoice reuses them and LayoutChoices hides the unused ones.
    choiceCount_ = 0;
    statement_ = statement;
    // Choices are shown only when more than one phrase is on offer and the dialog is not the
    // replay. Example: 3 active phrases give 3 buttons and background sub-index 4.
    if (statement->ActiveCount() > 1 && dialog_ != recording_) {
        for (const auto& phrase : statement->phrases)
            if (phrase->Active()) AddChoice(phrase.get());
        LayoutChoices();
        background_.SetIndex(0);
        background_.SetSubIndex(choiceCount_ + 1);
        TPicture* picture = background_.GetSource();
        // The panel takes the size of the background picture for that many lines and is centred
        // across 800 pixels: a 400-wide picture puts it at x 200.
        const int32_t w = picture ? picture->GetWidthOf(0, choiceCount_ + 1) : 0;
        const int32_t h = picture ? picture->GetHeightOf(0, choiceCount_ + 1) : 0;
        background_.SetRect(0, 0, w, h);
        SetRect((800 - w) / 2, 0, w, h);
        ToFront();
        SetVisible(true);
        Invalidate(true);
        Cursor(true);
        return;
    }
    // Otherwise phrase 0 is played, or the first active phrase when phrase 0 is withdrawn; with
    // nothing active, phrase 0 is played anyway.
    DialogPhrase* phrase = statement->Phrase(0);
    if (phrase && !phrase->Active()) {
        if (DialogPhrase* active = statement->FirstActive()) phrase = active;
    }
    // A statement without phrases has nothing to say: the dialog ends.
    if (!phrase) {
        EndDialog();
        return;
    }
    PlayStatement(phrase);
    SetVisible(false);
}

void DialogView::AddChoice(DialogPhrase* phrase) {
    // A new button is made only when the pool is too small; choices_ owns it for the view's
    // lifetime.
    if (size_t(choiceCount_) >= choices_.size()) {
        auto button = std::make_unique<ChoiceButton>();
        button->Add<DialogView, &DialogView::OnChoice>(evCommand, this);
        button->Show(this);
        choices_.push_back(std::move(button));
    }
    ChoiceButton& button = *choices_[size_t(choiceCount_)];
    ++choiceCount_;
    button.phrase = phrase;
    if (const char* text = PhraseText(*phrase)) {
        button.SetText(text);
        return;
    }
    // A phrase without text still gets a button, labelled with its key, after the error is raised.
    TError::Raise(666, "missing dialog text", nullptr, kSource, 381);
    button.SetText(("** Missing Dialog Text:  - " + phrase->textKey + " **").c_str());
}

void DialogView::LayoutChoices() {
    for (size_t i = 0; i < choices_.size(); ++i) {
        ChoiceButton& button = *choices_[i];
        const bool used = int32_t(i) < choiceCount_;
        if (used) {
            // Used buttons sit at x 800 minus their width and 70 pixels apart down from the top:
            // button 2 sits at y 140.
            button.SetPos(800 - button.GetWidth(), 70 * int32_t(i));
            button.ToFront();
        }
        button.SetVisible(used);
    }
    if (choices_.empty()) Note("Playerstatement with 0 Statements" + dialogName_);
}

int DialogView::OnChoice(TObject* sender, TEvent*) {
    // Clicks count only while a dialog runs and the choice panel is up.
    if (!dialog_ || !IsVisible()) return 1;
    auto* button = dynamic_cast<ChoiceButton*>(sender);
    DialogPhrase* phrase = nullptr;
    // Only buttons in use for this statement match; a click from any other sender ends the dialog.
    for (int32_t i = 0; i < choiceCount_; ++i)
        if (choices_[size_t(i)].get() == button) phrase = button->phrase;
    if (!phrase) {
        EndDialog();
        return 1;
    }
    PlayStatement(phrase);
    for (int32_t i = 0; i < choiceCount_; ++i)
        choices_[size_t(i)]->SetVisible(false);
    SetVisible(false);
    return 1;
}

// --- Phrases ---------------------------------------------------------------------------

void DialogView::RecordPhrase(const DialogPhrase& phrase, uint16_t speaker) {
    // Nothing is recorded without a recording, or while the recording itself is replaying.
    if (!recording_ || dialog_ == recording_) return;
    // Recorded statements are numbered 1, 2, 3 in order with one phrase each. With 2 recorded,
    // statement 2's phrase gets next 3, and the new statement 3 keeps next 0, so the replay ends
    // there.
    const auto n = uint16_t(recording_->statements.size());
    if (n > 0)
        if (DialogStatement* last = recording_->Statement(n))
            if (DialogPhrase* link = last->Phrase(0)) {
                link->next = uint16_t(n + 1);
                link->alternative = 0;
            }
    auto statement = std::make_unique<DialogStatement>();
    statement->id = uint16_t(n + 1);
    statement->speaker = speaker;
    // Only the text key and the speech name are copied; the copy keeps the default on-offer flag
    // so the replay can play it.
    auto copy = std::make_unique<DialogPhrase>();
    copy->textKey = phrase.textKey;
    copy->speechName = phrase.speechName;
    statement->AddPhrase(std::move(copy));
    recording_->AddStatement(std::move(statement));
}

void DialogView::PlayStatement(DialogPhrase* phrase) {
    int32_t show = showText_;
    const uint16_t speaker = statement_ ? statement_->speaker : 0;
    RecordPhrase(*phrase, speaker);
    // With deactivate_ 1 the phrase is withdrawn from offer; the said bit and the statement's
    // reached bit are set either way.
    if (deactivate_ == 1) phrase->flags &= uint16_t(~DialogPhrase::kActive);
    phrase->flags |= DialogPhrase::kSaid;
    if (statement_) statement_->flags |= DialogStatement::kReached;
    if (speechOn_ && !phrase->speechName.empty()) {
        const std::string path = SpeechPath(*phrase);
        TFile file(path.c_str());
        // Without a sound output (none on the machine, or it fails to open)
        // a speech would never end: the line is then read, not heard.
        if (file.Exists() && SoundCanBeHeard()) {
            wave_.SetPath(path.c_str());
            sound_.SetWave(&wave_);
            // A negative game volume is clamped to 0 before the unsigned conversion.
            sound_.SetVolume(uint32_t(std::max<int32_t>(0, Game().SoundVolume())));
            sound_.Play(0);
        } else {
            sound_.SetWave(nullptr);
            show = 1; // the text stands in for the speech missing or unheard
        }
    }
    TRoom* room = Room();
    // Speaker 0 is nobody in the room, so no actor is animated.
    if (speaker != 0 && room)
        if (TActor* actor = room->FindActor(speaker)) actor->SetTalkState(1);
    const char* text = PhraseText(*phrase);
    lineText_ = text ? text : "";
    // The panel shows only when text display is on, or the text stands in for the speech, and only
    // for non-empty text.
    if (show == 1 && text && text[0]) speech_.Say(text, speaker, &sound_);
    speaker_ = speaker;
    // While the speech plays the timer polls it every 100 ms until it ends.
    const float wait = sound_.GetWave() && sound_.IsPlaying() ? 100.0f : ReadingTime(text);
    // Example: a 40-character line with no playing speech waits 50*40 = 2000 ms.
    timer_.SetInterval(wait);
    Speaking(true);
    // Must come after the marking above, which still uses the current statement: FollowPhrase
    // replaces statement_ with the statement to show after this phrase, or null to end.
    FollowPhrase(*phrase);
    SetVisible(false);
    Cursor(false);
}

DialogStatement* DialogView::Playable(uint16_t id) {
    DialogStatement* statement = dialog_ ? dialog_->Statement(id) : nullptr;
    if (!statement) {
        Note("Missing Dialogstatement: " + dialogName_ + " : " + std::to_string(id));
        return nullptr;
    }
    return statement->ActiveCount() > 0 ? statement : nullptr;
}

void DialogView::FollowPhrase(const DialogPhrase& phrase) {
    statement_ = nullptr;
    // next 0 ends the dialog: statement_ stays null.
    if (phrase.next == 0) return;
    DialogStatement* next = dialog_ ? dialog_->Statement(phrase.next) : nullptr;
    if (!next) {
        Note("Missing Dialogstatement: " + dialogName_ + " : " + std::to_string(phrase.next));
        return;
    }
    // The next statement is taken when it has anything on offer, else the alternative only if that
    // has. Example: next 5 fully said and alternative 7 with one phrase left gives 7; alternative
    // 0 ends the dialog.
    if (next->ActiveCount() > 0) {
        statement_ = next;
        return;
    }
    if (phrase.alternative != 0) statement_ = Playable(phrase.alternative);
}

int DialogView::OnTimer(TObject*, TEvent*) {
    // A late tick may fire the timer again after it was stopped.
    if (!dialog_ || !speaking_) return 1;
    if (sound_.GetWave() && sound_.IsPlaying()) {
        if (!SoundCanBeHeard()) {
            // The output went away while the line played: read it instead.
            sound_.Release();
            sound_.SetWave(nullptr);
            if (!lineText_.empty()) speech_.Say(lineText_.c_str(), speaker_, &sound_);
            timer_.SetInterval(ReadingTime(lineText_.c_str()));
            return 1;
        }
        // Still playing: poll again in 100 ms.
        timer_.SetInterval(100.0f);
        return 1;
    }
    // The speech has ended, or the reading time is over.
    EndPhrase();
    return 1;
}

void DialogView::Speaking(bool on) {
    speaking_ = on;
    // The timer runs exactly while speaking_ is set.
    timer_.SetFlags(kEnabled, on);
}

void DialogView::EndPhrase() {
    Speaking(false);
    speaker_ = -1;
    speech_.Silence();
    if (TRoom* room = Room()) room->ResetActorsTalk();
    NextStatement();
}

int DialogView::OnKey(TObject*, TEvent* event) {
    if (!dialog_ || !event) return 0;
    // Every key is consumed while a dialog runs, so the room never sees it; only Escape during a
    // phrase acts, ending that phrase early.
    event->passState = psConsumed;
    if (event->KeyCode() == kKeyEscape && speaking_) EndPhrase();
    return 1;
}

void DialogView::NextStatement() {
    // A null statement_ (the phrase had no follow-up) or one with nothing on offer ends the
    // dialog.
    if (!statement_ || statement_->ActiveCount() == 0) {
        EndDialog();
        return;
    }
    // A sound still playing, as after Escape, is released before the next statement starts.
    if (sound_.IsPlaying()) sound_.Release();
    ShowStatement(statement_);
}
