#pragma once
// The bundled GUI data for a working folder: the movies of data/ui and each locale's glyph library
// and font map, at their places in the file tree ("ui/GuiTrade.swf", "ui/locale/enus/glyph_lib.swf").
#include "support/StartedCore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

inline FolderFiles bundledGuiFiles()
{
    namespace fs = std::filesystem;
    FolderFiles files;
    const fs::path data = fs::path(MERCHANT_SOURCE_DIR) / "data";
    const auto add = [&](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        files.emplace_back(fs::relative(path, data).generic_string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    };
    for (const fs::directory_entry& entry : fs::directory_iterator(data / "ui")) {
        if (entry.is_regular_file() && entry.path().extension() == ".swf") {
            add(entry.path());
        }
    }
    for (const fs::directory_entry& locale : fs::directory_iterator(data / "ui/locale")) {
        for (const char* name : {"glyph_lib.swf", "fontmap.fontmap"}) {
            if (fs::exists(locale.path() / name)) {
                add(locale.path() / name);
            }
        }
    }
    return files;
}

} // namespace TestSupport
