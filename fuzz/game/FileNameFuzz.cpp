// Any bytes as the name of the file dialog's save game, in a running
// one-room game: typed into the name field (as they stand, or as the field's
// filter lets them through) and confirmed with OK, or the name of a file in
// the save folder chosen in the list. Nothing may crash; a typed name stays
// in the field as far as the field has room for it; OK is enabled exactly
// when the name is taken; a taken name leads into the save folder and no
// further (a typed one to the file the field shows); a listed file is taken
// unless a '\' in its name would lead elsewhere, and then it is that very
// file.
#include "FuzzGameSession.h"
#include "RouteEvents.h"
#include "screens/FileDialog.h"

#include "platform/File.h"
#include "ui/TEditCtl.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kMainScript = R"(
Game = {} Map = {}
function main() Engine.EnterRoom("Hall") end
)";

class FileNames {
public:
    static FileNames& Get() {
        static FileNames* names = new FileNames;
        return *names;
    }
    // The save folder (Scores of the fixture) as the host names it.
    const std::string& SaveFolder() const { return saves_; }

private:
    FileNames() : session_("fuzz_file_name", kMainScript) {
        session_.Restart();
        saves_ = session_.Folder() + "/data/saves";
        std::atexit([] { Get().session_.Stop(); });
    }

    FuzzGameSession session_;
    std::string saves_;
};

// The host file `path` leads to, when it is a file right in `folder`: the
// name after the folder, or empty.
std::string NameInFolder(const char* path, const std::string& folder) {
    const std::string host = platform::MapPath(path, platform::PathUse::Create);
    if (host.compare(0, folder.size() + 1, folder + "/") != 0) return {};
    const std::string name = host.substr(folder.size() + 1);
    if (name.find('/') != std::string::npos || name == "." || name == "..") return {};
    return name;
}

void Typed(const std::string& typed) {
    const std::string& saves = FileNames::Get().SaveFolder();
    FileDialog dialog;
    dialog.Build(&App(), FileDialog::kSave);
    dialog.NameField().SetText(typed.c_str());
    dialog.OnEditChange(nullptr, nullptr);
    const bool enabled = dialog.OkButton().IsEnabled();
    dialog.OnOkClick(nullptr, nullptr);
    // The field keeps what it has room for.
    const std::string shown = dialog.NameField().GetText().c_str();
    if (shown != typed.substr(0, shown.size()) || (shown.empty() && !typed.empty()))
        __builtin_trap();
    const char* path = dialog.GetFileName();
    if ((path != nullptr) != enabled) __builtin_trap(); // OK enabled for a name it refuses
    if (path && NameInFolder(path, saves) != shown) __builtin_trap(); // another file
    dialog.Close();
}

void Listed(const std::string& name) {
    const std::string& saves = FileNames::Get().SaveFolder();
    const std::string file = saves + "/" + name;
    FILE* made = std::fopen(file.c_str(), "wb");
    if (!made) return; // a name the host refuses
    std::fclose(made);
    FileDialog dialog;
    dialog.Build(&App(), FileDialog::kLoad);
    TFileLst& list = dialog.FileList();
    list.Rewind(1);
    if (list.GetItemCount() != 1) __builtin_trap(); // the file is not listed
    list.SelectCell(1, 1);
    const bool enabled = dialog.OkButton().IsEnabled();
    dialog.OnListChoose(nullptr, nullptr);
    const char* path = dialog.GetFileName();
    const bool taken = name.find('\\') == std::string::npos;
    if ((path != nullptr) != taken || enabled != taken) __builtin_trap();
    if (path && platform::MapPath(path, platform::PathUse::Read) != file) __builtin_trap();
    dialog.Close();
    std::remove(file.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 600) return 0;
    FileNames::Get();
    std::string name(reinterpret_cast<const char*>(data) + 1, size - 1);
    name = name.substr(0, name.find('\0'));
    switch (data[0] % 3) {
        case 0: Typed(name); break;
        case 1: {
            // As typed: only what the field's filter lets through.
            std::string filtered;
            for (char c : name)
                if (TEditCtl::IsFileNameChar(uint8_t(c))) filtered += c;
            Typed(filtered);
            break;
        }
        default:
            // A name the host can hold: no '/', at most 255 bytes, not a
            // folder's own.
            for (char& c : name)
                if (c == '/') c = '_';
            name.resize(std::min<size_t>(name.size(), 255));
            if (!name.empty() && name != "." && name != "..") Listed(name);
            break;
    }
    // What the dialog's controls queued, routed as the game's loop would.
    testsupport::RoutePending(App());
    return 0;
}
