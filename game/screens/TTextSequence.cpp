/*
 * Builds and runs the scrolling screen from one settings resource. Load reads the Global section
 * into the timers, the background, the music and the default text style, then builds one label,
 * picture or animation per ItemN section at a running vertical position. Two timers drive the
 * screen once Finish parents them: the scroll timer moves every item up by one per step and then
 * wraps it or ends the screen, and the order timer keeps the background behind the items. Items
 * live in three vectors of owned resource-and-control pairs, which Items() gathers and Close
 * releases.
 */
#include "screens/TTextSequence.h"

#include "foundation/TEvent.h"
#include "foundation/TIniFile.h"
#include "foundation/TKeys.h"
#include "foundation/Saturate.h"
#include "foundation/TSectTxt.h"
#include "media/animation/TMetaAni.h"
#include "media/resources/TMetaFnt.h"
#include "media/resources/TMetaImg.h"
#include "media/sound/TWave.h"

#include <algorithm>
#include <utility>

namespace {

constexpr uint16_t kEscape = 0x011B;
constexpr int32_t kFillParent = 5;
constexpr float kOrderMs = 10.0f;

// Whether the key is there; only a key that is there is read.
bool HasKey(TIniFile* ini, const std::string& section, const char* key) {
    // A null settings resource, a missing section or a missing key all give false, so every reader
    // below falls back to its default instead of reading.
    return ini && ini->FindSection(section.c_str()) && ini->FindKey(key);
}

std::string Text(TIniFile* ini, const std::string& section, const char* key) {
    if (!HasKey(ini, section, key)) return "";
    // An absent key gives "" and a null string from the resource is turned into "" as well, so
    // callers only need to test for emptiness.
    const char* value = ini->GetString(section.c_str(), key, "");
    return value ? value : "";
}

int32_t Number(TIniFile* ini, const std::string& section, const char* key, int32_t fallback) {
    return HasKey(ini, section, key) ? ini->GetInt(section.c_str(), key, fallback) : fallback;
}

// prefix + R, G and B, when all three are there.
bool Colour(TIniFile* ini, const std::string& section, const std::string& prefix, TColor& out) {
    // All three keys are checked before anything is read, so a colour with only R and G leaves
    // `out` untouched rather than half set.
    for (const char* c : {"R", "G", "B"})
        if (!HasKey(ini, section, (prefix + c).c_str())) return false;
    const auto part = [&](const char* c) {
        // Each component keeps its low eight bits: 300 gives 44, and -1 gives 255.
        return uint8_t(Number(ini, section, (prefix + c).c_str(), 0) & 0xFF);
    };
    out = TColor(part("R"), part("G"), part("B"));
    return true;
}

// A value of `table` by its exact name; false for any other.
template <size_t N>
bool Lookup(const std::string& value, const std::pair<const char*, int32_t> (&table)[N],
            int32_t& out) {
    // Matching is exact and case-sensitive: "center" finds nothing in kAligns, and `out` keeps its
    // value whenever nothing matches.
    for (const auto& [name, number] : table)
        if (value == name) {
            out = number;
            return true;
        }
    return false;
}

constexpr std::pair<const char*, int32_t> kAspects[] = {{"Scale", 1}, {"Center", 4}};
constexpr std::pair<const char*, int32_t> kStyles[] = {{"Bold", 1}, {"Underline", 2}, {"3D", 32}};
constexpr std::pair<const char*, int32_t> kAligns[] = {{"Left", 0}, {"Center", 1}, {"Right", 2}};
constexpr std::pair<const char*, int32_t> kVertAligns[] = {
    {"Top", 0}, {"Middle", 1}, {"Bottom", 2}, {"Baseline", 3}};

constexpr char kGlobal[] = "Global";

} // namespace

// An item's key of named values: without the key the default `value`
// holds (true); with one of the names, its number (true); with any other
// value, nothing is to be set (false).
template <size_t N>
bool TTextSequence::ItemValue(const std::string& section, const char* key,
                              const std::pair<const char*, int32_t> (&table)[N],
                              int32_t& value) const {
    if (!HasKey(ini_, section, key)) return true;
    return Lookup(Text(ini_, section, key), table, value);
}

TTextSequence::TTextSequence() = default;

TTextSequence::~TTextSequence() = default;

void TTextSequence::Load(TControl* parent) {
    // The form draws no border or frame of its own, and a left button release anywhere on it ends
    // the screen.
    SetBorderWidth(0);
    SetFrameStyle(0);
    Add<TTextSequence, &TTextSequence::OnClick>(evLeftUp, this);
    SetTransparent(0);
    // The settings are loaded before any reader runs; they are detached again at the end of
    // BuildItems, after every item has been read.
    if (ini_) ini_->Load();
    ReadTimers();
    const std::string resource = Text(ini_, kGlobal, "TextResource");
    // Without a name there is nothing to load (an empty key would only be
    // reported as missing).
    if (!resource.empty()) {
        // The text resource has to exist before BuildItems, because BuildText looks up each
        // label's text in it; BuildItems frees it again once the items are built.
        textResource_ = std::make_unique<TSectTxt>(resource.c_str());
        if (textResource_) textResource_->Load();
    }
    // Only the exact value "no" turns looping off; a missing key or any other value loops.
    loop_ = Text(ini_, kGlobal, "Loop") != "no";
    ReadBackground();
    // The defaults are read before the items, because each text and graphic starts from them.
    ReadDefaults();
    BuildItems();
    Finish();
    Open(parent);
}

void TTextSequence::ReadTimers() {
    const int32_t speed = Number(ini_, kGlobal, "Scrollspeed", 0);
    scrollMs_ = speed > 0 ? speed : kDefaultScrollMs;
    // The first step waits `first`, which is the step interval unless Wait is given; OnScrollTimer
    // sets the interval back to scrollMs_ at its first tick. Example: Scrollspeed 25 with Wait
    // 2000 moves the items first after 2000 ms and then every 25 ms, and a Wait that is present
    // but empty waits 500 ms.
    int32_t first = scrollMs_;
    if (HasKey(ini_, kGlobal, "Wait"))
        first = Text(ini_, kGlobal, "Wait").empty() ? kEmptyWaitMs
                                                    : Number(ini_, kGlobal, "Wait", kEmptyWaitMs);
    scrollTimer_.SetInterval(float(first));
    // The handlers are attached here, but the timers only get the form as their parent in Finish.
    scrollTimer_.Add<TTextSequence, &TTextSequence::OnScrollTimer>(evTick, this);
    orderTimer_.SetInterval(kOrderMs);
    orderTimer_.Add<TTextSequence, &TTextSequence::OnOrderTimer>(evTick, this);
}

void TTextSequence::ReadBackground() {
    const std::string image = Text(ini_, kGlobal, "BackImage");
    // The background picture is attached straight to the form and aligned to fill it.
    if (!image.empty()) {
        backPicture_ = std::make_unique<TMetaImg>(image.c_str());
        backImage_.SetSource(backPicture_.get());
        backImage_.SetTransparent(0);
        backImage_.SetBorderWidth(0);
        backImage_.SetFitFlags(1);
        backImage_.SetAlign(kFillParent);
        backImage_.Attach(this);
    }
    const std::string anim = Text(ini_, kGlobal, "BackAnim");
    // The background animation sits in backPanel_, and both are sized to the form's current
    // rectangle, so the form needs its rectangle before Load; the panel goes to the back, and
    // OnOrderTimer keeps it there.
    if (!anim.empty()) {
        backAnimation_ = std::make_unique<TMetaAni>(anim.c_str());
        backAnim_.SetAnimation(backAnimation_.get());
        backAnim_.SetTransparent(0);
        backAnim_.SetBorderWidth(0);
        backAnim_.SetFitFlags(4);
        backAnim_.SetFlags(3);
        backAnim_.SetRect(0, 0, GetWidth(), GetHeight());
        backAnim_.Attach(&backPanel_);
        backPanel_.SetRect(0, 0, GetWidth(), GetHeight());
        backPanel_.SetTransparent(0);
        backPanel_.Show(this);
        backPanel_.ToBack();
    }
    const std::string wave = Text(ini_, kGlobal, "Wave");
    // The music is only prepared here; Finish attaches and plays it.
    if (!wave.empty()) {
        wave_ = std::make_unique<TWave>(wave.c_str());
        sound_.SetWave(wave_.get());
        sound_.SetFlags(0);
    }
}

void TTextSequence::ReadDefaults() {
    // Each Lookup leaves its default untouched when the key is missing or names nothing in the
    // table.
    Lookup(Text(ini_, kGlobal, "Aspect"), kAspects, defaults_.fit);
    Colour(ini_, kGlobal, "FontColor", defaults_.text);
    int32_t style = 0;
    // style stays 0 when FontStyle names nothing, and the default is overwritten only on a match.
    if (Lookup(Text(ini_, kGlobal, "FontStyle"), kStyles, style)) defaults_.style = uint32_t(style);
    // The light and shadow defaults are read only when the default style is the emboss style; an
    // item that picks a style of its own reads its own colours in BuildText.
    if (defaults_.style == TText::tsEmboss) {
        Colour(ini_, kGlobal, "FontLight", defaults_.light);
        Colour(ini_, kGlobal, "FontShadow", defaults_.shadow);
    }
    // The key is checked first because Text gives "" for a missing key, and that would replace the
    // default font name.
    if (HasKey(ini_, kGlobal, "FontName")) defaults_.font = Text(ini_, kGlobal, "FontName");
    Lookup(Text(ini_, kGlobal, "HAlign"), kAligns, defaults_.align);
    Lookup(Text(ini_, kGlobal, "VAlign"), kVertAligns, defaults_.vertAlign);
}

void TTextSequence::BuildItems() {
    // last is the height of the latest built item, while highest and lowest track the top and
    // bottom edges of all built items; highest stays INT32_MAX when none is built.
    int32_t top = 0;
    int32_t last = 0;
    int32_t highest = INT32_MAX;
    int64_t lowest = INT64_MIN;
    // Sections are read as Item0, Item1 and so on, and the first missing number ends the list:
    // with Item0, Item1 and Item3 present, Item3 is never read.
    for (int32_t n = 0; ini_ && ini_->FindSection(("Item" + std::to_string(n)).c_str()); ++n) {
        const int32_t height = BuildItem("Item" + std::to_string(n), top);
        // A section that builds nothing leaves the space of the item before.
        if (height >= 0) {
            last = height;
            highest = std::min(highest, top);
            lowest = std::max(lowest, int64_t{top} + height);
        }
        // Offsets are the settings' numbers: the top stays at the end of the
        // range it reaches.
        top = SatAdd(top, last);
    }
    // Example: Item0 with OffsetY 100 and height 20 is placed at 100 and leaves top at 120; Item1
    // with OffsetY 10 and height 50 is placed at 130 and leaves top at 180. contentHeight_ is 180,
    // highest is 100 and lowest is 180, so endDistance_ is 80: the screen ends when Item0 passes
    // -80, just as Item1's lower edge has left the top.
    contentHeight_ = top;
    // The content's height counts the empty space above its highest item:
    // content that starts below the top ends once its lowest edge (or the
    // space the settings leave after it) has passed the top, not that space
    // later on an empty screen. An item may stand above the one before it,
    // so the lowest edge is the items' own, not the running top.
    endDistance_ = contentHeight_;
    if (highest != INT32_MAX && highest > 0)
        endDistance_ = std::max(int64_t{contentHeight_}, lowest) - highest;
    // The text resource and the settings are only needed while building; neither is read after
    // this point.
    textResource_.reset();
    if (ini_) ini_->Detach();
}

int32_t TTextSequence::BuildItem(const std::string& section, int32_t& top) {
    int32_t (TTextSequence::*build)(const std::string&, int32_t, int32_t) = nullptr;
    // When a section has more than one of these keys, Text wins over Image, and Image wins over
    // Anim.
    if (HasKey(ini_, section, "Text"))
        build = &TTextSequence::BuildText;
    else if (HasKey(ini_, section, "Image"))
        build = &TTextSequence::BuildImage;
    else if (HasKey(ini_, section, "Anim"))
        build = &TTextSequence::BuildAnim;
    if (!build) return -1;
    // OffsetX is an absolute x, while OffsetY is added to the running top, which keeps this item's
    // position for the caller.
    const int32_t x = Number(ini_, section, "OffsetX", 0);
    top = SatAdd(top, Number(ini_, section, "OffsetY", 0));
    return (this->*build)(section, x, top);
}

int32_t TTextSequence::BuildText(const std::string& section, int32_t x, int32_t y) {
    TextItem item;
    item.label = std::make_unique<TLabel>();
    if (!item.label) return 0;
    TLabel& label = *item.label;
    // Without a text resource the label's text is never set; the Text key names a section of the
    // resource, and that section's content becomes the label's text.
    if (textResource_) {
        textResource_->SetSection(Text(ini_, section, "Text").c_str());
        const char* text = textResource_->GetSection();
        label.SetText(text ? text : "");
    }
    label.SetTransparent(1);
    label.SetColor(TColor(0, 255, 0));
    // A fixed rectangle needs both SizeX and SizeY; otherwise the label sits at (x, y) and sizes
    // itself to its text.
    if (HasKey(ini_, section, "SizeX") && HasKey(ini_, section, "SizeY"))
        label.SetRect(x, y, Number(ini_, section, "SizeX", 0), Number(ini_, section, "SizeY", 0));
    else {
        label.SetPos(x, y);
        label.SetAutoSize(1);
    }
    TColor colour = defaults_.text;
    Colour(ini_, section, "FontColor", colour);
    label.SetTextColor(colour);
    // A FontBack colour makes the label opaque over that colour; without one the label stays
    // transparent.
    if (Colour(ini_, section, "FontBack", colour)) {
        label.SetBackColor(colour);
        label.SetTransparent(0);
    }
    const std::string font =
        HasKey(ini_, section, "FontName") ? Text(ini_, section, "FontName") : defaults_.font;
    item.font = std::make_unique<TMetaFnt>(font.c_str());
    // The font is owned by the item and has to outlive the label; Close frees the label first.
    label.SetFont(item.font.get());
    // An item's own value that is none of the names sets nothing: the label
    // keeps what it was built with, not the screen's default.
    int32_t value = defaults_.align;
    if (ItemValue(section, "HAlign", kAligns, value)) label.SetAlign(value);
    value = defaults_.vertAlign;
    if (ItemValue(section, "VAlign", kVertAligns, value)) label.SetVertAlign(value);
    int32_t style = int32_t(defaults_.style);
    TColor light = defaults_.light, shadow = defaults_.shadow;
    // own tells whether FontStyle comes from the section; only then are the section's FontLight
    // and FontShadow read, and otherwise the Global colours stand.
    const bool own = HasKey(ini_, section, "FontStyle");
    if (ItemValue(section, "FontStyle", kStyles, style)) {
        label.SetStyle(uint32_t(style));
        if (own) {
            Colour(ini_, section, "FontLight", light);
            Colour(ini_, section, "FontShadow", shadow);
        }
        // Light and shadow are applied only for the emboss style, whether that style comes from
        // the section or from the defaults.
        if (uint32_t(style) == TText::tsEmboss) {
            label.SetLightColor(light);
            label.SetShadowColor(shadow);
        }
    }
    label.Show(this);
    // Update comes before GetHeight so that an auto-sized label reports the height of its text.
    label.Update();
    const int32_t height = label.GetHeight();
    // Items are inserted at the front, which is why Items() lists the texts newest first.
    texts_.insert(texts_.begin(), std::move(item));
    return height;
}

int32_t TTextSequence::BuildImage(const std::string& section, int32_t x, int32_t y) {
    ImageItem item;
    item.image = std::make_unique<TImage>();
    if (!item.image) return 0;
    TImage& image = *item.image;
    item.picture = std::make_unique<TMetaImg>(Text(ini_, section, "Image").c_str());
    image.SetSource(item.picture.get());
    image.SetTransparent(1);
    PlaceGraphic(image, section, x, y);
    image.Attach(this);
    image.Update();
    const int32_t height = image.GetHeight();
    images_.insert(images_.begin(), std::move(item));
    return height;
}

int32_t TTextSequence::BuildAnim(const std::string& section, int32_t x, int32_t y) {
    AnimItem item;
    item.graphic = std::make_unique<TSoundGraphic>();
    if (!item.graphic) return 0;
    TSoundGraphic& graphic = *item.graphic;
    item.animation = std::make_unique<TMetaAni>(Text(ini_, section, "Anim").c_str());
    graphic.SetAnimation(item.animation.get());
    // Item animations loop and start playing as soon as they are built, before the form is opened.
    graphic.SetFlags(TSoundGraphic::sgLoop);
    PlaceGraphic(graphic, section, x, y);
    graphic.Attach(this);
    graphic.Play();
    graphic.Update();
    const int32_t height = graphic.GetHeight();
    anims_.insert(anims_.begin(), std::move(item));
    return height;
}

void TTextSequence::PlaceGraphic(TGraphic& graphic, const std::string& section, int32_t x,
                                 int32_t y) {
    int32_t fit = defaults_.fit;
    // Without an Aspect key the default fit is applied; an Aspect that names nothing leaves the
    // graphic's own fit in place.
    if (ItemValue(section, "Aspect", kAspects, fit)) graphic.SetFitFlags(fit);
    const int32_t w = Number(ini_, section, "SizeX", 0);
    const int32_t h = Number(ini_, section, "SizeY", 0);
    // Both sizes must be present and positive: SizeX 200 with SizeY 0 gives an auto-sized graphic
    // at (x, y).
    if (HasKey(ini_, section, "SizeX") && HasKey(ini_, section, "SizeY") && w > 0 && h > 0) {
        graphic.SetRect(x, y, w, h);
        return;
    }
    graphic.SetPos(x, y);
    graphic.SetAutoSize(1);
}

void TTextSequence::Finish() {
    // The timers are parented to the form only once everything is built, and Close unparents them
    // again.
    scrollTimer_.SetParent(this);
    orderTimer_.SetParent(this);
    if (wave_) {
        sound_.Attach(this);
        sound_.Play(0);
    }
    // The background animation plays only when ReadBackground gave it one.
    if (backAnim_.GetAnimation()) backAnim_.Play();
}

std::vector<TGraphic*> TTextSequence::Items() const {
    std::vector<TGraphic*> items;
    for (const TextItem& item : texts_)
        items.push_back(item.label.get());
    for (const ImageItem& item : images_)
        items.push_back(item.image.get());
    for (const AnimItem& item : anims_)
        items.push_back(item.graphic.get());
    return items;
}

// Hiding the form and closing the focus control ends the screen; OnScrollTimer, OnKeyDown and the
// left button release all end it through here.
int TTextSequence::OnClick(TObject*, TEvent*) {
    SetVisible(false);
    TFocusCtl::Close();
    return 1;
}

void TTextSequence::OnKeyDown(TEvent* event) {
    // Any other key, or a null event, does nothing.
    if (event && uint16_t(event->data[kwKey]) == kEscape) OnClick(this, event);
}

int TTextSequence::OnScrollTimer(TObject*, TEvent*) {
    // The timer is off while the items move and is switched back on only after a full step, so a
    // step that ends the screen leaves it off.
    scrollTimer_.SetFlags(TComp::kEnabled, false);
    // From the first tick on, the interval is the scroll speed, which replaces the initial Wait.
    scrollTimer_.SetInterval(float(scrollMs_));
    for (TGraphic* item : Items()) {
        // In 64 bits: an item may stand at the lowest place there is, and
        // the content's height may be that far negative.
        const int64_t y = int64_t{item->GetY()} - 1;
        item->SetPos(item->GetX(), Saturate32(y));
        if (loop_) {
            // With looping, each item wraps on its own: once it is above -contentHeight_ it jumps
            // to the form's bottom edge. Example: with contentHeight_ 180, an item at -181 moves
            // to y = GetHeight().
            if (y < -int64_t{contentHeight_}) item->SetPos(item->GetX(), GetHeight());
            continue;
        }
        // All items move together, so the highest item is the first to pass -endDistance_, and it
        // does so once the lowest edge has left the top.
        if (y >= -endDistance_) continue;
        // The screen has ended: the rest of the step would only move items
        // of a closed form.
        OnClick(this, nullptr);
        return 1;
    }
    scrollTimer_.SetFlags(TComp::kEnabled, true);
    return 1;
}

int TTextSequence::OnOrderTimer(TObject*, TEvent*) {
    // The stacking is set again every 10 ms: the background panel and animation go to the back,
    // then each item is brought to the front in Items() order.
    orderTimer_.SetFlags(TComp::kEnabled, false);
    backPanel_.ToBack();
    backAnim_.ToBack();
    for (TGraphic* item : Items())
        item->ToFront();
    orderTimer_.SetFlags(TComp::kEnabled, true);
    return 1;
}

void TTextSequence::Close() {
    // Each resource is taken from its control before the resource is freed, so no control is left
    // pointing at a freed picture, animation or wave.
    if (backImage_.GetSource()) {
        backImage_.SetSource(nullptr);
        backPicture_.reset();
        backImage_.Detach();
    }
    if (backAnim_.GetAnimation()) {
        backAnim_.Stop();
        backAnim_.SetAnimation(nullptr);
        backAnimation_.reset();
        backAnim_.Detach();
        backPanel_.Hide();
    }
    if (sound_.GetWave()) {
        sound_.Release();
        sound_.Detach();
        sound_.SetWave(nullptr);
        wave_.reset();
    }
    for (TextItem& item : texts_) {
        // Each label is hidden and freed before its font.
        item.label->Hide();
        item.label.reset();
        item.font.reset();
    }
    texts_.clear();
    for (ImageItem& item : images_) {
        item.image->Detach();
        item.image.reset();
        item.picture.reset();
    }
    images_.clear();
    for (AnimItem& item : anims_) {
        item.graphic->Stop();
        item.graphic->Detach();
        item.graphic.reset();
        item.animation.reset();
    }
    anims_.clear();
    // The timers lose the parent that Finish gave them before the form itself closes.
    scrollTimer_.SetParent(nullptr);
    orderTimer_.SetParent(nullptr);
    TWinForm::Close();
}
