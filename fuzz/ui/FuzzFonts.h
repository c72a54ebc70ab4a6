// Fonts of the user-interface fuzzers, written once into a temporary folder
// by the tools' writers: a library bitmap font whose glyphs are 1 to 5
// columns wide, and the writer of any font file.
#pragma once

#include "FontFileWriter.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzui {

inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

inline std::vector<uint8_t> LibraryFont() {
    std::array<tools::NativeGlyph, 256> glyphs{};
    for (int c = 32; c < 256; ++c)
        glyphs[size_t(c)] = {uint16_t(1 + c % 5), std::vector<uint8_t>(7, 0xE0)};
    return tools::WriteFontFile(tools::MakeBitmapFont("Fuzz", 7, 6, glyphs, false));
}

} // namespace fuzzui
