#pragma once
// The GUI's start-up inside the client's initialisation: the input handler for
// the main window, the glyph library and font map of the user's language, the
// GUI player's set-up, the image loader, the cursor manager and every screen
// and dialog class by name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Client {
class ClientData;
class GuiHost;
} // namespace Client

namespace NGFxGUI {

inline constexpr const char* kLatinGlyphLibrary = "/ui/glyph_lib_latin.swf";
inline constexpr std::uint32_t kGuiStartReportCode = 555;

// The lower-case language folder of the options' language when it is two to
// four letters a to z; otherwise none.
std::optional<std::string> guiLanguageFolder(std::string_view language);

// The path ids of the glyph library and the font map file (0: none) for the
// options' language.
struct GuiFontFiles {
    std::uint32_t glyphLibrary = 0;
    std::uint32_t fontMap = 0;
};
GuiFontFiles findGuiFontFiles(std::string_view language);

// One pass of the start-up; true once done. Called on each pass of the client's
// initialisation until then; nothing done on an earlier pass is repeated.
bool initGui(Client::ClientData& client, Client::GuiHost& host);

} // namespace NGFxGUI
