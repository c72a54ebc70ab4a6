#include "core/Language.h"

#include "core/GameHost.h"
#include "core/NamedResources.h"

#include "foundation/TError.h"
#include "foundation/TFile.h"
#include "foundation/TFileCtl.h"
#include "foundation/TSectTxt.h"
#include "ui/TGraphic.h"
#include "ui/TWinApp.h"

#include <string>

namespace {
// The texts that follow the language, in the order they are let go and
// loaded again.
constexpr const char* kTexts[] = {"txtDialoge", "txtHint", "txtMain"};

// The file name of the other language's index: only the part after the
// last folder or drive, which lies in the program's folder.
std::string NextIndexName() {
    if (!TFileCtl::HasKey("Main", "ResourceIni")) return "resource.ini";
    TString value;
    TFileCtl::GetPath("Main", "ResourceIni", value);
    const std::string path = value.c_str() ? value.c_str() : "";
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Every graphic under `parent` draws itself again. A named picture finds its
// file anew when it is next drawn, so the task bar's buttons, an open page
// and the like show the new language's pictures, not the copies they drew.
void RedrawTree(TComp& parent) {
    parent.WalkChildren(true, [](TComp* child) {
        if (auto* graphic = dynamic_cast<TGraphic*>(child)) graphic->Invalidate(true);
        RedrawTree(*child);
        return false;
    });
}
} // namespace

bool Language::Switch(int32_t index) {
    if (index == index_) return false;
    TWinApp& app = Host().Application();
    const std::string name = NextIndexName();
    const std::string folder = app.GetProgramFolder().c_str() ? app.GetProgramFolder().c_str() : "";
    const std::string path = folder + name;
    // Check before anything is let go: without the other index the game
    // keeps the language it has.
    if (name.empty() || !TFile(path.c_str()).Exists()) {
        TError::Raise(2, nullptr, path.c_str(), "Int\\All\\Source\\Language", 1);
        return false;
    }
    for (const char* key : kTexts)
        if (TSectTxt* text = resources_.Text(key); text && *text->GetName()) {
            text->Unload();
            text->SetName("");
        }
    index_ = index;
    app.SetResourceFile(name.c_str());
    for (const char* key : kTexts)
        if (TSectTxt* text = resources_.Text(key)) {
            text->SetName(key);
            text->Load();
        }
    if (GameRound* round = Host().Round()) round->TakeNewLanguage();
    RedrawTree(app);
    return true;
}
