// uigen [--out DIR] [--data SOURCES]: writes the GUI's data below DIR (default "data"), laid out
// as the file tree sees it: a minimal movie for every window of the client's window table and
// for the movies the client opens by name (a stage, a background clip, its title as a text of
// the string tables and a hidden text naming the movie; the main overlay with its two
// tooltips, the video windows with their video clip), the Latin glyph library
// "ui/glyph_lib_latin.swf", for every locale folder of SOURCES/ui/locale (default "data") its
// glyph library and font map, and a video descriptor for every video that
// SOURCES/ini/client.ini names in [Videos], long enough for its lines in
// SOURCES/ini/subtitles.ini (the boot and intro videos are written by hand). Files whose
// contents are unchanged are not rewritten.
#include "client/State/WindowTable.h"

#include "common/WriteFile.h"
#include "AuthoredMovies.h"
#include "ButtonFaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {


// Where a movie's background sits and how its title is set.
enum class Layout {
    Panel,     // a window in the middle of the stage
    Menu,      // the main menu's column at the left
    TopBar,    // a strip along the top (layer 5: overlays above every window)
    BottomBar, // a strip along the bottom (layer 3: the HUDs under the windows)
    Hidden,    // the whole stage, nothing drawn (the camera control takes the mouse)
    Dialog,    // the generic dialog
    Connect,   // the joining client's progress dialog
};

struct Movie {
    std::string name; // "GuiTrade"
    Layout layout;
};

// Movies the client opens by name rather than through the window table.
const Movie kNamedMovies[] = {
    {"GuiMainMenu", Layout::Menu},
    {"GuiCameraControl", Layout::Hidden},
    // The sea map's and the town view's shells (their screens' own movies; no window opens them).
    {"GuiSeaMap", Layout::Panel},
    {"GuiTownView", Layout::Panel},
    {"GuiHudSeaBattle", Layout::BottomBar},
    {"GuiGenericDialog", Layout::Dialog},
    {"GuiConnectToServer", Layout::Connect},
};

// The title each generated window shows, by its movie: an id of the string tables.
struct WindowTitle {
    const char* movie;
    const char* id;
};

constexpr WindowTitle kWindowTitles[] = {
    {"GuiMainMenu", "ID_GUI_WINDOW_MAIN_MENU"},
    {"GuiNetworkPlayers", "ID_GUI_WINDOW_NETWORK_PLAYERS"},
    {"GuiBobTheBuilder", "ID_GUI_WINDOW_BUILD"},
    {"GuiHudBuild", "ID_GUI_WINDOW_BUILD_MODE"},
    {"GuiGuildHall", "ID_GUI_WINDOW_GUILD_HALL"},
    {"GuiWerft", "ID_GUI_WINDOW_SHIPYARD"},
    {"GuiTownhall", "ID_GUI_WINDOW_TOWN_HALL"},
    {"GuiBuilding", "ID_GUI_WINDOW_BUILDING"},
    {"GuiFactoryAi", "ID_GUI_WINDOW_TOWN_WORKSHOP"},
    {"GuiHousingAi", "ID_GUI_WINDOW_TOWN_HOUSE"},
    {"GuiFactory", "ID_GUI_WINDOW_WORKSHOP"},
    {"GuiHousing", "ID_GUI_WINDOW_HOUSE"},
    {"GuiTownGate", "ID_GUI_WINDOW_TOWN_GATE"},
    {"GuiTower", "ID_GUI_WINDOW_TOWER"},
    {"GuiTaverne", "ID_GUI_WINDOW_TAVERN"},
    {"GuiChurch", "ID_GUI_WINDOW_CHURCH"},
    {"GuiChronic", "ID_GUI_WINDOW_CHRONICLE"},
    {"GuiStadtKasse", "ID_GUI_WINDOW_TREASURY"},
    {"GuiSteuersatz", "ID_GUI_WINDOW_TAX_RATE"},
    {"GuiPreisgarantie", "ID_GUI_WINDOW_PRICE_GUARANTEE"},
    {"GuiStadtListe", "ID_GUI_WINDOW_TOWN_LIST"},
    {"GuiUniversitaet", "ID_GUI_WINDOW_UNIVERSITY"},
    {"GuiNewResearch", "ID_GUI_WINDOW_NEW_RESEARCH"},
    {"GuiSchool", "ID_GUI_WINDOW_SCHOOL"},
    {"GuiChapel", "ID_GUI_WINDOW_CHAPEL"},
    {"GuiCoinage", "ID_GUI_WINDOW_MINT"},
    {"GuiAsylum", "ID_GUI_WINDOW_ALMSHOUSE"},
    {"GuiStadtratProjektAbstimmung", "ID_GUI_WINDOW_COUNCIL_VOTE"},
    {"GuiTowerUpgrade", "ID_GUI_WINDOW_TOWER_UPGRADE"},
    {"GuiBuildingConstruction", "ID_GUI_WINDOW_CONSTRUCTION_SITE"},
    {"GuiDepot", "ID_GUI_WINDOW_WAREHOUSE"},
    {"GuiWagendepot", "ID_GUI_WINDOW_CART_DEPOT"},
    {"GuiOptions", "ID_GUI_WINDOW_OPTIONS"},
    {"GuiGameLoadSave", "ID_GUI_WINDOW_LOAD_SAVE"},
    {"GuiNeuesSpiel", "ID_GUI_WINDOW_NEW_GAME"},
    {"GuiNetwork", "ID_GUI_WINDOW_NETWORK_GAME"},
    {"GuiIngameMenu", "ID_GUI_WINDOW_GAME_MENU"},
    {"GuiLoading", "ID_GUI_WINDOW_LOADING"},
    {"GuiLoadingStart", "ID_GUI_WINDOW_LOADING"},
    {"GuiTastaturbelegung", "ID_GUI_WINDOW_KEY_BINDINGS"},
    {"GuiChangeUserName", "ID_GUI_WINDOW_USER_NAME"},
    {"GuiChangeAvatar", "ID_GUI_WINDOW_AVATAR"},
    {"GuiVideoOverlay", "ID_GUI_WINDOW_VIDEO"},
    {"GuiVideoTutorial", "ID_GUI_WINDOW_TUTORIAL"},
    {"GuiCredits", "ID_GUI_WINDOW_CREDITS"},
    {"GuiCampaign", "ID_GUI_WINDOW_CAMPAIGN"},
    {"GuiScenarioEnd", "ID_GUI_WINDOW_SCENARIO_END"},
    {"GuiPerformanceTest", "ID_GUI_WINDOW_PERFORMANCE_TEST"},
    {"GuiTest", "ID_GUI_WINDOW_TEST"},
    {"GuiDebugMenu", "ID_GUI_WINDOW_DEBUG_MENU"},
    {"GuiTownEditor", "ID_GUI_WINDOW_TOWN_EDITOR"},
};

// The window's title id; empty for a movie without one.
std::string titleId(const std::string& movie)
{
    for (const WindowTitle& title : kWindowTitles) {
        if (movie == title.movie) {
            return title.id;
        }
    }
    return {};
}

constexpr const char* kBackground = "#2B2118";
constexpr const char* kTitleColour = "#F0E6D2";
constexpr const char* kTitleFont = "$TitleFont";

std::string dialogButton(const char* name, int x)
{
    return "      <clip name=\"" + std::string(name) + "\" x=\"" + std::to_string(x) +
           "\" y=\"175\" width=\"150\" height=\"40\" color=\"#7A4E24\">" + ButtonFaces::stateFrames("#7A4E24") +
           "\n        <clip name=\"button_set\" width=\"150\" height=\"40\">" + ButtonFaces::stateFrames("") +
           "\n          <clip name=\"mctext\" y=\"2\" width=\"150\" height=\"18\"><text size=\"14\" width=\"150\" "
           "height=\"18\" color=\"#FFFFFF\"/></clip>\n        </clip>\n      </clip>\n";
}

// A dialog box under the clip: a light background in three parts, title, message, the OK and
// Cancel buttons (their captions along the top, the face plain in the middle) and a progress
// bar (hidden unless the dialog shows progress).
std::string dialogText(const char* clip, bool progress)
{
    return std::string("<movie width=\"1920\" height=\"1200\">\n  <clip name=\"") + clip +
           "\" width=\"1920\" height=\"1200\"" + (progress ? " class=\"GuiConnectToServer\"" : "") +
           ">\n"
           "    <clip name=\"dialog\" x=\"660\" y=\"420\" width=\"600\" height=\"300\">\n"
           "      <clip name=\"bg\" width=\"600\" height=\"300\">\n"
           "        <clip name=\"mask\" width=\"600\" height=\"203\" color=\"#E8D8B0\"/>\n"
           "        <clip name=\"middle\" y=\"60\" width=\"600\" height=\"123\" color=\"#E8D8B0\"/>\n"
           "        <clip name=\"bottom\" y=\"183\" width=\"600\" height=\"40\" color=\"#C8B088\"/>\n"
           "      </clip>\n"
           "      <clip name=\"title\" x=\"20\" y=\"16\" width=\"560\" height=\"32\"><text size=\"24\" width=\"560\" "
           "height=\"32\" color=\"#3A2A1A\" font=\"" +
           kTitleFont +
           "\"/></clip>\n"
           "      <clip name=\"mctext\" x=\"40\" y=\"64\" width=\"520\" height=\"60\"><text size=\"18\" width=\"520\" "
           "height=\"60\" multiline=\"1\" color=\"#2B2118\"/></clip>\n" +
           dialogButton("button_ok", 130) + dialogButton("button_cancel", 320) +
           "      <clip name=\"progress\" x=\"196\" y=\"130\" width=\"207\" height=\"12\" color=\"#5A4A3A\"" +
           (progress ? "" : " visible=\"0\"") +
           "><clip name=\"bar\" width=\"0\" height=\"12\" color=\"#C89030\"/></clip>\n"
           "    </clip>\n  </clip>\n</movie>\n";
}

// A tooltip clip of the main overlay: its background and the text clip "mctext" over it.
std::string tooltipClip(const char* name, const char* textAttributes)
{
    return std::string("    <clip name=\"") + name +
           "\" visible=\"0\">\n"
           "      <clip name=\"background\" width=\"200\" height=\"40\" color=\"#1E1A14\" alpha=\"85\"/>\n"
           "      <clip name=\"mctext\" " +
           textAttributes + "/></clip>\n    </clip>\n";
}

// The main overlay's screen clip with the mouse tooltip and the info tooltip.
std::string overlayClips(const std::string& name)
{
    if (name != "GuiMainOverlay") {
        return "";
    }
    return "  <clip name=\"overlay\" width=\"1920\" height=\"1200\" class=\"GuiMainOverlay\">\n" +
           tooltipClip("tooltipp", "x=\"5\" y=\"3\" width=\"800\" height=\"800\"><text size=\"16\" width=\"800\" "
                                   "height=\"800\" multiline=\"1\" color=\"#C5D9F1\"") +
           tooltipClip("tooltipp_info", "y=\"4\" width=\"1200\" height=\"60\"><text size=\"20\" width=\"1200\" "
                                        "height=\"60\" multiline=\"1\" align=\"center\" color=\"#C5D9F1\"") +
           "  </clip>\n";
}

// The video clip of the movies that play videos, inside the window's "player" clip (the
// stream lives in the player clip).
std::string videoClip(const std::string& name)
{
    if (name != "GuiVideoOverlay" && name != "GuiVideoTutorial" && name != "GuiCampaign") {
        return "";
    }
    return "    <clip name=\"player\" x=\"40\" y=\"64\" width=\"720\" height=\"405\">\n"
           "      <clip name=\"video\" width=\"720\" height=\"405\"/>\n    </clip>\n";
}

// The credits screen over the whole stage: a black background and the video in its group (the
// stream lives in the group clip), which the screen fits to the display.
std::string creditsClips(const std::string& name)
{
    if (name != "GuiCredits") {
        return "";
    }
    return "  <clip name=\"credits\" width=\"1920\" height=\"1200\" class=\"GuiCredits\">\n"
           "    <clip name=\"dialog\" width=\"1920\" height=\"1200\">\n"
           "      <clip name=\"bg\" width=\"1920\" height=\"1200\" color=\"#000000\"/>\n"
           "      <clip name=\"group_video\" width=\"1920\" height=\"1200\">\n"
           "        <clip name=\"video\" y=\"60\" width=\"1920\" height=\"1080\"/>\n"
           "      </clip>\n    </clip>\n  </clip>\n";
}

// The guild hall's statistics chart: a light box of the chart's size in the panel, under the
// screen's clip "gilde", that the chart functions draw into.
std::string guildHallChart()
{
    return "  <clip name=\"gilde\" x=\"560\" y=\"300\" width=\"800\" height=\"600\">\n"
           "    <clip name=\"dialog\" width=\"800\" height=\"600\">\n"
           "      <clip name=\"statistik\" width=\"800\" height=\"600\">\n"
           "        <clip name=\"statistik\" x=\"40\" y=\"120\" width=\"467\" height=\"403\">\n"
           "          <clip name=\"statistik\" width=\"467\" height=\"403\" color=\"#E8D8B0\"/>\n"
           "        </clip>\n      </clip>\n    </clip>\n  </clip>\n";
}

std::string movieText(const Movie& movie)
{
    if (movie.layout == Layout::Dialog) {
        return dialogText("generic_dialog", false);
    }
    if (movie.layout == Layout::Connect) {
        return dialogText("connect2server", true);
    }
    std::string clip = "window";
    std::string box;
    std::string title;
    // The shown title is translated; the hidden "title" keeps the movie's name for the tools that
    // tell the movies apart.
    const std::string text = " color=\"" + std::string(kTitleColour) + "\" font=\"" + kTitleFont +
                             "\" text=\"&lt;$" + titleId(movie.name) + "&gt;\"/>\n";
    const std::string fill = std::string(" color=\"") + kBackground + "\"";
    switch (movie.layout) {
    case Layout::Panel:
        box = "x=\"560\" y=\"300\" width=\"800\" height=\"600\"" + fill;
        title = "x=\"20\" y=\"16\" width=\"760\" height=\"32\" size=\"24\"";
        break;
    case Layout::Menu:
        box = "x=\"80\" y=\"80\" width=\"560\" height=\"1040\"" + fill;
        title = "x=\"40\" y=\"40\" width=\"480\" height=\"60\" size=\"48\"";
        break;
    case Layout::TopBar:
        box = "width=\"1920\" height=\"48\"" + fill + " alpha=\"80\"";
        title = "x=\"20\" y=\"8\" width=\"800\" height=\"32\" size=\"24\"";
        break;
    case Layout::BottomBar:
        box = "y=\"1080\" width=\"1920\" height=\"120\"" + fill;
        title = "x=\"20\" y=\"12\" width=\"800\" height=\"32\" size=\"24\"";
        break;
    case Layout::Hidden:
        box = "width=\"1920\" height=\"1200\"";
        title = "x=\"20\" y=\"20\" width=\"600\" height=\"24\" size=\"16\" visible=\"0\"";
        break;
    case Layout::Dialog:
    case Layout::Connect:
        break;
    }
    const std::string extra = movie.name == "GuiGuildHall" ? guildHallChart() : std::string();
    return "<movie width=\"1920\" height=\"1200\">\n  <clip name=\"" + clip + "\" " + box +
           ">\n    <text name=\"title\" width=\"1\" height=\"1\" visible=\"0\" text=\"" + movie.name +
           "\"/>\n    <text name=\"caption\" " + title + text + videoClip(movie.name) + "  </clip>\n" +
           overlayClips(movie.name) + creditsClips(movie.name) + extra + "</movie>\n";
}

// "ui/GuiTrade.swf" -> "GuiTrade".
std::string baseName(const char* path)
{
    std::string name = path;
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.erase(0, slash + 1);
    }
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::vector<Movie> movies()
{
    std::vector<Movie> result(std::begin(kNamedMovies), std::end(kNamedMovies));
    std::set<std::string> seen;
    for (const Movie& movie : result) {
        seen.insert(movie.name);
    }
    for (const Client::GuiWindow& window : Client::kGuiWindows) {
        const std::string name = baseName(window.movie);
        if (!seen.insert(name).second) {
            continue;
        }
        const Layout layout = window.layer == 5   ? Layout::TopBar
                              : window.layer == 3 ? Layout::BottomBar
                                                  : Layout::Panel;
        result.push_back({name, layout});
    }
    return result;
}

// The fonts of the system's DejaVu family that the text fields draw with.
std::string glyphLibrary(const char* comment)
{
    return std::string("<movie>\n  <!-- ") + comment +
           " -->\n"
           "  <font name=\"$NormalFont\" file=\"DejaVuSans.ttf\"/>\n"
           "  <font name=\"$BoldFont\" file=\"DejaVuSans-Bold.ttf\"/>\n"
           "</movie>\n";
}

// The locale's titles are set in the bold font.
std::string fontMap() { return "[FontMap]\nFont1 = $TitleFont, $BoldFont\n"; }

// The "key = value" lines of one section of an ini text, in file order.
std::vector<std::pair<std::string, std::string>> iniSection(const fs::path& file, const std::string& section)
{
    std::ifstream in(file);
    std::vector<std::pair<std::string, std::string>> keys;
    std::string line;
    bool inside = false;
    const auto trim = [](std::string text) {
        const std::size_t first = text.find_first_not_of(" \t\r");
        const std::size_t last = text.find_last_not_of(" \t\r");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    };
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            inside = line == "[" + section + "]";
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inside && equals != std::string::npos) {
            keys.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
        }
    }
    return keys;
}

// The subtitle section of a video file's name: "tutorial03" [Tutorial03], "rival2_greet"
// [Rival02], "advisor" [AdvisorTip], "credits" [Credits]; none for the others.
std::string subtitleSection(const std::string& name)
{
    if (name.rfind("tutorial", 0) == 0) {
        return "Tutorial" + name.substr(8);
    }
    if (name.rfind("rival", 0) == 0 && name.size() > 5) {
        return std::string("Rival0") + name[5];
    }
    if (name == "credits") {
        return "Credits";
    }
    return name == "advisor" ? "AdvisorTip" : "";
}

// The end of the section's last line in whole seconds (start, end, text id), 0 without lines.
int subtitlesEnd(const fs::path& subtitles, const std::string& section)
{
    double end = 0.0;
    for (const auto& [key, value] : iniSection(subtitles, section)) {
        const std::size_t first = value.find(',');
        const std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
        if (second != std::string::npos) {
            end = std::max(end, std::atof(value.substr(first + 1, second - first - 1).c_str()));
        }
    }
    return static_cast<int>(std::ceil(end));
}

std::string videoDescriptor(const std::string& name, const fs::path& subtitles)
{
    const std::string section = subtitleSection(name);
    const int spoken = section.empty() ? 0 : subtitlesEnd(subtitles, section);
    // The credits run their minute whatever their written lines take, and nobody speaks them.
    const bool credits = name == "credits";
    const int duration = credits ? std::max(60, spoken + 1) : spoken > 0 ? spoken + 1 : 10;
    std::string text = "<!-- The video \"" + name + "\", written by scripts/uigen";
    text += spoken > 0 ? ": its subtitles ([" + section + "] of ini/subtitles.ini) end at " + std::to_string(spoken) +
                             " seconds. -->\n"
                       : ". -->\n";
    text += "<video duration=\"" + std::to_string(duration) + "\" width=\"1280\" height=\"720\" subtitles=\"" +
            (spoken > 0 ? "1" : "0") + "\">\n";
    if (spoken > 0 && !credits) {
        text += "  <audio name=\"Speech\"/>\n";
    }
    text += "  <audio name=\"Music\"/>\n</video>\n";
    return text;
}

// The descriptors of the [Videos] names, but for the hand-written boot and intro videos.
bool writeVideos(const fs::path& out, const fs::path& sources)
{
    bool written = true;
    for (const auto& [key, value] : iniSection(sources / "ini/client.ini", "Videos")) {
        if (value.rfind("video/", 0) != 0 || value.size() < 10 || value.substr(value.size() - 4) != ".vid") {
            continue;
        }
        const std::string name = value.substr(6, value.size() - 10);
        if (name == "boot" || name == "intro") {
            continue;
        }
        written = ToolCommon::writeFileIfChanged(out / value, videoDescriptor(name, sources / "ini/subtitles.ini")) &&
                  written;
    }
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path out = "data";
    fs::path sources = "data";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (argument == "--data" && i + 1 < argc) {
            sources = argv[++i];
        } else {
            std::fprintf(stderr, "usage: uigen [--out DIR] [--data SOURCES]\n");
            return 2;
        }
    }
    std::vector<std::string> locales;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(sources / "ui/locale", error)) {
        if (entry.is_directory()) {
            locales.push_back(entry.path().filename().string());
        }
    }
    if (locales.empty()) {
        std::fprintf(stderr, "uigen: no locale folders in %s\n", (sources / "ui/locale").c_str());
        return 1;
    }
    std::sort(locales.begin(), locales.end());
    bool written = true;
    for (const Movie& movie : movies()) {
        std::string text = authoredMovie(movie.name);
        if (text.empty()) {
            if (titleId(movie.name).empty() && movie.layout != Layout::Dialog && movie.layout != Layout::Connect) {
                std::fprintf(stderr, "uigen: the window %s has no title\n", movie.name.c_str());
                return 1;
            }
            text = movieText(movie);
        }
        written = ToolCommon::writeFileIfChanged(out / "ui" / (movie.name + ".swf"), text) && written;
    }
    written = ToolCommon::writeFileIfChanged(out / "ui/glyph_lib_latin.swf", glyphLibrary("The fonts of Latin script.")) && written;
    for (const std::string& locale : locales) {
        written = ToolCommon::writeFileIfChanged(out / "ui/locale" / locale / "glyph_lib.swf", glyphLibrary("The locale's fonts.")) &&
                  written;
        written = ToolCommon::writeFileIfChanged(out / "ui/locale" / locale / "fontmap.fontmap", fontMap()) && written;
    }
    written = writeVideos(out, sources) && written;
    if (!written) {
        std::fprintf(stderr, "uigen: could not write below %s\n", out.c_str());
        return 1;
    }
    return 0;
}
