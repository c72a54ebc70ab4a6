// The caption bar of a framed form: a strip filled dark blue while its form
// is active and grey while it is not, the title at its left and up to three
// square buttons at its right (close, maximize/restore, translucency). The
// form registers the buttons' click handlers and the bar's drag handler.
#pragma once

#include "foundation/TDeleteQueue.h"
#include "ui/TCaptionBarBase.h"
#include "ui/TLabel.h"

class TCaptionButton;

class TWinSysB : public TCaptionBarBase {
public:
    TWinSysB();
    ~TWinSysB() override;

    uint32_t Update() override;
    TRectArea& GetClientRect(TRectArea& rect) override;
    void Draw() override;
    void SetText(const char* text) override { label_.SetText(text); }
    const char* GetText() const override { return label_.GetText(); }

    // Builds the buttons of the caption-buttons word, then shows the title.
    void Show(TControl* parent);
    void Hide();
    TCaptionButton* GetCloseButton() const { return close_.get(); }
    TCaptionButton* GetMaximizeButton() const { return maximize_.get(); }
    TCaptionButton* GetTranslucencyButton() const { return translucency_.get(); }
    TLabel& GetLabel() { return label_; }

private:
    TCaptionButton* Build(TCaptionButton* button, int32_t line);
    // Hides the button and lets it go: its own press may be what hides the bar.
    static void Drop(TOwnedPart<TCaptionButton>& button);
    void Follow(TCaptionButton* button, uint32_t bit, int32_t size);

    TLabel label_;
    TOwnedPart<TCaptionButton> close_;
    TOwnedPart<TCaptionButton> translucency_;
    TOwnedPart<TCaptionButton> maximize_;
};
