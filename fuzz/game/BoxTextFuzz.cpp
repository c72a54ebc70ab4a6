// Any text and any width through the message box's line fitting, in a pixel
// font of uneven widths with kerning pairs written at the start (the box of
// the one-room test game, its message given that font). Nothing may crash;
// every line fits the width unless it is one character wider than a line;
// no character is lost but the blanks at the lines' ends and the text's own
// line breaks, which become the box's; a piece between two breaking places
// (a word, a folder of a path, a file's name) that fits a line is never
// broken; and the label shows the fitted lines as they are, breaking none
// again.
#include "FuzzGameSession.h"
#include "screens/TErrorBox.h"

#include "AlbumWriter.h"
#include "foundation/TCache.h"
#include "media/resources/TFontRef.h"
#include "media/resources/TMetaFnt.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kMainScript = R"(
Game = {} Map = {}
function main() Engine.EnterRoom("Hall") end
)";

// Glyph g is 1 + g % 9 pixels wide; characters map onto 24 glyphs; a few
// pairs move closer or apart.
std::vector<uint8_t> FontBytes() {
    constexpr int kGlyphs = 24, kHeight = 8;
    tools::AlbumPlan plan;
    plan.palette = {0, 0, 0, 255, 255, 255};
    tools::AlbumEntry entry{16, uint16_t(kHeight), {}, 0};
    tools::GlyphTable table;
    for (int g = 0; g < kGlyphs; ++g) {
        const int width = 1 + g % 9;
        std::vector<uint8_t> frame(16 * kHeight, 0);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x + 1 < width; ++x)
                frame[size_t(y * 16 + x)] = 1;
        entry.frames.push_back(frame);
        table.width[size_t(g)] = uint16_t(width);
    }
    for (int c = 0; c < 256; ++c)
        table.map[size_t(c)] = uint8_t((c * 7) % kGlyphs);
    table.kerning.assign(65536, 0);
    for (int g = 0; g < kGlyphs; g += 3)
        table.kerning[size_t(g * 256 + (g + 5) % kGlyphs)] = int8_t(g % 2 ? -3 : 2);
    plan.entries = {entry};
    std::string error;
    std::vector<uint8_t> bytes = tools::WritePixelFont(plan, {table}, false, &error);
    if (!error.empty()) std::abort();
    return bytes;
}

class BoxText {
public:
    static BoxText& Get() {
        static BoxText* box = new BoxText;
        return *box;
    }
    GameBox& Box() { return *box_; }

private:
    BoxText() : session_("fuzz_box_text", kMainScript) {
        session_.Restart();
        const std::string path = session_.Folder() + "/uneven.pxf";
        const std::vector<uint8_t> bytes = FontBytes();
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
        std::fclose(file);
        if (!TCache::Global().IsStarted()) TCache::Global().Start();
        font_ = std::make_unique<TMetaFnt>("", 0);
        font_->SetPath(path.c_str());
        box_ = std::make_unique<TErrorBox>();
        box_->Layout(&App(), "");
        box_->Message().SetFont(font_.get());
        std::atexit([] {
            BoxText& self = Get();
            self.box_->Close();
            self.box_.reset();
            self.font_.reset();
            self.session_.Stop();
        });
    }

    FuzzGameSession session_;
    std::unique_ptr<TMetaFnt> font_;
    std::unique_ptr<TErrorBox> box_;
};

bool IsBreak(char c) {
    return c == '\r' || c == '\n';
}

// The characters that must come through, with their places in `text`.
std::vector<size_t> Kept(const std::string& text) {
    std::vector<size_t> kept;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && !IsBreak(text[i])) kept.push_back(i);
    return kept;
}

std::vector<std::string> Lines(const std::string& fitted) {
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
        const size_t end = fitted.find("\r\n", start);
        lines.push_back(fitted.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 2;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 1500) return 0;
    GameBox& box = BoxText::Get().Box();
    const int32_t width = int32_t(data[0] | data[1] << 8) % 720 - 20;
    std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    text = text.substr(0, text.find('\0'));

    const std::string fitted = box.FitText(text, width);

    TLabel& label = box.Message();
    label.BindFont();
    TFontRef& font = label.GetFontRef();
    // The room of a line: the label counts the line feed that starts every
    // line after the first.
    const int32_t room = width - font.GetCharWidth('\n') - font.GetExtraSpace();
    const auto measure = [&](const std::string& s) { return label.GetLineWidth(s.c_str(), -1); };
    const std::vector<std::string> lines = Lines(fitted);
    // Each output character of `kept`, and whether a line ends before it.
    std::vector<bool> startsLine;
    bool lineEnded = false;
    for (const std::string& line : lines) {
        for (char c : line) {
            if (IsBreak(c)) __builtin_trap(); // breaks only between lines
            if (c == ' ') continue;
            startsLine.push_back(lineEnded);
            lineEnded = false;
        }
        lineEnded = true;
        if (room >= 1 && measure(line) > room && line.size() != 1) __builtin_trap();
    }
    const std::vector<size_t> kept = Kept(text);
    if (startsLine.size() != kept.size()) __builtin_trap(); // a character lost or added
    std::string fittedKept;
    for (const std::string& line : lines)
        for (char c : line)
            if (c != ' ') fittedKept += c;
    for (size_t i = 0; i < kept.size(); ++i)
        if (fittedKept[i] != text[kept[i]]) __builtin_trap();
    // A break inside a piece (no blank, line break or folder's separator
    // before the character) only where the piece is wider than a line.
    for (size_t i = 1; i < kept.size(); ++i) {
        if (!startsLine[i] || room < 1) continue;
        const char before = text[kept[i] - 1];
        if (before == ' ' || IsBreak(before) || before == '/' || before == '\\') continue;
        size_t from = kept[i], to = kept[i];
        while (from > 0 && text[from - 1] != ' ' && !IsBreak(text[from - 1]) &&
               text[from - 1] != '/' && text[from - 1] != '\\')
            --from;
        while (to < text.size() && text[to] != ' ' && !IsBreak(text[to]) && text[to] != '/' &&
               text[to] != '\\')
            ++to;
        if (to < text.size() && (text[to] == '/' || text[to] == '\\')) ++to;
        if (measure(text.substr(from, to - from)) <= room) __builtin_trap();
    }
    label.ReleaseFont();

    // The label wraps the fitted lines to its width and breaks none again
    // (up to a '[', where its text ends).
    if (room >= 1 && !fitted.empty()) {
        label.SetRect(0, 0, width, 50);
        label.SetText(fitted.c_str());
        label.Update();
        const char* wrapped = label.GetWrappedText();
        const std::string shown = wrapped ? wrapped : "";
        if (shown != fitted.substr(0, fitted.find('['))) __builtin_trap();
    }
    return 0;
}
