/*
 * Helpers that build the menu pages' controls. Each looks up named pictures in the resources,
 * fills a control's style records or image source, and shows or attaches the control under the
 * given page. Record slots follow one numbering throughout: 1 normal, 2 pressed, 3 disabled, 4
 * under the pointer, 5 pressed under the pointer. A name that finds no picture gives a null
 * source, which is passed on as it is.
 */
#include "screens/MenuPage.h"

#include "core/GamePictures.h"
#include "core/GameStatics.h"

#include "foundation/TSwpFile.h"
#include "media/resources/TPicture.h"

TPicture* MenuPicture(const char* key) {
    // Null when the resource found is not a picture, and null when Find returns none.
    return dynamic_cast<TPicture*>(Resources().Find(key));
}

void OpenMenuPage(TWinForm& page, TControl* parent, TImage& background, const char* picture) {
    page.SetRect(0, 0, 800, 600);
    page.SetFrameStyle(0);
    page.SetBorderWidth(0);
    page.Open(parent);
    background.SetSource(MenuPicture(picture));
    background.SetRect(0, 0, 800, 600);
    background.SetTransparent(0);
    background.Attach(&page);
}

void ShowMenuButton(TListForm& button, TControl* page, int32_t x, int32_t y, const char* normal,
                    const char* over, const char* disabled) {
    button.SetPos(x, y);
    button.SetAutoSize(1);
    button.SetCursor(Resources().Cursor("curHand"));
    TStyle& styles = button.GetStyleRecords();
    TPicture* normalPicture = MenuPicture(normal);
    TPicture* overPicture = MenuPicture(over);
    // The normal picture fills both the normal and pressed records, and the over picture fills
    // records 4 and 5, so a press itself shows no change of picture.
    styles.SetRecord1(normalPicture, 0, 0);
    styles.SetRecord2(normalPicture, 0, 0);
    // Without a disabled name, record 3 keeps whatever the button already held.
    if (disabled) styles.SetRecord3(MenuPicture(disabled), 0, 0);
    styles.SetRecord4(overPicture, 0, 0);
    styles.SetRecord5(overPicture, 0, 0);
    button.SetTransparent(1);
    button.SetColor(KeyGreen());
    button.Show(page);
}

void ShowMenuToggle(TListForm& toggle, TControl* page, int32_t x, int32_t y,
                    const MenuToggleLooks& looks, bool checked) {
    // Records 1 and 4 take the off looks and 2 and 5 the on looks; record 3 (disabled) is not set
    // here.
    toggle.SetMode(TClickCtl::mdToggle);
    toggle.SetPos(x, y);
    toggle.SetAutoSize(1);
    toggle.SetCursor(Resources().Cursor("curHand"));
    TStyle& styles = toggle.GetStyleRecords();
    styles.SetRecord1(MenuPicture(looks.off), 0, 0);
    styles.SetRecord2(MenuPicture(looks.on), 0, 0);
    styles.SetRecord4(MenuPicture(looks.offOver), 0, 0);
    styles.SetRecord5(MenuPicture(looks.onOver), 0, 0);
    toggle.SetTransparent(1);
    toggle.SetColor(KeyGreen());
    toggle.SetEnabled(true);
    toggle.SetChecked(checked ? 1 : 0);
    toggle.Show(page);
}

void AttachMenuPicture(TImage& image, TControl* page, int32_t x, int32_t y, const char* key) {
    image.SetSource(MenuPicture(key));
    image.SetPos(x, y);
    image.SetAutoSize(1);
    image.SetTransparent(1);
    image.SetColor(KeyGreen());
    image.Attach(page);
}

void ShowMenuScrollBar(TStyleScrollBar& bar, TStyle (&styles)[3], TPicture* album, TControl* page,
                       int32_t x, int32_t y, const MenuScrollParts& parts) {
    // The album's frame follows the part's state: normal, pressed, pointer
    // over, pressed under the pointer, disabled.
    const int32_t entries[3] = {parts.first, parts.second, parts.thumb};
    // All three parts share the same frame-per-state layout and differ only in the album entry;
    // with entry 3, for example, the first button uses frames 0 to 4 of entry 3.
    for (int part = 0; part < 3; ++part) {
        TStyle& style = styles[part];
        style.SetRecord1(album, 0, entries[part]);
        style.SetRecord2(album, 1, entries[part]);
        style.SetRecord3(album, 4, entries[part]);
        style.SetRecord4(album, 2, entries[part]);
        style.SetRecord5(album, 3, entries[part]);
    }
    bar.SetPos(x, y);
    // Every part of the bar takes a click (its buttons and the track step,
    // the thumb is dragged): the hand, as over the menu's buttons.
    bar.SetCursor(Resources().Cursor("curHand"));
    bar.SetFirstButtonStyle(&styles[0]);
    bar.SetSecondButtonStyle(&styles[1]);
    bar.SetThumbStyle(&styles[2]);
    // The track takes frame 0 only, so its look does not change with state.
    bar.SetTrack(album, 0, parts.track);
    bar.SetTransparent(1);
    bar.SetColor(KeyGreen());
    bar.Show(page);
}
