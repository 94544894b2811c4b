// worldgen [--data DIR] [--out DIR] [--image PNG]: authors the world's rule-table files and the
// town names of the string tables, and with --image draws the world map into a PNG file. The string-table sources are read from DIR (default "data") and every file
// is written below the output folder (default the same), laid out as the file tree sees it.
// Town maps that the world no longer has are removed. Nothing is written when a town map fails
// its checks.
#include "Files.h"
#include "IniText.h"
#include "LocaleBlock.h"
#include "MapImage.h"
#include "SeaMap.h"
#include "TownMap.h"
#include "World.h"

#include "common/WriteFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// These are the languages whose global.txt is generated. The image loop in main has its own list,
// so a new language has to be added in both places.
constexpr std::array<const char*, 2> kLanguages = {"dede", "enus"};

// Returns false and leaves text untouched when the file cannot be opened, so an empty file still
// counts as read.
bool readFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}


} // namespace

// Every output is first gathered in memory, then the check results are judged, and only after that
// is the disk touched. Returns 2 for bad arguments, 1 for a failed check, read or write, and 0 on
// success.
int main(int argc, char** argv)
{
    fs::path data = "data";
    fs::path out;
    fs::path image;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option needs a value after it, so a trailing "--out" ends in the usage text. The
        // value is taken as it stands, and a repeated option keeps its last value.
        if ((argument == "--data" || argument == "--out" || argument == "--image") && i + 1 < argc) {
            (argument == "--data" ? data : argument == "--out" ? out : image) = argv[++i];
        } else {
            std::fprintf(stderr, "usage: worldgen [--data DIR] [--out DIR] [--image PNG]\n");
            return 2;
        }
    }
    // Done after all arguments are read, so that --data also sets the output folder when no --out
    // is given, wherever it stands.
    if (out.empty()) {
        out = data;
    }

    using namespace Worldgen;
    // Content by full output path. Assigning a path twice keeps the later content, and the same
    // keys later decide which town maps on disk are still wanted.
    std::map<fs::path, std::string> files;
    files[out / "ini" / "townlist.ini"] = townListIni();
    files[out / "ini" / "townpos.ini"] = townPosIni();
    files[out / "ini" / "tradesystem.ini"] = tradeSystemIni();
    files[out / "ini" / "buildings.ini"] = buildingsIni();
    files[out / "ini" / "gameplay.ini"] = gamePlayIni();
    files[out / "ini" / "shipdata.ini"] = shipDataIni();
    files[out / "ini" / "seabattle.ini"] = seaBattleIni();
    files[out / "ini" / "playerdata.ini"] = playerDataIni();
    files[out / "ini" / "expedition.ini"] = expeditionIni();
    files[out / "ini" / "weather.ini"] = weatherIni();
    files[out / "ini" / "cameradata.ini"] = cameraDataIni();
    files[out / "ini" / "history.ini"] = historyIni();
    files[out / "ini" / "seamapdata.ini"] = seaMapDataIni();
    files[out / "ini" / "highway.ini"] = highwayIni();
    files[out / "ini" / "research.ini"] = researchIni();
    files[out / "ini" / "missions.ini"] = missionsIni();
    files[out / "ini" / "townbattle.ini"] = townBattleIni();
    files[out / "ini" / "contextparameter.ini"] = contextParameterIni();
    files[out / "ini" / "client.ini"] = clientIni();
    files[out / "ini" / "critter.ini"] = critterIni();
    files[out / "ini" / "animation.ini"] = animationIni();
    files[out / "ini" / "subtitles.ini"] = subtitlesIni();
    for (const char* locale : {"dede", "enus"}) {
        files[out / "ui" / "locale" / locale / "vl_bootup.dds"] = bootImageDds();
        files[out / "ui" / "locale" / locale / "vl_logo.dds"] = menuLogoDds();
        files[out / "ui" / "locale" / locale / "vl_bg.dds"] = menuBackgroundDds();
    }
    for (const auto& [path, text] : renderTargetSources()) {
        files[out / "rendertarget" / path] = text;
    }
    for (const auto& [name, text] : stateBlockSources()) {
        files[out / "shader" / name] = text;
    }
    for (const auto& [name, png] : cursorImages()) {
        files[out / "ui" / "cursors" / name] = png;
    }
    files[out / "vs.sct"] = vertexShaderConstants();
    files[out / "ps.sct"] = pixelShaderConstants();
    files[out / "default.fx"] = defaultEffect();

    // Problems are collected instead of ending the run, so one run reports those of the sea map
    // and of every town map.
    bool sound = true;
    // The bitmap, the rivers and the optional picture all come from this one map, which keeps them
    // in agreement.
    const SeaMap seaMap = SeaMap::generate();
    for (const std::string& problem : seaMap.check()) {
        std::fprintf(stderr, "worldgen: sea map: %s\n", problem.c_str());
        sound = false;
    }
    files[out / "ini" / "map.bmp"] = seaMap.bitmap();
    files[out / "ini" / "river.ini"] = seaMap.riverIni();
    if (!image.empty()) {
        // The picture's path is used as given, not placed below the output folder, but it is
        // written along with the other files.
        files[image] = worldMapPng(seaMap);
    }
    files[out / "ini" / "obstacles.ini"] = obstaclesIni();
    files[out / "ini" / "hideout.ini"] = hideoutIni();
    const auto& towns = World::towns();
    std::vector<std::string> names;
    // A town's index is its number in both the file name and the string key: index 3 gives
    // townmap03.ini and ID_GUI_TOWN_03. Reordering the towns therefore renumbers both.
    for (std::size_t i = 0; i < towns.size(); ++i) {
        const int town = static_cast<int>(i);
        const TownMap map = TownMap::generate(town);
        for (const std::string& problem : map.check()) {
            std::fprintf(stderr, "worldgen: town map %02d: %s\n", town, problem.c_str());
            sound = false;
        }
        files[out / "ini" / format("townmap%02d.ini", town)] = map.iniText(windows1252(towns[i].name), town);
        names.push_back(format("ID_GUI_TOWN_%02d = %s", town, towns[i].name));
    }
    // The sea areas: 10 columns and 5 rows of 103 cells, named by their stretch of water.
    const std::array<const char*, 10> columns = {"Westmark",    "Klippenbank", "Robbensand", "Sturmtief", "Kaltgrund",
                                                 "Heringsbank", "Dorschtief",  "Walgrund",   "Nebelriff", "Ostmark"};
    const std::array<const char*, 5> rows = {"Eissee", "Graufjord", "Mittelsee", "Bernsteinsee", "Salzsee"};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            // Areas are numbered row by row: row 2, column 3 gives 2 * 10 + 3 = 23, so
            // "ID_SEAMAP_POS23 = Sturmtief (Mittelsee)". The numbers run from 00 to 49.
            names.push_back(format("ID_SEAMAP_POS%02zu = %s (%s)", row * columns.size() + column, columns[column], rows[row]));
        }
    }
    for (const char* language : kLanguages) {
        const fs::path relative = fs::path("ui") / "locale" / language / "global.txt";
        std::string source;
        // The source comes from the data folder and the result goes to the output folder, so a
        // separate --out leaves the source as it was. A missing source ends the run before
        // anything on disk has changed.
        if (!readFile(data / relative, source)) {
            std::fprintf(stderr, "worldgen: %s cannot be read\n", (data / relative).c_str());
            return 1;
        }
        const bool german = std::string(language) == "dede";
        // Town and sea area names are the same in both languages; each language's own texts are
        // appended to a fresh copy.
        std::vector<std::string> entries = names;
        for (const auto& more : {nameTexts(german), historyTexts(german)}) {
            entries.insert(entries.end(), more.begin(), more.end());
        }
        files[out / relative] = withGeneratedBlock(source, entries);
    }
    // This must stay ahead of the removal and the writing below, so that a problem in the sea map
    // or a town map leaves the output folder untouched.
    if (!sound) {
        return 1;
    }

    std::error_code error;
    const std::regex townMap("townmap[0-9]+\\.ini");
    // On a first run the ini folder may not exist yet; the error code turns that into an empty
    // loop.
    for (const auto& entry : fs::directory_iterator(out / "ini", error)) {
        // The whole name has to match, so "townmap12.ini.bak" is kept. Entries are spelled as out
        // / "ini" plus the file name, exactly like the keys, which is what makes the look-up work.
        // With 40 towns, a leftover townmap40.ini is removed.
        if (std::regex_match(entry.path().filename().string(), townMap) && !files.contains(entry.path())) {
            fs::remove(entry.path(), error);
        }
    }
    // Files are handled in path order, and the first failure ends the run with the earlier ones
    // already done.
    for (const auto& [path, text] : files) {
        if (!ToolCommon::writeFileIfChanged(path, text)) {
            std::fprintf(stderr, "worldgen: %s cannot be written\n", path.c_str());
            return 1;
        }
    }
    // The file count is that of all generated entries, including the picture when one was asked
    // for.
    std::printf("worldgen: %zu towns, %zu sea nodes, %zu files in %s\n", towns.size(), seaMap.nodeCount(), files.size(),
                out.c_str());
    return 0;
}
